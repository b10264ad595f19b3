// Saving the held picture (engine/render/held.h), the frame the post pass
// last finished, as a PNG file.
#pragma once

#include <string>

#include "engine/render/held.h"

// Writes the held picture to path as an RGB PNG file, creating the folder
// if needed. False with the reason in *error.
bool SaveHeldPicture(const std::string& path, std::string* error);
