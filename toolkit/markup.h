// markup_t: a text style, filled by value. Drawing reads only `font` and
// `foreground_color`; the other fields describe the style and are kept for
// whoever wants them.
#pragma once

#include "toolkit/texture-font.h"
#include "toolkit/vec234.h"

typedef struct markup_t {
    const char*     family;               // the style's font file; descriptive
    float           size;                 // nominal size; descriptive
    int             bold;                 // style flag
    int             italic;               // style flag
    float           rise;                 // baseline shift
    float           spacing;              // letter spacing
    float           gamma;                // gamma
    vec4            foreground_color;     // text colour, RGBA
    vec4            background_color;
    int             outline;
    vec4            outline_color;
    int             underline;
    vec4            underline_color;
    int             overline;
    vec4            overline_color;
    int             strikethrough;
    vec4            strikethrough_color;
    texture_font_t* font;                 // the font drawing this style; not owned
} markup_t;
