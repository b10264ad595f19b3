// MIDI Time Code: timecodes and their times at each rate (drop-frame
// minutes included), the decoder of quarter-frame and full-frame messages,
// the chase that the decoder's time drives, and what MTC out sends for the
// show's time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "live/chase.h"
#include "live/mtc.h"
#include "live/mtc_out.h"

namespace {

TEST(LiveMtc, TimecodesAtEachRateCountFramesAndTime)
{
    const struct {
        Timecode tc;
        long frame;
        double ms;
    } cases[] = {
        {{0, 0, 1, 0, MTC_24}, 24, 1000.0},
        {{0, 0, 0, 23, MTC_24}, 23, 23 * 1000.0 / 24},
        {{1, 0, 0, 0, MTC_24}, 86400, 3600000.0},
        {{0, 1, 0, 0, MTC_25}, 1500, 60000.0},
        {{10, 0, 0, 24, MTC_25}, 900024, 36000960.0},
        {{0, 0, 0, 29, MTC_30}, 29, 29 * 1000.0 / 30},
        {{23, 59, 59, 29, MTC_30}, 2591999, 2591999 * 1000.0 / 30},
        // 29.97 drop-frame: 00:01:00;00 and ;01 do not exist.
        {{0, 0, 59, 29, MTC_2997_DROP}, 1799, 1799 * 1001.0 / 30},
        {{0, 1, 0, 2, MTC_2997_DROP}, 1800, 1800 * 1001.0 / 30},
        {{0, 2, 0, 2, MTC_2997_DROP}, 3598, 3598 * 1001.0 / 30},
        {{0, 9, 59, 29, MTC_2997_DROP}, 17981, 17981 * 1001.0 / 30},
        {{0, 10, 0, 0, MTC_2997_DROP}, 17982, 17982 * 1001.0 / 30},   // every tenth minute keeps them
        {{0, 10, 0, 1, MTC_2997_DROP}, 17983, 17983 * 1001.0 / 30},
        {{0, 11, 0, 2, MTC_2997_DROP}, 19782, 19782 * 1001.0 / 30},
        {{1, 0, 0, 0, MTC_2997_DROP}, 107892, 107892 * 1001.0 / 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(TimecodeText(c.tc));
        EXPECT_TRUE(TimecodeValid(c.tc));
        EXPECT_EQ(TimecodeFrameNumber(c.tc), c.frame);
        EXPECT_NEAR(TimecodeMs(c.tc), c.ms, 1e-6);
        Timecode back = TimecodeOfFrame(c.frame, c.tc.rate);
        EXPECT_EQ(TimecodeText(back), TimecodeText(c.tc));
    }
    const Timecode invalid[] = {
        {0, 1, 0, 0, MTC_2997_DROP}, {0, 1, 0, 1, MTC_2997_DROP}, {0, 0, 0, 24, MTC_24},
        {0, 0, 0, 25, MTC_25},       {0, 0, 0, 30, MTC_30},       {24, 0, 0, 0, MTC_30},
        {0, 60, 0, 0, MTC_30},       {0, 0, 60, 0, MTC_30},
    };
    for (const Timecode& tc : invalid) EXPECT_FALSE(TimecodeValid(tc)) << TimecodeText(tc);
}

// The eight quarter-frame messages of tc, written out by hand.
std::vector<std::vector<unsigned char>> QuarterFrames(const Timecode& tc)
{
    const int nibbles[8] = {tc.frames & 15, tc.frames >> 4,  tc.seconds & 15, tc.seconds >> 4,
                            tc.minutes & 15, tc.minutes >> 4, tc.hours & 15,  (tc.hours >> 4) | tc.rate << 1};
    std::vector<std::vector<unsigned char>> messages;
    for (int piece = 0; piece < 8; piece++)
        messages.push_back({0xF1, (unsigned char)(piece << 4 | nibbles[piece])});
    return messages;
}

// Feeds the sequence of tc, one quarter frame every quarter_ms from start_ms.
void Feed(MtcDecoder* d, const Timecode& tc, double start_ms, double quarter_ms)
{
    std::vector<std::vector<unsigned char>> messages = QuarterFrames(tc);
    for (int piece = 0; piece < 8; piece++)
        ASSERT_TRUE(MtcFeed(d, messages[piece].data(), 2, start_ms + piece * quarter_ms));
}

TEST(LiveMtc, TheDecoderFollowsQuarterFramesAndLocates)
{
    MtcDecoder d;
    for (int piece = 0; piece < 8; piece++) EXPECT_EQ(MtcQuarterFrameData({1, 2, 3, 4, MTC_25}, piece),
                                                      QuarterFrames({1, 2, 3, 4, MTC_25})[piece][1]);
    Feed(&d, {0, 0, 10, 0, MTC_25}, 1000.0, 10.0);
    ASSERT_TRUE(d.known);
    // Piece 7 came 1.75 frames after the frame it names began.
    EXPECT_DOUBLE_EQ(MtcTimeAt(d, 1070.0), 10070.0);
    EXPECT_DOUBLE_EQ(MtcTimeAt(d, 1100.0), 10100.0);

    // The next sequence: each quarter frame a quarter of a frame on, and a
    // late one does not pull the time back.
    std::vector<std::vector<unsigned char>> next = QuarterFrames({0, 0, 10, 2, MTC_25});
    ASSERT_TRUE(MtcFeed(&d, next[0].data(), 2, 1080.0));
    ASSERT_TRUE(MtcFeed(&d, next[1].data(), 2, 1096.0));
    EXPECT_DOUBLE_EQ(MtcTimeAt(d, 1100.0), 10100.0);

    // A jump: the new time as soon as its sequence is complete.
    Feed(&d, {0, 5, 0, 0, MTC_25}, 1160.0, 10.0);
    EXPECT_DOUBLE_EQ(MtcTimeAt(d, 1230.0), 300070.0);
    EXPECT_LT(MtcSilenceMs(d, 1240.0), 11.0);

    // Drop-frame, after a dropout: the sequence is read whole again.
    Feed(&d, {0, 1, 0, 2, MTC_2997_DROP}, 5000.0, 1001.0 / 120);
    EXPECT_NEAR(MtcTimeAt(d, 5000.0 + 7 * 1001.0 / 120), (1800 + 1.75) * 1001.0 / 30, 1e-6);

    // A full-frame message: a locate, standing.
    const unsigned char full[10] = {0xF0, 0x7F, 0x7F, 0x01, 0x01, (unsigned char)(MTC_24 << 5 | 1), 2, 3, 4, 0xF7};
    EXPECT_TRUE(MtcFeed(&d, full, 10, 6000.0));
    EXPECT_TRUE(MtcTakeLocate(&d));
    EXPECT_FALSE(MtcTakeLocate(&d));
    EXPECT_FALSE(d.running);
    EXPECT_DOUBLE_EQ(MtcTimeAt(d, 9000.0), TimecodeMs({1, 2, 3, 4, MTC_24}));
}

TEST(LiveMtc, TheDecoderWaitsForAWholeSequenceInOrder)
{
    const struct {
        const char* name;
        std::vector<std::vector<unsigned char>> messages;
        bool is_mtc;
    } cases[] = {
        {"pieces in reverse", {}, true},
        {"a piece missing", {}, true},
        {"an invalid timecode (frame 30 at 30 fps)", QuarterFrames({0, 0, 0, 30, MTC_30}), true},
        {"not MTC", {{0x90, 60, 100}, {0xF1}, {0xF1, 0x80}, {0xF0, 0x7F, 0x7F, 0x01, 0x02, 0, 0, 0, 0, 0xF7}}, false},
    };
    std::vector<std::vector<unsigned char>> sequence = QuarterFrames({0, 0, 10, 0, MTC_25});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<unsigned char>> messages = c.messages;
        if (messages.empty()) {
            messages = sequence;
            if (std::string(c.name) == "pieces in reverse") std::reverse(messages.begin(), messages.end());
            else messages.erase(messages.begin() + 5);
        }
        MtcDecoder d;
        for (size_t i = 0; i < messages.size(); i++)
            EXPECT_EQ(MtcFeed(&d, messages[i].data(), (int)messages[i].size(), 1000.0 + 10.0 * i), c.is_mtc);
        EXPECT_FALSE(d.known);
    }
}

// A chase at 25 fps, 01:00:00:00 being music time 0.
struct ChaseRun {
    MtcDecoder decoder;
    Chase chase;
    ChaseRun()
    {
        chase.offset_ms = -3600000.0;
        chase.end_ms = 322000.0;
    }
    // Quarter frames from tc on, one sequence, from start_ms.
    void Run(const Timecode& tc, double start_ms) { Feed(&decoder, tc, start_ms, 10.0); }
    std::string Step(double now, double music, bool paused)
    {
        ChaseAction a = ChaseStep(&chase, &decoder, now, music, paused);
        const char* kinds[] = {"nothing", "jump", "play at", "pause at", "pause"};
        std::string text = kinds[a.kind];
        if (a.kind != CHASE_NOTHING && a.kind != CHASE_PAUSE) text += " " + std::to_string((long)std::lround(a.ms));
        return text;
    }
};

TEST(LiveMtc, TheChaseLocksFollowsJumpsAndPausesOnDropout)
{
    ChaseRun r;
    EXPECT_EQ(r.Step(0.0, 0.0, true), "nothing");   // no timecode yet

    r.Run({1, 0, 10, 0, MTC_25}, 1000.0);
    EXPECT_EQ(r.Step(1072.0, 0.0, true), "play at 10072");
    // Locked: two frames (80 ms) either way is close enough.
    r.Run({1, 0, 10, 2, MTC_25}, 1080.0);
    EXPECT_EQ(r.Step(1150.0, 10150.0 - 79.0, false), "nothing");
    EXPECT_EQ(r.Step(1150.0, 10150.0 + 79.0, false), "nothing");
    EXPECT_EQ(r.Step(1150.0, 10150.0 + 81.0, false), "jump 10150");
    // The timecode jumps: the show follows once the estimate has settled,
    // a sequence later.
    r.Run({1, 3, 20, 0, MTC_25}, 1160.0);
    EXPECT_EQ(r.Step(1230.0, 10230.0, false), "nothing");
    r.Run({1, 3, 20, 2, MTC_25}, 1240.0);
    EXPECT_EQ(r.Step(1310.0, 10310.0, false), "jump 200150");

    // Held up for 200 ms, the quarter frames come back where the show played
    // on to: no jump.
    EXPECT_EQ(r.Step(1510.0, 200350.0, false), "nothing");
    r.Run({1, 3, 20, 7, MTC_25}, 1440.0);
    EXPECT_EQ(r.Step(1520.0, 200360.0, false), "nothing");
    // It stops: a second of running on, then a pause, once.
    EXPECT_EQ(r.Step(1510.0 + 500.0, 200850.0, false), "nothing");
    EXPECT_EQ(r.Step(1510.0 + 999.0, 201349.0, false), "nothing");
    EXPECT_EQ(r.Step(1510.0 + 1001.0, 201351.0, false), "pause");
    EXPECT_EQ(r.Step(1510.0 + 3000.0, 201351.0, true), "nothing");

    // It comes back elsewhere: locked there, playing.
    r.Run({1, 1, 0, 0, MTC_25}, 9000.0);
    EXPECT_EQ(r.Step(9070.0, 201351.0, true), "play at 60070");

    // A locate while it stands: the show shows the place, paused.
    const unsigned char full[10] = {0xF0, 0x7F, 0x7F, 0x01, 0x01, (unsigned char)(MTC_25 << 5 | 1), 2, 0, 0, 0xF7};
    MtcFeed(&r.decoder, full, 10, 20000.0);
    EXPECT_EQ(r.Step(20001.0, 60070.0, false), "pause at 120000");
}

TEST(LiveMtc, ALockMoreThanAVideoFrameOffIsPutRightOnceItLasts)
{
    ChaseRun r;
    // Sequences of 01:00:10:00 on, one every 80 ms from 1000 ms, until end_ms.
    long frame = TimecodeFrameNumber({1, 0, 10, 0, MTC_25});
    double fed = 1000.0;
    auto run_until = [&](double end_ms) {
        for (; fed + 70.0 <= end_ms; fed += 80.0, frame += 2) r.Run(TimecodeOfFrame(frame, MTC_25), fed);
    };
    auto music = [&](double now, double late) { return now + 9000.0 - late; };   // 10070 at 1070
    run_until(1070.0);
    EXPECT_EQ(r.Step(1070.0, 0.0, true), "play at 10070");
    // 20 ms late: left alone for 300 ms, then put right.
    run_until(1150.0);
    EXPECT_EQ(r.Step(1150.0, music(1150.0, 20.0), false), "nothing");
    run_until(1390.0);
    EXPECT_EQ(r.Step(1390.0, music(1390.0, 20.0), false), "nothing");
    run_until(1470.0);
    EXPECT_EQ(r.Step(1470.0, music(1470.0, 20.0), false), "jump 10470");
    // Late again: not before two seconds have passed since.
    run_until(2430.0);
    EXPECT_EQ(r.Step(2430.0, music(2430.0, 20.0), false), "nothing");
    run_until(3470.0);
    EXPECT_EQ(r.Step(3470.0, music(3470.0, 20.0), false), "jump 12470");
    // Within a video frame, nothing however long it lasts.
    run_until(6990.0);
    EXPECT_EQ(r.Step(6990.0, music(6990.0, 16.0), false), "nothing");
    run_until(7710.0);
    EXPECT_EQ(r.Step(7710.0, music(7710.0, 16.0), false), "nothing");
}

TEST(LiveMtc, JumpsThatLandLateAreAimedAheadByWhatTheyLost)
{
    ChaseRun r;
    long frame = TimecodeFrameNumber({1, 0, 10, 0, MTC_25});
    double fed = 1000.0;
    auto run_until = [&](double end_ms) {
        for (; fed + 70.0 <= end_ms; fed += 80.0, frame += 2) r.Run(TimecodeOfFrame(frame, MTC_25), fed);
    };
    run_until(1070.0);
    EXPECT_EQ(r.Step(1070.0, 0.0, true), "play at 10070");
    // The music waited 50 ms while the jump ran: it is 50 ms behind.
    run_until(1160.0);
    ChaseLanded(&r.chase, r.decoder, 1160.0, 10110.0);
    EXPECT_NEAR(r.chase.lead_ms, 50.0, 1e-6);
    // Over a video frame behind for 300 ms: the correction aims 50 ms ahead;
    // the music waits there while the jump runs and is on time after it.
    run_until(1430.0);
    EXPECT_EQ(r.Step(1430.0, 10430.0 - 30.0, false), "nothing");
    run_until(1740.0);
    EXPECT_EQ(r.Step(1740.0, 10740.0 - 30.0, false), "jump 10790");
    run_until(1790.0);
    ChaseLanded(&r.chase, r.decoder, 1790.0, 10790.0);
    EXPECT_NEAR(r.chase.lead_ms, 50.0, 1e-6);
    // A show whose music plays on while it jumps lands ahead: the lead goes.
    ChaseLanded(&r.chase, r.decoder, 1790.0, 10790.0 + 50.0);
    EXPECT_NEAR(r.chase.lead_ms, 0.0, 1e-6);
}

TEST(LiveMtc, ATimecodeOutsideTheShowHoldsItAtTheEdge)
{
    ChaseRun r;
    r.Run({0, 59, 59, 0, MTC_25}, 1000.0);   // one second before the show's start
    EXPECT_EQ(r.Step(1070.0, 5000.0, false), "pause at 0");
    r.Run({0, 59, 59, 2, MTC_25}, 1080.0);
    EXPECT_EQ(r.Step(1150.0, 0.0, true), "nothing");
    r.Run({1, 0, 0, 0, MTC_25}, 2000.0);
    EXPECT_EQ(r.Step(2070.0, 0.0, true), "play at 70");
    r.Run({1, 6, 0, 0, MTC_25}, 3000.0);   // past the end (322 s)
    r.Run({1, 6, 0, 2, MTC_25}, 3080.0);
    EXPECT_EQ(r.Step(3150.0, 1150.0, false), "pause at 322000");
}

// MTC out's steps, read back as a receiver reads them: the full-frame
// messages, and the frame each whole quarter-frame sequence names.
struct OutRun {
    MtcOutState state;
    std::vector<long> full_frames;   // the frames they name
    std::vector<long> sequences;     // the frames the sequences name
    int pieces[8] = {};
    int next_piece = -1;
    int out_of_order = 0;            // pieces that broke a sequence (a new piece 0 excepted)

    explicit OutRun(int rate) { state.rate = rate; }
    void Step(double ms, bool playing, unsigned long jumps)
    {
        std::vector<MtcOutMessage> messages;
        MtcOutStep(&state, ms, playing, jumps, &messages);
        for (const MtcOutMessage& m : messages) Read(m);
    }
    void Read(const MtcOutMessage& m)
    {
        if (m.size == 10) {
            Timecode tc = {m.bytes[5] & 31, m.bytes[6], m.bytes[7], m.bytes[8], m.bytes[5] >> 5};
            full_frames.push_back(TimecodeFrameNumber(tc));
            next_piece = -1;
            return;
        }
        int piece = m.bytes[1] >> 4;
        if (piece != 0 && piece != next_piece) {
            out_of_order += next_piece >= 0;   // before a first piece 0 the receiver just waits
            return;
        }
        pieces[piece] = m.bytes[1] & 15;
        next_piece = piece + 1;
        if (piece < 7) return;
        Timecode tc = {pieces[6] | (pieces[7] & 1) << 4, pieces[4] | pieces[5] << 4, pieces[2] | pieces[3] << 4,
                       pieces[0] | pieces[1] << 4, pieces[7] >> 1};
        sequences.push_back(TimecodeFrameNumber(tc));
    }
    // Whether each sequence names the frame two after the one before.
    bool SequencesRunOn(size_t from = 0) const
    {
        for (size_t i = from + 1; i < sequences.size(); i++)
            if (sequences[i] != sequences[i - 1] + 2) return false;
        return true;
    }
};

TEST(LiveMtcOut, PlayingSendsQuarterFramesForwardOnlyAndLocatesOnlyAtJumps)
{
    for (int rate : {MTC_25, MTC_2997_DROP}) {
        SCOPED_TRACE(rate);
        const double frame_ms = 1000.0 / MtcFramesPerSecond(rate);
        OutRun out(rate);
        // Playing from 59 s (over a minute's start, where 29.97 drops two
        // numbers), reported every 3 ms with a jitter of up to 4 ms back.
        double ms = 59000.0;
        for (int k = 0; k < 400; k++) out.Step(ms + 3.0 * k - (k % 3 == 1 ? 4.0 : 0.0), true, 0);
        EXPECT_TRUE(out.full_frames.empty());
        EXPECT_EQ(out.out_of_order, 0);
        ASSERT_GE(out.sequences.size(), 10u);
        EXPECT_TRUE(out.SequencesRunOn());
        EXPECT_NEAR((out.sequences.back() + 1.75) * frame_ms, ms + 1197.0, 2.0 * frame_ms);

        // The thread held up for 300 ms: on from the present frame, no locate.
        size_t before = out.sequences.size();
        ms += 1197.0 + 300.0;
        for (int k = 0; k < 100; k++) out.Step(ms + 3.0 * k, true, 0);
        EXPECT_TRUE(out.full_frames.empty());
        ASSERT_GT(out.sequences.size(), before + 2);
        EXPECT_GT(out.sequences[before], out.sequences[before - 1]);
        EXPECT_NEAR((out.sequences[before] + 1) * frame_ms, ms, 1.01 * frame_ms);
        EXPECT_TRUE(out.SequencesRunOn(before));

        // A jump back: one locate there, then the sequences from there.
        before = out.sequences.size();
        out.Step(20000.0, true, 1);
        for (int k = 1; k < 100; k++) out.Step(20000.0 + 3.0 * k, true, 1);
        ASSERT_EQ(out.full_frames.size(), 1u);
        EXPECT_EQ(out.full_frames[0], (long)(20000.0 / frame_ms));
        ASSERT_GT(out.sequences.size(), before);
        EXPECT_NEAR(out.sequences[before] * frame_ms, 20000.0 + frame_ms, 1.01 * frame_ms);
        EXPECT_TRUE(out.SequencesRunOn(before));

        // Standing: one locate per place, none while it stands still; playing
        // on from there locates nothing.
        out.full_frames.clear();
        for (int k = 0; k < 10; k++) out.Step(30000.0, false, 2);
        for (int k = 0; k < 10; k++) out.Step(31000.0, false, 3);
        EXPECT_EQ(out.full_frames, (std::vector<long>{(long)(30000.0 / frame_ms), (long)(31000.0 / frame_ms)}));
        before = out.sequences.size();
        for (int k = 0; k < 100; k++) out.Step(31000.0 + 3.0 * k, true, 3);
        EXPECT_EQ(out.full_frames.size(), 2u);
        EXPECT_GT(out.sequences.size(), before);
    }
}

}  // namespace
