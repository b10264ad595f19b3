// Small vector unions shared by the toolkit and the console.
//
// Each one is a plain union: the components can be read under several sets of
// names (position, size, colour, vertex-buffer item) and as the array `data`,
// all over the same storage. They are filled by value, e.g.
//
//     ivec4 region = {{1, 1, 5, 5}};   // x, y, width, height
//     vec4  green  = {{0.35f, 0.55f, 0.35f, 0.7f}};
//
// ivec3 is a skyline node of the texture atlas (x, y, z = width), ivec4 a
// texture-atlas region (x, y, width, height) and a vertex-buffer item
// (vstart, vcount, istart, icount).
#pragma once

typedef union {
    int data[2];
    struct { int x, y; };
    struct { int s, t; };
    struct { int start, end; };
} ivec2;

typedef union {
    int data[3];
    struct { int x, y, z; };
    struct { int r, g, b; };
    struct { int red, green, blue; };
} ivec3;

typedef union {
    int data[4];
    struct { int x, y, z, w; };
    struct { int x_, y_, width, height; };
    struct { int r, g, b, a; };
    struct { int red, green, blue, alpha; };
    struct { int vstart, vcount, istart, icount; };
} ivec4;

typedef union {
    float data[2];
    struct { float x, y; };
    struct { float s, t; };
} vec2;

typedef union {
    float data[3];
    struct { float x, y, z; };
    struct { float r, g, b; };
    struct { float red, green, blue; };
} vec3;

typedef union {
    float data[4];
    struct { float x, y, z, w; };
    struct { float x_, y_, width, height; };
    struct { float r, g, b, a; };
    struct { float red, green, blue, alpha; };
} vec4;
