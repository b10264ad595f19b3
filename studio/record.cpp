#include "studio/record.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/music/soundtrack.h"
#include "engine/show/jump.h"
#include "engine/state/clock.h"
#include "engine/timeline/takes.h"
#include "studio/session.h"
#include "studio/take_edit.h"

static bool armed = false;
static bool recording = false;   // a take is open: events go into `take`
static Take take;

bool StudioRecording()
{
    return armed;
}

const Take* StudioRecordingTake()
{
    return recording ? &take : nullptr;
}

void StudioToggleTakeMute(int index)
{
    if (index < 0 || index >= (int)takes.size()) return;
    Take& t = takes[(size_t)index];
    t.muted = !t.muted;
    takes_version++;
    std::string error;
    if (!SaveTakeMutes(TAKES_FOLDER, &error)) printf("studio: the mute is not kept: %s\n", error.c_str());
    printf("studio: %s %s\n", t.name.c_str(), t.muted ? "muted" : "playing");
    // The slots from here on as the takes that play now have them.
    SeekShowState(millis);
    StudioRedrawPaused();
}

// The first free "take-NNN" in the folder.
static std::string NextTakeName()
{
    for (int n = 1;; n++) {
        char name[32];
        snprintf(name, sizeof name, "take-%03d", n);
        struct stat st;
        if (stat((std::string(TAKES_FOLDER) + "/" + name + ".mid").c_str(), &st) != 0) return name;
    }
}

void StudioLoadTakes()
{
    // Edits not yet saved go to their files first, so that reading the
    // files loses none; what was selected stays so.
    StudioSaveEditedTakes(true);
    std::vector<Take> before = takes;
    std::vector<std::string> problems;
    LoadTakes(TAKES_FOLDER, &problems);
    for (const std::string& p : problems) printf("studio: take left out: %s\n", p.c_str());
    StudioKeepSelection(before);
}

void StudioEndTake()
{
    if (!recording) return;
    recording = false;
    if (take.events.empty()) return;   // a take of nothing is not written
    mkdir(TAKES_FOLDER, 0777);
    std::string path = std::string(TAKES_FOLDER) + "/" + take.name + ".mid";
    std::string error;
    if (!WriteTake(take, path, &error)) {
        printf("studio: the take is lost: %s\n", error.c_str());
        return;
    }
    printf("studio: recorded %s: %zu events, %.3f-%.3f s\n", path.c_str(), take.events.size(),
           TakeTickMs(take.events.front().tick) / 1000.0, TakeTickMs(take.events.back().tick) / 1000.0);
    StudioLoadTakes();
    // Read again, every take would start over and the next step would apply
    // all their events up to now at once (the new take's too, which the
    // performance has applied already). Playing on, they go on from here;
    // a pause or a jump sets the show's state afresh anyway.
    CueTakes((long long)(double)millis);
}

void StudioToggleRecord()
{
    if (armed) {
        if (recording) {
            StudioEndTake();
            // Reading the folder again starts every take's playback over, so
            // the next step would play at once all it holds up to now (the
            // take just ended among them); the show state at the present
            // time puts each take's playback here, as a pause does.
            SeekShowState(millis);
        }
        armed = false;
        printf("studio: recording off\n");
        return;
    }
    // The window's close button ends the process through the engine's quit,
    // past the studio's keys: a take still open then is written at exit.
    static bool kept_at_exit = false;
    if (!kept_at_exit) {
        kept_at_exit = true;
        atexit([] { StudioEndTake(); });
    }
    armed = true;
    printf("studio: recording on\n");
}

// The take the next event goes into: opened at the first event while armed
// and playing.
static Take* Open()
{
    if (!armed || session.paused || !session.started || music_started != 1) return nullptr;
    if (!recording) {
        take = Take{};
        take.name = NextTakeName();
        recording = true;
    }
    return &take;
}

void StudioRecordMIDI(const std::string& port, const unsigned char* bytes, int size)
{
    Take* t = Open();
    if (!t || size != 3) return;
    int channel = (bytes[0] & 0x0F) + 1;
    int track = TakeTrackIndex(t, port + " ch " + std::to_string(channel));
    TakeAddMIDI(t, track, millis, bytes, size);
}

void StudioRecordSlot(int slot, int value, int type)
{
    Take* t = Open();
    if (!t) return;
    TakeAddSlot(t, TakeTrackIndex(t, "osc"), millis, slot, value, type);
}

bool StudioInputDue()
{
    // The due time (whole ms) of the tick the last drain while recording
    // was kept at.
    static long long drained_due = -1;
    if (!armed || session.paused) {
        drained_due = -1;
        return true;
    }
    long long due = (long long)TakeTickMs(TakeTickDueAt(millis));
    if (due == drained_due) return false;
    drained_due = due;
    return true;
}

std::string StudioRecordLine()
{
    if (!armed) return "";
    if (!recording) return "recording armed: the next play records a take";
    return "recording " + take.name + ": " + std::to_string(take.events.size()) + " events";
}
