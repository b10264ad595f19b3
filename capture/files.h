// Output files: each is written under a temporary name beside its final one
// and renamed when complete, so a failed or interrupted capture leaves no
// partial file under the final name. Temporary files still present when the
// process ends (normally, by exit() anywhere, or on SIGINT/SIGTERM) are removed.
#pragma once

#include <string>

// Makes the folder that will hold path (and its parents) and checks that a
// file can be created there by creating the temporary file. Returns the
// temporary name, or "" with the reason in *error.
std::string PrepareOutputFile(const std::string& path, std::string* error);

// Makes a folder (and its parents) and checks that files can be created in
// it. False with the reason in *error.
bool PrepareOutputFolder(const std::string& dir, std::string* error);

// A temporary name beside path, removed at exit unless committed.
std::string TemporaryNameFor(const std::string& path);

// Renames the temporary file to its final name. False with the reason.
bool CommitOutputFile(const std::string& temporary, const std::string& path, std::string* error);

// Removes a temporary file now (after a failure).
void DiscardOutputFile(const std::string& temporary);
