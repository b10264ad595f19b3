// Live reloading: from a changed file to the table entry or timeline file it
// belongs to, rebuilt or read again while the show runs.
//
// Paths are relative to the working directory, as every path of the show
// and as the watcher reports them for the folders "data/shaders", "data/gfx"
// and "data/music":
//   data/shaders/NAME.vs, .fs  the shader slot whose base path is data/shaders/NAME
//   data/gfx/FILE              the image table entry of that file (noise.jpg,
//                              which is never loaded, is not one)
//   data/music/mapping.txt     the mapping file
//   data/music/music.mid       the MIDI file
// Any other path is not ours.
//
// A failed reload keeps what is in use: the old program, the old picture,
// the old mapping table or timeline. These functions print nothing: each
// result is one line for the studio to print (ReloadLine) and a full log for
// its overlay. They need the GL context, run on the main thread, and are
// meant for after loading (assets_loaded).
#pragma once

#include <string>
#include <vector>

struct ReloadResult {
    std::string what;               // "data/shaders/NAME" for a shader pair, else the file's path
    bool ok = false;
    std::string log;                // lines ending in '\n'; when !ok the first says why
    bool timeline_changed = false;  // the timeline or mapping table was replaced: the parameter
                                    // driver must be brought to the music time
};

// "studio: reloaded WHAT", or "studio: reload failed: WHAT: FIRST LOG LINE".
std::string ReloadLine(const ReloadResult& result);

// Reloads what one changed path belongs to. False, with *result untouched,
// when the path is not ours.
bool ReloadChangedFile(const std::string& path, ReloadResult* result);

// Reloads what the paths of one poll belong to, each thing once, in the
// order of their first path: the two files of a shader pair give one
// rebuild. Paths that are not ours are skipped.
//
// The MIDI file and the mapping file must agree on track names. When both
// changed they are read together; a file that does not fit the other one in
// use (a track renamed in both, saved one after the other) is also tried
// together with the other file as it is on disk.
std::vector<ReloadResult> ReloadChangedFiles(const std::vector<std::string>& paths);

// Reloads everything now (the R key): shader slots 1 to 9, images 0 to 35,
// then the MIDI file and the mapping file, one result each.
std::vector<ReloadResult> ReloadEverything();
