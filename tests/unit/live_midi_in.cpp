// The MIDI input over a real JACK server (dummy backend): RtMidi's output
// in this process sends, the live layer's input receives, and a note or a
// controller is in its slot after the next logic step, before the next
// frame is drawn.
#include <gtest/gtest.h>

#include <RtMidi.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "engine/show/playlist.h"
#include "engine/state/hooks.h"
#include "engine/timeline/mapping.h"
#include "engine/timeline/params.h"
#include "engine/timeline/timeline.h"
#include "live/live.h"
#include "live/midi_port.h"
#include "live/ring.h"
#include "tests/support/jack.h"
#include "tests/unit/midi_testing.h"

namespace {

// Waits until the ring has taken count messages in all, at most 5 s.
bool WaitForRing(uint64_t count)
{
    for (int i = 0; i < 500; i++) {
        if (LiveInputRing()->written.load() >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A logic step's part that takes live input, as the frame loop runs it: the
// hook drains the ring, then the driver's pass.
void DriverStep()
{
    if (live_input_poll) live_input_poll();
    UpdateShaderParams();
}

TEST(LiveMidiIn, NotesAndControllersFromJackReachTheirSlotsAtTheNextLogicStep)
{
    ScopedJackServer jack;
    std::string error;
    ASSERT_TRUE(StartJackServer(&jack.server, &error)) << error;
    UseJackServer(jack.server);
    std::unique_ptr<RtMidiOut> pads = OpenJackSender("vornak-pads", &error);
    ASSERT_TRUE(pads) << error;
    std::unique_ptr<RtMidiOut> keys = OpenJackSender("vornak-keys", &error);
    ASSERT_TRUE(keys) << error;

    std::vector<std::string> ports = MidiPortNames(false);
    EXPECT_NE(std::find(ports.begin(), ports.end(), "vornak-pads:out"), ports.end());
    std::string opened;
    EXPECT_FALSE(OpenMidiIn("nosuch", false, LiveInputRing(), &opened, &error));
    EXPECT_EQ(error, "--midi-in nosuch: no MIDI input port has that name (--midi-in list lists them)");
    EXPECT_FALSE(OpenMidiIn("vornak-", false, LiveInputRing(), &opened, &error));
    EXPECT_EQ(error.rfind("--midi-in vornak-: 2 ports match", 0), 0u) << error;
    ASSERT_TRUE(OpenMidiIn("pads", false, LiveInputRing(), &opened, &error)) << error;
    EXPECT_EQ(opened, "vornak-pads:out");

    memset(timeline_tracklength, 0, sizeof timeline_tracklength);
    timeline_trackcount = 0;
    std::string path = MidiTempPath("live-in-mapping.txt");
    std::string rows = "0,midi-in channel 10 notes,trig\n2,midi-in cc 74,param,0..254\n";
    WriteBytes(path, Bytes(rows.begin(), rows.end()));
    testing::internal::CaptureStdout();
    ParseMIDITimeline(path.c_str());
    testing::internal::GetCapturedStdout();
    ResetShaderParams();
    live_input_poll = LiveDrainInput;

    // Before the show takes input, messages are dropped on RtMidi's thread.
    SendMidi(pads.get(), {0x99, 36, 100});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(LiveInputRing()->written.load(), 0u);
    StartMidiIn();

    // A timecode quarter frame is not wanted without a chase: only the note
    // after it arrives.
    SendMidi(pads.get(), {0xF1, 0x00});
    SendMidi(pads.get(), {0x99, 65, 100});
    ASSERT_TRUE(WaitForRing(1));
    EXPECT_EQ(scene_shader_params[0], -1);   // not before the logic step
    millis = 0.0f;
    DriverStep();
    EXPECT_EQ(scene_shader_params[0], 65);
    EXPECT_EQ(scene_shader_param_type[0], 0);
    EXPECT_EQ(LiveInputRing()->written.load(), 1u);

    SendMidi(pads.get(), {0xB3, 74, 64});
    ASSERT_TRUE(WaitForRing(2));
    DriverStep();
    EXPECT_EQ(scene_shader_params[2], 128);
    EXPECT_EQ(scene_shader_param_type[2], 1);

    // The other sender is not connected.
    SendMidi(keys.get(), {0x99, 40, 100});
    SendMidi(pads.get(), {0x89, 65, 0});
    ASSERT_TRUE(WaitForRing(3));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    DriverStep();
    EXPECT_EQ(scene_shader_params[0], -1);
    EXPECT_EQ(LiveInputRing()->written.load(), 3u);

    // The server goes first: RtMidi's JACK clients free their buffers while
    // closing, and a process cycle that ran meanwhile would read freed memory.
    live_input_poll = nullptr;
    StopJackServer(&jack.server);
    CloseMidiIn();
}

}  // namespace
