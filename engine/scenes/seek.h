// Bringing the scenes' own state to a music time, as a run from 0 leaves it.
//
// What a scene keeps from one frame to the next is part of its state: the
// eye scene's beat (beatmode, noclearframes, the room it shows), the logo's
// step clock (stepmillis, startti, startti2, pantime), whether the video has
// started. Where it advances once per drawn frame, it is brought to a time as
// a run drawing 60 frames a second from the scene's start leaves it for the
// frame drawn at that time. What a scene builds up over frames in its
// offscreen targets is not rebuilt: the targets start fresh (ResetTargets).
#pragma once

// The eye and logo scenes' state for the frame drawn at music time ms, the
// frames of such a run before it having been drawn. On the way it moves the
// parameter driver (ResetShaderParams, CatchUpShaderParams), so bring the
// driver to ms afterwards (SeekShaderParams). It also restarts the C
// library's random generator as a run starts it and draws from it as those
// frames did, so the rooms flicker as they would.
void SeekSceneState(float ms);

// The video scene at music time ms: before the scene, the video is back at
// its start and not playing (it starts on the scene's first frame, as in a
// run); inside it, it plays from the frame due at ms less the scene's start;
// after it, it is stopped (a run's video has ended or is no longer drawn).
void SeekVideoScene(float ms);
