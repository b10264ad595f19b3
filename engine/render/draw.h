// What every scene pass shares: the two pieces of geometry the scenes draw
// and the way a pass feeds its program.
//
// Geometry is sent in immediate mode as bare positions: no texture
// coordinates, normals or colours. The programs derive everything else from
// the position, the fixed-function matrices and their uniforms.
//
// Uniforms are looked up by name on the program the pass has just selected,
// in every pass of every frame; locations are never cached, so a program
// rebuilt or swapped under a table entry is always fed correctly. A name the
// program lacks (location -1) and program 0 (the fixed-function pipeline,
// for a program that failed to load) are skipped silently.
#pragma once

// The quad itself: one GL_QUADS primitive (0, 0), (100, 0), (100, 100),
// (0, 100) under the current modelview matrix. For passes that place it
// with transforms of their own.
void DrawQuadVertices();

// The screen quad: identity modelview, translate (-1.2, -1.0, -1.0), the
// quad. Under the show's projection it covers the whole viewport for aspect
// ratios up to about 1.88 : 1. Leaves that matrix current.
void DrawScreenQuad();

// The dot grid: one GL_QUADS primitive of 100 unit squares on a pitch of 10,
// for i = -50, -40, ..., 40 (outer) and j likewise (inner): (i, j),
// (i + 1, j), (i + 1, j + 1), (i, j + 1), in the z = 0 plane of the current
// modelview matrix.
void DrawDotGrid();

// Selects a program (glUseProgram) and returns it, for the setters below.
unsigned int UseProgram(unsigned int program);

// glUniform1f / glUniform1i of `name` on `program`, looked up now.
void SetUniform(unsigned int program, const char* name, float value);
void SetSampler(unsigned int program, const char* name, int unit);

// Makes texture unit `unit` active and binds `texture` to its GL_TEXTURE_2D.
void BindTexture(int unit, unsigned int texture);
