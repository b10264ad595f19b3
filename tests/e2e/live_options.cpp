// vornak's live options on the command line: a bad value, a missing
// companion option or a port that does not exist ends the run with one
// line on standard error and status 2 before any window opens; --help
// names them and the OSC addresses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

const std::string kVornak = VORNAK_BINARY_DIR "/vornak";

TEST(LiveOptions, BadLiveCommandLinesEndWithOneLineAndStatus2BeforeAnyWindow)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--midi-in"},
        {"--midi-in", ""},
        {"--midi-in", "no such port anywhere"},
        {"--mtc-out", "no such port anywhere"},
        {"--osc", "0"},
        {"--osc", "65536"},
        {"--osc", "9000x"},
        {"--osc-bind", "127.0.0.1"},
        {"--osc", "9000", "--osc-bind", "localhost"},
        {"--chase", "ltc", "--midi-in", "x"},
        {"--chase", "mtc"},
        {"--chase", "mtc", "--midi-in", "list"},
        {"--chase-offset", "5"},
        {"--chase", "mtc", "--midi-in", "x", "--chase-offset", "nan"},
        {"--chase", "mtc", "--midi-in", "x", "--chase-offset", "1e9"},
        {"--mtc-rate", "25"},
        {"--mtc-out", "x", "--mtc-rate", "50"},
    };
    for (const auto& args : cases) {
        std::vector<std::string> argv = {kVornak};
        argv.insert(argv.end(), args.begin(), args.end());
        SCOPED_TRACE(testing::PrintToString(args));
        ChildProcess run;
        // No JACK server of this name: no port can match.
        ASSERT_TRUE(StartChild(&run, argv, VORNAK_SOURCE_DIR,
                               {"DISPLAY=:9999", "JACK_DEFAULT_SERVER=vornak-test-none"}));
        ASSERT_TRUE(WaitForExit(&run, 30));
        ExpectOneLineRefusal(run, 2);
    }
}

TEST(LiveOptions, HelpNamesTheLiveOptionsAndTheOscAddresses)
{
    ChildProcess run;
    ASSERT_TRUE(StartChild(&run, {kVornak, "--help"}, VORNAK_SOURCE_DIR, {"DISPLAY=:9999"}));
    ASSERT_TRUE(WaitForExit(&run, 30));
    EXPECT_EQ(run.status, 0);
    for (const char* text : {"--midi-in PORT", "--osc PORT", "--osc-bind ADDRESS", "--chase mtc", "--chase-offset",
                             "--mtc-out PORT", "--mtc-rate", "Outside --studio only /vornak/slot", "/vornak/jump",
                             "/vornak/subscribe"})
        EXPECT_NE(run.out.find(text), std::string::npos) << text;
}

TEST(LiveOptions, ListingPortsWithoutAnyMidiSystemSaysSo)
{
    ChildProcess run;
    ASSERT_TRUE(StartChild(&run, {kVornak, "--midi-in", "list"}, VORNAK_SOURCE_DIR,
                           {"DISPLAY=:9999", "JACK_DEFAULT_SERVER=vornak-test-none"}));
    ASSERT_TRUE(WaitForExit(&run, 30));
    // A machine with an ALSA sequencer has its own ports to list.
    if (access("/dev/snd/seq", R_OK | W_OK) == 0) GTEST_SKIP() << "this machine has an ALSA sequencer";
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "vornak: no MIDI input ports here (neither the ALSA sequencer nor a JACK server offers one)\n");
}

}  // namespace
