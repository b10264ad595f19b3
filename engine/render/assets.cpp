#include "engine/render/assets.h"

#include <GL/glew.h>

#include "engine/state/frame.h"

const char* shaderss[10] = {
    "vellumar_shaders/v3f-t2f-c4f.frag",
    "data/shaders/projector",
    "data/shaders/eye",
    "data/shaders/eye_post",
    "data/shaders/fsquad",
    "data/shaders/copquad",
    "data/shaders/redcircle",
    "data/shaders/vhs",
    "data/shaders/yuv2rgb",
    "data/shaders/hex",
};
unsigned int shaders[10] = {0};

const char* texturess[37] = {
    "data/gfx/scene.jpg",      "data/gfx/dude1.jpg",      "data/gfx/dude2.jpg",
    "data/gfx/mask.jpg",       "data/gfx/note.jpg",       "data/gfx/exit.jpg",
    "data/gfx/copkiller1.jpg", "data/gfx/prip1.jpg",      "data/gfx/copkiller2.jpg",
    "data/gfx/prip2.jpg",      "data/gfx/copkiller3.jpg", "data/gfx/prip3.jpg",
    "data/gfx/copkiller4.jpg", "data/gfx/prip4.jpg",      "data/gfx/copkiller5.jpg",
    "data/gfx/prip5.jpg",      "data/gfx/copkiller6.jpg", "data/gfx/prip6.jpg",
    "data/gfx/copkiller7.jpg", "data/gfx/prip7.jpg",      "data/gfx/copkiller8.jpg",
    "data/gfx/prip8.jpg",      "data/gfx/copkiller9.jpg", "data/gfx/prip9.jpg",
    "data/gfx/aegis.jpg",      "data/gfx/ll1.png",        "data/gfx/ll2.png",
    "data/gfx/ll3.png",        "data/gfx/ll4.png",        "data/gfx/ll5.png",
    "data/gfx/grayeye.jpg",    "data/gfx/room1.jpg",      "data/gfx/room2.jpg",
    "data/gfx/room3.jpg",      "data/gfx/orvictext1.png", "data/gfx/zandogon.png",
    "data/gfx/noise.jpg",
};
int textures[36] = {0};
int room_texnum = 0;
bool assets_loaded = false;

// The pictures that the scenes draw with texture coordinates that follow the
// window's pixels (gl_FragCoord over the window size, at most zoomed in): the
// stills, the cop scene's pictures, the shield, the letters and the rooms.
// The eye lies on turning 3D geometry and the text picture and the logo's
// texture may be drawn smaller than they are: those keep mipmapping always.
static bool DrawnAtScreenScale(int index)
{
    return (index >= tex_scene && index <= tex_ll5) || (index >= tex_room && index <= tex_room3);
}

void UpdateImageFiltering()
{
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    for (int i = 0; i <= tex_room3; i++) {
        if (!DrawnAtScreenScale(i) || textures[i] == 0 || !glIsTexture((GLuint)textures[i])) continue;
        glBindTexture(GL_TEXTURE_2D, (GLuint)textures[i]);
        GLint width = 0, height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        // A window that holds the whole picture never shows it smaller than
        // one texel per pixel, so no smaller level would be sampled; the
        // software renderer then skips choosing a level for every pixel.
        bool whole = width <= g_Width && height <= g_Height;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, whole ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR);
    }
    glBindTexture(GL_TEXTURE_2D, (GLuint)bound);
}
