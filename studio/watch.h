// Watching the data folders for files that editors save, for live reloading.
//
// A FileWatcher follows folders with inotify and reports a changed file, as
// "FOLDER/NAME" with FOLDER as it was given, once it has been quiet for
// quiet_ms after its last event. Editors save in several steps (several
// writes in place; a temporary file renamed over the target; the file
// deleted and created again), so a burst of events is reported once, when it
// is over. Every name that changes is reported, editors' temporary files and
// backups under their own names included: the caller ignores names it does
// not know. A file deleted and not created again is reported too.
//
// PollFileWatcher never blocks and needs no thread: the studio calls it once
// per frame with the time of its own clock. An event counts as happening at
// the poll that reads it, so a file is reported by the first poll at least
// quiet_ms after the poll that read its last event.
#pragma once

#include <map>
#include <string>
#include <vector>

struct FileWatcher {
    int fd = -1;                               // the inotify instance; -1 when stopped
    int quiet_ms = 100;
    std::map<int, std::string> folders;        // watch descriptor -> folder as given
    std::map<std::string, long long> pending;  // changed file -> poll time of its last event
};

// What one poll found.
struct WatchReport {
    std::vector<std::string> files;     // files quiet for quiet_ms, in name order
    std::vector<std::string> problems;  // one line each, e.g. "data/gfx is no longer watched (deleted)"
    bool lost_events = false;           // the kernel's event queue overflowed: changes may be missing
};

// Starts a watcher with no folders yet. False, with the reason in *error
// (for example the limit of inotify instances), when inotify cannot be had.
bool StartFileWatcher(FileWatcher* watcher, int quiet_ms, std::string* error);

// Watches one folder (symbolic links are followed). False, with the reason,
// when it cannot be watched: "cannot watch data/gfx: No such file or
// directory", or the limit of inotify watches is reached. The other folders
// keep being watched.
bool WatchFolder(FileWatcher* watcher, const std::string& folder, std::string* error);

// Reads the events that arrived since the last poll and reports the files
// quiet since now_ms - quiet_ms. Times are the caller's milliseconds and
// must not decrease from poll to poll.
WatchReport PollFileWatcher(FileWatcher* watcher, long long now_ms);

// Closes the watcher and forgets its folders and pending files.
void StopFileWatcher(FileWatcher* watcher);
