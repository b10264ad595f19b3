// The track mapping file: which MIDI tracks drive which parameter slots.
#pragma once

void ParseMIDITimeline(const char* mappingFile);
