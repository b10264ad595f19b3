// The show's scenes: one render callback each (scene 0, the loader, is in
// engine/scenes/loader.h). Each draws into the offscreen targets and leaves
// its image in fake_framebuffer for the post pass; the shared geometry and
// uniform setters are in engine/render/draw.h.
#pragma once

void LeadMaskScene();    // scene 1
void CopScene();         // scene 2
void VedodeScene();      // scene 3, the video
void LongScene();        // scene 4
void EyeScene();         // scene 5
void RedCircleScene();   // scene 6
void ZandoThreeScene();  // scene 7, the three-D logo

// The capsule pass of the lead mask scene: the capsule model, lit by the
// fixed-function pipeline, into whatever target is bound, with the blend
// function and texture environment left by the pass before. Leaves depth
// test, lighting and normalisation off again.
void kapsule_render();

// Draws the capsule once, at the end of loading, into a single pixel of the
// scene image, with pass 4's blend function and texture environment, and
// puts every state it touched back. The software renderer compiles its code
// for the lit fixed-function draw at the first draw with that state; without
// this that happens in the middle of the capsule's 200 ms flash (a dropped
// frame or two) and adds some 3 MB at 37 s into the show.
void WarmUpKapsule();

// Eye scene state, kept for the whole run. beatmode flips at every clear of
// fb (text overlay while 1); noclearframes counts frames since that clear;
// eye_feedback_tex is the copy of fb that the feedback pass samples.
extern int beatmode;
extern int noclearframes;
extern unsigned int eye_feedback_tex;

// The eye scene's state for one frame, from the parameter slots: a beat
// (note 65 on the accent slot) or more than 200 frames without one clears
// fb and flips beatmode; while an accent note is held a room is picked at
// random (room_texnum). Returns whether fb is cleared this frame. Called
// once per frame, before the passes.
bool StepEyeBeat();
// Whether StepEyeBeat, called now, would clear fb (without calling it).
bool EyeClearsNextFrame();

// Whether the red circle's frame drawn now (by the frame counter) clears
// the picture it builds up: one frame in 500.
bool RedCircleClears();

// Video scene state: 1 once playback has been started; 0 at start.
extern int video_started;

// Logo scene state, zero at start and never reset: the step clock, the scene
// time of the first frame at the front limit, the scene time the pan began,
// and the time since then.
extern float stepmillis;
extern float startti;
extern float startti2;
extern float pantime;

// The logo's step clock for one frame at scene time m: moves the state above
// on and returns the logo's distance (zoom), at most -0.5, the front limit.
// Called once per frame.
float StepLogoClock(float m);
