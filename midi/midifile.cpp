#include "midi/midifile.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Read state of one track: its bytes in the file's buffer and the running
// tick position (the sum of the delta times read so far).
struct ReadTrack {
    const BYTE* ptr;   // next byte to read
    const BYTE* pBase; // first byte of the track's events
    const BYTE* pEnd;  // one past the last byte of the track's events
    DWORD pos;
};

// A Note On written and not yet ended: its Note Off is written when the
// track's time reaches `end`.
struct PendingNote {
    int iNote;
    int iChannel;
    bool valid;
    long long end;
};

const int MAX_PENDING_NOTES = 64;
// Buffers grow by this many bytes at a time (not 8192: the writer has always
// used this step).
const size_t GROWTH_STEP = 8092;
// The largest delta time the four-byte variable-length form holds; a written
// track's time never goes beyond it, so every delta fits.
const long long MAX_TICKS = 0x0FFFFFFF;

struct WriteTrack {
    BYTE* buf;
    size_t used;
    size_t cap;
    long long pos;  // tick of the last event written
    long long dt;   // ticks passed since then, carried by the next event
    int iDefaultChannel;  // 0-15
    PendingNote LastNote[MAX_PENDING_NOTES];
    // The track's last event is an end-of-track event that starts at
    // buf[eotStart] with delta time eotDelta; it is taken back when anything
    // follows it, so a track always has exactly one, as its last event.
    bool endsWithEOT;
    size_t eotStart;
    long long eotDelta;
};

}  // namespace

struct MIDI_FILE {
    bool bWriting;
    FILE* pFile;  // the stream being written; null when reading

    // Reading.
    BYTE* pData;
    size_t size;
    DWORD iHeaderSize;
    WORD iVersion;
    WORD iNumTracks;  // as given in the header
    WORD PPQN;
    int numTracks;    // tracks that can be read: the header's count, at most 256
    mutable ReadTrack read[MIDI_MAX_TRACKS];

    // Writing.
    int iWriteVersion;
    int iWritePPQN;
    WriteTrack* write;  // MIDI_MAX_TRACKS of them
};

// --- Reading ---------------------------------------------------------------

static DWORD ReadBE32(const BYTE* p)
{
    return (DWORD(p[0]) << 24) | (DWORD(p[1]) << 16) | (DWORD(p[2]) << 8) | DWORD(p[3]);
}

static WORD ReadBE16(const BYTE* p)
{
    return WORD((p[0] << 8) | p[1]);
}

// Reads a variable-length quantity; false when it runs past end. Any number
// of bytes is accepted; the value keeps its low 32 bits.
static bool ReadVarLen(const BYTE** pp, const BYTE* end, DWORD* value)
{
    const BYTE* p = *pp;
    DWORD v = 0;
    for (;;) {
        if (p >= end) return false;
        BYTE b = *p++;
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80)) break;
    }
    *pp = p;
    *value = v;
    return true;
}

static bool IsChannelType(int type)
{
    return type >= 0x80 && type <= 0xE0 && (type & 0x0F) == 0;
}

// Data bytes after the status byte of a channel message.
static int ChannelDataBytes(int type)
{
    return (type == msgSetProgram || type == msgChangePressure) ? 1 : 2;
}

// Data bytes after a system status byte other than 0xF0, 0xF7 and 0xFF.
// These are not valid in a file; they are read with their MIDI wire sizes so
// that the rest of the track stays in step.
static int SystemDataBytes(int status)
{
    switch (status) {
    case 0xF1: return 1;  // time code quarter frame
    case 0xF2: return 2;  // song position pointer
    case 0xF3: return 1;  // song select
    default: return 0;    // tune request, undefined, real-time messages
    }
}

// Makes room for `need` bytes in the record's buffer.
static bool GrowMessageBuffer(MIDI_MSG* pMsg, DWORD need)
{
    if (pMsg->data && pMsg->data_sz >= need) return true;
    DWORD cap = std::max<DWORD>(need, 32);
    BYTE* p = static_cast<BYTE*>(realloc(pMsg->data, cap));
    if (!p) return false;
    pMsg->data = p;
    pMsg->data_sz = cap;
    return true;
}

// A malformed or truncated event: the rest of the track is not read.
static BOOL EndTrack(ReadTrack* tr)
{
    tr->ptr = tr->pEnd;
    return FALSE;
}

MIDI_FILE* midiFileOpen(const char* pFilename)
{
    if (!pFilename) return nullptr;
    FILE* f = fopen(pFilename, "rb");
    if (!f) return nullptr;

    BYTE* data = nullptr;
    long size = -1;
    if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
    // Anything of 2 GB or more is no MIDI file; refusing it keeps every size
    // and offset within 32 bits.
    bool ok = size >= 14 && size <= INT_MAX && fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        data = static_cast<BYTE*>(malloc(size_t(size)));
        ok = data && fread(data, 1, size_t(size), f) == size_t(size);
    }
    fclose(f);
    if (!ok || memcmp(data, "MThd", 4) != 0) {
        free(data);
        return nullptr;
    }

    MIDI_FILE* mf = new (std::nothrow) MIDI_FILE();
    if (!mf) {
        free(data);
        return nullptr;
    }
    mf->bWriting = false;
    mf->pData = data;
    mf->size = size_t(size);
    mf->iHeaderSize = ReadBE32(data + 4);
    mf->iVersion = ReadBE16(data + 8);
    mf->iNumTracks = ReadBE16(data + 10);
    mf->PPQN = ReadBE16(data + 12);
    mf->numTracks = std::min<int>(mf->iNumTracks, MIDI_MAX_TRACKS);

    // Chunks follow the header back to back; a chunk that runs past the end
    // of the file is cut there, and tracks beyond the data are empty.
    unsigned long long offset = 8ull + mf->iHeaderSize;
    const BYTE* fileEnd = data + mf->size;
    for (int i = 0; i < mf->numTracks; i++) {
        ReadTrack& tr = mf->read[i];
        tr.pos = 0;
        if (offset + 8 > mf->size) {
            tr.ptr = tr.pBase = tr.pEnd = fileEnd;
            continue;
        }
        DWORD len = ReadBE32(data + offset + 4);
        unsigned long long start = offset + 8;
        unsigned long long end = std::min<unsigned long long>(start + len, mf->size);
        tr.ptr = tr.pBase = data + start;
        tr.pEnd = data + end;
        offset = start + len;
    }
    return mf;
}

int midiReadGetNumTracks(const MIDI_FILE* pMF)
{
    if (!pMF || pMF->bWriting) return 0;
    return pMF->numTracks;
}

void midiReadInitMessage(MIDI_MSG* pMsg)
{
    if (!pMsg) return;
    memset(pMsg, 0, sizeof(*pMsg));
}

void midiReadFreeMessage(MIDI_MSG* pMsg)
{
    if (!pMsg) return;
    free(pMsg->data);
    pMsg->data = nullptr;
    pMsg->data_sz = 0;
}

// Decodes the data of a meta event; `d` holds its n data bytes. Bytes that a
// short event lacks read as 0.
static void DecodeMeta(MIDI_MSG* pMsg, int type, BYTE* d, DWORD n)
{
    auto D = [&](DWORD k) -> int { return k < n ? d[k] : 0; };
    auto& meta = pMsg->MsgData.MetaEvent;
    meta.iType = tMIDI_META(type);
    switch (type) {
    case metaSequenceNumber:
        meta.Data.iSequenceNumber = D(0) * 256 + D(1);
        break;
    case metaTextEvent: case metaCopyright: case metaTrackName: case metaInstrument:
    case metaLyric: case metaMarker: case metaCuePoint:
        meta.Data.Text.pData = d;
        break;
    case metaMIDIPort:
        meta.Data.iMIDIPort = D(0);
        break;
    case metaSetTempo: {
        DWORD t = DWORD(D(0)) * 65536 + DWORD(D(1)) * 256 + DWORD(D(2));
        // A tempo of 0 microseconds has no beats per minute: 0 says so.
        meta.Data.Tempo.iBPM = t ? int(60000000u / t) : 0;
        break;
    }
    case metaSMPTEOffset:
        meta.Data.SMPTE.iHours = D(0);
        meta.Data.SMPTE.iMins = D(1);
        meta.Data.SMPTE.iSecs = D(2);
        meta.Data.SMPTE.iFrames = D(3);
        meta.Data.SMPTE.iFF = D(4);
        break;
    case metaTimeSig:
        // The file holds the denominator's power of two; 384 x the
        // denominator is stored (a whole note in quarter-note units of 384),
        // 0 when it would not fit.
        meta.Data.TimeSig.iNom = D(0);
        meta.Data.TimeSig.iDenom = D(1) <= 22 ? 384 << D(1) : 0;
        break;
    case metaKeySig: {
        int count = int(int8_t(D(0)));
        int key = count >= 0 ? (count & keyMaskKey) : ((-count & keyMaskKey) | keyMaskFlatKeys);
        if (D(1)) key |= keyMaskMin;
        meta.Data.KeySig.iKey = tMIDI_KEYSIG(key);
        break;
    }
    case metaSequencerSpecific:
        meta.Data.Sequencer.pData = d;
        meta.Data.Sequencer.iSize = int(n);
        break;
    default:
        break;
    }
}

BOOL midiReadGetNextMessage(const MIDI_FILE* pMF, int iTrack, MIDI_MSG* pMsg)
{
    if (!pMF || pMF->bWriting || !pMsg) return FALSE;
    if (iTrack < 0 || iTrack >= pMF->numTracks) return FALSE;
    ReadTrack* tr = &pMF->read[iTrack];
    const BYTE* end = tr->pEnd;
    const BYTE* p = tr->ptr;
    if (p >= end) return FALSE;

    DWORD dt;
    if (!ReadVarLen(&p, end, &dt)) return EndTrack(tr);
    if (p >= end) return EndTrack(tr);

    const BYTE* ev = p;  // the event's first stored byte
    bool implied = !(*p & 0x80);
    int type;
    if (implied) {
        // Running status continues the last channel message, also across
        // meta and system events between them (sequencers write it so);
        // with no channel message before, a data byte here is malformed.
        if (!IsChannelType(pMsg->iLastMsgType)) return EndTrack(tr);
        type = pMsg->iLastMsgType;
    } else {
        BYTE status = *p++;
        type = (status & 0xF0) == 0xF0 ? status : (status & 0xF0);
        // Only a channel message sets the running status.
        if (IsChannelType(type)) {
            pMsg->iLastMsgType = tMIDI_MSG(type);
            pMsg->iLastMsgChnl = BYTE((status & 0x0F) + 1);
        }
    }
    // p now points at the first data byte.

    memset(&pMsg->MsgData, 0, sizeof(pMsg->MsgData));
    pMsg->iType = tMIDI_MSG(type);
    pMsg->bImpliedMsg = FALSE;
    pMsg->dt = dt;

    if (type == msgMetaEvent || type == msgSysEx1 || type == msgSysEx2) {
        int metaType = 0;
        if (type == msgMetaEvent) {
            if (p >= end) return EndTrack(tr);
            metaType = *p++;
        }
        DWORD n;
        if (!ReadVarLen(&p, end, &n)) return EndTrack(tr);
        if (n > DWORD(end - p)) return EndTrack(tr);
        DWORD size = DWORD(p + n - ev);
        if (!GrowMessageBuffer(pMsg, size)) return FALSE;
        memcpy(pMsg->data, ev, size);
        pMsg->iMsgSize = size;
        BYTE* d = const_cast<BYTE*>(p);  // the data bytes inside the file's buffer
        if (type == msgMetaEvent) {
            DecodeMeta(pMsg, metaType, d, n);
        } else {
            pMsg->MsgData.SysEx.pData = pMsg->data;
            pMsg->MsgData.SysEx.iSize = int(size);
        }
        tr->ptr = p + n;
    } else {
        int dataBytes = IsChannelType(type) ? ChannelDataBytes(type) : SystemDataBytes(type);
        if (dataBytes > end - p) return EndTrack(tr);
        int d0 = dataBytes > 0 ? p[0] : 0;
        int d1 = dataBytes > 1 ? p[1] : 0;
        int chn = pMsg->iLastMsgChnl;
        auto& m = pMsg->MsgData;
        switch (type) {
        case msgNoteOn:
            // Velocity 0 stays a Note On.
            m.NoteOn.iNote = d0; m.NoteOn.iChannel = chn; m.NoteOn.iVolume = d1;
            break;
        case msgNoteOff:
            m.NoteOff.iNote = d0; m.NoteOff.iChannel = chn;
            break;
        case msgNoteKeyPressure:
            m.NoteKeyPressure.iNote = d0; m.NoteKeyPressure.iChannel = chn;
            m.NoteKeyPressure.iPressure = d1;
            break;
        case msgSetParameter:
            m.NoteParameter.iChannel = chn; m.NoteParameter.iControl = tMIDI_CC(d0);
            m.NoteParameter.iParam = d1;
            break;
        case msgSetProgram:
            m.ChangeProgram.iChannel = chn; m.ChangeProgram.iProgram = d0;
            break;
        case msgChangePressure:
            m.ChangePressure.iChannel = chn; m.ChangePressure.iPressure = d0;
            break;
        case msgSetPitchWheel:
            m.PitchWheel.iChannel = chn; m.PitchWheel.iPitch = (d0 | d1 * 128) - 8192;
            break;
        default:
            break;  // a system message: only its bytes are kept
        }
        DWORD size = DWORD(p + dataBytes - ev);
        if (implied) {
            pMsg->bImpliedMsg = TRUE;
            pMsg->iImpliedMsg = tMIDI_MSG(type);
        }
        pMsg->iMsgSize = size;
        // The raw bytes are a convenience: without room for them the event
        // is still returned, only its copy is missing.
        if (GrowMessageBuffer(pMsg, size)) memcpy(pMsg->data, ev, size);
        tr->ptr = p + dataBytes;
    }

    tr->pos += dt;
    pMsg->dwAbsPos = tr->pos;
    return TRUE;
}

int midiFileGetPPQN(const MIDI_FILE* pMF)
{
    if (!pMF) return 384;
    return pMF->bWriting ? pMF->iWritePPQN : pMF->PPQN;
}

int midiFileGetVersion(const MIDI_FILE* pMF)
{
    if (!pMF) return 1;
    return pMF->bWriting ? pMF->iWriteVersion : pMF->iVersion;
}

// --- Writing ---------------------------------------------------------------

static WriteTrack* GetWriteTrack(MIDI_FILE* pMF, int iTrack)
{
    if (!pMF || !pMF->bWriting) return nullptr;
    if (iTrack < 0 || iTrack >= MIDI_MAX_TRACKS) return nullptr;
    return &pMF->write[iTrack];
}

MIDI_FILE* midiFileCreate(const char* pFilename, BOOL bOverwriteIfExists)
{
    if (!pFilename) return nullptr;
    // "x" fails when the file exists, without touching it, and without a
    // window between a check and the creation.
    FILE* f = fopen(pFilename, bOverwriteIfExists ? "w+b" : "w+bx");
    if (!f) return nullptr;
    MIDI_FILE* mf = new (std::nothrow) MIDI_FILE();
    WriteTrack* tracks = new (std::nothrow) WriteTrack[MIDI_MAX_TRACKS]();
    if (!mf || !tracks) {
        delete mf;
        delete[] tracks;
        fclose(f);
        remove(pFilename);
        return nullptr;
    }
    mf->bWriting = true;
    mf->pFile = f;
    mf->iWriteVersion = 1;
    mf->iWritePPQN = 384;
    mf->write = tracks;
    for (int i = 0; i < MIDI_MAX_TRACKS; i++) tracks[i].iDefaultChannel = i % 16;
    return mf;
}

int midiFileSetTracksDefaultChannel(MIDI_FILE* pMF, int iTrack, int iChannel)
{
    WriteTrack* tr = GetWriteTrack(pMF, iTrack);
    if (!tr || iChannel < 1 || iChannel > 16) return 0;
    int previous = tr->iDefaultChannel + 1;
    tr->iDefaultChannel = iChannel - 1;
    return previous;
}

int midiFileGetTracksDefaultChannel(const MIDI_FILE* pMF, int iTrack)
{
    WriteTrack* tr = GetWriteTrack(const_cast<MIDI_FILE*>(pMF), iTrack);
    return tr ? tr->iDefaultChannel + 1 : 0;
}

int midiFileSetPPQN(MIDI_FILE* pMF, int PPQN)
{
    if (!pMF) return 384;
    int previous = midiFileGetPPQN(pMF);
    if (pMF->bWriting && PPQN >= 1 && PPQN <= 0x7FFF) pMF->iWritePPQN = PPQN;
    return previous;
}

int midiFileSetVersion(MIDI_FILE* pMF, int iVersion)
{
    if (!pMF || !pMF->bWriting || iVersion < 0 || iVersion > 2) return 1;
    int previous = pMF->iWriteVersion;
    pMF->iWriteVersion = iVersion;
    return previous;
}

// Note-value codes (ticks at 384 per quarter) to ticks at p per quarter.
static long long ConvertLength(int p, int code)
{
    switch (code) {
    case 1536: return 4LL * p;
    case 1152: return 3LL * p;
    case 768: return 2LL * p;
    case 576: return 3LL * p / 2;
    case 288: return 3LL * p / 4;
    case 256: return 2LL * p / 3;
    case 192: return p / 2;
    case 144: return 3LL * p / 8;
    case 96: return p / 4;
    case 72: return 3LL * p / 16;
    case 48: return p / 8;
    default: return p;
    }
}

// Makes room for n more bytes, growing in whole steps.
static bool Reserve(WriteTrack* tr, size_t n)
{
    if (tr->cap - tr->used >= n) return true;
    size_t missing = n - (tr->cap - tr->used);
    size_t steps = (missing + GROWTH_STEP - 1) / GROWTH_STEP;
    size_t cap = tr->cap + steps * GROWTH_STEP;
    BYTE* buf = static_cast<BYTE*>(realloc(tr->buf, cap));
    if (!buf) return false;
    tr->buf = buf;
    tr->cap = cap;
    return true;
}

// Removes the trailing end-of-track event and returns its delta time: the
// track's time goes back to the event before it.
static long long TakeBackEndOfTrack(WriteTrack* tr)
{
    tr->used = tr->eotStart;
    tr->pos -= tr->eotDelta;
    tr->endsWithEOT = false;
    return tr->eotDelta;
}

// Appends one event: the delta time and the bytes. The track's time moves
// on by the delta. An end-of-track event before it is taken back, and the
// event keeps the time it would have had after it.
static bool WriteEvent(WriteTrack* tr, long long delta, const BYTE* bytes, size_t n)
{
    if (delta < 0 || delta > MAX_TICKS || tr->pos + delta > MAX_TICKS) return false;
    if (!Reserve(tr, 4 + n)) return false;
    if (tr->endsWithEOT) delta += TakeBackEndOfTrack(tr);
    const size_t start = tr->used;
    DWORD v = DWORD(delta);
    BYTE vlq[4];
    int len = 0;
    vlq[len++] = BYTE(v & 0x7F);
    while ((v >>= 7) != 0) vlq[len++] = BYTE(0x80 | (v & 0x7F));
    while (len > 0) tr->buf[tr->used++] = vlq[--len];
    memcpy(tr->buf + tr->used, bytes, n);
    tr->used += n;
    tr->pos += delta;
    tr->endsWithEOT = n == 3 && bytes[0] == 0xFF && bytes[1] == metaEndSequence && bytes[2] == 0;
    tr->eotStart = start;
    tr->eotDelta = delta;
    return true;
}

// Appends an event carrying the pending delta time.
static bool AddEvent(WriteTrack* tr, const BYTE* bytes, size_t n)
{
    if (!WriteEvent(tr, tr->dt, bytes, n)) return false;
    tr->dt = 0;
    return true;
}

// Appends a meta event with the pending delta time (or with delta 0 and the
// pending time left alone, for text).
static bool AddMeta(WriteTrack* tr, int type, const BYTE* data, size_t n, bool keepPending)
{
    if (n > size_t(MAX_TICKS)) return false;  // the length field holds 28 bits
    BYTE* bytes = static_cast<BYTE*>(malloc(n + 6));
    if (!bytes) return false;
    size_t len = 0;
    bytes[len++] = 0xFF;
    bytes[len++] = BYTE(type);
    DWORD v = DWORD(n);
    BYTE vlq[4];
    int vl = 0;
    vlq[vl++] = BYTE(v & 0x7F);
    while ((v >>= 7) != 0) vlq[vl++] = BYTE(0x80 | (v & 0x7F));
    while (vl > 0) bytes[len++] = vlq[--vl];
    if (n) memcpy(bytes + len, data, n);
    len += n;
    bool ok = keepPending ? WriteEvent(tr, 0, bytes, len) : AddEvent(tr, bytes, len);
    free(bytes);
    return ok;
}

// Writes the Note Offs of pending notes that end by endTime (all of them with
// toEnd), in order of their end, and leaves the rest of the time pending.
static bool FlushTrack(WriteTrack* tr, bool toEnd, long long endTime)
{
    int order[MAX_PENDING_NOTES];
    int count = 0;
    for (int i = 0; i < MAX_PENDING_NOTES; i++)
        if (tr->LastNote[i].valid) order[count++] = i;
    if (toEnd) {
        // The latest of every pending end and the pending time itself, so
        // neither a note nor a trailing rest is cut short.
        endTime = tr->pos + tr->dt;
        for (int k = 0; k < count; k++) endTime = std::max(endTime, tr->LastNote[order[k]].end);
    }
    std::stable_sort(order, order + count,
                     [tr](int a, int b) { return tr->LastNote[a].end < tr->LastNote[b].end; });
    for (int k = 0; k < count; k++) {
        PendingNote& note = tr->LastNote[order[k]];
        if (note.end > endTime) break;
        // A note that ended before the last written event (time moved on
        // without flushing) is closed at once rather than with a negative delta.
        long long delta = std::max(0LL, note.end - tr->pos);
        BYTE bytes[3] = {BYTE(msgNoteOff | note.iChannel), BYTE(note.iNote), 0};
        if (!WriteEvent(tr, delta, bytes, 3)) return false;
        note.valid = false;
    }
    tr->dt = std::max(0LL, endTime - tr->pos);
    return true;
}

static bool IncTime(WriteTrack* tr, long long ticks)
{
    if (ticks < 0) return false;
    long long end = tr->pos + tr->dt + ticks;
    if (end > MAX_TICKS) return false;
    return FlushTrack(tr, false, end);
}

static long long LengthInTicks(MIDI_FILE* pMF, int iLength, BOOL bOverride)
{
    if (iLength < 0) return -1;
    return bOverride ? iLength : ConvertLength(pMF->iWritePPQN, iLength);
}

BOOL midiSongAddSMPTEOffset(MIDI_FILE* pMF, int iTrack, int iHours, int iMins, int iSecs,
                            int iFrames, int iFFrames)
{
    WriteTrack* tr = GetWriteTrack(pMF, iTrack);
    if (!tr) return FALSE;
    if (iMins < 0 || iMins > 59) iMins = 0;
    if (iSecs < 0 || iSecs > 59) iSecs = 0;
    if (iFrames < 0 || iFrames > 24) iFrames = 0;
    BYTE d[5] = {BYTE(iHours), BYTE(iMins), BYTE(iSecs), BYTE(iFrames), BYTE(iFFrames)};
    return AddMeta(tr, metaSMPTEOffset, d, 5, false);
}

BOOL midiSongAddSimpleTimeSig(MIDI_FILE* pMF, int iTrack, int iNom, int iDenom)
{
    return midiSongAddTimeSig(pMF, iTrack, iNom, iDenom, 24, 8);
}

BOOL midiSongAddTimeSig(MIDI_FILE* pMF, int iTrack, int iNom, int iDenom, int iClockInMetroTick,
                        int iNotated32nds)
{
    WriteTrack* tr = GetWriteTrack(pMF, iTrack);
    if (!tr || iNom < 1 || iNom > 255) return FALSE;
    // The file stores the denominator's power of two, so only powers of two
    // can be written (the reader gives back 384 x the denominator).
    int exponent = 0;
    while (exponent <= 22 && (1 << exponent) != iDenom) exponent++;
    if (exponent > 22) return FALSE;
    BYTE d[4] = {BYTE(iNom), BYTE(exponent), BYTE(iClockInMetroTick), BYTE(iNotated32nds)};
    return AddMeta(tr, metaTimeSig, d, 4, false);
}

BOOL midiSongAddKeySig(MIDI_FILE* pMF, int iTrack, tMIDI_KEYSIG iKey)
{
    WriteTrack* tr = GetWriteTrack(pMF, iTrack);
    if (!tr) return FALSE;
    int count = iKey & keyMaskKey;
    if (iKey & keyMaskNeg) count = -count;
    BYTE d[2] = {BYTE(int8_t(count)), BYTE((iKey & keyMaskMin) ? 1 : 0)};
    return AddMeta(tr, metaKeySig, d, 2, false);
}

BOOL midiSongAddTempo(MIDI_FILE* pMF, int iTrack, int iTempo)
{
    WriteTrack* tr = GetWriteTrack(pMF, iTrack);
    // Below 4 beats per minute the microseconds per quarter need more than
    // the three bytes of the event.
    if (!tr || iTempo < 4) return FALSE;
    DWORD us = 60000000u / DWORD(iTempo);
    BYTE d[3] = {BYTE(us >> 16), BYTE(us >> 8), BYTE(us)};
    return AddMeta(tr, metaSetTempo, d, 3, false);
}

BOOL midiSongAddMIDIPort(MIDI_FILE* pMF, int iTrack, int iPort)
{
    WriteTrack* tr = GetWriteTrack(pMF, iTrack);
    if (!tr) return FALSE;
    BYTE d[1] = {BYTE(iPort)};
    return AddMeta(tr, metaMIDIPort, d, 1, false);
}

BOOL midiSongAddEndSequence(MIDI_FILE* pMF, int iTrack)
{
    WriteTrack* tr = GetWriteTrack(pMF, iTrack);
    if (!tr) return FALSE;
    return AddMeta(tr, metaEndSequence, nullptr, 0, false);
}

BOOL midiTrackAddRaw(MIDI_FILE* pMF, int iTrack, int data_sz, const BYTE* pData, BOOL bMovePtr,
                     int dt)
{
    WriteTrack* tr = GetWriteTrack(pMF, iTrack);
    if (!tr || data_sz <= 0 || !pData) return FALSE;
    // Moving the time through IncTime writes the Note Offs due on the way
    // before this event, keeping the track in time order.
    if (bMovePtr && !IncTime(tr, dt)) return FALSE;
    return AddEvent(tr, pData, size_t(data_sz));
}

BOOL midiTrackAddMsg(MIDI_FILE* pMF, int iTrack, tMIDI_MSG iMsg, int iParam1, int iParam2)
{
    WriteTrack* tr = GetWriteTrack(pMF, iTrack);
    // System types (0xF0-0xFF) would make a malformed event here; they have
    // their own calls.
    if (!tr || iMsg < 0x80 || iMsg > 0xEF) return FALSE;
    int type = iMsg & 0xF0;
    BYTE bytes[3] = {BYTE(type | tr->iDefaultChannel), BYTE(iParam1 & 0x7F), BYTE(iParam2 & 0x7F)};
    return AddEvent(tr, bytes, 1 + ChannelDataBytes(type));
}

BOOL midiTrackSetKeyPressure(MIDI_FILE* pMF, int iTrack, int iNote, int iAftertouch)
{
    return midiTrackAddMsg(pMF, iTrack, msgNoteKeyPressure, iNote, iAftertouch);
}

BOOL midiTrackAddControlChange(MIDI_FILE* pMF, int iTrack, tMIDI_CC iCCType, int iParam)
{
    return midiTrackAddMsg(pMF, iTrack, msgSetParameter, iCCType, iParam);
}

BOOL midiTrackAddProgramChange(MIDI_FILE* pMF, int iTrack, int iInstrPatch)
{
    return midiTrackAddMsg(pMF, iTrack, msgSetProgram, iInstrPatch, 0);
}

BOOL midiTrackChangeKeyPressure(MIDI_FILE* pMF, int iTrack, int iDeltaPressure)
{
    return midiTrackAddMsg(pMF, iTrack, msgChangePressure, iDeltaPressure, 0);
}

BOOL midiTrackSetPitchWheel(MIDI_FILE* pMF, int iTrack, int iWheelPos)
{
    int v = std::min(std::max(iWheelPos, -8192), 8191) + 8192;
    return midiTrackAddMsg(pMF, iTrack, msgSetPitchWheel, v & 0x7F, v >> 7);
}

BOOL midiTrackAddText(MIDI_FILE* pMF, int iTrack, tMIDI_TEXT iType, const char* pTxt)
{
    WriteTrack* tr = GetWriteTrack(pMF, iTrack);
    if (!tr || !pTxt || iType < textTextEvent || iType > textCuePoint) return FALSE;
    return AddMeta(tr, iType, reinterpret_cast<const BYTE*>(pTxt), strlen(pTxt), true);
}

BOOL midiTrackAddNote(MIDI_FILE* pMF, int iTrack, int iNote, int iLength, int iVol, BOOL bAutoInc,
                      BOOL bOverrideLength)
{
    WriteTrack* tr = GetWriteTrack(pMF, iTrack);
    if (!tr || iNote < 0 || iNote > 127) return FALSE;
    long long length = LengthInTicks(pMF, iLength, bOverrideLength);
    if (length < 0) return FALSE;
    long long end = tr->pos + tr->dt + length;
    if (end > MAX_TICKS) return FALSE;
    int slot = 0;
    while (slot < MAX_PENDING_NOTES && tr->LastNote[slot].valid) slot++;
    if (slot == MAX_PENDING_NOTES) return FALSE;

    BYTE bytes[3] = {BYTE(msgNoteOn | tr->iDefaultChannel), BYTE(iNote),
                     BYTE(std::min(std::max(iVol, 0), 127))};
    if (!AddEvent(tr, bytes, 3)) return FALSE;
    tr->LastNote[slot] = PendingNote{iNote, tr->iDefaultChannel, true, end};
    if (bAutoInc) return IncTime(tr, length);
    return TRUE;
}

BOOL midiTrackAddRest(MIDI_FILE* pMF, int iTrack, int iLength, BOOL bOverridePPQN)
{
    return midiTrackIncTime(pMF, iTrack, iLength, bOverridePPQN);
}

BOOL midiTrackIncTime(MIDI_FILE* pMF, int iTrack, int iDeltaTime, BOOL bOverridePPQN)
{
    WriteTrack* tr = GetWriteTrack(pMF, iTrack);
    if (!tr) return FALSE;
    return IncTime(tr, LengthInTicks(pMF, iDeltaTime, bOverridePPQN));
}

BOOL midiFileFlushTrack(MIDI_FILE* pMF, int iTrack, BOOL bFlushToEnd, DWORD dwEndTimePos)
{
    WriteTrack* tr = GetWriteTrack(pMF, iTrack);
    if (!tr) return FALSE;
    return FlushTrack(tr, bFlushToEnd, std::min<long long>(dwEndTimePos, MAX_TICKS));
}

BOOL midiFileSyncTracks(MIDI_FILE* pMF, int iTrack1, int iTrack2)
{
    WriteTrack* t1 = GetWriteTrack(pMF, iTrack1);
    WriteTrack* t2 = GetWriteTrack(pMF, iTrack2);
    if (!t1 || !t2) return FALSE;
    long long time1 = t1->pos + t1->dt;
    long long time2 = t2->pos + t2->dt;
    if (time1 < time2) return IncTime(t1, time2 - time1);
    if (time2 < time1) return IncTime(t2, time1 - time2);
    return TRUE;
}

int midiTrackGetEndPos(MIDI_FILE* pMF, int iTrack)
{
    WriteTrack* tr = GetWriteTrack(pMF, iTrack);
    return tr ? int(tr->pos) : 0;
}

static bool WriteBE(FILE* f, DWORD v, int bytes)
{
    BYTE b[4];
    for (int i = 0; i < bytes; i++) b[i] = BYTE(v >> (8 * (bytes - 1 - i)));
    return fwrite(b, 1, size_t(bytes), f) == size_t(bytes);
}

// Ends every track that has events, writes the file and releases the handle.
static BOOL CloseWriting(MIDI_FILE* pMF)
{
    bool ok = true;
    int count = 0;
    for (int i = 0; i < MIDI_MAX_TRACKS; i++) {
        WriteTrack* tr = &pMF->write[i];
        if (tr->used == 0) continue;
        count++;
        // An explicit end-of-track event gives way to what is still pending
        // (Note Offs, a rest); the end is written again after them.
        if (tr->endsWithEOT) tr->dt += TakeBackEndOfTrack(tr);
        ok = FlushTrack(tr, true, 0) && ok;
        ok = AddMeta(tr, metaEndSequence, nullptr, 0, false) && ok;
    }

    FILE* f = pMF->pFile;
    int version = count == 1 ? pMF->iWriteVersion : 1;
    ok = fwrite("MThd", 1, 4, f) == 4 && ok;
    ok = WriteBE(f, 6, 4) && ok;
    ok = WriteBE(f, DWORD(version), 2) && ok;
    ok = WriteBE(f, DWORD(count), 2) && ok;
    ok = WriteBE(f, DWORD(pMF->iWritePPQN), 2) && ok;
    for (int i = 0; i < MIDI_MAX_TRACKS; i++) {
        WriteTrack* tr = &pMF->write[i];
        if (tr->used == 0) continue;
        ok = fwrite("MTrk", 1, 4, f) == 4 && ok;
        ok = WriteBE(f, DWORD(tr->used), 4) && ok;
        ok = fwrite(tr->buf, 1, tr->used, f) == tr->used && ok;
    }
    ok = fclose(f) == 0 && ok;

    for (int i = 0; i < MIDI_MAX_TRACKS; i++) free(pMF->write[i].buf);
    delete[] pMF->write;
    delete pMF;
    return ok ? TRUE : FALSE;
}

BOOL midiFileClose(MIDI_FILE* pMF)
{
    if (!pMF) return FALSE;
    if (pMF->bWriting) return CloseWriting(pMF);
    free(pMF->pData);
    delete pMF;
    return TRUE;
}
