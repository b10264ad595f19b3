/*
 * Reads the live layer's command-line options into a LiveOptions, checks that they fit together
 * and supplies their help text. A caller asks LiveOptionKind whether a name belongs here, passes
 * it with its value to ReadLiveOption, and runs CheckLiveOptions once the whole command line is
 * read, since an option may come before the one it depends on. Each reader checks its value before
 * storing it, so a refused value leaves its field unchanged and puts a reason in *error.
 */
#include "live/options.h"

#include <arpa/inet.h>

// Shared by the two port names. An empty name must be refused because an empty string in
// LiveOptions means that the option is off. "list" passes as an ordinary name.
static bool ReadNonEmpty(const std::string& name, const std::string& text, std::string* out, std::string* error)
{
    if (text.empty()) {
        *error = name + " needs a value, not an empty one";
        return false;
    }
    *out = text;
    return true;
}

static bool ReadOscPort(const std::string& text, LiveOptions* o, std::string* error)
{
    long port = 0;
    // Port 0 is refused because osc_port == 0 stands for no OSC. The range is tested on the long,
    // before the cast to int.
    if (!ParseWhole(text, &port) || port < 1 || port > 65535) {
        *error = "--osc needs a UDP port from 1 to 65535, not '" + text + "'";
        return false;
    }
    o->osc_port = (int)port;
    return true;
}

static bool ReadOscBind(const std::string& text, LiveOptions* o, std::string* error)
{
    // Sixteen bytes hold an IPv6 address, the larger of the two forms. The parsed bytes are
    // dropped: the call serves as a syntax check, and the text itself is kept. inet_pton does no
    // name lookup, so "localhost" is refused.
    unsigned char address[16];
    if (inet_pton(AF_INET, text.c_str(), address) != 1 && inet_pton(AF_INET6, text.c_str(), address) != 1) {
        *error = "--osc-bind needs a numeric IPv4 or IPv6 address (such as 127.0.0.1 or ::1), not '" + text + "'";
        return false;
    }
    o->osc_bind = text;
    return true;
}

static bool ReadChase(const std::string& text, LiveOptions* o, std::string* error)
{
    // The match is exact and case-sensitive, so "MTC" is refused.
    if (text != "mtc") {
        *error = "--chase follows MIDI Time Code only: --chase mtc, not '" + text + "'";
        return false;
    }
    o->chase_mtc = true;
    return true;
}

static bool ReadChaseOffset(const std::string& text, LiveOptions* o, std::string* error)
{
    double seconds = 0.0;
    // One day either way, both ends included. A negative offset puts the music behind the
    // timecode: with -10, timecode 60 s means music time 50 s.
    if (!ParseNumber(text, &seconds) || seconds < -86400.0 || seconds > 86400.0) {
        *error = "--chase-offset needs seconds from -86400 to 86400, not '" + text + "'";
        return false;
    }
    o->chase_offset = seconds;
    return true;
}

static bool ReadMtcRate(const std::string& text, LiveOptions* o, std::string* error)
{
    struct Named {
        const char* text;
        MtcRate rate;
    };
    // Compared as text, not as numbers, so "30.0" is refused, and 29.97 needs no floating-point
    // comparison.
    static const Named rates[] = {{"24", MTC_24}, {"25", MTC_25}, {"29.97", MTC_2997_DROP}, {"30", MTC_30}};
    for (const Named& r : rates)
        if (text == r.text) {
            o->mtc_rate = r.rate;
            return true;
        }
    *error = "--mtc-rate is 24, 25, 29.97 (drop-frame) or 30, not '" + text + "'";
    return false;
}

// A new option needs an entry here, a branch in ReadLiveOption and a line in LiveOptionsHelp.
static const char* const LIVE_OPTIONS[] = {"--midi-in", "--osc", "--osc-bind", "--chase",
                                           "--chase-offset", "--mtc-out", "--mtc-rate"};

OptionKind LiveOptionKind(const std::string& name)
{
    for (const char* option : LIVE_OPTIONS)
        if (name == option) return OPTION_VALUE;
    return OPTION_UNKNOWN;
}

// The name must be one that LiveOptionKind accepts, because whatever matches no branch is read as
// --mtc-rate. If an option is repeated, the later value replaces the earlier one.
bool ReadLiveOption(const std::string& name, const std::string& value, LiveOptions* o, std::string* error)
{
    // Recorded before the value is read, so a name is listed even when its value is refused.
    o->given.push_back(name);
    if (name == "--midi-in") return ReadNonEmpty(name, value, &o->midi_in, error);
    if (name == "--osc") return ReadOscPort(value, o, error);
    if (name == "--osc-bind") return ReadOscBind(value, o, error);
    if (name == "--chase") return ReadChase(value, o, error);
    if (name == "--chase-offset") return ReadChaseOffset(value, o, error);
    if (name == "--mtc-out") return ReadNonEmpty(name, value, &o->mtc_out, error);
    return ReadMtcRate(value, o, error);
}

bool CheckLiveOptions(const LiveOptions& o, std::string* error)
{
    auto was_given = [&](const char* name) {
        for (const std::string& g : o.given)
            if (g == name) return true;
        return false;
    };
    if (o.chase_mtc && o.midi_in.empty()) {
        *error = "--chase mtc follows the timecode of a MIDI input: give it with --midi-in PORT";
        return false;
    }
    // The "list" request names no port, so there would be no timecode to chase.
    if (o.chase_mtc && o.midi_in == "list") {
        *error = "--midi-in list lists the ports and exits; --chase needs a port";
        return false;
    }
    // Zero reliably means that --osc is absent, since ReadOscPort accepts nothing below 1.
    if (was_given("--osc-bind") && o.osc_port == 0) {
        *error = "--osc-bind names the address of the OSC server: give its port with --osc PORT";
        return false;
    }
    if (was_given("--chase-offset") && !o.chase_mtc) {
        *error = "--chase-offset is the offset of --chase mtc, which is not given";
        return false;
    }
    if (was_given("--mtc-rate") && o.mtc_out.empty()) {
        *error = "--mtc-rate is the rate of --mtc-out PORT, which is not given";
        return false;
    }
    return true;
}

// Testing three fields is enough once CheckLiveOptions has passed, because the other four options
// are refused without one of these. A "list" request counts as given too.
bool LiveOptionsGiven(const LiveOptions& o)
{
    return !o.midi_in.empty() || o.osc_port != 0 || !o.mtc_out.empty();
}

// One literal joined from adjacent pieces, so each line needs its own \n. Ranges and defaults are
// repeated here by hand and must follow the readers and LiveOptions.
std::string LiveOptionsHelp()
{
    return "Live control and sync:\n"
           "  --midi-in PORT        play the show live from a MIDI input port (a name, or a\n"
           "                        part of one that only one port has): its notes and\n"
           "                        controllers drive the parameter slots through the\n"
           "                        \"midi-in\" rows of data/music/mapping.txt;\n"
           "                        --midi-in list lists the ports and exits\n"
           "  --osc PORT            take OSC messages on this UDP port (/vornak/...).\n"
           "                        Outside --studio only /vornak/slot, /vornak/subscribe\n"
           "                        and /vornak/unsubscribe are obeyed: a show at an event\n"
           "                        cannot be jumped or paused by a stray packet\n"
           "  --osc-bind ADDRESS    listen on this address instead (default 127.0.0.1, this\n"
           "                        machine only); name another only on a trusted network\n"
           "  --chase mtc           follow the MIDI Time Code arriving on --midi-in: lock to\n"
           "                        it, follow its jumps, pause a second after it stops\n"
           "                        (not with --loop: the timecode says where the show is)\n"
           "  --chase-offset S      music time = timecode + S seconds (default 0)\n"
           "  --mtc-out PORT        send the show's time as MIDI Time Code to this output\n"
           "                        port (--mtc-out list lists them)\n"
           "  --mtc-rate FPS        its frame rate: 24, 25, 29.97 (drop-frame) or 30 (default)\n";
}

// Square brackets mark arguments that may be left out, and a bar separates alternatives.
std::string LiveOscHelp()
{
    return "OSC addresses (--osc): in the studio /vornak/jump SECONDS, /vornak/pause,\n"
           "/vornak/play, /vornak/scene N, /vornak/loop [0|1], /vornak/step -1|1,\n"
           "/vornak/reload, /vornak/save, /vornak/overlay [0|1]; in the studio and the\n"
           "show /vornak/slot N VALUE [trig|param], /vornak/subscribe [PORT] (then\n"
           "/vornak/scene, /vornak/accent and /vornak/time come back) and\n"
           "/vornak/unsubscribe [PORT].\n";
}
