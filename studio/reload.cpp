/*
 * Turns a path into a target (a kind and a table index), rebuilds or rereads that target and
 * reports the outcome as a ReloadResult. A single path takes the same route as a poll's batch,
 * while the full reload walks the tables directly. Shaders and images are handled one by one; the
 * two timeline files depend on each other, so what is tried, and in which order, depends on which
 * of them changed.
 */
#include "studio/reload.h"

#include "engine/render/assets.h"
#include "engine/render/image.h"
#include "engine/render/shaders.h"
#include "engine/timeline/mapping.h"
#include "engine/timeline/timeline.h"

// The files start-up reads the timeline from.
static const char* const MIDI_PATH = "data/music/music.mid";
static const char* const MAPPING_PATH = "data/music/mapping.txt";

// Slot 0 is left out of both path matching and the full reload. SHADER_SLOTS is one past the last
// slot visited.
static const int FIRST_SHADER_SLOT = 1;
static const int SHADER_SLOTS = 10;
static const int LOADED_IMAGES = 36;  // every entry but tex_noise

enum TargetKind { TARGET_SHADER, TARGET_IMAGE, TARGET_MIDI, TARGET_MAPPING };

// What a path belongs to: a shader slot, an image entry or a timeline file.
struct Target {
    TargetKind kind;
    // A shader slot or an image table index; 0 for the timeline kinds, so that two targets of the
    // same file compare equal.
    int index;
    bool operator==(const Target& other) const { return kind == other.kind && index == other.index; }
};

static bool EndsWith(const std::string& text, const std::string& end)
{
    // The size test must come first: for a text shorter than the ending the subtraction would wrap
    // round and compare would throw.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

static bool TargetOf(const std::string& path, Target* target)
{
    if (path == MIDI_PATH) {
        *target = {TARGET_MIDI, 0};
        return true;
    }
    if (path == MAPPING_PATH) {
        *target = {TARGET_MAPPING, 0};
        return true;
    }
    if (EndsWith(path, ".vs") || EndsWith(path, ".fs")) {
        // Both endings are three characters long, so NAME.vs and NAME.fs give the same base and so
        // the same slot.
        std::string base = path.substr(0, path.size() - 3);
        for (int slot = FIRST_SHADER_SLOT; slot < SHADER_SLOTS; slot++) {
            if (base != shaderss[slot]) continue;
            *target = {TARGET_SHADER, slot};
            return true;
        }
    }
    for (int i = 0; i < LOADED_IMAGES; i++) {
        if (path != texturess[i]) continue;
        *target = {TARGET_IMAGE, i};
        return true;
    }
    return false;
}

static ReloadResult Result(const std::string& what, bool ok, const std::string& log, bool timeline = false)
{
    ReloadResult result;
    result.what = what;
    result.ok = ok;
    result.log = log;
    // Set only on success: after a failure the old timeline is still in use and the parameter
    // driver has nothing to catch up with.
    result.timeline_changed = ok && timeline;
    return result;
}

static ReloadResult ReloadShaderSlot(int slot)
{
    ShaderBuild build = RebuildShader(slot);
    return Result(shaderss[slot], build.ok, build.log);
}

static ReloadResult ReloadImage(int index)
{
    std::string error;
    bool ok = ReloadTexture((GLuint)textures[index], texturess[index], 1, &error);
    // Decoding again gives the picture its mipmapped filter back; a picture
    // drawn at screen scale keeps sampling level 0 while the window holds it.
    if (ok) UpdateImageFiltering();
    return Result(texturess[index], ok, ok ? std::string() : error + "\n");
}

// One timeline file alone, against the other one in use; failing that, and
// when asked, together with the other file as it is on disk.
static ReloadResult ReloadTimelineFile(TargetKind kind, bool try_together)
{
    bool midi = kind == TARGET_MIDI;
    const char* path = midi ? MIDI_PATH : MAPPING_PATH;
    const char* other = midi ? MAPPING_PATH : MIDI_PATH;
    std::string error, together_error;
    bool ok = midi ? ReloadMIDIEventList(MIDI_PATH, nullptr, &error) : ReloadMapping(MAPPING_PATH, &error);
    if (ok) return Result(path, true, std::string(), true);
    if (!try_together) return Result(path, false, error + "\n");
    // This call is the same whichever file changed. The result names only the changed file, so the
    // log tells that the other was read too, even though ok is true.
    if (ReloadMIDIEventList(MIDI_PATH, MAPPING_PATH, &together_error))
        return Result(path, true, std::string("read together with ") + other + "\n", true);
    std::string log = error + "\n";
    // The reason from the attempt alone stays first, as that is the line ReloadLine prints; the
    // second is added only when it says something new.
    if (together_error != error) log += "read together: " + together_error + "\n";
    return Result(path, false, log);
}

// Both timeline files, together first; if that fails, each alone, since one
// of them may still fit the other one in use.
static std::vector<ReloadResult> ReloadBothTimelineFiles()
{
    std::string error;
    if (ReloadMIDIEventList(MIDI_PATH, MAPPING_PATH, &error))
        return {Result(MIDI_PATH, true, std::string(), true), Result(MAPPING_PATH, true, std::string(), true)};
    // Reading them together has just failed, so neither call tries it again. The MIDI file goes
    // first, and the mapping is then tried against whichever MIDI list is in use after that. One
    // may succeed and the other fail.
    return {ReloadTimelineFile(TARGET_MIDI, false), ReloadTimelineFile(TARGET_MAPPING, false)};
}

std::string ReloadLine(const ReloadResult& result)
{
    if (result.ok) return "studio: reloaded " + result.what;
    // With no newline in the log, find gives npos and substr takes all of it.
    return "studio: reload failed: " + result.what + ": " + result.log.substr(0, result.log.find('\n'));
}

std::vector<ReloadResult> ReloadChangedFiles(const std::vector<std::string>& paths)
{
    std::vector<Target> targets;
    bool midi = false, mapping = false;
    for (const std::string& path : paths) {
        Target target;
        if (!TargetOf(path, &target)) continue;
        // Both flags are settled over all the paths before anything is reloaded, so the first
        // timeline file met below already knows whether the other changed too.
        midi = midi || target.kind == TARGET_MIDI;
        mapping = mapping || target.kind == TARGET_MAPPING;
        bool seen = false;
        for (const Target& t : targets) seen = seen || t == target;
        if (!seen) targets.push_back(target);
    }

    std::vector<ReloadResult> results;
    bool timeline_done = false;
    for (const Target& target : targets) {
        if (target.kind == TARGET_SHADER) {
            results.push_back(ReloadShaderSlot(target.index));
        } else if (target.kind == TARGET_IMAGE) {
            results.push_back(ReloadImage(target.index));
        } else if (!timeline_done) {
            // The timeline files at the place of the first of them.
            std::vector<ReloadResult> timeline;
            // For mapping.txt, a shader and music.mid in that order, the results are MIDI,
            // mapping, shader: the pair is done at the first target, and timeline_done skips the
            // third.
            if (midi && mapping) timeline = ReloadBothTimelineFiles();
            else timeline.push_back(ReloadTimelineFile(target.kind, true));
            results.insert(results.end(), timeline.begin(), timeline.end());
            timeline_done = true;
        }
    }
    return results;
}

bool ReloadChangedFile(const std::string& path, ReloadResult* result)
{
    std::vector<ReloadResult> results = ReloadChangedFiles({path});
    // One path gives at most one target, and a timeline file on its own gives one result, so the
    // front one is the whole answer.
    if (results.empty()) return false;
    *result = results.front();
    return true;
}

std::vector<ReloadResult> ReloadEverything()
{
    std::vector<ReloadResult> results;
    for (int slot = FIRST_SHADER_SLOT; slot < SHADER_SLOTS; slot++) results.push_back(ReloadShaderSlot(slot));
    for (int i = 0; i < LOADED_IMAGES; i++) results.push_back(ReloadImage(i));
    std::vector<ReloadResult> timeline = ReloadBothTimelineFiles();
    results.insert(results.end(), timeline.begin(), timeline.end());
    return results;
}
