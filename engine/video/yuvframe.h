// YUVFrame: shows the video player's frames in the GL scene. Each new frame's
// three planes (luma, Cb, Cr) go straight from the decoder's memory into
// three one-channel textures, under the player's frame lock, with no colour
// conversion on the CPU; render() then draws the screen quad with the
// yuv2rgb program, which converts to RGB on the GPU.
//
// Log: "yuvframe: ogg reports: WxH" at construction, "render(): ogg.play()"
// and "render(): ogg.play() done" around play(), and "update(): gen texture"
// / "update(): gen texture done" once, when the first frame arrives.
#pragma once

#include <GL/glew.h>

#include "oggplayer/oggplayer.h"

class YUVFrame {
public:
    // Shares the player (a copy of the handle).
    YUVFrame(OggPlayer oggstream);
    // Deletes the textures and drops the handle; the last handle stops the player.
    ~YUVFrame();
    YUVFrame(const YUVFrame&) = delete;
    YUVFrame& operator=(const YUVFrame&) = delete;

    // Starts the player.
    void play();
    // Moves the video to `seconds` (OggPlayer::seek), starting it if it was
    // not playing: the next render() uploads and draws the frame due there.
    void seek(double seconds);
    // Rewinds the player (OggPlayer::rewind) and deletes the plane
    // textures, so that no picture of before can be drawn: render() draws
    // nothing until the first frame after the next play(), as before the
    // first play.
    void rewind();
    // Uploads the player's new frame, if there is one, and draws the current
    // frame over the whole viewport into the bound framebuffer. Draws
    // nothing until the first frame has arrived; after the video's end it
    // keeps drawing the last one. Leaves the yuv2rgb program in use, blending
    // off, texture unit 2 active and the planes bound on units 0, 1 and 2.
    void render();

private:
    void update();
    GLuint gen_texture(int w, int h);
    void update_texture(GLuint tex, unsigned char* buf, int w, int h, int stride);

    OggPlayer ogg;
    GLuint y_tex;
    GLuint u_tex;
    GLuint v_tex;
    int width;    // the coded frame size, for the log
    int height;
};
