// Vornak: the show's entry point and its fixed start-up order.
#include <cstdio>

#include "engine/console/console.h"
#include "engine/frameloop.h"
#include "engine/heap.h"
#include "engine/mapping.h"
#include "engine/soundtrack.h"
#include "engine/timeline.h"
#include "engine/yuvframe.h"
#include "oggplayer/oggplayer.h"
#include "toolkit/shader.h"

static const char* VIDEO_PATH = "data/video/video.ogg";

int main(int argc, char** argv)
{
    // Line-buffered, so the progress log reaches a pipe as it is written.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    KeepFreedMemory();

    printf("--- VORNAK ENGINE: zandomer foundation VORNAK ENGINE 0.1 - dosing, please wait\n");
    InitGraphics(argc, argv);
    console = console_new();
    shader = shader_load("vellumar_shaders/v3f-t2f-c4f.vert", "vellumar_shaders/v3f-t2f-c4f.frag");

    printf("--- VORNAK ENGINE: loading video \"%s\"\n", VIDEO_PATH);
    OggPlayer player(VIDEO_PATH, AF_S16LSB, 2, 44100, VF_BGRA);
    if (player.fail()) {
        printf("could not open video file \"%s\"\n", VIDEO_PATH);
        return -2;
    }
    YUVFrame videoFrame(player);
    myVideoFrame = &videoFrame;

    LoadMIDIEventList("data/music/music.mid");
    ParseMIDITimeline("data/music/mapping.txt");  // after the MIDI file: rows name its tracks
    InitAudio("data/music/velorinta.mp3");
    StartMainLoop();
    return 0;
}
