// vornak's live options on the command line: a bad value, a missing
// companion option or a port that does not exist ends the run with one
// line on standard error that names it, and status 2, before any window
// opens; --help names them and the OSC addresses.
#include <gtest/gtest.h>

#include <RtMidi.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/jack.h"
#include "tests/support/process.h"

namespace {

const std::string kVornak = VORNAK_BINARY_DIR "/vornak";

TEST(LiveOptions, BadLiveCommandLinesEndWithOneLineAndStatus2BeforeAnyWindow)
{
    // Real ports on a JACK server of the test's own, so that each command
    // line below is refused for its one fault, which its line names.
    ScopedJackServer jack;
    std::string error;
    ASSERT_TRUE(StartJackServer(&jack.server, &error)) << error;
    UseJackServer(jack.server);
    std::unique_ptr<RtMidiOut> sender = OpenJackSender("vornak-opts", &error);
    ASSERT_TRUE(sender) << error;
    std::unique_ptr<RtMidiIn> listener(new RtMidiIn(RtMidi::UNIX_JACK, "vornak-opts-listen"));
    listener->openVirtualPort("in");
    const std::string in = "vornak-opts:out", out = "vornak-opts-listen:in";

    const struct {
        std::vector<std::string> args;
        std::string reason;   // the line after "vornak: "
    } cases[] = {
        {{"--midi-in"}, "--midi-in needs a value (vornak --help lists the options)"},
        {{"--midi-in", ""}, "--midi-in needs a value, not an empty one"},
        {{"--midi-in", "no such port anywhere"},
         "--midi-in no such port anywhere: no MIDI input port has that name (--midi-in list lists them)"},
        {{"--mtc-out", "no such port anywhere"},
         "--mtc-out no such port anywhere: no MIDI output port has that name (--mtc-out list lists them)"},
        {{"--osc", "0"}, "--osc needs a UDP port from 1 to 65535, not '0'"},
        {{"--osc", "65536"}, "--osc needs a UDP port from 1 to 65535, not '65536'"},
        {{"--osc", "9000x"}, "--osc needs a UDP port from 1 to 65535, not '9000x'"},
        {{"--osc-bind", "127.0.0.1"}, "--osc-bind names the address of the OSC server: give its port with --osc PORT"},
        {{"--osc", "9000", "--osc-bind", "localhost"},
         "--osc-bind needs a numeric IPv4 or IPv6 address (such as 127.0.0.1 or ::1), not 'localhost'"},
        {{"--chase", "ltc", "--midi-in", in}, "--chase follows MIDI Time Code only: --chase mtc, not 'ltc'"},
        {{"--chase", "mtc"}, "--chase mtc follows the timecode of a MIDI input: give it with --midi-in PORT"},
        {{"--chase", "mtc", "--midi-in", "list"}, "--midi-in list lists the ports and exits; --chase needs a port"},
        {{"--chase-offset", "5"}, "--chase-offset is the offset of --chase mtc, which is not given"},
        {{"--chase", "mtc", "--midi-in", in, "--chase-offset", "nan"},
         "--chase-offset needs seconds from -86400 to 86400, not 'nan'"},
        {{"--chase", "mtc", "--midi-in", in, "--chase-offset", "1e9"},
         "--chase-offset needs seconds from -86400 to 86400, not '1e9'"},
        {{"--mtc-rate", "25"}, "--mtc-rate is the rate of --mtc-out PORT, which is not given"},
        {{"--mtc-out", out, "--mtc-rate", "50"}, "--mtc-rate is 24, 25, 29.97 (drop-frame) or 30, not '50'"},
        {{"--chase", "mtc", "--midi-in", in, "--loop"},
         "--loop starts the show again at its end, while --chase mtc lets the timecode say where the show is: "
         "give one of them"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {kVornak};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(testing::PrintToString(c.args));
        ChildProcess run;
        ASSERT_TRUE(StartChild(&run, argv, VORNAK_SOURCE_DIR, {"DISPLAY=:9999", JackEnvironment(jack.server)}));
        ASSERT_TRUE(WaitForExit(&run, 30));
        ExpectOneLineRefusal(run, 2);
        EXPECT_EQ(run.err, "vornak: " + c.reason + "\n");
    }
    // The server goes before this process's JACK clients (see live_control.cpp).
    StopJackServer(&jack.server);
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
