/*
 * Opens a freeglut window once, uses its context to load GL's entry points through GLEW, and reads
 * back single pixels from that context.
 */
#include "tests/support/glcontext.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <cstdio>
#include <cstdlib>

static void NoDisplay() {}

bool CreateTestGLContext(int width, int height)
{
    static bool created = false;
    if (created) return true;
    if (!getenv("DISPLAY")) {
        fprintf(stderr, "CreateTestGLContext: no DISPLAY (run under xvfb-run)\n");
        return false;
    }
    int argc = 1;
    char name[] = "vornak-test";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(width, height);
    glutCreateWindow("vornak test");
    glutDisplayFunc(NoDisplay);
    // GLEW looks up entry points through the current context, so this must follow
    // glutCreateWindow, which makes one current.
    GLenum err = glewInit();
    if (err != GLEW_OK) {
        fprintf(stderr, "CreateTestGLContext: %s\n", (const char*)glewGetErrorString(err));
        return false;
    }
    glViewport(0, 0, width, height);
    created = true;
    return true;
}

// y counts upwards from the bottom row, as glReadPixels has it.
TestPixel ReadTestPixel(int x, int y)
{
    TestPixel p{};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
    return p;
}
