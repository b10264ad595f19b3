// The music clock and the running scene: what every subsystem reads to know
// where the show is. The soundtrack (engine/music/) sets millis, the
// playlist (engine/show/playlist.h) the scene; the scenes' intervals in
// music time are fixed.
#pragma once

extern int current_scene;          // running scene, 0 at start; only the playlist changes it
extern float millis;               // music clock: milliseconds of soundtrack playback
extern float scene_start_millis;   // millis when the running scene became current

// The scene 1 to 7 whose half-open interval [start, end) of music time
// holds ms; 0 for a time outside every interval (negative, 320000 or more,
// NaN).
int SceneAtMillis(float ms);

// Where scene 1 to 7 begins and ends in music time (ms): the playlist's
// interval for it, [start, end). Scene 0 and numbers outside 1-7 give 0.
float SceneStartMillis(int scene);
float SceneEndMillis(int scene);
