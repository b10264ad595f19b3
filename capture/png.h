// PNG pictures of captured frames.
#pragma once

#include <cstdint>
#include <string>

// Writes a width x height RGBA picture (rows from the bottom up, as read
// back) to path as an RGB PNG, under a temporary name renamed when complete.
// False with the reason in *error.
bool WritePng(const std::string& path, const uint8_t* rgba, int width, int height, std::string* error);
