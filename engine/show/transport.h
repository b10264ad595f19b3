// The transport: the one way the show is moved in time. Everything that
// moves it (the studio's keys and mouse, --from, the capture's start, a
// --loop round, OSC, the timecode chase) calls a transport's operations;
// the show has two of them, the plain show's below and the studio's
// (studio/control.h), which writes its own "studio: ..." lines.
#pragma once

#include <string>

struct Transport {
    // Jumps to music time ms (the show's clamps and landing rules apply);
    // the frame drawn next is the straight run's there. `cause` names the
    // mover for the plain show's line ("chase": "live: chase at 12.000 s,
    // scene 1"); null writes none. The studio writes "studio: at ...".
    void (*jump)(float ms, const char* cause);
    // Pause and play: the music, the clock, the video and the frame-by-frame
    // state together; the picture on screen holds. No line when it is
    // already so.
    void (*pause)(const char* cause);
    void (*play)(const char* cause);
    bool (*paused)();
    // One line of a layer acting through the transport, with its prefix:
    // "live: TEXT" in the plain show, "studio: TEXT" in the studio.
    void (*say)(const std::string& text);
    // Whether the show phase has begun: before it the moves do nothing.
    bool (*ready)();
    // Whether remote control may do more than set slots (the studio's
    // pause, jumps, loops, steps, reloads and saves).
    bool remote_control;
};

// The plain show's transport. A jump draws, before the next frame, the
// frames the picture there builds on (a pre-roll: the next frame is exact);
// the music waits for it. Pausing holds the picture (display() shows it
// again and draws nothing), the frame counters and the scenes' state with
// the music; playing goes on from there as the run would have.
extern const Transport plain_transport;
