// Helpers shared by the MIDI tests: temporary files, Standard MIDI File
// byte builders, and a one-line text form of a decoded event that the mido
// fixture script (tests/fixtures/midi_mido.py) prints in the same way.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "midi/midifile.h"

using Bytes = std::vector<uint8_t>;

// A path in a temporary directory of this process, removed at exit (by
// this process only: a forked child, such as a death test, leaves it).
inline std::string MidiTempPath(const std::string& name)
{
    static std::string dir = [] {
        char pattern[] = "/tmp/vornak-midi-XXXXXX";
        std::string d = mkdtemp(pattern);
        static std::string removeAtExit;
        static pid_t owner;
        removeAtExit = d;
        owner = getpid();
        atexit([] {
            if (getpid() == owner) std::filesystem::remove_all(removeAtExit);
        });
        return d;
    }();
    return dir + "/" + name;
}

inline void WriteBytes(const std::string& path, const Bytes& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) abort();
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

inline Bytes ReadBytes(const std::string& path)
{
    Bytes bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return bytes;
    int c;
    while ((c = getc(f)) != EOF) bytes.push_back(uint8_t(c));
    fclose(f);
    return bytes;
}

inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes BE(uint32_t v, int n)
{
    Bytes out;
    for (int i = n - 1; i >= 0; i--) out.push_back(uint8_t(v >> (8 * i)));
    return out;
}

// An "MTrk" chunk; `length` overrides the stored data length.
inline Bytes TrackChunk(const Bytes& events, int64_t length = -1)
{
    return Cat({{'M', 'T', 'r', 'k'}, BE(uint32_t(length < 0 ? events.size() : length), 4), events});
}

// A whole file: the header (with extra header bytes, and a declared track
// count that may differ from the chunks given) and the track chunks.
inline Bytes SmfFile(const std::vector<Bytes>& trackEvents, int division = 384, int format = 1,
                     const Bytes& extraHeader = {}, int declaredTracks = -1)
{
    Bytes out = Cat({{'M', 'T', 'h', 'd'}, BE(uint32_t(6 + extraHeader.size()), 4), BE(format, 2),
                     BE(declaredTracks < 0 ? trackEvents.size() : declaredTracks, 2), BE(division, 2),
                     extraHeader});
    for (const Bytes& t : trackEvents) out = Cat({out, TrackChunk(t)});
    return out;
}

inline std::string Hex(const uint8_t* p, size_t n)
{
    std::string s;
    char buf[3];
    for (size_t i = 0; i < n; i++) {
        snprintf(buf, sizeof buf, "%02x", p[i]);
        s += buf;
    }
    return s;
}

// The data bytes of a meta or system-exclusive event, from the record's
// copy (after the type and the variable-length length).
inline Bytes EventPayload(const MIDI_MSG& m)
{
    size_t i = m.iType == msgMetaEvent ? 2 : 1;
    while (i < m.iMsgSize && (m.data[i] & 0x80)) i++;
    i++;
    if (i > m.iMsgSize) return {};
    return Bytes(m.data + i, m.data + m.iMsgSize);
}

// One event as "KIND FIELDS", channels 0-15 (the reader's 1-16 minus one).
inline std::string DescribeEvent(const MIDI_MSG& m)
{
    char s[256];
    const auto& d = m.MsgData;
    int type = m.bImpliedMsg ? m.iImpliedMsg : m.iType;
    switch (type) {
    case msgNoteOn:
        snprintf(s, sizeof s, "note_on ch=%d note=%d vel=%d", d.NoteOn.iChannel - 1, d.NoteOn.iNote,
                 d.NoteOn.iVolume);
        return s;
    case msgNoteOff:
        snprintf(s, sizeof s, "note_off ch=%d note=%d", d.NoteOff.iChannel - 1, d.NoteOff.iNote);
        return s;
    case msgNoteKeyPressure:
        snprintf(s, sizeof s, "polytouch ch=%d note=%d val=%d", d.NoteKeyPressure.iChannel - 1,
                 d.NoteKeyPressure.iNote, d.NoteKeyPressure.iPressure);
        return s;
    case msgSetParameter:
        snprintf(s, sizeof s, "cc ch=%d ctrl=%d val=%d", d.NoteParameter.iChannel - 1,
                 int(d.NoteParameter.iControl), d.NoteParameter.iParam);
        return s;
    case msgSetProgram:
        snprintf(s, sizeof s, "program ch=%d prog=%d", d.ChangeProgram.iChannel - 1, d.ChangeProgram.iProgram);
        return s;
    case msgChangePressure:
        snprintf(s, sizeof s, "aftertouch ch=%d val=%d", d.ChangePressure.iChannel - 1, d.ChangePressure.iPressure);
        return s;
    case msgSetPitchWheel:
        snprintf(s, sizeof s, "pitch ch=%d pitch=%d", d.PitchWheel.iChannel - 1, d.PitchWheel.iPitch);
        return s;
    case msgSysEx1:
    case msgSysEx2: {
        Bytes p = EventPayload(m);
        if (!p.empty() && p.back() == 0xF7) p.pop_back();
        return "sysex data=" + Hex(p.data(), p.size());
    }
    case msgMetaEvent: {
        Bytes p = EventPayload(m);
        const auto& meta = d.MetaEvent;
        std::string out = "meta type=" + std::to_string(int(meta.iType)) + " data=" + Hex(p.data(), p.size());
        switch (meta.iType) {
        case metaSetTempo: snprintf(s, sizeof s, " bpm=%d", meta.Data.Tempo.iBPM); break;
        case metaKeySig: snprintf(s, sizeof s, " key=%d", int(meta.Data.KeySig.iKey)); break;
        case metaTimeSig:
            snprintf(s, sizeof s, " sig=%d/%d", meta.Data.TimeSig.iNom, meta.Data.TimeSig.iDenom / 384);
            break;
        case metaSequenceNumber: snprintf(s, sizeof s, " seq=%d", meta.Data.iSequenceNumber); break;
        case metaMIDIPort: snprintf(s, sizeof s, " port=%d", meta.Data.iMIDIPort); break;
        case metaSMPTEOffset:
            snprintf(s, sizeof s, " smpte=%d:%d:%d:%d:%d", meta.Data.SMPTE.iHours, meta.Data.SMPTE.iMins,
                     meta.Data.SMPTE.iSecs, meta.Data.SMPTE.iFrames, meta.Data.SMPTE.iFF);
            break;
        default: s[0] = 0; break;
        }
        return out + s;
    }
    default:
        snprintf(s, sizeof s, "system status=%02x", type);
        return s;
    }
}

// Every event of a file as "TRACK TICK KIND FIELDS" lines, after a
// "format=F tracks=N division=D" line; "unreadable" when it cannot be opened.
inline std::vector<std::string> DescribeFile(const std::string& path)
{
    MIDI_FILE* mf = midiFileOpen(path.c_str());
    if (!mf) return {"unreadable"};
    std::vector<std::string> lines;
    char head[128];
    snprintf(head, sizeof head, "format=%d tracks=%d division=%d", midiFileGetVersion(mf),
             midiReadGetNumTracks(mf), midiFileGetPPQN(mf));
    lines.push_back(head);
    MIDI_MSG msg;
    midiReadInitMessage(&msg);
    for (int t = 0; t < midiReadGetNumTracks(mf); t++)
        while (midiReadGetNextMessage(mf, t, &msg))
            lines.push_back(std::to_string(t) + " " + std::to_string(msg.dwAbsPos) + " " + DescribeEvent(msg));
    midiReadFreeMessage(&msg);
    midiFileClose(mf);
    return lines;
}

// Runs the mido fixture script (tests/fixtures/midi_mido.py) in `mode` on
// path; its output lines, or a failure.
inline std::vector<std::string> RunMido(const std::string& mode, const std::string& path)
{
    // Debian's interpreter carries python3-mido; a python3 earlier on PATH
    // (a virtual environment) may not.
    std::string python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    std::string command = python + " " VORNAK_SOURCE_DIR "/tests/fixtures/midi_mido.py " + mode + " '" + path + "'";
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        ADD_FAILURE() << "cannot run " << command;
        return {};
    }
    std::vector<std::string> lines;
    std::string line;
    int c;
    while ((c = getc(p)) != EOF) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += char(c);
        }
    }
    EXPECT_EQ(pclose(p), 0) << command;
    return lines;
}
