#include "studio/studio.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <string>
#include <vector>

#include "engine/core/frameloop.h"
#include "engine/core/playlist.h"
#include "engine/core/soundtrack.h"
#include "engine/core/startup.h"
#include "engine/render/assets.h"
#include "engine/render/framebuffers.h"
#include "engine/scenes/seek.h"
#include "engine/timeline/params.h"
#include "oggplayer/oggplayer.h"
#include "studio/jump.h"
#include "studio/overlay.h"
#include "studio/picture.h"
#include "studio/reload.h"
#include "studio/watch.h"

namespace {

const char* const SCENE_NAMES[8] = {"loader", "lead mask", "cop", "video", "long", "eye", "red circle", "logo"};
const float FRAME_MS = 1000.0f / 60.0f;

float start_ms = 0.0f;        // where the show phase begins
bool started = false;         // the show phase has begun at start_ms
bool paused = false;
bool need_frame = false;      // while paused: draw the scene once (after a jump or a step)
bool looping = false;
int loop_scene = 0;
bool overlay_shown = true;
bool save_pending = false;    // save the next finished picture

// The last reload's result, for the overlay.
std::string reload_line;
bool reload_failed = false;
std::vector<std::string> reload_log;

// Frame timing, for the overlay: the last display call's length and the
// frames drawn per second over the last second.
double frame_ms = 0.0;
double fps = 0.0;
int fps_frames = 0;
double fps_since = 0.0;

double NowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double Seconds()
{
    return (double)millis / 1000.0;
}

void PrintAt()
{
    printf("studio: at %.3f s, scene %d\n", Seconds(), current_scene);
}

// --- time ---------------------------------------------------------------------

// The show's music times run from 0 to the end of the soundtrack.
float ClampToShow(float ms)
{
    if (!(ms > 0.0f)) return 0.0f;
    float end = (float)(SHOW_END_SECONDS * 1000.0);
    return ms < end ? ms : end;
}

void Jump(float ms)
{
    JumpTo(ClampToShow(ms));
    if (looping) loop_scene = current_scene;
    need_frame = paused;
    PrintAt();
    glutPostRedisplay();
}

// While paused, the frame on screen is the one a jump to the present time
// draws; anything that changes what it shows draws it again that way.
void RedrawPaused()
{
    if (!paused) return;
    JumpTo(millis);
    need_frame = true;
    glutPostRedisplay();
}

void TogglePause()
{
    if (!paused) {
        PauseMusic();
        logic();   // the playlist, the typing and the driver at the paused clock
        paused = true;
        need_frame = true;
        printf("studio: paused at %.3f s\n", Seconds());
    } else {
        ResumeMusic();
        paused = false;
        printf("studio: playing at %.3f s\n", Seconds());
    }
    glutPostRedisplay();
}

// One frame forward continues the show from the frame on screen, as a run
// draws its next frame; one frame back is a jump.
void StepFrame(int direction)
{
    if (!paused) return;
    if (direction < 0) {
        Jump(millis - FRAME_MS);
        return;
    }
    SeekMusic(ClampToShow(millis + FRAME_MS));
    logic();
    need_frame = true;
    PrintAt();
    glutPostRedisplay();
}

void ToggleLoop()
{
    looping = !looping;
    loop_scene = current_scene;
    if (looping)
        printf("studio: loop scene %d\n", loop_scene);
    else
        printf("studio: loop off\n");
}

// A looped scene starts again when the clock reaches its end.
void CheckLoop()
{
    if (!looping || paused || loop_scene < 1) return;
    if (millis >= SceneEndMillis(loop_scene)) Jump(SceneStartMillis(loop_scene));
}

void PreviousScene()
{
    int scene = current_scene > 1 ? current_scene - 1 : 1;
    Jump(SceneStartMillis(scene));
}

void NextScene()
{
    if (current_scene >= 7) return;
    Jump(SceneStartMillis(current_scene + 1));
}

// Saves the held picture, named by the music time it shows.
void SaveNow()
{
    char path[64];
    snprintf(path, sizeof path, "out/studio-%.3f.png", Seconds());
    std::string error;
    if (SaveHeldPicture(path, &error))
        printf("studio: saved %s\n", path);
    else
        printf("studio: save failed: %s: %s\n", path, error.c_str());
}

// Paused, the picture on screen is held already; playing, the next finished
// picture is.
void RequestSave()
{
    if (paused && PictureHeld()) {
        SaveNow();
        return;
    }
    save_pending = true;
    glutPostRedisplay();
}

// --- reloading ----------------------------------------------------------------

FileWatcher watcher;
bool watching = false;

const char* const WATCHED_FOLDERS[] = {"data/shaders", "data/gfx", "data/music"};
const int QUIET_MS = 100;       // a file is read once it has been quiet this long
const size_t LOG_LINES = 4;     // lines of a failed reload's log the overlay shows

void StartWatching()
{
    std::string error;
    if (!StartFileWatcher(&watcher, QUIET_MS, &error)) {
        printf("studio: files are not watched: %s\n", error.c_str());
        return;
    }
    watching = true;
    for (const char* folder : WATCHED_FOLDERS)
        if (!WatchFolder(&watcher, folder, &error)) printf("studio: %s\n", error.c_str());
}

// Prints one line per result and keeps the first failure (or else the last
// result) for the overlay. A new timeline or mapping brings the parameters,
// and the scenes' state that follows them, to the present time.
void ApplyReloads(const std::vector<ReloadResult>& results)
{
    if (results.empty()) return;
    bool timeline = false;
    const ReloadResult* shown = &results.back();
    for (const ReloadResult& r : results) {
        printf("%s\n", ReloadLine(r).c_str());
        timeline = timeline || r.timeline_changed;
        if (!r.ok && shown->ok) shown = &r;
    }
    reload_failed = !shown->ok;
    reload_line = (shown->ok ? "reloaded " : "reload failed: ") + shown->what;
    reload_log.clear();
    for (size_t start = 0; reload_failed && start < shown->log.size() && reload_log.size() < LOG_LINES;) {
        size_t end = shown->log.find('\n', start);
        if (end == std::string::npos) end = shown->log.size();
        reload_log.push_back(shown->log.substr(start, end - start));
        start = end + 1;
    }
    if (timeline) {
        SeekSceneState(millis);
        SeekShaderParams(millis);
    }
    // The show keeps freed memory in its heap for the driver's per-draw
    // blocks; what a reload freed (decoded pictures, compiled programs, a
    // timeline read) will not be asked for again: hand it back.
    malloc_trim(0);
    RedrawPaused();
}

void PollReloads()
{
    if (!watching || !started) return;
    WatchReport report = PollFileWatcher(&watcher, (long long)NowMs());
    for (const std::string& problem : report.problems) printf("studio: %s\n", problem.c_str());
    // Changes were lost: read everything again rather than miss one.
    if (report.lost_events)
        ApplyReloads(ReloadEverything());
    else
        ApplyReloads(ReloadChangedFiles(report.files));
}

void ReloadAll()
{
    ApplyReloads(ReloadEverything());
}

// --- the overlay ----------------------------------------------------------------

std::vector<OverlayLine> OverlayLines()
{
    std::vector<OverlayLine> lines;
    char text[256];
    if (!started) {
        lines.push_back({"loading", false});
        return lines;
    }
    int minutes = (int)(millis / 60000.0f);
    snprintf(text, sizeof text, "%d:%06.3f  scene %d %s", minutes, (double)(millis - minutes * 60000.0f) / 1000.0,
             current_scene, SCENE_NAMES[current_scene & 7]);
    lines.push_back({text, false});
    snprintf(text, sizeof text, "%.0f fps  %.1f ms", fps, frame_ms);
    lines.push_back({text, false});
    snprintf(text, sizeof text, "slot 0: %d  slot 1: %d", scene_shader_params[0], scene_shader_params[1]);
    lines.push_back({text, false});
    std::string state = paused ? "paused" : "playing";
    if (looping) state += "  loop scene " + std::to_string(loop_scene);
    lines.push_back({state, false});
    if (!reload_line.empty()) lines.push_back({reload_line, reload_failed});
    for (const std::string& line : reload_log) lines.push_back({line, true});
    return lines;
}

}  // namespace

// --- the frame loop's callbacks and the keys ----------------------------------------------------

// Called by display() with the post pass's picture finished in the window.
static void StudioFrameComplete()
{
    if (!started && assets_loaded) {
        // The last loading frame: the show phase begins at the start time,
        // before the first logic step starts the soundtrack there.
        started = true;
        JumpTo(start_ms);
        PrintAt();
    }
    if (paused || save_pending) HoldPicture();
    if (save_pending) {
        save_pending = false;
        SaveNow();
    }
    if (overlay_shown) OverlayDraw(OverlayLines());
}

static void CountFrame(double start)
{
    double now = NowMs();
    frame_ms = now - start;
    // Loading frames come back to back; paused, the rate of the frames
    // played before stays on show.
    if (paused || !started) {
        fps_frames = 0;
        fps_since = now;
        return;
    }
    fps_frames++;
    if (now - fps_since >= 1000.0) {
        fps = fps_frames * 1000.0 / (now - fps_since);
        fps_frames = 0;
        fps_since = now;
    }
}

void StudioDisplay()
{
    double start = NowMs();
    PollReloads();
    if (started) {
        CheckLoop();
        UpdateVideoClock();
    }
    if (paused && !need_frame && PictureHeld()) {
        ShowHeldPicture();
        if (overlay_shown) OverlayDraw(OverlayLines());
        glutSwapBuffers();
        return;
    }
    need_frame = false;
    display();
    CountFrame(start);
}

static void StudioIdle()
{
    if (started) CheckLoop();
    logic();
}

static void StudioReshape(int width, int height)
{
    reshape(width, height);
    RedrawPaused();
}

void StudioKeyboard(unsigned char key, int x, int y)
{
    (void)x;
    (void)y;
    if (key == 'q' || key == 'Q' || key == 27) {
        quit();
        return;
    }
    if (!started) return;
    switch (key) {
    case ' ': TogglePause(); break;
    case ',': StepFrame(-1); break;
    case '.': StepFrame(1); break;
    case 'l': case 'L': ToggleLoop(); break;
    case 'h': case 'H':
        overlay_shown = !overlay_shown;
        RedrawPaused();
        glutPostRedisplay();
        break;
    case 's': case 'S': RequestSave(); break;
    case 'r': case 'R': ReloadAll(); break;
    default: break;   // every other key does nothing
    }
}

void StudioSpecial(int key, int x, int y)
{
    (void)x;
    (void)y;
    if (!started) return;
    switch (key) {
    case GLUT_KEY_LEFT: Jump(millis - 5000.0f); break;
    case GLUT_KEY_RIGHT: Jump(millis + 5000.0f); break;
    case GLUT_KEY_DOWN: Jump(millis - 60000.0f); break;
    case GLUT_KEY_UP: Jump(millis + 60000.0f); break;
    case GLUT_KEY_PAGE_UP: PreviousScene(); break;
    case GLUT_KEY_PAGE_DOWN: NextScene(); break;
    case GLUT_KEY_HOME: Jump(0.0f); break;
    default: break;
    }
}

void StudioStart(float from_ms)
{
    start_ms = from_ms;
    CueMusic(start_ms);
    OverlayInit();
    StartWatching();
    glutDisplayFunc(StudioDisplay);
    glutIdleFunc(StudioIdle);
    glutReshapeFunc(StudioReshape);
    glutKeyboardFunc(StudioKeyboard);
    glutSpecialFunc(StudioSpecial);
    frame_complete = StudioFrameComplete;
    fps_since = NowMs();
}

bool StudioStarted()
{
    return started;
}

bool StudioPaused()
{
    return paused;
}


// --- the runs ------------------------------------------------------------------------

static int RunStudio()
{
    StudioStart(start_ms);
    StartMainLoop();
    return 0;
}

// The plain show from start_ms: the show phase begins with a jump there.
static void StartAtCue()
{
    if (!assets_loaded) return;
    JumpTo(start_ms);
    frame_complete = nullptr;
}

static int RunShowFrom()
{
    CueMusic(start_ms);
    frame_complete = StartAtCue;
    StartMainLoop();
    return 0;
}

static int RunShow()
{
    StartMainLoop();
    return 0;
}

int RunVornak(const ShowOptions& options)
{
    start_ms = (float)(options.from * 1000.0);
    // The video follows the music in the studio, so that a pause holds it;
    // the player must know before it is made.
    if (options.studio) OggPlayer::use_clock(StudioVideoSeconds);
    std::vector<char*> args;
    for (const std::string& arg : options.toolkit_args) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    int argc = (int)args.size() - 1;
    int (*run)() = options.studio ? RunStudio : options.from_given ? RunShowFrom : RunShow;
    return StartShow(argc, args.data(), run);
}
