#include "engine/video/yuvframe.h"

#include <algorithm>
#include <cstdio>

#include "engine/render/assets.h"
#include "engine/state/frame.h"

// A plane texture not made yet.
static const GLuint NO_TEXTURE = (GLuint)-1;

YUVFrame::YUVFrame(OggPlayer oggstream) : ogg(oggstream)
{
    width = ogg.width();
    height = ogg.height();
    printf("yuvframe: ogg reports: %dx%d\n", width, height);
    v_tex = u_tex = y_tex = NO_TEXTURE;
}

YUVFrame::~YUVFrame()
{
    // GL ignores names that are not textures, the no-texture value included.
    glDeleteTextures(1, &y_tex);
    glDeleteTextures(1, &u_tex);
    glDeleteTextures(1, &v_tex);
}

void YUVFrame::play()
{
    puts("render(): ogg.play()");
    ogg.play();
    puts("render(): ogg.play() done");
}

void YUVFrame::seek(double seconds)
{
    ogg.seek(seconds);
}

void YUVFrame::rewind()
{
    ogg.rewind();
    if (y_tex == NO_TEXTURE) return;
    glDeleteTextures(1, &y_tex);
    glDeleteTextures(1, &u_tex);
    glDeleteTextures(1, &v_tex);
    v_tex = u_tex = y_tex = NO_TEXTURE;
}

GLuint YUVFrame::gen_texture(int w, int h)
{
    GLuint tex;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, 1, w, h, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, nullptr);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
    return tex;
}

void YUVFrame::update_texture(GLuint tex, unsigned char* buf, int w, int h, int stride)
{
    // Rows are read stride bytes apart, straight from the decoder's plane;
    // byte alignment, since a plane's stride need not be a multiple of 4.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, stride);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_LUMINANCE, GL_UNSIGNED_BYTE, buf);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void YUVFrame::update()
{
    YUVBuffer yuv;
    if (!ogg.yuv_buffer_try_lock(&yuv)) return;   // not playing, or no new frame

    if (y_tex == NO_TEXTURE) {
        puts("update(): gen texture");
        y_tex = gen_texture(yuv.y_width, yuv.y_height);
        u_tex = gen_texture(yuv.uv_width, yuv.uv_height);
        v_tex = gen_texture(yuv.uv_width, yuv.uv_height);
        puts("update(): gen texture done");
    }

    // The region starts at the picture offset. With non-zero offsets it is
    // cut at the planes' right and bottom edges, so it never reads past them.
    int xdiv = yuv.y_width / yuv.uv_width, ydiv = yuv.y_height / yuv.uv_height;
    int ox = std::clamp(ogg.offset_x(), 0, yuv.y_width), oy = std::clamp(ogg.offset_y(), 0, yuv.y_height);
    int y_offset = ox + yuv.y_stride * oy;
    int uv_offset = ox / xdiv + yuv.uv_stride * (oy / ydiv);
    update_texture(y_tex, yuv.y + y_offset, yuv.y_width - ox, yuv.y_height - oy, yuv.y_stride);
    update_texture(u_tex, yuv.u + uv_offset, yuv.uv_width - ox / xdiv, yuv.uv_height - oy / ydiv, yuv.uv_stride);
    update_texture(v_tex, yuv.v + uv_offset, yuv.uv_width - ox / xdiv, yuv.uv_height - oy / ydiv, yuv.uv_stride);
    ogg.yuv_buffer_unlock();
}

void YUVFrame::render()
{
    update();
    if (y_tex == NO_TEXTURE) return;   // no frame yet

    GLuint program = shaders[yuv2rgb];
    glUseProgram(program);
    glUniform1f(glGetUniformLocation(program, "width"), (float)g_Width);
    glUniform1f(glGetUniformLocation(program, "height"), (float)g_Height);
    GLint y_loc = glGetUniformLocation(program, "y_tex");
    GLint u_loc = glGetUniformLocation(program, "u_tex");
    GLint v_loc = glGetUniformLocation(program, "v_tex");
    glDisable(GL_BLEND);

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, y_tex);
    glUniform1i(y_loc, 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, u_tex);
    glUniform1i(u_loc, 1);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, v_tex);
    glUniform1i(v_loc, 2);

    // The screen quad every scene uses.
    glLoadIdentity();
    glTranslatef(-1.2f, -1.0f, -1.0f);
    glBegin(GL_QUADS);
    glVertex2f(0, 0);
    glVertex2f(100, 0);
    glVertex2f(100, 100);
    glVertex2f(0, 100);
    glEnd();
}
