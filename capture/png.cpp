/*
 * Turns a picture upside down, drops its alpha and saves it as a PNG through a temporary file, so
 * that the final name appears only with a complete picture.
 */
#include "capture/png.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#include <vector>

#include "capture/files.h"

bool WritePng(const std::string& path, const uint8_t* rgba, int width, int height, std::string* error)
{
    // Top row first, RGB.
    std::vector<uint8_t> rgb((size_t)width * height * 3);
    for (int y = 0; y < height; y++) {
        // For height 360, output row 0 reads input row 359.
        const uint8_t* in = rgba + (size_t)(height - 1 - y) * width * 4;
        uint8_t* out = rgb.data() + (size_t)y * width * 3;
        for (int x = 0; x < width; x++, in += 4, out += 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    }
    std::string temporary = TemporaryNameFor(path);
    if (!stbi_write_png(temporary.c_str(), width, height, 3, rgb.data(), width * 3)) {
        *error = "cannot write \"" + path + "\"";
        DiscardOutputFile(temporary);
        return false;
    }
    // A failed commit discards the temporary file itself, so nothing is left to clean up here.
    return CommitOutputFile(temporary, path, error);
}
