// A readable dump of decoded MIDI events, one line per event, on standard
// output. A diagnostic aid: the show itself never calls it.
//
//     Note on	\t(01) C 5 100	[903c64]
//     Meta event	----Track name = 'drums'	[ff030564...]
//
// Texts and data are taken from the record's own copy of the event (`data`),
// never from pointers into a file that may be closed, so a record read from
// any file can be printed for as long as the record holds its buffer.
#pragma once

#include "midi/midifile.h"

// Writes each byte as two lower-case hex digits and a blank.
void HexList(BYTE* pData, int iNumBytes);

// Writes msg as a line, decoded as an event of type ev (normally the type
// the reader gave it: iImpliedMsg for running status, else iType). The line
// is the message name and a tab, the decoded fields, and the raw bytes in
// brackets (system-exclusive and sequencer-specific events show their bytes
// in the decoded part instead).
void DebugPrintEvent(int ev, MIDI_MSG msg);
