#include "engine/show/jump.h"

#include <GL/glew.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <vector>

#include "engine/console/typing.h"
#include "engine/music/soundtrack.h"
#include "engine/render/framebuffers.h"
#include "engine/scenes/scenes.h"
#include "engine/scenes/seek.h"
#include "engine/show/frameloop.h"
#include "engine/show/playlist.h"
#include "engine/show/transport.h"
#include "engine/timeline/params.h"

int grid_fps = 60;

static const int64_t MUSIC_RATE = 44100;
// The show's timer period: the straight run's logic steps between two
// frames are the ticks between their times.
static const int64_t TIMER_PERIOD_MS = 16;

// The lead mask's targets never forget: pre-rolls of 300, 1000 and 2500
// frames from fresh targets still left its picture at 100 s 27 to 33 dB
// (PSNR) from a run's, and 1000 frames left fb at the end of the scene
// 69 dB from it. So a pre-roll through it starts at the show's start, or
// at a checkpoint: the targets as an earlier pre-roll drew them, kept every
// CHECKPOINT_FRAMES frames of the lead mask and the cop scene.
static const int64_t CHECKPOINT_FRAMES = 600;
// The cop scene's blends do forget: 60 frames drawn from fresh targets gave
// its picture byte for byte at each of 37 moments a second apart (30 frames
// at 36 of them); twice that is used.
static const int COP_FORGETS = 120;

int64_t GridFrameSample(int64_t n)
{
    return n * MUSIC_RATE / grid_fps;
}

int64_t GridFramesBefore(int64_t sample)
{
    if (sample <= 0) return 0;
    return (sample * grid_fps + MUSIC_RATE - 1) / MUSIC_RATE;
}

// The timer ticks up to and including music sample s.
static int64_t TicksUpTo(int64_t s)
{
    return s * 1000 / (TIMER_PERIOD_MS * MUSIC_RATE);
}

// The logic steps before a frame at `sample` that follows grid frame n - 1
// (the first frame has one: the step that started the music).
static int64_t StepsBefore(int64_t n, int64_t sample)
{
    if (n == 0) return 1;
    return std::max<int64_t>(1, TicksUpTo(sample) - TicksUpTo(GridFrameSample(n - 1)));
}

// --- the targets a frame reads and writes -----------------------------------

enum { TARGET_FB = 1, TARGET_FB2 = 2, TARGET_FAKE = 4 };

// The targets whose contents before a frame of `scene` decide the contents
// of `after` once it is drawn; `clears` says the frame clears its
// accumulating target (the eye's beat, the red circle's every 500 frames).
static int NeededBefore(int scene, bool clears, int after)
{
    int passed = after;
    switch (scene) {
    case 1:   // fb and fb2 accumulate; fake_framebuffer is drawn from fb2
        passed = 0;
        if (after & (TARGET_FAKE | TARGET_FB2)) passed |= TARGET_FB | TARGET_FB2;
        if (after & TARGET_FB) passed |= TARGET_FB;
        return passed;
    case 2: return after;   // fake_framebuffer accumulates
    case 3:
    case 4: return after & ~TARGET_FAKE;   // fake_framebuffer cleared
    case 5:   // fb accumulates until a clear; fake_framebuffer is drawn from it
        passed = after & TARGET_FB2;
        if ((after & (TARGET_FB | TARGET_FAKE)) && !clears) passed |= TARGET_FB;
        return passed;
    case 6: return clears ? after & ~TARGET_FAKE : after;
    case 7: return after & TARGET_FB2;   // fb and fake_framebuffer cleared
    default: return after;
    }
}

// The targets a frame of `scene` writes.
static int Written(int scene)
{
    switch (scene) {
    case 1: return TARGET_FB | TARGET_FB2 | TARGET_FAKE;
    case 5:
    case 7: return TARGET_FB | TARGET_FAKE;
    default: return TARGET_FAKE;
    }
}

// --- the replay -------------------------------------------------------------

// One frame of the straight run as the replay saw it.
struct FrameNote {
    signed char scene;
    bool clears;
};

// The jump's landing and its pre-roll.
struct Landing {
    int64_t sample = 0;            // where the soundtrack stands
    float clock = 0.0f;            // millis there
    int64_t frames = 0;            // grid frames before it
    std::vector<FrameNote> notes;  // what each of them did
    std::vector<bool> draw;        // the pre-roll's frames
    int64_t first_drawn = -1;      // the first of them, -1: none
    int checkpoint = -1;           // the checkpoint the first starts from, -1: fresh targets
    long total = 0;                // how many
    // The pre-roll in progress: the next frame, and how many are drawn.
    bool pending = false;
    bool started = false;
    bool state_kept = false;       // the GL state of its last frame is kept aside (KeepFrameState)
    int video_started = 0;         // as the landing placed the video
    int64_t next = 0;
    long done = 0;
};

static Landing landing;

static int FrameBase()
{
    return show_first_frame >= 0 ? show_first_frame : 0;
}

// The state of a process that has just finished loading.
static void StartOfRun()
{
    srand(1);
    current_scene = 0;
    scene_start_millis = 0.0f;
    millis = 0.0f;
    ResetTyping();
    ResetShaderParams();
    ResetSceneState();
    frame = FrameBase();
}

// One logic step after the music step, without a word: the driver's log
// lines and its listeners are for the show as it plays.
static void QuietLogic()
{
    demo_playlist();
    scene_logic[current_scene](0.0f);
    UpdateShaderParamsQuietly();
}

// The logic steps before grid frame n (at its clock).
static void StepsOfFrame(int64_t n)
{
    int64_t sample = GridFrameSample(n);
    millis = MusicClockAtSample(sample);
    for (int64_t i = StepsBefore(n, sample); i > 0; i--) QuietLogic();
}

// Grid frame n with its logic steps, drawn or only stepped; the counter
// and the step after it as display() has them.
static void ReplayFrame(int64_t n, bool draw, FrameNote* note)
{
    StepsOfFrame(n);
    frame = FrameBase() + (int)n;
    bool clears = false;
    if (draw) {
        if (current_scene == 5) clears = EyeClearsNextFrame();
        if (current_scene == 6) clears = RedCircleClears();
        DrawFrame();
    } else {
        clears = StepSceneFrameState();
        if (current_scene == 6) clears = RedCircleClears();
    }
    if (note) *note = FrameNote{(signed char)current_scene, clears};
    frame += 1;
    QuietLogic();
}

// After the frames before the landing: its own logic steps, the video and
// what the performer holds. The video is placed once per landing (a seek
// decodes from a keyframe); arriving again leaves the player alone.
static void ArriveAtLanding(bool place_video)
{
    millis = landing.clock;
    for (int64_t i = StepsBefore(landing.frames, landing.sample); i > 0; i--) QuietLogic();
    frame = FrameBase() + (int)landing.frames;
    millis = landing.clock;
    RestoreHeldShaderParams();
    // The video's clock first: a seek counts from its present reading.
    UpdateVideoClock();
    if (place_video) {
        // Where the run's video started: its scene's first frame.
        int64_t first = -1;
        for (int64_t n = 0; n < landing.frames && first < 0; n++)
            if (landing.notes[(size_t)n].scene == 3) first = GridFrameSample(n);
        VideoPlace place = current_scene > 3 ? VIDEO_OVER : first >= 0 ? VIDEO_PLAYING : VIDEO_NOT_STARTED;
        double seconds = first >= 0 ? video_clock_at_sample(landing.sample) - video_clock_at_sample(first) : 0.0;
        PlaceVideo(place, seconds);
        landing.video_started = video_started;
    }
    video_started = landing.video_started;
}

// --- checkpoints --------------------------------------------------------------

// The targets `targets` as they stood before grid frame `frame` was drawn,
// copied into textures of their own.
struct Checkpoint {
    int64_t frame;
    int targets;
    int width, height;
    GLuint framebuffers[3];
    GLuint textures[3];
};

static std::vector<Checkpoint> checkpoints;

static GLuint TargetFramebuffer(int i)
{
    return i == 0 ? fb : i == 1 ? fb2 : fake_framebuffer;
}

// Copies the colour of one framebuffer into another of the targets' size.
static void Blit(GLuint from, GLuint to)
{
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, from);
    glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, to);
    glBlitFramebufferEXT(0, 0, g_Width, g_Height, 0, 0, g_Width, g_Height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, window_framebuffer);
    if (scissor) glEnable(GL_SCISSOR_TEST);
}

static void DeleteCheckpoint(Checkpoint* c)
{
    for (int i = 0; i < 3; i++) {
        if (!c->framebuffers[i]) continue;
        glDeleteFramebuffersEXT(1, &c->framebuffers[i]);
        glDeleteTextures(1, &c->textures[i]);
    }
}

void ForgetPreRollCheckpoints()
{
    for (Checkpoint& c : checkpoints) DeleteCheckpoint(&c);
    checkpoints.clear();
}

// The checkpoint at `frame` that holds every target of `needed`, of the
// targets' present size; -1 if there is none.
static int FindCheckpoint(int64_t frame, int needed)
{
    for (size_t i = 0; i < checkpoints.size(); i++) {
        const Checkpoint& c = checkpoints[i];
        if (c.frame == frame && (c.targets & needed) == needed && c.width == g_Width && c.height == g_Height)
            return (int)i;
    }
    return -1;
}

// Keeps the targets a frame of the lead mask (fb, fb2) or of the cop scene
// (fake_framebuffer) builds on, before grid frame n is drawn.
static void KeepCheckpoint(int64_t n, int scene)
{
    int targets = scene == 1 ? TARGET_FB | TARGET_FB2 : scene == 2 ? TARGET_FAKE : 0;
    if (!targets || n == 0 || n % CHECKPOINT_FRAMES != 0 || FindCheckpoint(n, targets) >= 0) return;
    // Checkpoints of another size are of no more use.
    for (size_t i = checkpoints.size(); i-- > 0;) {
        if (checkpoints[i].width == g_Width && checkpoints[i].height == g_Height) continue;
        DeleteCheckpoint(&checkpoints[i]);
        checkpoints.erase(checkpoints.begin() + (long)i);
    }
    Checkpoint c = {n, targets, g_Width, g_Height, {0, 0, 0}, {0, 0, 0}};
    GLint texture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    for (int i = 0; i < 3; i++) {
        if (!(targets & (1 << i))) continue;
        glGenTextures(1, &c.textures[i]);
        glBindTexture(GL_TEXTURE_2D, c.textures[i]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, g_Width, g_Height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffersEXT(1, &c.framebuffers[i]);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, c.framebuffers[i]);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, c.textures[i], 0);
        Blit(TargetFramebuffer(i), c.framebuffers[i]);
    }
    glBindTexture(GL_TEXTURE_2D, (GLuint)texture);
    checkpoints.push_back(c);
}

// Fresh targets, with those the checkpoint holds put back as it kept them.
static void RestoreCheckpoint(int index)
{
    ResetTargets();
    if (index < 0) return;
    const Checkpoint& c = checkpoints[(size_t)index];
    for (int i = 0; i < 3; i++)
        if (c.targets & (1 << i)) Blit(c.framebuffers[i], TargetFramebuffer(i));
}

// The frames the landing's picture depends on, walking back from it until
// no target it needs holds anything older, or a checkpoint holds them.
static void PlanPreRoll()
{
    int64_t n = landing.frames;
    landing.draw.assign((size_t)n, false);
    landing.first_drawn = -1;
    landing.total = 0;
    // frame is the landing frame's counter already.
    bool clears = current_scene == 5 ? EyeClearsNextFrame() : current_scene == 6 ? RedCircleClears() : false;
    int needed = NeededBefore(current_scene, clears, TARGET_FAKE);
    landing.checkpoint = -1;
    int cop_frames = 0;
    for (int64_t m = n - 1; m >= 0 && needed; m--) {
        const FrameNote& note = landing.notes[(size_t)m];
        if (!(Written(note.scene) & needed)) continue;
        landing.draw[(size_t)m] = true;
        landing.first_drawn = m;
        landing.total++;
        needed = NeededBefore(note.scene, note.clears, needed);
        if (note.scene == 2 && ++cop_frames >= COP_FORGETS) needed &= ~TARGET_FAKE;
        if (!needed) break;
        int kept = FindCheckpoint(m, needed);
        if (kept >= 0) {
            landing.checkpoint = kept;
            break;
        }
    }
}

// The logic and the scenes' state of the straight run up to the landing,
// nothing drawn; notes each frame.
static void ReplayState(bool place_video)
{
    StartOfRun();
    landing.notes.resize((size_t)landing.frames);
    for (int64_t n = 0; n < landing.frames; n++) ReplayFrame(n, false, &landing.notes[(size_t)n]);
    ArriveAtLanding(place_video);
}

static double NowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

static void Land(int64_t sample, bool place_video)
{
    landing.sample = sample;
    landing.clock = MusicClockAtSample(sample);
    landing.frames = GridFramesBefore(sample);
    ReplayState(place_video);
    PlanPreRoll();
    landing.pending = landing.total > 0;
    landing.started = false;
    landing.done = 0;
}

float JumpTo(float ms)
{
    return JumpToSample(MusicSampleAt(ms));
}

unsigned long jump_count = 0;

float JumpToSample(int64_t sample)
{
    jump_count++;
    sample = SeekMusicSample(sample);
    PreRollCancel();
    Land(sample, true);
    ResetTargets();
    logic_held = true;
    return millis;
}

void SeekShowState(float ms)
{
    PreRollCancel();
    // The video plays on where it is.
    int started = video_started;
    Land(MusicSampleAt(ms), false);
    video_started = landing.video_started = started;
    landing.pending = false;
}

bool PreRollPending()
{
    return landing.pending;
}

long PreRollFramesDone()
{
    return landing.done;
}

long PreRollFramesTotal()
{
    return landing.total;
}

// Between two steps of a pre-roll the show draws other things (the
// studio's held picture and overlay). The frames of a run find the GL state
// the frame before them left, so that state is kept aside at the end of a
// step and put back before the next: every attribute group, the client's
// vertex arrays, both matrices and the program (a frame ends with the
// window's framebuffer bound).
static GLint kept_program = 0;

static void KeepFrameState()
{
    glGetIntegerv(GL_CURRENT_PROGRAM, &kept_program);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    GLint mode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMatrixMode((GLenum)mode);
    landing.state_kept = true;
}

static void PutBackFrameState()
{
    if (!landing.state_kept) return;
    landing.state_kept = false;
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
    // A reload in between may have replaced the program.
    glUseProgram(glIsProgram((GLuint)kept_program) ? (GLuint)kept_program : 0);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, window_framebuffer);
}

bool PreRollStep(double budget_ms)
{
    if (!landing.pending) return true;
    double start = NowMs();
    // The state where the next frame to draw begins: replayed from the
    // start, which costs a few milliseconds for the whole show, so that
    // between steps the state is the landing's for everyone else.
    StartOfRun();
    if (!landing.started) {
        landing.started = true;
        landing.next = landing.first_drawn;
        RestoreCheckpoint(landing.checkpoint);
    }
    for (int64_t n = 0; n < landing.next; n++) ReplayFrame(n, false, nullptr);
    PutBackFrameState();
    while (landing.next < landing.frames) {
        bool draw = landing.draw[(size_t)landing.next];
        if (draw) KeepCheckpoint(landing.next, landing.notes[(size_t)landing.next].scene);
        ReplayFrame(landing.next, draw, nullptr);
        landing.next++;
        if (draw) landing.done++;
        if (budget_ms > 0.0 && draw && NowMs() - start >= budget_ms) break;
    }
    bool done = landing.next >= landing.frames;
    if (done) {
        ArriveAtLanding(false);
        landing.pending = false;
    } else {
        KeepFrameState();
        ReplayState(false);
    }
    logic_held = true;
    return done;
}

void PreRollCancel()
{
    if (!landing.pending) return;
    landing.pending = false;
    // The state is the landing's; the targets start fresh, as the quick
    // jump left them.
    PutBackFrameState();
    if (landing.started) ResetTargets();
}

// Read by the video's decoding thread.
static std::atomic<double> video_seconds{0.0};

static double MusicVideoClock(int64_t sample)
{
    return (double)MusicClockAtSample(sample) / 1000.0;
}

double (*video_clock_at_sample)(int64_t sample) = MusicVideoClock;

double VideoClockSeconds()
{
    return video_seconds.load();
}

void UpdateVideoClock()
{
    video_seconds = (double)millis / 1000.0;
}

bool StartAgainAtEnd(const Transport& transport)
{
    static int round = 1;
    static float end_ms = -1.0f;
    if (music_started != 1) return false;
    if (end_ms < 0.0f) end_ms = SoundtrackEndMillis();
    if (millis < end_ms) return false;
    round += 1;
    printf("--- VORNAK ENGINE: the end; the show starts again (round %d)\n", round);
    ForgetHeldShaderParams();   // a fresh run holds no live values
    transport.jump(0.0f, nullptr);
    // The soundtrack stopped by itself at its end: play it again.
    ResumeMusic();
    // The show keeps freed memory in its heap for the driver's per-draw
    // blocks (KeepFreedMemory); what the round before freed for good (the
    // video's decoder, opened again for its next play) is handed back here,
    // so that an installation's rounds do not each leave more behind.
    malloc_trim(0);
    return true;
}
