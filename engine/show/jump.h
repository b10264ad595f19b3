// Jumps: the whole show brought to a music time exactly as the audience sees
// it there.
//
// What the audience sees is the straight run: the show drawn from its start
// at a steady frame rate, as vornak-capture draws it from 0. Frame n of that
// run shows music sample n * 44100 / grid_fps; before it the logic steps run
// as often as the show's 16 ms timer ticks between the two frames' times (at
// least once), and one more runs after it. A jump to time T gives the state
// that run has once every frame before T is drawn, with the logic steps of a
// frame at T done: the next frame drawn is the run's frame at T (for a time
// between two frames of the grid, the frame the run would draw if one came
// at T).
//
// The state a jump brings is of two kinds:
// - what the logic and the scenes keep (the playlist and the scene's start,
//   the console and the typing, the parameter driver, the eye's beat and
//   rooms, the logo's step clock, the random generator, the frame counter,
//   the video): replayed without drawing, frame by frame from 0, at every
//   jump;
// - what four scenes build up over frames in their targets (the lead mask in
//   fb and fb2, the cop scene and the red circle in fake_framebuffer, the eye
//   in fb between its clears): a quick jump starts it fresh; the pre-roll
//   draws, silently, the frames the picture at T depends on since the last
//   moment its targets were independent of what came before (a clear, or as
//   many frames as the blends take to forget, measured), and makes it exact.
#pragma once

#include <cstdint>

// The straight run's frame rate: 60, or the capture's --fps. Set before the
// first jump.
extern int grid_fps;

// The first music sample of grid frame n.
int64_t GridFrameSample(int64_t n);
// How many grid frames show samples before `sample`.
int64_t GridFramesBefore(int64_t sample);

// The quick jump. Moves the soundtrack to ms (the sample frame nearest to
// it, or the soundtrack's end) and brings every subsystem's state to the
// music time it lands on; the offscreen targets start fresh. A playing
// soundtrack plays on from there, a paused one stays paused, one that has
// not started yet starts there. Then, when the picture there builds on
// earlier frames, a pre-roll is pending (PreRollStep makes it exact).
// Returns the music time landed on (millis).
float JumpTo(float ms);
// The same to a sample frame of the soundtrack.
float JumpToSample(int64_t sample);
// How many jumps (JumpTo, JumpToSample) there have been: MTC out tells a jump from the clock's run by it.
extern unsigned long jump_count;

// The state of the straight run at music time ms (the logic, the scenes'
// own state, the frame counter, the video) without moving the soundtrack or
// touching the targets: for a timeline read again.
void SeekShowState(float ms);

// The pre-roll of the last jump. PreRollStep draws its frames for about
// budget_ms of wall time (0: all of them) and returns true once it is done:
// the state is then the landing's again and the next frame drawn is exact.
// The frames are drawn into the targets and the post pass's framebuffer,
// never presented. Between steps the show's state is the pre-roll's, not
// the landing's: draw nothing else until it is done or cancelled.
bool PreRollPending();
bool PreRollStep(double budget_ms);
// Drops a pending pre-roll and puts the landing's state back (with fresh
// targets, as the quick jump left them).
void PreRollCancel();
// The pre-roll's frames drawn and in all (for the studio's overlay).
long PreRollFramesDone();
long PreRollFramesTotal();

// The lead mask's and the cop scene's targets never forget what came
// before, so their pre-roll starts at the show's start; every pre-roll
// keeps the targets it draws there every 10 s of the grid (checkpoints),
// and later pre-rolls start from the nearest one instead. Forget them when
// what the scenes draw changes (a shader, a picture or the timeline read
// again); those of another size than the targets' are forgotten by
// themselves.
void ForgetPreRollCheckpoints();

// The video's clock in the studio: seconds of music time, as the frame loop
// last read it, so that pausing the music holds the video too. Given to the
// player with OggPlayer::use_clock before start-up.
double VideoClockSeconds();
// Sets that clock from millis; call before each frame is drawn.
void UpdateVideoClock();
// What the clock the video follows reads with the music at a sample: by
// default VideoClockSeconds' reading there; the capture's virtual clock
// counts samples. A jump into the video scene seeks the video to this
// clock's reading less its reading at the scene's first frame, as a run's
// video counts from where it started.
extern double (*video_clock_at_sample)(int64_t sample);

// Installation mode (--loop): once the music has played to the soundtrack's
// end, the show starts again from 0 as a fresh run has it there (the
// transport's jump to 0, the soundtrack playing on from there) and the line
// "--- VORNAK ENGINE: the end; the show starts again (round N)" is written.
// Does nothing before the music has started or before its end. True when
// it started again.
struct Transport;
bool StartAgainAtEnd(const Transport& transport);
