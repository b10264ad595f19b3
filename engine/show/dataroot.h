// Where the show's data is. Every path the show opens is a constant
// relative to the working directory, so before start-up the program moves
// into the folder that holds the data, wherever it was started from.
//
// A show folder holds data/ with the committed shaders (data/shaders/) and
// vellumar_shaders/; the generated data lives beside them. Looked for, in
// order: the folder --data names (only there, when given); the current
// folder; the source folder the build was configured from.
#pragma once

#include <string>

// Finds the show folder and makes it the working directory. False with one
// line in *error naming the folders looked in and --data when none holds
// the data.
bool EnterShowFolder(const std::string& data_dir, std::string* error);

// A path the user gave on the command line, relative to the folder the
// program was started in, made absolute so that it still names the same
// file once the working directory has moved. Absolute paths, empty ones and
// any path while the program has not moved come back as they are.
std::string FromStartFolder(const std::string& path);
