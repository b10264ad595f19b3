#include "engine/timeline/timeline.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/timeline/mapping.h"

MIDI_MSG timeline[TIMELINE_TRACKS][TIMELINE_EVENTS];
char timeline_trackname[TIMELINE_TRACKS][TIMELINE_NAME_SIZE] = {{'\xff'}};
int timeline_tracklength[TIMELINE_TRACKS] = {-1};
int timeline_trackcount = 0;
int timeline_trackindex[TIMELINE_TRACKS];

// The first 8 characters of a track-name event, never read past its text
// (whose length is the event's data length), zero-filled and terminated.
static void TrackNameText(const MIDI_MSG& msg, char name[TIMELINE_NAME_CHARS + 1])
{
    // The record's copy holds 0xFF, the type, the length and the text; the
    // text is its tail.
    DWORD size = msg.data ? std::min(msg.iMsgSize, msg.data_sz) : 0;
    DWORD i = 2, n = 0;
    while (i < size) {
        BYTE b = msg.data[i++];
        n = (n << 7) | (b & 0x7F);
        if (!(b & 0x80)) break;
    }
    DWORD length = i < size ? std::min(n, size - i) : 0;
    length = std::min<DWORD>(length, TIMELINE_NAME_CHARS);
    memset(name, 0, TIMELINE_NAME_CHARS + 1);
    if (length) memcpy(name, msg.data + i, length);
}

static void StoreTrackName(int t, const MIDI_MSG& msg)
{
    TrackNameText(msg, timeline_trackname[t]);
    printf("track #%d, name = \"%s\"\n", t, timeline_trackname[t]);
}

// A stored copy must not point into buffers that are released after loading.
static void ClearPointers(MIDI_MSG* msg, int type)
{
    msg->data = nullptr;
    msg->data_sz = 0;
    if (type == msgSysEx1 || type == msgSysEx2) {
        msg->MsgData.SysEx.pData = nullptr;
    } else if (type == msgMetaEvent) {
        int meta = msg->MsgData.MetaEvent.iType;
        if (meta >= metaTextEvent && meta <= metaCuePoint)
            msg->MsgData.MetaEvent.Data.Text.pData = nullptr;
        else if (meta == metaSequencerSpecific)
            msg->MsgData.MetaEvent.Data.Sequencer.pData = nullptr;
    }
}

void LoadMIDIEventList(const char* pFilename)
{
    printf("--- VORNAK ENGINE: LoadMIDIEventList(\"%s\")\n", pFilename);
    MIDI_FILE* mf = midiFileOpen(pFilename);
    if (mf) {
        MIDI_MSG msg;
        midiReadInitMessage(&msg);
        int n = midiReadGetNumTracks(mf);
        if (n > TIMELINE_TRACKS) {
            printf("LoadMIDIEventList: the file has %d tracks, the timeline keeps the first %d\n", n,
                   TIMELINE_TRACKS);
            n = TIMELINE_TRACKS;
        }
        for (int t = 0; t < n; t++) {
            int i = 0;
            while (midiReadGetNextMessage(mf, t, &msg)) {
                if (i == TIMELINE_EVENTS) {
                    printf("LoadMIDIEventList: track #%d has more than %d events, the rest are left out\n",
                           t, TIMELINE_EVENTS);
                    break;
                }
                int type = msg.bImpliedMsg ? msg.iImpliedMsg : msg.iType;
                timeline[t][i] = msg;
                ClearPointers(&timeline[t][i], type);
                if (type == msgMetaEvent && msg.MsgData.MetaEvent.iType == metaTrackName)
                    StoreTrackName(t, msg);
                i++;
            }
            printf("track length: %d\n", i);
            timeline_tracklength[t] = i;
        }
        timeline_trackcount = n;
        midiReadFreeMessage(&msg);
        midiFileClose(mf);
    }
    printf("--- VORNAK ENGINE: LoadMIDIEventList() success\n");
}

std::vector<std::string> TimelineTrackNames()
{
    return std::vector<std::string>(timeline_trackname, timeline_trackname + timeline_trackcount);
}

// The name a track has before loading gives it one: track 0's first byte is
// 0xFF, the others are empty.
static const char* FreshTrackName(int t)
{
    return t == 0 ? "\xff" : "";
}

// A MIDI file read whole into memory, not yet in the store.
struct ReadTracks {
    std::vector<std::vector<MIDI_MSG>> events;  // per track, pointers cleared
    std::vector<std::string> names;             // as the store would keep them
};

// Reads every event of one track; false, with the reason, when it has more
// than the store keeps or does not end with its end-of-track event.
static bool ReadTrack(MIDI_FILE* mf, int t, MIDI_MSG* msg, ReadTracks* tracks, std::string* error)
{
    std::vector<MIDI_MSG>& events = tracks->events[t];
    bool ended = false;
    while (midiReadGetNextMessage(mf, t, msg)) {
        if (events.size() == TIMELINE_EVENTS) {
            *error = "track #" + std::to_string(t) + " has more than " + std::to_string(TIMELINE_EVENTS) +
                     " events, more than the timeline keeps";
            return false;
        }
        int type = msg->bImpliedMsg ? msg->iImpliedMsg : msg->iType;
        events.push_back(*msg);
        ClearPointers(&events.back(), type);
        ended = type == msgMetaEvent && msg->MsgData.MetaEvent.iType == metaEndSequence;
        if (type == msgMetaEvent && msg->MsgData.MetaEvent.iType == metaTrackName) {
            char name[TIMELINE_NAME_CHARS + 1];
            TrackNameText(*msg, name);
            tracks->names[t] = name;
        }
    }
    // The reader ends a track at the end of the data: a file still being
    // written loses the end of the track it was cut in, and its later
    // tracks are empty. Every complete track ends with end-of-track.
    if (!ended) {
        *error = "cut short: track #" + std::to_string(t) + " does not end with an end-of-track event";
        return false;
    }
    return true;
}

static bool ReadWholeFile(const char* pFilename, ReadTracks* tracks, std::string* error)
{
    FILE* probe = fopen(pFilename, "rb");
    if (!probe) {
        *error = std::string("cannot open ") + pFilename;
        return false;
    }
    fclose(probe);
    MIDI_FILE* mf = midiFileOpen(pFilename);
    if (!mf) {
        *error = std::string(pFilename) + " is no MIDI file";
        return false;
    }
    int n = midiReadGetNumTracks(mf);
    bool ok = n <= TIMELINE_TRACKS;
    if (!ok)
        *error = "the file has " + std::to_string(n) + " tracks, more than the " +
                 std::to_string(TIMELINE_TRACKS) + " the timeline keeps";
    tracks->events.assign(ok ? n : 0, std::vector<MIDI_MSG>());
    tracks->names.assign(ok ? n : 0, std::string());
    MIDI_MSG msg;
    midiReadInitMessage(&msg);
    for (int t = 0; ok && t < n; t++) {
        tracks->names[t] = FreshTrackName(t);
        ok = ReadTrack(mf, t, &msg, tracks, error);
    }
    midiReadFreeMessage(&msg);
    midiFileClose(mf);
    return ok;
}

// Replaces the store's tracks, names and lengths with the ones read; tracks
// the new file lacks are emptied.
static void StoreTracks(const ReadTracks& tracks)
{
    int n = (int)tracks.events.size();
    for (int t = 0; t < TIMELINE_TRACKS; t++) {
        const std::vector<MIDI_MSG>* events = t < n ? &tracks.events[t] : nullptr;
        if (events) std::copy(events->begin(), events->end(), timeline[t]);
        timeline_tracklength[t] = events ? (int)events->size() : 0;
        char* name = timeline_trackname[t];
        memset(name, 0, TIMELINE_NAME_CHARS + 1);
        strncpy(name, events ? tracks.names[t].c_str() : FreshTrackName(t), TIMELINE_NAME_CHARS);
    }
    timeline_trackcount = n;
}

bool ReloadMIDIEventList(const char* pFilename, const char* mappingFile, std::string* error)
{
    ReadTracks tracks;
    if (!ReadWholeFile(pFilename, &tracks, error)) return false;
    std::vector<MappingRow> rows;
    if (!ResolveMapping(mappingFile, tracks.names, &rows, error)) {
        if (mappingFile) *error = std::string(mappingFile) + ": " + *error;
        return false;
    }
    StoreTracks(tracks);
    UseMappingRows(rows);
    error->clear();
    return true;
}
