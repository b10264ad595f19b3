// MIDI Time Code: timecodes and their times, the decoder of incoming
// quarter-frame and full-frame messages, and the messages that send one.
//
// A timecode is hours:minutes:seconds:frames at one of four rates. At 29.97
// drop-frame, frame numbers 0 and 1 are skipped at the start of every minute
// that is not a multiple of ten, so that the numbers keep up with the clock:
// 00:01:00;02 follows 00:00:59;29. Times are real time: a timecode's time in
// seconds is its frame count divided by the rate (30000/1001 at 29.97).
//
// Quarter-frame messages (F1 0ppp dddd) carry a timecode in eight pieces,
// four per frame: piece 0 is sent as the frame it names begins, piece 7 a
// frame and three quarters later. Once all eight have come in order, the
// time at the last one is that frame plus 1.75 frames, and every quarter
// frame after it is a quarter of a frame later. A full-frame message
// (F0 7F dev 01 01 hh mm ss ff F7) names a position at once: a locate, sent
// by a DAW while it stands still or when it jumps.
#pragma once

#include <string>

enum MtcRate {
    MTC_24 = 0,
    MTC_25 = 1,
    MTC_2997_DROP = 2,
    MTC_30 = 3,
};

struct Timecode {
    int hours, minutes, seconds, frames;
    int rate;   // MtcRate
};

// Frames per second of a rate: 24, 25, 30000/1001 or 30.
double MtcFramesPerSecond(int rate);
// Whether the fields are a timecode of its rate (hours below 24, frames
// below the rate's count, no dropped frame number).
bool TimecodeValid(const Timecode& tc);
// The frames from 00:00:00:00 to tc.
long TimecodeFrameNumber(const Timecode& tc);
// The timecode of frame number n (0 to a day's frames) at a rate.
Timecode TimecodeOfFrame(long n, int rate);
// A timecode's time in milliseconds.
double TimecodeMs(const Timecode& tc);
// "01:02:03:04", with ';' before the frames at 29.97 drop-frame.
std::string TimecodeText(const Timecode& tc);

enum {
    MTC_FILTER = 8,
    MTC_GAP_MS = 150,   // quarter frames further apart than this are a dropout (4 frames at 24 fps: 167 ms)
};

struct MtcDecoder {
    // The pieces of the sequence being received.
    int pieces[8];
    int next_piece = -1;        // the piece expected next; -1: waiting for a piece 0
    // The last timecode assembled or located, and where its time stands.
    bool known = false;         // a time has been decoded
    bool running = false;       // quarter frames are coming
    Timecode last = {};
    long sequence_frame = 0;    // the frame number that the sequence being received names
    double last_arrival_ms = -1.0;   // the last quarter frame's arrival (steady clock)
    // Time estimates: each quarter frame gives "timecode time minus arrival
    // time"; messages come late by varying amounts, never early, so the
    // largest of the recent ones is the least delayed.
    double offsets[MTC_FILTER];
    int offset_count = 0, offset_next = 0;
    bool located = false;       // a full-frame message came since MtcTakeLocate
};

// Feeds one message with its arrival time (steady clock, ms). False when it
// is no MTC message (or a malformed one), which changes nothing.
bool MtcFeed(MtcDecoder* d, const unsigned char* bytes, int size, double arrived_ms);
// The timecode's time at steady time now_ms, in ms, while it runs: the
// estimate carried forward from the quarter frames; while it stands, the
// last position. Only meaningful once d->known.
double MtcTimeAt(const MtcDecoder& d, double now_ms);
// Milliseconds since the last quarter frame; a large number if none came.
double MtcSilenceMs(const MtcDecoder& d, double now_ms);
// True once after each full-frame message (a locate).
bool MtcTakeLocate(MtcDecoder* d);

// The quarter-frame message of piece (0-7) of timecode tc: its data byte.
unsigned char MtcQuarterFrameData(const Timecode& tc, int piece);
// The full-frame message of tc, 10 bytes.
void MtcFullFrame(const Timecode& tc, unsigned char out[10]);
