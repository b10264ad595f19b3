/*
 * Sends the geometry, program, uniform and texture calls that a pass is built from, and keeps no
 * state of its own between calls. UseProgram has to come before the setters: they look a name up
 * on the program passed in, but GL writes the value to the program that is current.
 */
#include "engine/render/draw.h"

#include <GL/glew.h>

void DrawQuadVertices()
{
    glBegin(GL_QUADS);
    glVertex2f(0.0f, 0.0f);
    glVertex2f(100.0f, 0.0f);
    glVertex2f(100.0f, 100.0f);
    glVertex2f(0.0f, 100.0f);
    glEnd();
}

void DrawScreenQuad()
{
    glLoadIdentity();
    glTranslatef(-1.2f, -1.0f, -1.0f);
    DrawQuadVertices();
}

void DrawDotGrid()
{
    glBegin(GL_QUADS);
    // Both loops stop before 50, so the last square spans 40 to 41 and the grid reaches further to
    // the negative side.
    for (int i = -50; i < 50; i += 10) {
        for (int j = -50; j < 50; j += 10) {
            glVertex2f((float)i, (float)j);
            glVertex2f((float)(i + 1), (float)j);
            glVertex2f((float)(i + 1), (float)(j + 1));
            glVertex2f((float)i, (float)(j + 1));
        }
    }
    glEnd();
}

unsigned int UseProgram(unsigned int program)
{
    glUseProgram(program);
    return program;
}

// Program 0 has no uniforms; asking it for one would only raise a GL error.
static GLint Location(unsigned int program, const char* name)
{
    return program ? glGetUniformLocation(program, name) : -1;
}

void SetUniform(unsigned int program, const char* name, float value)
{
    GLint location = Location(program, name);
    if (location >= 0) glUniform1f(location, value);
}

void SetSampler(unsigned int program, const char* name, int unit)
{
    GLint location = Location(program, name);
    if (location >= 0) glUniform1i(location, unit);
}

void BindTexture(int unit, unsigned int texture)
{
    // The unit stays active afterwards, so later texture calls act on it.
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
}
