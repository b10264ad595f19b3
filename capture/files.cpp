/*
 * Keeps a set of temporary file names and deletes whatever is still in it when the process ends.
 * TemporaryNameFor puts a name in the set; CommitOutputFile takes it out once the file is renamed,
 * DiscardOutputFile once it is deleted. A caller gets the name first, writes the file under it,
 * then calls one of these two. PrepareOutputFile also creates the empty file, so that a place that
 * cannot be written shows up before the real work starts.
 */
#include "capture/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

// Temporary files not yet committed. Guarded: PNGs are written by the
// writer thread while the main thread may exit.
static std::mutex pending_mutex;
// Null until the first Track, which also installs the exit and signal handlers. The set is never
// deleted, so no static destructor can remove it before the exit handler runs.
static std::set<std::string>* pending = nullptr;

static void RemovePending()
{
    std::lock_guard<std::mutex> hold(pending_mutex);
    if (!pending) return;
    for (const std::string& path : *pending) unlink(path.c_str());
    pending->clear();
}

static void OnSignal(int signal_number)
{
    // Not async-signal-safe in general, but the process ends right here and
    // a stale temporary file is worse than the small risk.
    if (pending)
        for (const std::string& path : *pending) unlink(path.c_str());
    // With the default action restored, the raised signal ends the process as it normally would,
    // so a parent process sees the real cause.
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

static void Track(const std::string& temporary)
{
    std::lock_guard<std::mutex> hold(pending_mutex);
    if (!pending) {
        pending = new std::set<std::string>;
        atexit(RemovePending);
        signal(SIGINT, OnSignal);
        signal(SIGTERM, OnSignal);
    }
    pending->insert(temporary);
}

static void Untrack(const std::string& temporary)
{
    std::lock_guard<std::mutex> hold(pending_mutex);
    if (pending) pending->erase(temporary);
}

static std::string Folder(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// mkdir -p; false with the reason.
static bool MakeFolders(const std::string& dir, std::string* error)
{
    struct stat info;
    if (stat(dir.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return true;
        *error = "\"" + dir + "\" is not a folder";
        return false;
    }
    // Parents come first, since mkdir makes one level only. The recursion ends at a folder that
    // exists or at "." or "/", which are their own parents.
    std::string parent = Folder(dir);
    if (parent != dir && !MakeFolders(parent, error)) return false;
    // EEXIST is no failure: for "out/" the parent step has just made "out".
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        *error = "cannot make folder \"" + dir + "\": " + strerror(errno);
        return false;
    }
    return true;
}

std::string TemporaryNameFor(const std::string& path)
{
    // Hidden, in the same folder, so the rename never crosses file systems.
    size_t slash = path.rfind('/');
    size_t name = slash == std::string::npos ? 0 : slash + 1;
    // In process 42, "out/show.mp4" becomes "out/.show.mp4.part-42".
    std::string temporary = path.substr(0, name) + "." + path.substr(name) + ".part-" + std::to_string(getpid());
    Track(temporary);
    return temporary;
}

std::string PrepareOutputFile(const std::string& path, std::string* error)
{
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        *error = "cannot write \"" + path + "\": it is a folder";
        return "";
    }
    if (!MakeFolders(Folder(path), error)) {
        *error = "cannot write \"" + path + "\": " + *error;
        return "";
    }
    std::string temporary = TemporaryNameFor(path);
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
        *error = "cannot write \"" + path + "\": " + strerror(errno);
        Untrack(temporary);
        return "";
    }
    close(fd);
    return temporary;
}

bool PrepareOutputFolder(const std::string& dir, std::string* error)
{
    if (!MakeFolders(dir, error)) return false;
    std::string probe = TemporaryNameFor(dir + "/probe");
    int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
        *error = "cannot write into folder \"" + dir + "\": " + strerror(errno);
        Untrack(probe);
        return false;
    }
    close(fd);
    DiscardOutputFile(probe);
    return true;
}

bool CommitOutputFile(const std::string& temporary, const std::string& path, std::string* error)
{
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        *error = "cannot rename \"" + temporary + "\" to \"" + path + "\": " + strerror(errno);
        // Comes after the message is built, because the unlink inside may change errno.
        DiscardOutputFile(temporary);
        return false;
    }
    Untrack(temporary);
    return true;
}

void DiscardOutputFile(const std::string& temporary)
{
    unlink(temporary.c_str());
    Untrack(temporary);
}
