/*
 * Fills 4 x 4 float matrices in place and chains them into transforms for OpenGL. The setters
 * discard the old contents: they start from zero or identity and write the entries that differ.
 * The rotate, translate and scale helpers build such a matrix on the stack and hand it to
 * mat4_multiply, so the new step acts after those already in the matrix. The caller's matrix is
 * the only state, and preconditions are asserts, which vanish when NDEBUG is defined.
 */
#include "toolkit/mat4.h"

#include <assert.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const double PI = 3.141592653589793;

mat4* mat4_new(void)
{
    mat4* self = (mat4*)malloc(sizeof(mat4));
    // Running out of memory ends the process, so callers never get null.
    if (!self) {
        fprintf(stderr, "line %d: No more memory for allocating data\n", __LINE__);
        exit(EXIT_FAILURE);
    }
    return self;
}

void mat4_set_zero(mat4* self)
{
    assert( self );
    memset(self, 0, sizeof(mat4));
}

void mat4_set_identity(mat4* self)
{
    assert( self );
    memset(self, 0, sizeof(mat4));
    self->m00 = 1.0f;
    self->m11 = 1.0f;
    self->m22 = 1.0f;
    self->m33 = 1.0f;
}

void mat4_multiply(mat4* self, const mat4* other)
{
    assert( self );
    assert( other );
    // The product needs its own storage: data[1] is computed from self->data[0], which writing
    // data[0] in place would already have replaced. It also lets `other` be the same matrix as
    // `self`.
    mat4 m;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            m.data[4 * i + j] = self->data[4 * i + 0] * other->data[4 * 0 + j] +
                                self->data[4 * i + 1] * other->data[4 * 1 + j] +
                                self->data[4 * i + 2] * other->data[4 * 2 + j] +
                                self->data[4 * i + 3] * other->data[4 * 3 + j];
        }
    }
    memcpy(self, &m, sizeof(mat4));
}

void mat4_set_orthographic(mat4* self, float left, float right, float bottom, float top,
                           float znear, float zfar)
{
    assert( self );
    assert( right != left );
    assert( bottom != top );
    assert( znear != zfar );
    mat4_set_zero(self);
    // Scale and shift together take left to -1 and right to +1. With 0 and 800, m00 is 0.0025 and
    // m30 is -1, so x = 800 gives 2 - 1 = 1.
    self->m00 = +2.0f / (right - left);
    self->m30 = -(right + left) / (right - left);
    self->m11 = +2.0f / (top - bottom);
    self->m31 = -(top + bottom) / (top - bottom);
    // Negative because the view looks down -z: z = -znear maps to -1 and z = -zfar to +1.
    self->m22 = -2.0f / (zfar - znear);
    self->m32 = -(zfar + znear) / (zfar - znear);
    self->m33 = 1.0f;
}

void mat4_set_perspective(mat4* self, float fovy, float aspect, float znear, float zfar)
{
    assert( self );
    assert( znear != zfar );
    // Dividing by 360 instead of 180 gives half the angle in radians. For 90 degrees and znear 1,
    // h is tan(45 degrees) = 1.
    const float h = (float)(tan(fovy / 360.0 * PI) * znear);
    const float w = h * aspect;
    mat4_set_frustum(self, -w, w, -h, h, znear, zfar);
}

void mat4_set_frustum(mat4* self, float left, float right, float bottom, float top,
                      float znear, float zfar)
{
    assert( self );
    assert( right != left );
    assert( bottom != top );
    assert( znear != zfar );
    mat4_set_zero(self);
    self->m00 = (2.0f * znear) / (right - left);
    self->m20 = (right + left) / (right - left);
    self->m11 = (2.0f * znear) / (top - bottom);
    self->m21 = (top + bottom) / (top - bottom);
    self->m22 = -(zfar + znear) / (zfar - znear);
    self->m32 = -(2.0f * zfar * znear) / (zfar - znear);
    // Makes the resulting w equal to -z, so the later division by w shrinks distant points. m33
    // must stay 0 for this.
    self->m23 = -1.0f;
}

void mat4_set_rotation(mat4* self, float angle, float x, float y, float z)
{
    assert( self );
    const float c = (float)cos(angle * PI / 180.0);
    const float s = (float)sin(angle * PI / 180.0);
    const float norm = sqrtf(x * x + y * y + z * z);
    mat4_set_identity(self);
    // An axis of length 0 names no direction to turn about: no rotation,
    // rather than a matrix of non-numbers.
    if (norm == 0.0f) return;
    // The formulas below hold only for an axis of length 1.
    x /= norm;
    y /= norm;
    z /= norm;

    // For 90 degrees about z, c is 0 and s is 1, so m01 is 1 and m10 is -1: the x axis turns onto
    // the y axis.
    self->m00 = x * x * (1 - c) + c;
    self->m10 = y * x * (1 - c) - z * s;
    self->m20 = z * x * (1 - c) + y * s;

    self->m01 = x * y * (1 - c) + z * s;
    self->m11 = y * y * (1 - c) + c;
    self->m21 = z * y * (1 - c) - x * s;

    self->m02 = x * z * (1 - c) - y * s;
    self->m12 = y * z * (1 - c) + x * s;
    self->m22 = z * z * (1 - c) + c;
}

void mat4_set_translation(mat4* self, float x, float y, float z)
{
    assert( self );
    mat4_set_identity(self);
    self->m30 = x;
    self->m31 = y;
    self->m32 = z;
}

void mat4_set_scaling(mat4* self, float x, float y, float z)
{
    assert( self );
    mat4_set_identity(self);
    self->m00 = x;
    self->m11 = y;
    self->m22 = z;
}

void mat4_rotate(mat4* self, float angle, float x, float y, float z)
{
    assert( self );
    mat4 m;
    mat4_set_rotation(&m, angle, x, y, z);
    mat4_multiply(self, &m);
}

void mat4_translate(mat4* self, float x, float y, float z)
{
    assert( self );
    mat4 m;
    mat4_set_translation(&m, x, y, z);
    // After a scaling by 2, translating by 3 takes x = 1 to 2 + 3 = 5, not to 8.
    mat4_multiply(self, &m);
}

void mat4_scale(mat4* self, float x, float y, float z)
{
    assert( self );
    mat4 m;
    mat4_set_scaling(&m, x, y, z);
    mat4_multiply(self, &m);
}
