// vornak-capture's command line: --help, and every kind of bad input ends
// with a clear message, a non-zero status and no file under the output's name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fixtures/capture_run.h"

namespace {

namespace fs = std::filesystem;


// Every file in dir, temporary ones included.
std::vector<std::string> FilesIn(const std::string& dir)
{
    std::vector<std::string> names;
    // A folder that does not exist counts as empty, where directory_iterator would throw. The
    // names come in no set order, which is enough for a comparison with an empty list.
    if (!fs::is_directory(dir)) return names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    return names;
}

// Options and defaults are looked up separately, so a default is not tied to its option. The
// closing brackets matter: "(default out)" is not found inside "(default out/show.mp4)".
TEST(CaptureOptions, HelpListsEveryOptionWithItsDefault)
{
    ChildProcess capture = RunCapture({"--help"});
    EXPECT_EQ(capture.status, 0) << capture.err;
    for (const char* option : {"--output FILE", "--no-video", "--from SECONDS", "--to SECONDS", "--fps N",
                               "--size WxH", "--preset NAME", "--png-at LIST", "--png-dir DIR", "--frames-dir DIR", "--help"})
        EXPECT_NE(capture.out.find(option), std::string::npos) << option << "\n" << capture.out;
    for (const char* value : {"(default out/show.mp4)", "(default 0)", "(default 322, the whole show)",
                              "(default 60)", "(default 640x360, the show's window)", "(default veryfast)",
                              "(default out)"})
        EXPECT_NE(capture.out.find(value), std::string::npos) << value << "\n" << capture.out;
    EXPECT_EQ(capture.out.find("VORNAK ENGINE"), std::string::npos) << "--help started the show";
}

// Runs the program once per case, each with an empty output folder. The checks inside the loop do
// not stop the test, so one run shows every case that fails.
TEST(CaptureOptions, BadInputFailsClearlyAndLeavesNoFile)
{
    std::string dir = CaptureTempDir() + "/out";
    std::string output = dir + "/show.mp4";
    std::string not_a_folder = CaptureTempDir() + "/plain-file";
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // first run. It lies outside dir and so outlasts the clean-up after each case.
    std::ofstream(not_a_folder) << "x";

    struct Case {
        std::vector<std::string> args;
        // 2 where the arguments alone are refused, 1 where the file system or the GL driver
        // refuses them.
        int status;
        const char* message;
    };
    // The range leaves out its end: from 1 to 2, a picture at 2.0 lies outside, and 5 to 5 is
    // empty.
    const std::vector<Case> cases = {
        {{"--bogus"}, 2, "unknown option \"--bogus\""},
        {{"--fps"}, 2, "--fps needs a value"},
        {{"--fps", "abc"}, 2, "malformed value \"abc\" for --fps"},
        {{"--fps", "0"}, 2, "malformed value \"0\" for --fps"},
        {{"--fps", "24.5"}, 2, "malformed value \"24.5\" for --fps"},
        {{"--size", "640"}, 2, "malformed value \"640\" for --size"},
        {{"--size", "640x-360"}, 2, "malformed value \"640x-360\" for --size"},
        {{"--from", "ten"}, 2, "malformed value \"ten\" for --from"},
        {{"--to", "1e999"}, 2, "malformed value \"1e999\" for --to"},
        {{"--png-at", "1,,2"}, 2, "malformed value \"1,,2\" for --png-at"},
        {{"--preset", "quick"}, 2, "malformed value \"quick\" for --preset"},
        {{"--from", "-1"}, 2, "lies outside the show (0 to 322 s)"},
        {{"--to", "322.5"}, 2, "lies outside the show (0 to 322 s)"},
        {{"--from", "5", "--to", "5"}, 2, "range 5.000-5.000 s is empty"},
        {{"--from", "10", "--to", "5"}, 2, "range 10.000-5.000 s is empty"},
        {{"--size", "641x360"}, 2, "H.264 needs even sides"},
        {{"--from", "1", "--to", "2", "--png-at", "2.0"}, 2, "--png-at 2.000 lies outside the range"},
        {{"--no-video"}, 2, "would write nothing"},
        {{"--output", not_a_folder + "/show.mp4"}, 1, "is not a folder"},
        {{"--output", "/proc/vornak-show.mp4"}, 1, "cannot write \"/proc/vornak-show.mp4\""},
        {{"--output", dir}, 1, "it is a folder"},
        {{"--png-at", "1", "--png-dir", not_a_folder}, 1, "is not a folder"},
        // Start-up runs; the GL driver then refuses the picture size.
        {{"--size", "20000x20000", "--to", "1"}, 1, "size 20000x20000 is beyond the GL driver's largest"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        bool names_output = false;
        for (const std::string& a : args) names_output = names_output || a == "--output";
        // Put in front, not behind: in the case of a lone "--fps" that option must stay last, or
        // it would take "--output" as its value instead of lacking one.
        if (!names_output) args.insert(args.begin(), {"--output", output});
        // Needed before every run, since the loop's end removes it; the case that gives dir itself
        // as the output relies on it being a folder.
        fs::create_directories(dir);
        ChildProcess capture = RunCapture(args);
        std::string shown = ::testing::PrintToString(c.args);
        EXPECT_EQ(capture.status, c.status) << shown << "\n" << capture.err;
        EXPECT_NE(capture.err.find(c.message), std::string::npos) << shown << "\n" << capture.err;
        EXPECT_NE(capture.err.find("vornak-capture: "), std::string::npos) << shown;
        EXPECT_EQ(FilesIn(dir), std::vector<std::string>{}) << shown;
        // What one case leaves behind must not count against the next.
        fs::remove_all(dir);
    }
}

}  // namespace
