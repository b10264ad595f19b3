// The scenes' own state, frame by frame, for the jumps (engine/show/jump.h).
//
// What a scene keeps from one frame to the next is part of its state: the
// eye scene's beat (beatmode, noclearframes, the room it shows, and the
// random generator it draws from), the logo's step clock (stepmillis,
// startti, startti2, pantime), whether the video has started. A jump
// replays it frame by frame from the start of a run.
#pragma once

// The video as a run has it just before a frame is drawn: not started yet
// (before its scene, or at the scene's first frame, which starts it),
// playing from video time `seconds` (the video's clock now less its reading
// at the scene's first frame), or over (a run's video has ended or is no
// longer drawn: stopped and back at its start).
enum VideoPlace { VIDEO_NOT_STARTED, VIDEO_PLAYING, VIDEO_OVER };
void PlaceVideo(VideoPlace place, double seconds);

// The scenes' own state as a run begins it: the eye's beat and room, the
// logo's step clock, the video not started.
void ResetSceneState();

// What drawing one frame of the running scene does to the scenes' own state,
// without drawing it: the eye's beat (and its draw from the random
// generator), the logo's step clock, the video's start (the player is left
// alone: SeekVideoScene places it). Returns whether the frame clears the
// eye's feedback target.
bool StepSceneFrameState();
