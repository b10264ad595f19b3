#include "engine/show/frameloop.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <cstdio>
#include <cstdlib>

#include "engine/music/soundtrack.h"
#include "engine/render/assets.h"
#include "engine/render/framebuffers.h"
#include "engine/render/held.h"
#include "engine/render/postpass.h"
#include "engine/show/playlist.h"
#include "engine/timeline/params.h"

static const int TIMER_PERIOD_MS = 16;

#ifdef VORNAK_GL_CHECKS
// Check builds only: reports on standard error every GL error raised since
// the previous frame with the scene that drew it, and the first frame of each
// scene, so a long run's log tells which scene each error belongs to.
static void CheckFrame()
{
    static int reported_scene = -1;
    if (current_scene != reported_scene) {
        fprintf(stderr, "gl check: scene %d\n", current_scene);
        reported_scene = current_scene;
    }
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
        fprintf(stderr, "gl check: GL error 0x%04x in scene %d\n", error, current_scene);
}
#else
static void CheckFrame() {}
#endif

// Set once quit() has run or the process is ending: freeglut closes the
// window on its way out too, and that is not the close button.
static bool quitting = false;

static void MarkExiting()
{
    quitting = true;
}

void InitGraphics(int argc, char** argv)
{
    printf("--- VORNAK ENGINE: InitGraphics()\n");
    glutInit(&argc, argv);
    // Registered after the toolkit's own handler, so it runs before it.
    atexit(MarkExiting);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutGameModeString("1280x720:32@60");
    if (window_fullscreen) {
        // Made at its size (for leaving full screen later) and then filling
        // the screen: a size request after that would undo it.
        glutInitWindowSize(c_Width, c_Height);
        glutCreateWindow("VORNAK window");
        glutFullScreen();
    } else {
        glutCreateWindow("VORNAK window");
        glutReshapeWindow(c_Width, c_Height);
    }
    glutSetCursor(GLUT_CURSOR_NONE);

    GLenum err = glewInit();
    if (err != GLEW_OK) {
        fprintf(stderr, "\tInitGraphics() error: %s\n", (const char*)glewGetErrorString(err));
        exit(1);
    }
    printf("\tInitGraphics() status: Using GLEW %s\n", (const char*)glewGetString(GLEW_VERSION));

    glEnable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);

    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutIdleFunc(logic);
    glutKeyboardFunc(keyPress);
    glutCloseFunc(windowClosed);
    glutTimerFunc(0, timer, 0);
    printf("--- VORNAK ENGINE: InitGraphics() success\n");
}

void StartMainLoop()
{
    printf("--- VORNAK ENGINE: StartMainLoop()\n");
    glutMainLoop();
}

void DrawFrame()
{
    scene_render[current_scene]();
    // Read after the scene: on the frame in which the loader finishes, the
    // effect is already on.
    float effuon = (assets_loaded && current_scene <= 3) ? 1.0f : 0.0f;
    VHSPost(effuon);
}

void display()
{
    // Before anything is drawn, so that what a layer does here (a jump of
    // the chase, a slot from OSC) is in the frame drawn next; while the
    // picture is held too, so that the chase can play a paused show again.
    if (frame_begin) frame_begin();
    if (frame_held && !frame_draw_once) {
        ShowHeldPicture();
        glutSwapBuffers();
        return;
    }
    DrawFrame();
    logic_held = false;
    if (frame_held) {
        frame_draw_once = false;
        HoldPicture();
    }
    // Counted before the hook, so that a jump made there (the start time,
    // a new round, a chase) sets the counter for the frame it lands on.
    frame += 1;
    if (assets_loaded && show_first_frame < 0) show_first_frame = frame;
    if (frame_complete) frame_complete();
    glutSwapBuffers();
    CheckFrame();
    logic();
}

void timer(int value)
{
    // Re-armed first, so the period does not stretch by the work below.
    glutTimerFunc(TIMER_PERIOD_MS, timer, value + 1);
    logic();
    glutPostRedisplay();
}

void ShowLogic()
{
    demo_playlist();
    scene_logic[current_scene](0.0f);
    // The live input that came since the last step goes into the slots
    // before the driver's pass, as the file's events do.
    if (live_input_poll) live_input_poll();
    UpdateShaderParams();
}

void logic()
{
    if (!assets_loaded || logic_held) return;
    MusicStep();
    ShowLogic();
}

void keyPress(unsigned char key, int x, int y)
{
    (void)key;
    (void)x;
    (void)y;
    quit();
}


void windowClosed()
{
    if (!quitting) quit();
}

void quit()
{
    quitting = true;
    printf("--- VORNAK ENGINE: time to quit()\n");
    glutLeaveMainLoop();
}
