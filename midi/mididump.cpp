/*
 * Prints decoded MIDI events as text on standard output. DebugPrintEvent writes the message name,
 * then the fields for the given type, then the raw bytes in brackets unless they were already
 * shown; meta events take a detour through PrintMeta, whose result decides that last step. The
 * event's raw bytes are bounded by CopiedBytes, while the names come from the midiutil functions
 * through local 128-byte buffers.
 */
#include "midi/mididump.h"

#include <algorithm>
#include <cstdio>

#include "midi/midiutil.h"

void HexList(BYTE* pData, int iNumBytes)
{
    // A null pointer or a count of 0 prints nothing, so callers can pass on an empty payload
    // unchecked.
    if (!pData) return;
    for (int i = 0; i < iNumBytes; i++) printf("%.2x ", pData[i]);
}

// The bytes of the record's copy of the event, never more than it holds.
static DWORD CopiedBytes(const MIDI_MSG& msg)
{
    // The reader can return an event although its copy could not be allocated, so iMsgSize alone
    // does not prove that the bytes are there.
    return msg.data ? std::min(msg.iMsgSize, msg.data_sz) : 0;
}

// Finds the data of a meta event in the record's copy (0xFF, type, length,
// data). False when the copy is missing or is not a meta event.
static bool MetaPayload(const MIDI_MSG& msg, BYTE** payload, int* length)
{
    DWORD size = CopiedBytes(msg);
    // The shortest meta event has three bytes, such as ff 2f 00.
    if (size < 3 || msg.data[0] != 0xFF) return false;
    DWORD i = 2, n = 0;
    while (i < size) {
        BYTE b = msg.data[i++];
        // Each length byte adds seven bits, and a clear top bit marks the last: 81 48 gives 1 *
        // 128 + 72 = 200. The result is then cut to the bytes that remain in the copy.
        n = (n << 7) | (b & 0x7F);
        if (!(b & 0x80)) break;
    }
    *payload = msg.data + i;
    *length = int(std::min(n, size - i));
    return true;
}

// Prints a text meta event's text, which is not terminated in the file.
static void PrintText(const char* label, const MIDI_MSG& msg)
{
    // MetaPayload leaves both untouched when it fails, so these defaults print as an empty text.
    BYTE* text = nullptr;
    int length = 0;
    MetaPayload(msg, &text, &length);
    // The precision bounds the read, which is what makes an unterminated text printable; a zero
    // byte inside it ends the output early.
    printf("%s = '%.*s'", label, length, text ? reinterpret_cast<const char*>(text) : "");
}

// Prints a meta event's fields; false when the line takes no raw bytes.
static bool PrintMeta(const MIDI_MSG& msg)
{
    const auto& meta = msg.MsgData.MetaEvent;
    char str[128];
    printf("----");
    switch (meta.iType) {
    case metaMIDIPort: printf("MIDI Port = %d", meta.Data.iMIDIPort); break;
    case metaSequenceNumber: printf("Sequence Number = %d", meta.Data.iSequenceNumber); break;
    case metaTextEvent: PrintText("Text", msg); break;
    case metaCopyright: PrintText("Copyright", msg); break;
    case metaTrackName: PrintText("Track name", msg); break;
    case metaInstrument: PrintText("Instrument", msg); break;
    case metaLyric: PrintText("Lyric", msg); break;
    case metaMarker: PrintText("Marker", msg); break;
    case metaCuePoint: PrintText("Cue point", msg); break;
    case metaEndSequence: printf("End Sequence"); break;
    case metaSetTempo: printf("Tempo = %d", meta.Data.Tempo.iBPM); break;
    case metaSMPTEOffset:
        printf("SMPTE offset = %d:%d:%d.%d %d", meta.Data.SMPTE.iHours, meta.Data.SMPTE.iMins,
               meta.Data.SMPTE.iSecs, meta.Data.SMPTE.iFrames, meta.Data.SMPTE.iFF);
        break;
    case metaTimeSig:
        // The reader stores 384 times the denominator, so 6/8 arrives as 3072 and prints 8.
        printf("Time sig = %d/%d", meta.Data.TimeSig.iNom, meta.Data.TimeSig.iDenom / 384);
        break;
    case metaKeySig:
        muGetKeySigName(str, meta.Data.KeySig.iKey);
        printf("Key sig = %s", str);
        break;
    case metaSequencerSpecific: {
        BYTE* data = nullptr;
        int length = 0;
        MetaPayload(msg, &data, &length);
        printf("Sequencer specific =");
        HexList(data, length);
        // The payload is already on the line, so the caller leaves out the bracketed copy.
        return false;
    }
    // Other meta types show only the dashes here, and their raw bytes follow in the caller.
    default: break;
    }
    return true;
}

// msg is a shallow copy whose data still belongs to the caller's record, so nothing is freed here.
void DebugPrintEvent(int ev, MIDI_MSG msg)
{
    char str[128];
    if (muGetMIDIMsgName(str, tMIDI_MSG(ev))) printf("%s\t", str);

    bool rawBytes = true;
    const auto& m = msg.MsgData;
    // Clears the message name, so that it cannot reappear as a field if a lookup below writes
    // nothing.
    str[0] = 0;
    switch (ev) {
    case msgNoteOff:
        printf("(%.2d) %s", m.NoteOff.iChannel, muGetNameFromNote(str, m.NoteOff.iNote));
        break;
    case msgNoteOn:
        printf("\t(%.2d) %s %d", m.NoteOn.iChannel, muGetNameFromNote(str, m.NoteOn.iNote),
               m.NoteOn.iVolume);
        break;
    case msgNoteKeyPressure:
        printf("(%.2d) %s %d", m.NoteKeyPressure.iChannel,
               muGetNameFromNote(str, m.NoteKeyPressure.iNote), m.NoteKeyPressure.iPressure);
        break;
    case msgSetParameter:
        muGetControlName(str, m.NoteParameter.iControl);
        printf("(%.2d) %s -> %d", m.NoteParameter.iChannel, str, m.NoteParameter.iParam);
        break;
    case msgSetProgram:
        muGetInstrumentName(str, m.ChangeProgram.iProgram);
        printf("(%.2d) %s", m.ChangeProgram.iChannel, str);
        break;
    case msgChangePressure:
        // Named after the controller whose number equals the pressure, as
        // the dump always has.
        muGetControlName(str, tMIDI_CC(m.ChangePressure.iPressure));
        printf("(%.2d) %s", m.ChangePressure.iChannel, str);
        break;
    case msgSetPitchWheel:
        // The reader has already centred the value: data bytes 00 40 give 64 * 128 - 8192 = 0.
        printf("(%.2d) %d", m.PitchWheel.iChannel, m.PitchWheel.iPitch);
        break;
    case msgMetaEvent:
        rawBytes = PrintMeta(msg);
        break;
    case msgSysEx1:
    case msgSysEx2:
        printf("Sysex =");
        // Prints the whole stored event, including its status byte and length field.
        HexList(msg.data, int(CopiedBytes(msg)));
        rawBytes = false;
        break;
    default:
        break;
    }

    if (!rawBytes) {
        printf("\n");
        return;
    }
    printf("\t[");
    // With running status the stored bytes lack a status byte, so the implied type goes in front,
    // marked by "!": 90!3c64. Its low digit is 0 whatever the channel, which is shown in the
    // decoded part.
    if (msg.bImpliedMsg) printf("%.2x!", msg.iImpliedMsg);
    DWORD size = CopiedBytes(msg);
    for (DWORD i = 0; i < size; i++) printf("%.2x", msg.data[i]);
    printf("]\n");
}
