// The files a person writes are theirs: the mapping is kept in git, and the
// build writes its default only where there is none. The mapping's step is
// run here exactly as the build runs it (its command read from the build
// graph), in a folder of the test's own, as a build in a second build
// folder would run it over a mapping edited by hand.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/process.h"

namespace fs = std::filesystem;

namespace {

const char* const kBuild = VORNAK_BINARY_DIR;
const char* const kSource = VORNAK_SOURCE_DIR;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The build's command for the mapping, without its "cd SOURCE &&".
std::string MappingCommand()
{
    ChildProcess run;
    if (!StartChild(&run, {"/bin/sh", "-c", std::string("ninja -C ") + kBuild + " -t commands music_mapping"}, kSource)) return "";
    if (!WaitForExit(&run, 60) || run.status != 0) return "";
    std::string last;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        if (line.find("--mapping-only") != std::string::npos) last = line;
    size_t at = last.find("&& ");
    return at == std::string::npos ? last : last.substr(at + 3);
}

TEST(MakerFiles, TheBuildWritesTheMappingOnlyWhereThereIsNone)
{
    if (access((std::string(kBuild) + "/build.ninja").c_str(), R_OK) != 0) GTEST_SKIP() << "not a Ninja build";
    std::string command = MappingCommand();
    ASSERT_NE(command, "");
    const std::string def = ReadFile(fs::path(kSource) / "data/music/mapping.txt");
    ASSERT_NE(def.find("midi-in"), std::string::npos);

    struct Case {
        const char* what;
        bool present;
        std::string before;   // the file's contents before the build, when present
        std::string after;    // what it must hold after
        const char* line;     // the build's line about it
    };
    const std::string edited = def + "5,midi-in channel 1 notes,trig\n";
    const Case cases[] = {
        {"no mapping", false, "", def, "writing the default mapping"},
        {"the default", true, def, def, "is the default mapping already"},
        {"a row added by hand", true, edited, edited, "has been changed by hand: kept as it is"},
        {"an emptied file", true, "", "", "has been changed by hand: kept as it is"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char tmpl[] = "/tmp/vornak-maker-XXXXXX";
        fs::path dir = mkdtemp(tmpl);
        fs::create_directories(dir / "data/music");
        fs::path mapping = dir / "data/music/mapping.txt";
        if (c.present) {
            std::ofstream(mapping, std::ios::binary) << c.before;
            // Older than the build: a rewrite would show in its time too.
            fs::last_write_time(mapping, fs::last_write_time(mapping) - std::chrono::hours(1));
        }
        auto written = c.present ? fs::last_write_time(mapping) : fs::file_time_type();

        ChildProcess run;
        ASSERT_TRUE(StartChild(&run, {"/bin/sh", "-c", command}, dir.string()));
        ASSERT_TRUE(WaitForExit(&run, 60));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(c.line), std::string::npos) << run.out;
        EXPECT_EQ(ReadFile(mapping), c.after);
        if (c.present) {
            EXPECT_EQ(fs::last_write_time(mapping), written);
        }
        fs::remove_all(dir);
    }
}

TEST(MakerFiles, GitKeepsTheMappingAndNoBuildStepWritesIt)
{
    if (access((std::string(kSource) + "/.git").c_str(), F_OK) != 0) GTEST_SKIP() << "not a git checkout";
    ChildProcess ignored;
    ASSERT_TRUE(StartChild(&ignored, {"/bin/sh", "-c", "git check-ignore -q data/music/mapping.txt"}, kSource));
    ASSERT_TRUE(WaitForExit(&ignored, 30));
    EXPECT_EQ(ignored.status, 1) << "git ignores data/music/mapping.txt";

    if (access((std::string(kBuild) + "/build.ninja").c_str(), R_OK) != 0) GTEST_SKIP() << "not a Ninja build";
    // An output of the build would be written again whenever its step runs.
    ChildProcess query;
    std::string path = std::string(kSource) + "/data/music/mapping.txt";
    ASSERT_TRUE(StartChild(&query, {"/bin/sh", "-c", std::string("ninja -C ") + kBuild + " -t query " + path}, kSource));
    ASSERT_TRUE(WaitForExit(&query, 60));
    EXPECT_EQ(query.out.find("input:"), std::string::npos) << query.out;
}

}  // namespace
