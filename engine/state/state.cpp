// The engine's shared state: the globals of frame.h, clock.h and hooks.h,
// the scenes' fixed intervals of music time, and the paths of paths.h.
#include "engine/state/clock.h"
#include "engine/state/frame.h"
#include "engine/state/hooks.h"
#include "engine/state/paths.h"

int frame = 0;
console_t* console = nullptr;
unsigned int shader = 0;
YUVFrame* myVideoFrame = nullptr;
int c_Width = 640;
int c_Height = 360;
int g_Width = 1280;
int g_Height = 720;
int g_WindowWidth = 1280;
int g_WindowHeight = 720;
bool window_fullscreen = false;
float g_nearPlane = 0.001f;
float g_farPlane = 1000.0f;
unsigned int window_framebuffer = 0;
int show_first_frame = -1;
bool frame_held = false;
bool frame_draw_once = false;
bool logic_held = false;

int current_scene = 0;
float millis = 0.0f;
float scene_start_millis = 0.0f;

void (*frame_begin)() = nullptr;
void (*frame_complete)() = nullptr;
void (*live_input_poll)() = nullptr;
void (*shader_param_written)(int slot, int value) = nullptr;

struct PlaylistEntry {
    int scene;
    float start;  // inclusive, ms
    float end;    // exclusive, ms
};

// Scene 0 (the loader) has no entry: the playlist never returns to it.
static const PlaylistEntry playlist[] = {
    {1, 0.0f, 111844.0f},      {2, 111844.0f, 148800.0f}, {3, 148800.0f, 184000.0f},
    {4, 184000.0f, 188737.0f}, {5, 188737.0f, 264000.0f}, {6, 264000.0f, 300000.0f},
    {7, 300000.0f, 320000.0f},
};

float SceneStartMillis(int scene)
{
    for (const PlaylistEntry& entry : playlist)
        if (entry.scene == scene) return entry.start;
    return 0.0f;
}

float SceneEndMillis(int scene)
{
    for (const PlaylistEntry& entry : playlist)
        if (entry.scene == scene) return entry.end;
    return 0.0f;
}

int SceneAtMillis(float ms)
{
    for (const PlaylistEntry& entry : playlist)
        if (ms >= entry.start && ms < entry.end) return entry.scene;
    return 0;
}

const char* const VIDEO_PATH = "data/video/video.ogg";
const char* const SOUNDTRACK_PATH = "data/music/velorinta.mp3";
