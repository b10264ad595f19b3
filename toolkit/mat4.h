// mat4: a 4 x 4 single-precision matrix, and helpers that fill one in place.
//
// Storage: element mIJ is data[4*I + J]. The array goes to glUniformMatrix4fv
// untransposed, so in OpenGL's column-vector convention mIJ sits in column I,
// row J: m30, m31, m32 hold a translation and m23 is the perspective term.
//
// mat4_multiply(self, other) stores other x self (column-vector terms), i.e.
// `other` is applied after `self`; mat4_rotate, mat4_translate and
// mat4_scale multiply their elementary matrix in the same way. Angles are in
// degrees. Degenerate projections (equal left/right, bottom/top or near/far)
// are precondition violations.
#pragma once

typedef union {
    float data[16];
    struct {
        float m00, m01, m02, m03;
        float m10, m11, m12, m13;
        float m20, m21, m22, m23;
        float m30, m31, m32, m33;
    };
} mat4;

// A new heap matrix, contents undefined; free() it.
mat4* mat4_new(void);

void mat4_set_zero(mat4* self);
void mat4_set_identity(mat4* self);

// self = other x self.
void mat4_multiply(mat4* self, const mat4* other);

void mat4_set_orthographic(mat4* self, float left, float right, float bottom,
                           float top, float znear, float zfar);
void mat4_set_perspective(mat4* self, float fovy, float aspect, float znear,
                          float zfar);
void mat4_set_frustum(mat4* self, float left, float right, float bottom,
                      float top, float znear, float zfar);

// Rotation of `angle` degrees about the axis (x, y, z), which need not be of
// unit length. An axis of length 0 gives the identity (no rotation).
void mat4_set_rotation(mat4* self, float angle, float x, float y, float z);
void mat4_set_translation(mat4* self, float x, float y, float z);
void mat4_set_scaling(mat4* self, float x, float y, float z);

void mat4_rotate(mat4* self, float angle, float x, float y, float z);
void mat4_translate(mat4* self, float x, float y, float z);
void mat4_scale(mat4* self, float x, float y, float z);
