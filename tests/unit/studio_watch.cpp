// The file watcher on temporary folders: what each way editors save reports,
// and when. Every poll is given its time, so the quiet time is checked
// without sleeping; the kernel queues a file's events before the call that
// makes them returns.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "studio/watch.h"

namespace {

namespace fs = std::filesystem;

// Every time in the tables below is worked out from this: a write seen by the poll at 50 ms is due
// at 150 and must not be reported at 149.
const int QUIET_MS = 100;

struct WatchTest : testing::Test {
    std::string dir;
    FileWatcher watcher;

    // The folders and eye.fs are made before the watcher starts, so making them leaves no events
    // for the first poll to report.
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this has to be a writable array, and dir
        // is copied from it after the call.
        char name[] = "/tmp/studio_watchXXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        fs::create_directory(dir + "/shaders");
        fs::create_directory(dir + "/gfx");
        Write("shaders/eye.fs", "old\n");  // there before watching starts
        std::string error;
        ASSERT_TRUE(StartFileWatcher(&watcher, QUIET_MS, &error)) << error;
        ASSERT_TRUE(WatchFolder(&watcher, dir + "/shaders", &error)) << error;
        ASSERT_TRUE(WatchFolder(&watcher, dir + "/gfx", &error)) << error;
    }
    // The watcher stops before its folders go. The last test has already stopped it by the time
    // this runs, so a second StopFileWatcher must do no harm.
    void TearDown() override
    {
        StopFileWatcher(&watcher);
        fs::remove_all(dir);
    }

    // The file is closed before returning, so the text is flushed and its events are queued for
    // the next poll. Mode "w" replaces the contents, "a" adds to them. A failed ASSERT leaves just
    // this helper, and the test goes on.
    void Write(const std::string& name, const std::string& text, const char* mode = "w")
    {
        FILE* f = fopen((dir + "/" + name).c_str(), mode);
        ASSERT_NE(f, nullptr) << name;
        fputs(text.c_str(), f);
        fclose(f);
    }
    void Read(const std::string& name)
    {
        FILE* f = fopen((dir + "/" + name).c_str(), "r");
        ASSERT_NE(f, nullptr) << name;
        while (fgetc(f) != EOF) {}
        fclose(f);
    }
    // A fresh pair of folders and watcher, for the next case of a table.
    void Fresh()
    {
        // googletest sets the fixture up once per test, not once per table row, so the rows do it
        // by hand. The last row's folders are left for the usual TearDown.
        TearDown();
        SetUp();
    }
    void Rename(const std::string& from, const std::string& to)
    {
        fs::rename(dir + "/" + from, dir + "/" + to);
    }
};

// One poll: what happens just before it, at which time, and what it must
// report (names relative to the temporary folder).
struct Step {
    // Handed to the watcher as it stands. Each case can count from 0 again because it starts with
    // a new watcher.
    long long now_ms;
    std::function<void(WatchTest*)> action;
    // Order counts, since whole vectors are compared: gfx/dude1.jpg is expected before
    // shaders/eye.vs although it is written second.
    std::vector<std::string> reported;
};

TEST_F(WatchTest, ReportsEachBurstOnceWhenItHasBeenQuiet)
{
    auto none = [](WatchTest*) {};
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"several writes in place, over two polls",
         {{0, [](WatchTest* t) { t->Write("shaders/eye.fs", "void main()\n"); }, {}},
          {50, [](WatchTest* t) { t->Write("shaders/eye.fs", "{ }\n", "a"); }, {}},
          {149, none, {}},
          {150, none, {"shaders/eye.fs"}},
          {400, none, {}}}},
        {"a temporary file renamed over the target: reported under both names",
         {{0,
           [](WatchTest* t) {
               // Both names lie in a watched folder and both are touched before the poll at 0, so
               // both are due at 100.
               t->Write("shaders/.eye.fs.tmp", "new\n");
               t->Rename("shaders/.eye.fs.tmp", "shaders/eye.fs");
           },
           {}},
          {100, none, {"shaders/.eye.fs.tmp", "shaders/eye.fs"}}}},
        {"a file moved in from a folder that is not watched",
         {{0,
           [](WatchTest* t) {
               // The temporary folder itself is not watched, just its two subfolders, so the write
               // here goes unseen and the rename shows up as an arrival in gfx.
               t->Write("elsewhere.png", "png\n");
               t->Rename("elsewhere.png", "gfx/room1.png");
           },
           {}},
          {100, none, {"gfx/room1.png"}}}},
        {"deleted, then created again in a later poll: one report",
         {{0, [](WatchTest* t) { fs::remove(t->dir + "/shaders/eye.fs"); }, {}},
          {40, [](WatchTest* t) { t->Write("shaders/eye.fs", "new\n"); }, {}},
          {139, none, {}},
          {140, none, {"shaders/eye.fs"}}}},
        {"two files in two folders: one report each",
         {{0,
           [](WatchTest* t) {
               t->Write("shaders/eye.vs", "new\n");
               t->Write("gfx/dude1.jpg", "new\n");
           },
           {}},
          {99, none, {}},
          {100, none, {"gfx/dude1.jpg", "shaders/eye.vs"}}}},
        {"a file only read is no change",
         {{0, [](WatchTest* t) { t->Read("shaders/eye.fs"); }, {}}, {100, none, {}}}},
        {"nothing changes", {{0, none, {}}, {100, none, {}}, {5000, none, {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        for (const Step& step : c.steps) {
            // The action comes before the poll, so its events are picked up at this step's time.
            // In the delete case the file is created again at 40, which moves the single report
            // from 100 to 140.
            step.action(this);
            WatchReport report = PollFileWatcher(&watcher, step.now_ms);
            std::vector<std::string> expected;
            for (const std::string& name : step.reported) expected.push_back(dir + "/" + name);
            EXPECT_EQ(report.files, expected) << "at " << step.now_ms << " ms";
            EXPECT_EQ(report.problems, std::vector<std::string>());
        }
    }
}

TEST_F(WatchTest, FoldersThatCannotBeWatchedAreReported)
{
    std::string error;
    EXPECT_FALSE(WatchFolder(&watcher, dir + "/missing", &error));
    EXPECT_EQ(error, "cannot watch " + dir + "/missing: No such file or directory");
    Write("file", "not a folder\n");
    EXPECT_FALSE(WatchFolder(&watcher, dir + "/file", &error));
    EXPECT_EQ(error, "cannot watch " + dir + "/file: Not a directory");

    // A folder deleted while watched is reported once; the others go on.
    fs::remove_all(dir + "/gfx");
    // First seen by the poll at 0, this change is reported at 100. The loss of gfx does not wait
    // for the quiet time and is in the first report.
    Write("shaders/eye.fs", "new\n");
    WatchReport report = PollFileWatcher(&watcher, 0);
    EXPECT_EQ(report.problems, std::vector<std::string>{dir + "/gfx is no longer watched (deleted or unmounted)"});
    report = PollFileWatcher(&watcher, 100);
    EXPECT_EQ(report.files, std::vector<std::string>{dir + "/shaders/eye.fs"});
    EXPECT_TRUE(report.problems.empty());

    StopFileWatcher(&watcher);
    Write("shaders/eye.fs", "again\n");
    EXPECT_TRUE(PollFileWatcher(&watcher, 1000).files.empty());
    // This folder still exists and was watched before, so the refusal can come from the stopped
    // watcher alone.
    EXPECT_FALSE(WatchFolder(&watcher, dir + "/shaders", &error));
    EXPECT_EQ(error, "cannot watch " + dir + "/shaders: the watcher is not started");
}

}  // namespace
