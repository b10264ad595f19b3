// Frame time per scene: one display as the show does it (the scene's render
// callback, the post pass, the buffer swap, and a glFinish so the software
// renderer's work is counted), in the real window with the production's data,
// with the clock set by hand to sweep each scene's time window.
//
// Every frame first runs the show-phase logic without the soundtrack
// (playlist, the scene's logic, the parameter driver), so the console is
// typed into and the eye scene gets its MIDI accents.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_scene_frames [options]
//     --size WxH        window size (default 640x360)
//     --render-scale S  the scenes' targets at S times the window's size
//                       (0.25 to 1, default 1), as vornak --render-scale
//     --frames N        timed frames per scene, spread evenly over its window (300)
//     --scenes 1,2,...  which scenes (default all seven)
//     --shots DIR       instead of timing: play each moment of --at at 60
//                       frames per second from its scene's start and save
//                       the window as DIR/scene<N>-<ms>.png
//     --at MS,MS,...    music times for --shots
//     --warmup MS       start each shot at most this long before its time
//                       (default: at its scene's start)
//     --floor           time every frame twice, interleaved (real, floor,
//                       floor, real, ... at the same music times, so both see
//                       the same machine load): once with the real shaders
//                       and once with every program of the shader table
//                       relinked from its own vertex shader and a fragment
//                       shader that only reads texture0 once and writes it
//                       out. Same passes, geometry, blending, targets and
//                       uniforms, so the difference is the fragment shaders'
//                       own arithmetic and sampling.
//
//     --versus DIR      like --floor, but against the programs built from
//                       DIR/data/shaders (another version of the shaders)
//     --cpu             count the process's CPU time (every thread's, so the
//                       software renderer's too) instead of the wall clock:
//                       steadier on a busy machine; leaves out waiting and
//                       the X server's own work
//
// The shaders and data are read from the working directory when it has
// data/shaders (so another checkout's shaders can be timed with this build),
// otherwise from the source tree this was built from.
//
// Reported per scene: median and 99th percentile of the display time, and
// the longest. Target: 99th percentile at most 8 ms at 640 x 360. With
// --floor: the median and 99th percentile of both, and "ratio R", the real
// median over the floor median.
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bench/cputime.h"
#include "engine/console/console.h"
#include "engine/render/assets.h"
#include "engine/render/framebuffers.h"
#include "engine/render/postpass.h"
#include "engine/render/shaders.h"
#include "engine/scenes/loader.h"
#include "engine/show/frameloop.h"
#include "engine/show/playlist.h"
#include "engine/timeline/mapping.h"
#include "engine/timeline/params.h"
#include "engine/timeline/timeline.h"
#include "engine/video/yuvframe.h"
#include "oggplayer/oggplayer.h"
#include "toolkit/shader.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

using Clock = std::chrono::steady_clock;

// Scene windows in music milliseconds; the logo scene runs until a key, so
// its window is the rest of the soundtrack.
const float SCENE_START[8] = {0, 0, 111844, 148800, 184000, 188737, 264000, 300000};
const float SCENE_END[8] = {0, 111844, 148800, 184000, 188737, 264000, 300000, 322000};
const float FRAME_MS = 1000.0f / 60.0f;

bool cpu_time = false;

double NowMs()
{
    if (!cpu_time) return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
    return ProcessCPU() * 1e3;
}

void NoDisplay() {}

// The show-phase logic step without the soundtrack: the clock is ours.
void Logic()
{
    demo_playlist();
    scene_logic[current_scene](0.0f);
    UpdateShaderParams();
}

// After a jump of the clock the parameter driver is far behind (it serves
// one event per row and call): let it catch up, as it would have while the
// show played up to here.
void CatchUpDriver()
{
    for (int i = 0; i < 20000; i++) UpdateShaderParams();
}

// One display as the show's display callback does it.
double Display()
{
    double start = NowMs();
    scene_render[current_scene]();
    VHSPost(current_scene <= 3 ? 1.0f : 0.0f);
    glutSwapBuffers();
    glFinish();
    frame += 1;
    return NowMs() - start;
}

// Saves the window's back buffer (what the last display drew) as PNG.
void SaveWindow(const std::string& path)
{
    std::vector<unsigned char> pixels((size_t)g_WindowWidth * g_WindowHeight * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, g_WindowWidth, g_WindowHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    stbi_flip_vertically_on_write(1);
    if (!stbi_write_png(path.c_str(), g_WindowWidth, g_WindowHeight, 3, pixels.data(), g_WindowWidth * 3))
        fprintf(stderr, "cannot write %s\n", path.c_str());
    else
        fprintf(stderr, "%s\n", path.c_str());
}

std::vector<int> ParseList(const char* text)
{
    std::vector<int> values;
    for (const char* p = text; *p;) {
        values.push_back(atoi(p));
        p = strchr(p, ',');
        if (!p) break;
        p++;
    }
    return values;
}

int SceneAt(float ms)
{
    for (int s = 7; s >= 1; s--)
        if (ms >= SCENE_START[s]) return s;
    return 1;
}

// The floor programs: for each slot of the shader table, the real program's
// vertex shader linked with a fragment shader that samples texture0 once at
// the window position, the way a full-window pass reads its picture.
const char* FLOOR_FS = "#version 120\n"
                       "uniform sampler2D texture0;\n"
                       "uniform vec2 floor_scale;\n"
                       "void main() { gl_FragColor = texture2D(texture0, gl_FragCoord.xy * floor_scale); }\n";

const int SLOTS = 10;
GLuint real_programs[SLOTS], floor_programs[SLOTS];

GLuint VertexShaderOf(GLuint program)
{
    GLuint attached[4];
    GLsizei count = 0;
    glGetAttachedShaders(program, 4, &count, attached);
    for (GLsizei i = 0; i < count; i++) {
        GLint type = 0;
        glGetShaderiv(attached[i], GL_SHADER_TYPE, &type);
        if (type == GL_VERTEX_SHADER) return attached[i];
    }
    return 0;
}

// Builds the comparison programs from another shader tree: DIR/<slot's path>.
void BuildVersusPrograms(const std::string& dir)
{
    for (int slot = 1; slot < SLOTS; slot++) {
        real_programs[slot] = shaders[slot];
        floor_programs[slot] = LoadShader((dir + "/" + shaderss[slot]).c_str());
    }
}

// Builds the floor programs; false (with a message) if one does not link.
bool BuildFloorPrograms()
{
    GLuint fs = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(fs, 1, &FLOOR_FS, nullptr);
    glCompileShader(fs);
    for (int slot = 1; slot < SLOTS; slot++) {
        real_programs[slot] = shaders[slot];
        GLuint vs = VertexShaderOf(shaders[slot]);
        std::string log;
        GLuint program = vs ? LinkStages(shaderss[slot], vs, fs, &log) : 0;
        if (!program) {
            fprintf(stderr, "floor program for slot %d does not link: %s\n", slot, log.c_str());
            return false;
        }
        // Uniform values live in the program, so this one is set once.
        glUseProgram(program);
        glUniform2f(glGetUniformLocation(program, "floor_scale"), 1.0f / (float)g_Width, 1.0f / (float)g_Height);
        floor_programs[slot] = program;
    }
    glUseProgram(0);
    return true;
}

// Puts the real or the floor programs into the table the scenes read.
void UsePrograms(bool floor)
{
    for (int slot = 1; slot < SLOTS; slot++) shaders[slot] = floor ? floor_programs[slot] : real_programs[slot];
}

struct Times {
    double median, p99, max;
};

Times Summarise(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times[std::min(times.size() - 1, (size_t)(times.size() * 0.99))], times.back()};
}

// Each music time is displayed twice, once with each set of programs, the
// order alternating so that work done only by the first display after a
// logic step (a new video frame's upload) falls on both sets alike.
void TimeSceneWithFloor(int scene, int frames)
{
    std::vector<double> real, floor;
    millis = SCENE_START[scene];
    CatchUpDriver();
    const int warmup = 2;
    for (int i = 0; i < warmup + frames; i++) {
        millis = SCENE_START[scene] + (SCENE_END[scene] - SCENE_START[scene]) * (float)i / (float)(warmup + frames);
        Logic();
        for (int k = 0; k < 2; k++) {
            bool use_floor = (k == 0) == (i % 2 == 1);
            UsePrograms(use_floor);
            double ms = Display();
            if (i >= warmup) (use_floor ? floor : real).push_back(ms);
        }
    }
    UsePrograms(false);
    Times r = Summarise(real), f = Summarise(floor);
    fprintf(stderr, "scene %d: %3zu frames  real median %6.2f ms  p99 %6.2f ms  floor median %6.2f ms  p99 %6.2f ms  ratio %.2f\n",
            scene, real.size(), r.median, r.p99, f.median, f.p99, r.median / f.median);
}

void TimeScene(int scene, int frames)
{
    std::vector<double> times;
    millis = SCENE_START[scene];
    CatchUpDriver();
    const int warmup = 2;  // the first frames of a scene warm up caches; not timed
    for (int i = 0; i < warmup + frames; i++) {
        millis = SCENE_START[scene] + (SCENE_END[scene] - SCENE_START[scene]) * (float)i / (float)(warmup + frames);
        Logic();
        double ms = Display();
        if (i >= warmup) times.push_back(ms);
    }
    Times t = Summarise(times);
    fprintf(stderr, "scene %d: %3zu frames  median %6.2f ms  p99 %6.2f ms  max %6.2f ms\n", scene, times.size(),
            t.median, t.p99, t.max);
}

// Plays the scene of `ms` at 60 frames per second up to ms: from its start,
// or on from the previous shot when that was earlier in the same scene.
void Shoot(const std::string& dir, int ms, int warmup)
{
    int scene = SceneAt((float)ms);
    if (current_scene != scene || millis > (float)ms) millis = SCENE_START[scene];
    if (warmup >= 0) millis = std::max(millis, (float)(ms - warmup));
    CatchUpDriver();
    // Two logic steps a frame, as the show's display and 16 ms timer give.
    for (; millis < (float)ms; millis += FRAME_MS) {
        Logic();
        Logic();
        Display();
    }
    millis = (float)ms;
    Logic();
    scene_render[current_scene]();
    VHSPost(current_scene <= 3 ? 1.0f : 0.0f);
    SaveWindow(dir + "/scene" + std::to_string(scene) + "-" + std::to_string(ms) + ".png");
    glutSwapBuffers();
}

}  // namespace

int main(int argc, char** argv)
{
    int width = 640, height = 360, frames = 300, warmup = -1;
    std::vector<int> scenes = {1, 2, 3, 4, 5, 6, 7}, at;
    std::string shots;
    bool with_floor = false;
    std::string versus;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : "";
        if (a == "--size") sscanf(next, "%dx%d", &width, &height), i++;
        else if (a == "--frames") frames = std::max(3, atoi(next)), i++;
        else if (a == "--scenes") scenes = ParseList(next), i++;
        else if (a == "--shots") shots = next, i++;
        else if (a == "--at") at = ParseList(next), i++;
        else if (a == "--warmup") warmup = atoi(next), i++;
        else if (a == "--floor") with_floor = true;
        else if (a == "--cpu") cpu_time = true;
        else if (a == "--render-scale") render_scale = (float)atof(next), i++;
        else if (a == "--versus") versus = next, with_floor = true, i++;
        else {
            fprintf(stderr, "usage: bench_scene_frames [--size WxH] [--render-scale S] [--frames N] [--scenes LIST] "
                            "[--floor | --versus DIR] [--cpu] "
                            "[--shots DIR --at MS,... [--warmup MS]]\n");
            return 2;
        }
    }
    struct stat here;
    bool has_shaders = stat("data/shaders", &here) == 0 && S_ISDIR(here.st_mode);
    if (!has_shaders && chdir(VORNAK_SOURCE_DIR) != 0) {
        perror("bench_scene_frames: chdir");
        return 1;
    }
    if (!freopen("/tmp/bench_scene_frames.log", "w", stdout)) return 1;

    char name[] = "vornak";
    char* args[] = {name, nullptr};
    InitGraphics(1, args);
    glutDisplayFunc(NoDisplay);
    glutIdleFunc(nullptr);
    glutReshapeWindow(width, height);
    // On a busy machine the X server can take a while to resize the window;
    // timing or shooting a window of the old size would be wrong.
    for (int i = 0; i < 500 && (glutGet(GLUT_WINDOW_WIDTH) != width || glutGet(GLUT_WINDOW_HEIGHT) != height); i++) {
        glutMainLoopEvent();
        usleep(10000);
    }
    if (glutGet(GLUT_WINDOW_WIDTH) != width || glutGet(GLUT_WINDOW_HEIGHT) != height) {
        fprintf(stderr, "bench_scene_frames: the window stays %dx%d, not %dx%d\n", glutGet(GLUT_WINDOW_WIDTH),
                glutGet(GLUT_WINDOW_HEIGHT), width, height);
        return 1;
    }
    reshape(width, height);

    console = console_new();
    shader = shader_load("vellumar_shaders/v3f-t2f-c4f.vert", "vellumar_shaders/v3f-t2f-c4f.frag");
    OggPlayer player("data/video/video.ogg", AF_S16LSB, 2, 44100, VF_BGRA);
    YUVFrame video(player);
    myVideoFrame = &video;
    LoadMIDIEventList("data/music/music.mid");
    ParseMIDITimeline("data/music/mapping.txt");
    while (!assets_loaded) Loader();

    if (!shots.empty()) {
        std::sort(at.begin(), at.end());
        for (int ms : at) Shoot(shots, ms, warmup);
        return 0;
    }
    if (!versus.empty()) BuildVersusPrograms(versus);
    else if (with_floor && !BuildFloorPrograms()) return 1;
    fprintf(stderr, "display %s per scene at %dx%d, scenes at %dx%d (scene + post pass + swap + glFinish)%s:\n",
            cpu_time ? "CPU time" : "time", g_WindowWidth, g_WindowHeight, g_Width, g_Height, !versus.empty() ? (", interleaved with the shaders of " + versus + " (\"floor\")").c_str()
            : with_floor ? ", real and floor shaders interleaved" : "");
    for (int scene : scenes) {
        if (scene < 1 || scene > 7) continue;
        if (with_floor) TimeSceneWithFloor(scene, frames);
        else TimeScene(scene, frames);
    }
    return 0;
}
