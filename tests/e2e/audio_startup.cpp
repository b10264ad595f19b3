// The soundtrack's part of vornak's start-up, on the real program: the log
// lines for the generated soundtrack, a missing soundtrack, and an audio
// driver that cannot open.
#include <gtest/gtest.h>

#include <mpg123.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace fs = std::filesystem;

namespace {

const std::string VORNAK = VORNAK_BINARY_DIR "/vornak";
const std::string INIT_AUDIO = "--- VORNAK-ENGINE: InitAudio()\n";
const std::string LOADING = "\tInitAudio() - loading soundtrack from file \"data/music/velorinta.mp3\"\n";

// The decoded length of an MP3 in bytes of 44100 Hz stereo 16-bit sound,
// counted by decoding it all with libmpg123.
uint64_t DecodedBytes(const std::string& path)
{
    mpg123_init();
    mpg123_handle* mh = mpg123_new(nullptr, nullptr);
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    mpg123_format_none(mh);
    mpg123_format(mh, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    uint64_t total = 0;
    if (mpg123_open(mh, path.c_str()) == MPG123_OK) {
        static unsigned char buf[1 << 16];
        size_t got = 0;
        int rc;
        do {
            rc = mpg123_read(mh, buf, sizeof buf, &got);
            total += got;
        } while (rc == MPG123_OK || rc == MPG123_NEW_FORMAT);
    }
    mpg123_delete(mh);
    return total;
}

TEST(AudioStartup, TheSoundtrackIsStreamedWithItsExactDecodedLength)
{
    std::string mp3 = VORNAK_SOURCE_DIR "/data/music/velorinta.mp3";
    uint64_t bytes = DecodedBytes(mp3);
    // Between 320 and 323 s: the show's last scene ends at 320 s, and the
    // start-up position request (byte 57000000) must lie past the end.
    EXPECT_GE(bytes, 320u * 176400u);
    EXPECT_LE(bytes, 323u * 176400u);
    EXPECT_LT(bytes, 57000000u);

    ChildProcess show;
    ASSERT_TRUE(StartChild(&show, {VORNAK}, VORNAK_SOURCE_DIR));
    bool started = WaitForOutput(&show, "StartMainLoop()\n", 60);
    kill(show.pid, SIGKILL);
    WaitForExit(&show, 10);
    ASSERT_TRUE(started) << show.out << show.err;
    std::string expected = INIT_AUDIO + LOADING + "\tstreaming file [" + std::to_string(bytes) + " bytes]\n" +
                           "--- VORNAK ENGINE: StartMainLoop()\n";
    EXPECT_NE(show.out.find(expected), std::string::npos) << show.out;
}

// A copy of the show's working directory, made of links to the real data,
// without the soundtrack.
std::string DirectoryWithoutSoundtrack()
{
    char pattern[] = "/tmp/vornak-nosound-XXXXXX";
    fs::path dir = mkdtemp(pattern);
    fs::path root = VORNAK_SOURCE_DIR;
    for (const char* name : {"vellumar_shaders", "vellumar_fonts"}) fs::create_directory_symlink(root / name, dir / name);
    fs::create_directories(dir / "data" / "music");
    for (const fs::directory_entry& e : fs::directory_iterator(root / "data"))
        if (e.path().filename() != "music") fs::create_directory_symlink(e.path(), dir / "data" / e.path().filename());
    for (const fs::directory_entry& e : fs::directory_iterator(root / "data" / "music"))
        if (e.path().filename() != "velorinta.mp3")
            fs::create_symlink(e.path(), dir / "data" / "music" / e.path().filename());
    return dir;
}

TEST(AudioStartup, AMissingSoundtrackEndsTheRunWithStatus1)
{
    std::string dir = DirectoryWithoutSoundtrack();
    ChildProcess show;
    ASSERT_TRUE(StartChild(&show, {VORNAK}, dir));
    bool exited = WaitForExit(&show, 60);
    fs::remove_all(dir);
    ASSERT_TRUE(exited) << show.out << show.err;
    EXPECT_EQ(show.status, 1) << show.out << show.err;
    // The loading line, then the message with no line end, and nothing after.
    std::string tail = INIT_AUDIO + LOADING + "InitAudio() error! could not load file.";
    ASSERT_GE(show.out.size(), tail.size()) << show.out;
    EXPECT_EQ(show.out.substr(show.out.size() - tail.size()), tail) << show.out;
}

// No usable sound device, or the one named cannot be opened: the error line,
// one line on what to do instead, and status 1 (a show that cannot start has
// failed), before the soundtrack is touched.
TEST(AudioStartup, ASoundDeviceThatCannotOpenEndsTheRunWithStatus1AndSaysWhatToDo)
{
    const std::string HINT =
        "\tno sound device: pick one from vornak --list-audio-devices with --audio-device NAME, "
        "or play without sound with --no-audio\n";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string driver;
        int code;
    } cases[] = {
        {"no usable driver", {}, "vornak-no-such-driver", 3},
        {"a device that does not exist", {"--audio-device", "No Such Card"}, "dummy", 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> argv = {VORNAK};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ChildProcess show;
        ASSERT_TRUE(StartChild(&show, argv, VORNAK_SOURCE_DIR, {"SDL_AUDIODRIVER=" + c.driver}));
        ASSERT_TRUE(WaitForExit(&show, 60)) << show.out << show.err;
        EXPECT_EQ(show.status, 1) << show.out << show.err;
        std::string tail = INIT_AUDIO + "BASS error(" + std::to_string(c.code) +
                           "): InitAudio() - can't initialize device\n" + HINT;
        ASSERT_GE(show.out.size(), tail.size()) << show.out;
        EXPECT_EQ(show.out.substr(show.out.size() - tail.size()), tail) << show.out;
    }
}

}  // namespace
