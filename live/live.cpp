#include "live/live.h"

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/music/soundtrack.h"
#include "engine/render/assets.h"
#include "engine/show/jump.h"
#include "engine/show/playlist.h"
#include "engine/show/startup.h"
#include "engine/show/transport.h"
#include "engine/timeline/params.h"
#include "live/chase.h"
#include "live/midi_port.h"
#include "live/mtc.h"
#include "live/mtc_out.h"
#include "live/options.h"
#include "live/osc.h"
#include "live/osc_command.h"
#include "live/ring.h"
#include "oggplayer/oggplayer.h"

static const Transport* transport = &plain_transport;
static LiveRemote remote;        // the studio's other actions; all null outside it
static std::string midi_port;    // the input port's name as opened

void (*live_midi_applied)(const std::string& port, const unsigned char* bytes, int size) = nullptr;
void (*live_slot_applied)(int slot, int value, int type) = nullptr;
static bool midi_open = false;
static bool chasing = false;
static bool mtc_out_open = false;
static bool started = false;     // the show phase has begun: input is taken

static LiveRing ring;
static uint64_t lost_messages = 0;
static bool lost_reported = false;
static std::string last_event;   // the overlay's line

static MtcDecoder decoder;
static Chase chase;

static int sent_scene = -1;
static double next_time_ms = 0.0;

static const char* const NOTE_NAMES[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

LiveRing* LiveInputRing()
{
    return &ring;
}

static void Say(const std::string& text)
{
    transport->say(text);
}

int LiveListPorts(bool output)
{
    std::vector<std::string> names = MidiPortNames(output);
    if (names.empty()) {
        fprintf(stderr, "vornak: no MIDI %s ports here (neither the ALSA sequencer nor a JACK server offers one)\n",
                output ? "output" : "input");
        return 1;
    }
    for (const std::string& name : names) printf("%s\n", name.c_str());
    return 0;
}

// --- MIDI input ---

static std::string Describe(const LiveMessage& m)
{
    char text[96];
    int kind = m.bytes[0] & 0xF0, channel = (m.bytes[0] & 0x0F) + 1;
    if (kind == 0x90 && m.bytes[2] > 0)
        snprintf(text, sizeof text, "midi: ch %d note %s%d (%d) vel %d", channel, NOTE_NAMES[m.bytes[1] % 12],
                 m.bytes[1] / 12 - 1, m.bytes[1], m.bytes[2]);
    else if (kind == 0x80 || kind == 0x90)
        snprintf(text, sizeof text, "midi: ch %d note off %d", channel, m.bytes[1]);
    else
        snprintf(text, sizeof text, "midi: ch %d cc %d = %d", channel, m.bytes[1], m.bytes[2]);
    return text;
}

void LiveDrainInput()
{
    LiveMessage m;
    uint64_t lost = 0;
    while (LiveRingPop(&ring, &m, &lost)) {
        if (m.bytes[0] >= 0xF0) {
            if (chasing) MtcFeed(&decoder, m.bytes, m.size, m.arrived_ms);
            continue;
        }
        ApplyLiveMIDI(m.bytes, m.size);
        if (live_midi_applied) live_midi_applied(midi_port, m.bytes, m.size);
        last_event = Describe(m);
    }
    if (lost == 0) return;
    lost_messages += lost;
    if (!lost_reported) {
        // Once: a flood would otherwise write a line per message.
        lost_reported = true;
        Say("midi in overflowed: " + std::to_string(lost) +
            " oldest messages dropped (later drops are counted and reported at the end)");
    }
}

const char* LiveOverlayLine()
{
    return last_event.c_str();
}

// --- OSC ---

static OscRefusalLog refusals;

static void Refuse(const std::string& address, const OscPeer& from, const std::string& why)
{
    if (!OscMayLog(&refusals, address, LiveNowMs())) return;
    Say("osc " + address + " from " + OscPeerText(from) + " ignored: " + why);
}

// The refusals whose lines were left out, in one line a second.
static void SayLeftOut()
{
    long count = OscTakeLeftOut(&refusals, LiveNowMs());
    if (count > 0) Say("osc: " + std::to_string(count) + " more packets ignored (their lines left out)");
}

static void Execute(const OscCommand& c, const std::string& address, const OscPeer& from)
{
    if (!transport->remote_control && !OscAllowedOutsideStudio(c.kind)) {
        Refuse(address, from, "only /vornak/slot and /vornak/subscribe are taken outside --studio");
        return;
    }
    switch (c.kind) {
    case OSC_NONE: break;
    case OSC_JUMP: transport->jump((float)(c.seconds * 1000.0), nullptr); break;
    case OSC_PAUSE: transport->pause(nullptr); break;
    case OSC_PLAY: transport->play(nullptr); break;
    case OSC_SCENE:
        if (c.number >= 1 && c.number <= 7) transport->jump(SceneStartMillis(c.number), nullptr);
        break;
    case OSC_LOOP: if (remote.loop) remote.loop(c.toggle); break;
    case OSC_STEP: if (remote.step) remote.step(c.number); break;
    case OSC_RELOAD: if (remote.reload) remote.reload(); break;
    case OSC_SAVE: if (remote.save) remote.save(); break;
    case OSC_OVERLAY: if (remote.overlay) remote.overlay(c.toggle); break;
    case OSC_SLOT: {
        int type = c.type >= 0 ? c.type : scene_shader_param_type[c.number] == 1 ? 1 : 0;
        if (SetShaderParam(c.number, c.value, type) && live_slot_applied) live_slot_applied(c.number, c.value, type);
        char text[64];
        snprintf(text, sizeof text, "osc: slot %d = %d", c.number, c.value);
        last_event = text;
        break;
    }
    case OSC_SUBSCRIBE:
        if (!OscSubscribe(from, c.number)) {
            Refuse(address, from, "already " + std::to_string(OSC_MAX_SUBSCRIBERS) + " subscribers");
            break;
        }
        sent_scene = -1;   // the new subscriber learns the scene at once
        break;
    case OSC_UNSUBSCRIBE: OscUnsubscribe(from, c.number); break;
    }
}

static void PollOsc()
{
    std::vector<char> packet;
    OscPeer from;
    for (int i = 0; i < OSC_PACKETS_PER_POLL && OscReceive(&packet, &from); i++) {
        OscCommand command;
        std::string address, why;
        if (!ParseOscPacket(packet.data(), packet.size(), &command, &address, &why)) {
            Refuse(address, from, why);
            continue;
        }
        Execute(command, address, from);
    }
    SayLeftOut();
}

void LiveSendAccent(int slot, int value)
{
    OscSendAccent(slot, value);
}

static void SendSubscriptions()
{
    // Scene 0 is the loader, which the show phase has left by its first step.
    if (OscSubscriberCount() == 0 || current_scene == 0) return;
    if (current_scene != sent_scene) {
        sent_scene = current_scene;
        OscSendScene(current_scene);
    }
    double now = LiveNowMs();
    if (now >= next_time_ms) {
        // Ten a second, on a steady beat that does not drift with the frames.
        next_time_ms = next_time_ms + 100.0 > now ? next_time_ms + 100.0 : now + 100.0;
        OscSendTime((double)millis / 1000.0);
    }
}

// --- the chase ---

// The music time at steady time *steady_ms, both read now. millis was read
// at the last logic step, before the frame was drawn: compared with the
// timecode's present time, the drawing's time would count as a difference.
static double MusicNowMs(double* steady_ms)
{
    *steady_ms = LiveNowMs();
    if (music_started != 1) return millis;
    QWORD position = BASS_ChannelGetPosition(music_channel, BASS_POS_BYTE);
    return BASS_ChannelBytes2Seconds(music_channel, position) * 1000.0;
}

// Where a jump to the running timecode landed against it, for the next
// jumps' aim.
static void LearnLanding()
{
    LiveDrainInput();   // the quarter frames that came while the jump ran
    double now_ms = 0.0;
    double music_ms = MusicNowMs(&now_ms);
    ChaseLanded(&chase, decoder, now_ms, music_ms);
}

static void Chase()
{
    // Until a timecode comes, the show waits at its start rather than run
    // away from the one it is to follow; once, so that it can still be
    // played by hand in the studio.
    static bool waited = false;
    if (!decoder.known && !waited && music_started == 1) {
        waited = true;
        transport->pause("chase");
    }
    double now_ms = 0.0;
    double music_ms = MusicNowMs(&now_ms);
    ChaseAction a = ChaseStep(&chase, &decoder, now_ms, music_ms, transport->paused());
    switch (a.kind) {
    case CHASE_NOTHING: break;
    case CHASE_JUMP:
        transport->jump((float)a.ms, "chase");
        if (!transport->paused()) LearnLanding();
        break;
    case CHASE_PLAY_AT:
        // Playing first: a jump while paused would draw a held picture.
        transport->play("chase");
        transport->jump((float)a.ms, "chase");
        LearnLanding();
        break;
    case CHASE_PAUSE_AT:
        transport->pause("chase");
        transport->jump((float)a.ms, "chase");
        break;
    case CHASE_PAUSE: transport->pause("chase"); break;
    }
}

// --- the layer ---

bool LiveOpen(const LiveOptions& options, const Transport* show_transport, const LiveRemote* studio_remote,
              std::string* error)
{
    transport = show_transport;
    if (studio_remote) remote = *studio_remote;
    // The toolkit may end the process from inside its main loop: the MTC
    // thread must be stopped and the ports closed even then.
    atexit(LiveClose);
    std::string opened;
    if (!options.midi_in.empty()) {
        if (!OpenMidiIn(options.midi_in, options.chase_mtc, &ring, &opened, error)) return false;
        midi_open = true;
        midi_port = opened;
        Say("midi in " + opened);
    }
    if (!options.mtc_out.empty()) {
        if (!MtcOutOpen(options.mtc_out, options.mtc_rate, &opened, error)) return false;
        mtc_out_open = true;
        Say("mtc out " + opened);
    }
    if (options.osc_port != 0) {
        if (!OscListen(options.osc_bind, options.osc_port, error)) return false;
        Say("osc on " + options.osc_bind + " port " + std::to_string(options.osc_port));
    }
    chasing = options.chase_mtc;
    chase.offset_ms = options.chase_offset * 1000.0;
    // Timecode past the soundtrack's end holds the show there (the ports
    // open before start-up, so the length is read from the file).
    QWORD length = AudioFileLength(SOUNDTRACK_PATH, 44100);
    chase.end_ms = length != ~(QWORD)0 ? (double)(float)((double)length / 176400.0) * 1000.0 : 322000.0;
    // Chasing pauses and jumps the music: the video follows it as it does
    // in the studio.
    if (chasing) OggPlayer::use_clock(VideoClockSeconds);
    return true;
}

bool LiveMidiInOpen()
{
    return midi_open;
}

bool LiveOscOpen()
{
    return OscListening();
}

void LivePollFrame()
{
    if (!assets_loaded) return;
    if (!started) {
        started = true;
        if (midi_open) StartMidiIn();
        if (mtc_out_open) MtcOutStart();
    }
    if (!transport->ready()) return;
    std::string problem = TakeMidiInProblem();
    if (!problem.empty()) Say("midi in: " + problem);
    if (chasing) {
        LiveDrainInput();
        Chase();
        UpdateVideoClock();
    }
    if (OscListening()) {
        PollOsc();
        SendSubscriptions();
    }
    if (mtc_out_open) {
        double steady_ms = 0.0;
        double music_ms = MusicNowMs(&steady_ms);
        MtcOutReport(music_ms, steady_ms, !transport->paused() && music_started == 1, jump_count);
    }
}

void LiveClose()
{
    static bool closed = false;
    if (closed) return;
    closed = true;
    if (mtc_out_open) MtcOutStop();
    if (midi_open) CloseMidiIn();
    OscClose();
    if (lost_messages > 0)
        Say("midi in lost " + std::to_string(lost_messages) + " messages to overflow in all");
    // The ports are closed: the hooks that lead here find nothing to do.
    midi_open = false;
}
