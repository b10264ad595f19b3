// The timeline: every event of every track of the song's MIDI file.
#pragma once

void LoadMIDIEventList(const char* pFilename);
