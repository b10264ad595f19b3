#include "studio/session.h"

#include <cstdio>
#include <malloc.h>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "engine/show/jump.h"
#include "engine/show/playlist.h"
#include "engine/timeline/params.h"
#include "engine/timeline/takes.h"
#include "studio/record.h"
#include "studio/reload.h"
#include "studio/watch.h"

static FileWatcher watcher;
static bool watching = false;

// The folders watched: the shaders, the pictures and the music, data itself
// for the bookmarks file, data/takes for the takes.
static const char* const WATCHED_FOLDERS[] = {"data/shaders", "data/gfx", "data/music", "data", "data/takes"};
static const int QUIET_MS = 100;       // a file is read once it has been quiet this long
static const size_t LOG_LINES = 4;     // lines of a failed reload's log the overlay shows

void StudioStartWatching()
{
    std::string error;
    if (!StartFileWatcher(&watcher, QUIET_MS, &error)) {
        printf("studio: files are not watched: %s\n", error.c_str());
        return;
    }
    watching = true;
    mkdir(TAKES_FOLDER, 0777);   // where the first take will go
    for (const char* folder : WATCHED_FOLDERS)
        if (!WatchFolder(&watcher, folder, &error)) printf("studio: %s\n", error.c_str());
}

// Prints one line per result and keeps the first failure (or else the last
// result) for the overlay. A new timeline or mapping brings the parameters,
// and the scenes' state that follows them, to the present time.
static void ApplyReloads(const std::vector<ReloadResult>& results)
{
    if (results.empty()) return;
    bool timeline = false;
    const ReloadResult* shown = &results.back();
    for (const ReloadResult& r : results) {
        printf("%s\n", ReloadLine(r).c_str());
        timeline = timeline || r.timeline_changed;
        if (!r.ok && shown->ok) shown = &r;
    }
    // What the scenes draw may have changed: pre-rolls start afresh.
    ForgetPreRollCheckpoints();
    session.reload_failed = !shown->ok;
    session.reload_line = (shown->ok ? "reloaded " : "reload failed: ") + shown->what;
    session.reload_log.clear();
    for (size_t start = 0; session.reload_failed && start < shown->log.size() && session.reload_log.size() < LOG_LINES;) {
        size_t end = shown->log.find('\n', start);
        if (end == std::string::npos) end = shown->log.size();
        session.reload_log.push_back(shown->log.substr(start, end - start));
        start = end + 1;
    }
    if (timeline) {
        // The driver and the scenes' state as the new timeline has them at
        // the present time (a paused picture is drawn again below).
        SeekShowState(millis);
        TimelineBuildLanes();
    }
    // The show keeps freed memory in its heap for the driver's per-draw
    // blocks; what a reload freed (decoded pictures, compiled programs, a
    // timeline read) will not be asked for again: hand it back.
    malloc_trim(0);
    StudioRedrawPaused();
}

void StudioPollReloads()
{
    if (!watching || !session.started) return;
    WatchReport report = PollFileWatcher(&watcher, (long long)NowMs());
    for (const std::string& problem : report.problems) printf("studio: %s\n", problem.c_str());
    bool bookmarks = report.lost_events, takes = report.lost_events;
    for (const std::string& file : report.files) {
        bookmarks = bookmarks || file == BOOKMARKS_PATH;
        takes = takes || file.rfind(std::string(TAKES_FOLDER) + "/", 0) == 0;
    }
    if (takes) {
        // The takes play from the present time on as their files now say.
        StudioLoadTakes();
        SeekShowState(millis);
        StudioRedrawPaused();
    }
    // Saving a bookmark changes the file too: only news is worth a line.
    if (bookmarks) StudioLoadBookmarks(true);
    // Changes were lost: read everything again rather than miss one.
    if (report.lost_events)
        ApplyReloads(ReloadEverything());
    else
        ApplyReloads(ReloadChangedFiles(report.files));
}

void StudioReloadAll()
{
    StudioLoadBookmarks(false);
    ApplyReloads(ReloadEverything());
}
