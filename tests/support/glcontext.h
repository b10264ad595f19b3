// A real OpenGL context for GL tests: a hidden-from-nobody freeglut window on
// the test's own X server (Mesa's software renderer), with GLEW initialised.
#pragma once

// Creates the window and context on the first call; later calls do nothing.
// Returns false (with a message on stderr) when no context can be had.
bool CreateTestGLContext(int width = 640, int height = 360);

// Reads back one RGBA pixel of the currently bound read framebuffer.
struct TestPixel { unsigned char r, g, b, a; };
TestPixel ReadTestPixel(int x, int y);
