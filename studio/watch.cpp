#include "studio/watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// What makes a file "changed": its content written or closed after writing,
// a name moved to or from it, its creation or deletion. Events on the folder
// itself tell when it stops being watched.
static const uint32_t WATCH_EVENTS = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_TO |
                                     IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// The system's reason, with the setting to raise when it is a limit.
static std::string Reason(int error)
{
    std::string reason = strerror(error);
    if (error == EMFILE) reason += " (the limit is fs.inotify.max_user_instances)";
    if (error == ENOSPC) reason += " (the limit is fs.inotify.max_user_watches)";
    return reason;
}

bool StartFileWatcher(FileWatcher* watcher, int quiet_ms, std::string* error)
{
    StopFileWatcher(watcher);
    watcher->quiet_ms = quiet_ms;
    watcher->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watcher->fd < 0) {
        *error = "cannot watch files: " + Reason(errno);
        return false;
    }
    return true;
}

bool WatchFolder(FileWatcher* watcher, const std::string& folder, std::string* error)
{
    if (watcher->fd < 0) {
        *error = "cannot watch " + folder + ": the watcher is not started";
        return false;
    }
    int wd = inotify_add_watch(watcher->fd, folder.c_str(), WATCH_EVENTS);
    if (wd < 0) {
        *error = "cannot watch " + folder + ": " + Reason(errno);
        return false;
    }
    watcher->folders[wd] = folder;
    return true;
}

// Notes one event: a file's burst goes on, or a folder is gone.
static void TakeEvent(FileWatcher* watcher, const inotify_event* event, long long now_ms, WatchReport* report)
{
    if (event->mask & IN_Q_OVERFLOW) {
        if (!report->lost_events)
            report->problems.push_back("too many file events at once: some changes were missed");
        report->lost_events = true;
        return;
    }
    auto folder = watcher->folders.find(event->wd);
    if (folder == watcher->folders.end()) return;
    if (event->mask & (IN_IGNORED | IN_MOVE_SELF)) {
        // A folder moved away would be reported under a name it no longer
        // has, so it is dropped like a deleted one.
        const char* why = (event->mask & IN_MOVE_SELF) ? "moved" : "deleted or unmounted";
        report->problems.push_back(folder->second + " is no longer watched (" + why + ")");
        if (event->mask & IN_MOVE_SELF) inotify_rm_watch(watcher->fd, event->wd);
        watcher->folders.erase(folder);
        return;
    }
    if (event->len == 0 || (event->mask & IN_ISDIR)) return;
    watcher->pending[folder->second + "/" + event->name] = now_ms;
}

// Reads every event waiting, without blocking.
static void ReadEvents(FileWatcher* watcher, long long now_ms, WatchReport* report)
{
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        ssize_t got = read(watcher->fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno != EAGAIN)
            report->problems.push_back(std::string("cannot read file events: ") + strerror(errno));
        if (got <= 0) return;
        for (ssize_t at = 0; at + (ssize_t)sizeof(inotify_event) <= got;) {
            const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
            TakeEvent(watcher, event, now_ms, report);
            at += (ssize_t)sizeof(inotify_event) + event->len;
        }
    }
}

WatchReport PollFileWatcher(FileWatcher* watcher, long long now_ms)
{
    WatchReport report;
    if (watcher->fd < 0) return report;
    ReadEvents(watcher, now_ms, &report);
    for (auto file = watcher->pending.begin(); file != watcher->pending.end();) {
        if (now_ms - file->second < watcher->quiet_ms) {
            ++file;
            continue;
        }
        report.files.push_back(file->first);
        file = watcher->pending.erase(file);
    }
    return report;
}

void StopFileWatcher(FileWatcher* watcher)
{
    if (watcher->fd >= 0) close(watcher->fd);
    watcher->fd = -1;
    watcher->folders.clear();
    watcher->pending.clear();
}
