#include "engine/scenes/unfinished.h"

#include <GL/glew.h>

#include "engine/framebuffers.h"

// UNFINISHED: shared by the scenes that do not exist yet. Clearing keeps the
// post pass from laying the console over what earlier frames left behind.
void UnfinishedScene()
{
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fake_framebuffer);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
