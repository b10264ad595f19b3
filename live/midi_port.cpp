#include "live/midi_port.h"

#include <RtMidi.h>
#include <jack/jack.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>

double LiveNowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// libjack reports a server that is not running on standard error, once per
// attempt; here that only means the JACK system has no ports to offer.
static void QuietJack(const char*) {}

// RtMidi's warnings and errors, kept for the main thread to report once.
// The flag spares the main thread the lock while there is nothing to read.
static std::mutex problem_lock;
static std::string problem;
static std::atomic<bool> has_problem{false};

static void KeepProblem(RtMidiError::Type type, const std::string& text, void*)
{
    if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING) return;
    std::lock_guard<std::mutex> hold(problem_lock);
    problem = text;
    has_problem = true;
}

std::string TakeMidiInProblem()
{
    if (!has_problem.load()) return std::string();
    std::lock_guard<std::mutex> hold(problem_lock);
    has_problem = false;
    std::string text;
    text.swap(problem);
    return text;
}

// Whether a JACK server answers. RtMidi would print a warning of its own for
// one that does not, before its error callback can be set.
static bool JackRuns()
{
    jack_set_error_function(QuietJack);
    jack_set_info_function(QuietJack);
    jack_status_t status;
    jack_client_t* probe = jack_client_open("vornak-probe", JackNoStartServer, &status);
    if (!probe) return false;
    jack_client_close(probe);
    return true;
}

// The systems to ask: ALSA where its sequencer device exists, JACK where a
// server runs (RtMidi prints errors for either otherwise).
static std::vector<RtMidi::Api> Systems()
{
    std::vector<RtMidi::Api> compiled, systems;
    RtMidi::getCompiledApi(compiled);
    for (RtMidi::Api api : compiled) {
        if (api == RtMidi::LINUX_ALSA && access("/dev/snd/seq", R_OK | W_OK) != 0) continue;
        if (api == RtMidi::UNIX_JACK && !JackRuns()) continue;
        if (api == RtMidi::LINUX_ALSA || api == RtMidi::UNIX_JACK) systems.push_back(api);
    }
    return systems;
}

static void Ignore(RtMidiError::Type, const std::string&, void*) {}

template <class Port>
static std::unique_ptr<Port> Client(RtMidi::Api api, const char* name)
{
    try {
        std::unique_ptr<Port> port(new Port(api, name));
        port->setErrorCallback(Ignore, nullptr);
        return port;
    } catch (const RtMidiError&) {
        return nullptr;
    }
}

struct FoundPort {
    RtMidi::Api api;
    unsigned index;
    std::string name;
};

template <class Port>
static std::vector<FoundPort> Ports()
{
    std::vector<FoundPort> found;
    for (RtMidi::Api api : Systems()) {
        std::unique_ptr<Port> client = Client<Port>(api, "vornak-list");
        if (!client) continue;
        unsigned count = client->getPortCount();
        for (unsigned i = 0; i < count; i++) found.push_back({api, i, client->getPortName(i)});
    }
    return found;
}

std::vector<std::string> MidiPortNames(bool output)
{
    std::vector<FoundPort> found = output ? Ports<RtMidiOut>() : Ports<RtMidiIn>();
    std::vector<std::string> names;
    for (const FoundPort& port : found) names.push_back(port.name);
    return names;
}

static bool Find(const std::vector<FoundPort>& ports, const std::string& wanted, bool output, FoundPort* port,
                 std::string* error)
{
    const char* kind = output ? "--mtc-out" : "--midi-in";
    for (const FoundPort& p : ports)
        if (p.name == wanted) {
            *port = p;
            return true;
        }
    std::vector<const FoundPort*> matches;
    for (const FoundPort& p : ports)
        if (p.name.find(wanted) != std::string::npos) matches.push_back(&p);
    if (matches.size() == 1) {
        *port = *matches[0];
        return true;
    }
    if (matches.empty())
        *error = std::string(kind) + " " + wanted + ": no MIDI " + (output ? "output" : "input") +
                 " port has that name (" + kind + " list lists them)";
    else
        *error = std::string(kind) + " " + wanted + ": " + std::to_string(matches.size()) + " ports match, '" +
                 matches[0]->name + "' and '" + matches[1]->name + "' among them: name one whole";
    return false;
}

// --- input ------------------------------------------------------------------

static std::unique_ptr<RtMidiIn> input;
static LiveRing* input_ring = nullptr;
static std::atomic<bool> accepting{false};

// The messages the show takes: channel notes and controllers, and MTC.
static bool Wanted(const std::vector<unsigned char>& m, bool timecode)
{
    if (m.size() == 3) {
        int kind = m[0] & 0xF0;
        return kind == 0x80 || kind == 0x90 || kind == 0xB0;
    }
    if (!timecode) return false;
    if (m.size() == 2) return m[0] == 0xF1;
    return m.size() == 10 && m[0] == 0xF0 && m[1] == 0x7F && m[3] == 0x01 && m[4] == 0x01;
}

static bool timecode_wanted = false;

// On RtMidi's thread (JACK's process thread, or ALSA's input thread): no
// waiting of any kind here.
static void OnMessage(double, std::vector<unsigned char>* message, void*)
{
    if (!accepting.load(std::memory_order_relaxed) || !message || !Wanted(*message, timecode_wanted)) return;
    LiveMessage m = {};
    m.size = (unsigned char)message->size();
    memcpy(m.bytes, message->data(), message->size());
    m.arrived_ms = LiveNowMs();
    LiveRingPush(input_ring, m);
}

bool OpenMidiIn(const std::string& wanted, bool timecode, LiveRing* ring, std::string* opened, std::string* error)
{
    FoundPort port;
    if (!Find(Ports<RtMidiIn>(), wanted, false, &port, error)) return false;
    input = Client<RtMidiIn>(port.api, "vornak");
    if (!input) {
        *error = "--midi-in " + wanted + ": the MIDI system refused a client";
        return false;
    }
    input_ring = ring;
    timecode_wanted = timecode;
    input->setErrorCallback(KeepProblem, nullptr);
    // Sysex and timing only when chasing: a clock at 24 per beat is wasted work.
    input->ignoreTypes(!timecode, !timecode, true);
    input->setCallback(OnMessage, nullptr);
    input->openPort(port.index, "midi in");
    if (!input->isPortOpen()) {
        *error = "--midi-in " + wanted + ": cannot open '" + port.name + "': " + TakeMidiInProblem();
        input.reset();
        return false;
    }
    *opened = port.name;
    return true;
}

void StartMidiIn()
{
    accepting = true;
}

void CloseMidiIn()
{
    accepting = false;
    input.reset();
}

// --- output -----------------------------------------------------------------

std::unique_ptr<RtMidiOut> OpenMidiOut(const std::string& wanted, std::string* opened, std::string* error)
{
    FoundPort port;
    if (!Find(Ports<RtMidiOut>(), wanted, true, &port, error)) return nullptr;
    std::unique_ptr<RtMidiOut> out = Client<RtMidiOut>(port.api, "vornak-mtc");
    if (!out) {
        *error = "--mtc-out " + wanted + ": the MIDI system refused a client";
        return nullptr;
    }
    out->openPort(port.index, "mtc out");
    if (!out->isPortOpen()) {
        *error = "--mtc-out " + wanted + ": cannot open '" + port.name + "'";
        return nullptr;
    }
    *opened = port.name;
    return out;
}
