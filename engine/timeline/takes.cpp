/*
 * Records performed input into a take, stores takes as MIDI files and keeps the global list that
 * playback walks. The TakeAdd functions turn clock time into a tick and append in order; WriteTake
 * spreads the events over one file track per input, and ReadTake gathers them back and sorts them
 * by tick. LoadTakes fills the list from a folder and applies the mute file, then RewindTakes or
 * CueTakes places each take's cursor. Events must stay sorted by tick, since both the delta times
 * written and the cursor depend on it.
 */
#include "engine/timeline/takes.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "midi/midifile.h"

const char* const TAKES_FOLDER = "data/takes";
std::vector<Take> takes;
bool takes_playing = false;
unsigned long takes_version = 0;

// The song's resolution and tempo: 465408 / 384 = 1212 microseconds a tick.
static const int TAKE_PPQN = 384;
static const int TAKE_TEMPO_US = 465408;
static const double TAKE_MS_PER_TICK = 1.212;

// Counted from 1, so the status byte's low nibble is 15 and the controllers go out as 0xBF.
static const int OSC_CHANNEL = 16;
// ReadTake decides by this exact name whether controllers are slot writes, so slot events belong
// on a track of this name; on another they would read back as plain MIDI messages.
static const char* const OSC_TRACK = "osc";
static const char* const MUTE_FILE = "muted.txt";

int64_t TakeTickAt(double ms)
{
    // Written as a negated comparison so that NaN gives tick 0 too, along with zero and negative
    // times.
    if (!(ms > 0.0)) return 0;
    // The product k * 1.212 of a whole tick k is not exact in binary: a
    // hair of slack keeps a time recorded at a tick's start on that tick.
    return (int64_t)std::floor(ms / TAKE_MS_PER_TICK + 1e-9);
}

double TakeTickMs(int64_t tick)
{
    return (double)tick * TAKE_MS_PER_TICK;
}

// Tracks are only appended here, so indices already held by events stay valid.
int TakeTrackIndex(Take* take, const std::string& name)
{
    for (size_t i = 0; i < take->tracks.size(); i++)
        if (take->tracks[i].name == name) return (int)i;
    take->tracks.push_back(TakeTrack{name});
    return (int)take->tracks.size() - 1;
}

int64_t TakeTickDueAt(double ms)
{
    if (!(ms > 0.0)) return 0;
    // The driver compares whole milliseconds: tick k is due once the clock
    // truncated reaches (long long)(k * 1.212). The latest such tick for
    // this clock falls due at no step whose whole milliseconds are fewer;
    // floor(ms / 1.212) can lie up to two whole milliseconds earlier, where
    // the steps that come between frames would take it too soon.
    long long now = (long long)ms;
    // An estimate from the end of the millisecond, which the loops below correct by the driver's
    // own test. At ms = 2.0 it is floor(3 / 1.212) = 2; tick 2 is due at 2.424, truncated to 2,
    // and tick 3 at 3.636, truncated to 3, so 2 is kept where floor(2 / 1.212) would give 1.
    int64_t k = (int64_t)std::floor((double)(now + 1) / TAKE_MS_PER_TICK);
    while (k > 0 && (long long)TakeTickMs(k) > now) k--;
    while ((long long)TakeTickMs(k + 1) <= now) k++;
    return k;
}

static void Append(Take* take, TakeEvent e, double ms)
{
    e.tick = TakeTickDueAt(ms);
    if (!take->events.empty() && e.tick < take->events.back().tick) e.tick = take->events.back().tick;
    take->events.push_back(e);
}

void TakeAddMIDI(Take* take, int track, double ms, const unsigned char* bytes, int size)
{
    // Two-byte messages, such as program changes, are dropped: an event's size of 3 is what marks
    // it as MIDI.
    if (size != 3) return;
    TakeEvent e;
    e.track = track;
    memcpy(e.bytes, bytes, 3);
    e.size = 3;
    Append(take, e, ms);
}

// Leaves size at 0, which marks the event as a slot write. The slot is not checked here and must
// be 0-15, because ReadTake refuses a whole file that holds another.
void TakeAddSlot(Take* take, int track, double ms, int slot, int value, int type)
{
    TakeEvent e;
    e.track = track;
    e.slot = slot;
    // Clamped so that value + 8192 fits the 14 bits of the two controller halves.
    e.value = std::max(-8192, std::min(8191, value));
    e.type = type == 1 ? 1 : 0;
    Append(take, e, ms);
}

// --- the file ---------------------------------------------------------------

// One event's bytes on its track: a MIDI message as it arrived, or an OSC
// write as its NRPN (four controllers on channel 16).
static std::vector<unsigned char> EventBytes(const TakeEvent& e)
{
    if (e.size == 3) return {e.bytes[0], e.bytes[1], e.bytes[2]};
    unsigned char status = (unsigned char)(0xB0 | (OSC_CHANNEL - 1));
    // Value 100 becomes 8292, sent as 64 (8292 >> 7) and 100 (8292 & 0x7F); ReadMessage rebuilds
    // 64 * 128 + 100 - 8192 = 100.
    int v = e.value + 8192;
    return {status, 99, (unsigned char)e.type, status, 98, (unsigned char)e.slot,
            status, 6,  (unsigned char)(v >> 7), status, 38, (unsigned char)(v & 0x7F)};
}

static bool WriteTrack(MIDI_FILE* mf, const Take& take, int track)
{
    int index = track + 1;   // track 0 of the file holds the tempo
    bool ok = midiTrackAddText(mf, index, textTrackName, take.tracks[track].name.c_str()) != 0;
    int64_t now = 0;
    for (const TakeEvent& e : take.events) {
        if (e.track != track) continue;
        // The file stores time as the distance from the track's previous event, so now follows
        // this track alone. Messages are added with a delta of 0, which keeps a slot write's four
        // controllers on one tick.
        if (e.tick > now) ok = midiTrackIncTime(mf, index, (int)(e.tick - now), TRUE) && ok;
        now = std::max(now, e.tick);
        std::vector<unsigned char> bytes = EventBytes(e);
        for (size_t at = 0; at < bytes.size(); at += 3)
            ok = midiTrackAddRaw(mf, index, 3, bytes.data() + at, FALSE, 0) && ok;
    }
    return ok;
}

bool WriteTake(const Take& take, const std::string& path, std::string* error)
{
    if (take.tracks.size() + 1 > MIDI_MAX_TRACKS) {
        *error = path + ": more than " + std::to_string(MIDI_MAX_TRACKS - 1) + " tracks";
        return false;
    }
    // In the same folder, so the rename stays within one file system. For a path ending in .mid
    // the added suffix also keeps a leftover out of LoadTakes.
    std::string partial = path + ".partial";
    MIDI_FILE* mf = midiFileCreate(partial.c_str(), TRUE);
    if (!mf) {
        *error = path + ": cannot be written: " + strerror(errno);
        return false;
    }
    bool ok = midiFileSetVersion(mf, 1) != 0;
    ok = midiFileSetPPQN(mf, TAKE_PPQN) != 0 && ok;
    // Raw: the tempo call takes whole beats per minute, and the song's is
    // 128.92 of them.
    const unsigned char tempo[] = {0xFF, 0x51, 3, (unsigned char)(TAKE_TEMPO_US >> 16),
                                   (unsigned char)(TAKE_TEMPO_US >> 8), (unsigned char)TAKE_TEMPO_US};
    // The tempo goes most significant byte first: 465408 is 07 1A 00.
    ok = midiTrackAddRaw(mf, 0, sizeof tempo, tempo, FALSE, 0) && ok;
    for (size_t t = 0; t < take.tracks.size(); t++) ok = WriteTrack(mf, take, (int)t) && ok;
    // The call stands left of && so that the file is closed even after an earlier failure.
    ok = midiFileClose(mf) && ok;
    if (!ok || rename(partial.c_str(), path.c_str()) != 0) {
        *error = path + ": cannot be written: " + (ok ? strerror(errno) : "the MIDI writer failed");
        unlink(partial.c_str());
        return false;
    }
    return true;
}

// The NRPN being gathered on the OSC track: the controllers seen so far.
struct Nrpn {
    int type = -1, slot = -1, msb = -1;
};

// One channel message of a take's track into the take; false with a reason
// for an OSC track whose writes are broken.
static bool ReadMessage(const MIDI_MSG& m, int track, bool osc, Nrpn* nrpn, Take* take, std::string* why)
{
    if (m.iMsgSize < 2 || !m.data) return true;
    unsigned char status = m.data[0];
    if (status >= 0xF0) return true;   // meta and system events
    int kind = status & 0xF0;
    if (!osc) {
        if ((kind != 0x80 && kind != 0x90 && kind != 0xB0) || m.iMsgSize < 3) return true;
        TakeEvent e;
        e.tick = m.dwAbsPos;
        e.track = track;
        memcpy(e.bytes, m.data, 3);
        e.size = 3;
        take->events.push_back(e);
        return true;
    }
    if (kind != 0xB0 || m.iMsgSize < 3) return true;
    int controller = m.data[1], value = m.data[2];
    // Starts a new write and forgets the old slot and value, so 99 has to come before 98.
    if (controller == 99) *nrpn = Nrpn{value, -1, -1};
    else if (controller == 98) nrpn->slot = value;
    else if (controller == 6) nrpn->msb = value;
    else if (controller == 38) {
        if (nrpn->type < 0 || nrpn->type > 1 || nrpn->slot < 0 || nrpn->slot > 15 || nrpn->msb < 0) {
            char text[96];
            snprintf(text, sizeof text, "a slot write at tick %u lacks its type, slot or value", m.dwAbsPos);
            *why = text;
            return false;
        }
        TakeEvent e;
        e.tick = m.dwAbsPos;
        e.track = track;
        e.slot = nrpn->slot;
        e.type = nrpn->type;
        e.value = (nrpn->msb << 7 | value) - 8192;
        take->events.push_back(e);
        // Type and slot are kept, so another 6 and 38 pair writes the same slot again, while a 38
        // without a new 6 is refused.
        nrpn->msb = -1;
    }
    return true;
}

static std::string TakeName(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".mid") == 0) name.resize(name.size() - 4);
    return name;
}

// On false the take may be partly filled, so the caller has to discard it.
bool ReadTake(const std::string& path, Take* take, std::string* error)
{
    *take = Take{};
    take->name = TakeName(path);
    MIDI_FILE* mf = midiFileOpen(path.c_str());
    if (!mf) {
        *error = path + ": not a MIDI file (or it cannot be read)";
        return false;
    }
    // Ticks are taken over unscaled, so another resolution would play at the wrong speed.
    if (midiFileGetPPQN(mf) != TAKE_PPQN) {
        *error = path + ": " + std::to_string(midiFileGetPPQN(mf)) + " ticks a quarter, not the song's 384";
        midiFileClose(mf);
        return false;
    }
    MIDI_MSG m;
    midiReadInitMessage(&m);
    std::string why;
    bool ok = true;
    // Starts past the tempo track, whose contents are not read.
    for (int t = 1; ok && t < midiReadGetNumTracks(mf); t++) {
        // A track's name comes first; until then it is named by its number.
        int track = TakeTrackIndex(take, "track " + std::to_string(t));
        bool osc = false;
        Nrpn nrpn;
        while (ok && midiReadGetNextMessage(mf, t, &m)) {
            if (m.iType == msgMetaEvent && m.MsgData.MetaEvent.iType == metaTrackName) {
                const BYTE* text = m.MsgData.MetaEvent.Data.Text.pData;
                size_t n = m.iMsgSize >= 3 ? strnlen((const char*)text, m.iMsgSize - 3) : 0;
                take->tracks[track].name.assign((const char*)text, n);
                // Messages that come before the name are read as plain MIDI; WriteTrack puts the
                // name first.
                osc = take->tracks[track].name == OSC_TRACK;
                continue;
            }
            ok = ReadMessage(m, track, osc, &nrpn, take, &why);
        }
    }
    midiReadFreeMessage(&m);
    midiFileClose(mf);
    if (!ok) {
        *error = path + ": " + why;
        return false;
    }
    // Events arrive track by track. The stable sort merges them by tick and keeps each track's own
    // order within a tick; ties between tracks go to the earlier track.
    std::stable_sort(take->events.begin(), take->events.end(),
                     [](const TakeEvent& a, const TakeEvent& b) { return a.tick < b.tick; });
    return true;
}

// --- the folder ---------------------------------------------------------------

static std::vector<std::string> MutedNames(const std::string& folder)
{
    std::vector<std::string> names;
    // A missing file yields no lines, so nothing is muted.
    std::ifstream in(folder + "/" + MUTE_FILE);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) names.push_back(line);
    }
    return names;
}

// Clears the list first, so references into takes do not survive the call. A folder that cannot be
// opened leaves it empty and reports no problem.
void LoadTakes(const std::string& folder, std::vector<std::string>* problems)
{
    takes_version++;
    takes.clear();
    std::vector<std::string> files;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".mid") == 0) files.push_back(name);
        }
        closedir(dir);
    }
    // readdir gives no particular order.
    std::sort(files.begin(), files.end());
    std::vector<std::string> muted = MutedNames(folder);
    for (const std::string& file : files) {
        Take take;
        std::string error;
        if (!ReadTake(folder + "/" + file, &take, &error)) {
            problems->push_back(error);
            continue;
        }
        take.muted = std::find(muted.begin(), muted.end(), take.name) != muted.end();
        takes.push_back(take);
    }
}

size_t PlayingTakes()
{
    size_t n = 0;
    for (const Take& take : takes) n += take.muted ? 0 : 1;
    return n;
}

bool SaveTakeMutes(const std::string& folder, std::string* error)
{
    std::string path = folder + "/" + MUTE_FILE;
    std::string text;
    for (const Take& take : takes)
        if (take.muted) text += take.name + "\n";
    if (text.empty()) {
        // A file that was already absent counts as success.
        if (unlink(path.c_str()) == 0 || errno == ENOENT) return true;
        *error = path + ": " + strerror(errno);
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing here brings out buffered write errors, and a failed open, before success is
    // returned.
    if (!out.flush()) {
        *error = path + ": cannot be written";
        return false;
    }
    return true;
}

// --- playback -----------------------------------------------------------------

void RewindTakes()
{
    for (Take& take : takes) take.next = 0;
}

// Uses the same truncated comparison as TakeTickDueAt: at now = 2, ticks 0 to 2 are passed and
// tick 3 is next. Muted takes are moved as well.
void CueTakes(long long now)
{
    for (Take& take : takes) {
        take.next = 0;
        while (take.next < take.events.size() && (long long)TakeTickMs(take.events[take.next].tick) <= now)
            take.next++;
    }
}
