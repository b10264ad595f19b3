#include "engine/timeline/timeline.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

MIDI_MSG timeline[TIMELINE_TRACKS][TIMELINE_EVENTS];
char timeline_trackname[TIMELINE_TRACKS][TIMELINE_NAME_SIZE] = {{'\xff'}};
int timeline_tracklength[TIMELINE_TRACKS] = {-1};
int timeline_trackcount = 0;
int timeline_trackindex[TIMELINE_TRACKS];

// Keeps the first 8 characters of a track-name event, never reading past
// its text (whose length is the event's data length).
static void StoreTrackName(int t, const MIDI_MSG& msg)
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
    char* name = timeline_trackname[t];
    memset(name, 0, TIMELINE_NAME_CHARS + 1);
    if (length) memcpy(name, msg.data + i, length);
    printf("track #%d, name = \"%s\"\n", t, name);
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
