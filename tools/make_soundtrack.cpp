// Renders the show's soundtrack from the song's MIDI file with our own
// synthesizer and encodes it as MP3 with libmp3lame:
//     make_soundtrack [MIDI-FILE [MP3-FILE]]
// (default data/music/music.mid and data/music/velorinta.mp3).
//
// The soundtrack always lasts SOUNDTRACK_SECONDS: the song (320 s) and its
// release tails, then silence. Its decoded length must stay between 320 and
// 323 s: the show's last scene runs to 320 s, and the one-time position
// request the show makes at start-up (byte 57000000, 323.13 s) must fall
// past the end so that playback starts at 0.
//
// The synthesizer's master bus brings it to -14 LUFS with true peaks at or
// under -2.5 dBTP; the encoder's quantization adds about 0.5 dB of
// overshoot on top, and the decoded file must stay at or under -1 dBTP.
// The bus band-limits the mix where the encoder will (19.7 kHz at
// 256 kbit/s), so the decoded sound measures the loudness the bus set.
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "tools/lib/midi_synth.h"
#include "tools/lib/mp3encode.h"

static const int RATE = 44100;
static const double SOUNDTRACK_SECONDS = 321.5;
static const int KBPS = 256;
static const int LAME_QUALITY = 7;  // fast; the synthesizer's sound does not need more

int main(int argc, char** argv)
{
    const char* midiPath = argc > 1 ? argv[1] : "data/music/music.mid";
    const char* mp3Path = argc > 2 ? argv[2] : "data/music/velorinta.mp3";

    double song = MIDIFileSeconds(midiPath);
    if (song < 0) {
        fprintf(stderr, "make_soundtrack: cannot read %s\n", midiPath);
        return 1;
    }
    printf("make_soundtrack: %s lasts %.3f s; rendering %.1f s at %d Hz\n", midiPath, song,
           SOUNDTRACK_SECONDS, RATE);
    if (song > SOUNDTRACK_SECONDS)
        printf("make_soundtrack: the song is longer than the soundtrack; its end is faded out\n");

    // Processor time: the figure that does not depend on what else the
    // machine is doing.
    auto seconds = [] { return (double)std::clock() / CLOCKS_PER_SEC; };
    std::vector<int16_t> pcm;
    std::string error;
    // The master bus band-limits the mix where the encoder will, so the
    // loudness and the peaks it sets are those of the encoded sound.
    MasterSettings settings;
    settings.lowpass_hz = MP3LowpassHz(RATE, 2, KBPS);
    MasterResult master;
    if (!RenderMIDIFile(midiPath, RATE, SOUNDTRACK_SECONDS, &pcm, &error, settings, &master)) {
        fprintf(stderr, "make_soundtrack: %s\n", error.c_str());
        return 1;
    }
    printf("make_soundtrack: mix %.2f LUFS; low-pass at %.0f Hz, make-up %+.2f dB, limiter up to %.2f dB "
           "under %.1f dBTP; master %.2f LUFS (%.1f s CPU)\n",
           master.input_lufs, settings.lowpass_hz, master.makeup_db, master.limiter_max_db, settings.ceiling_dbtp,
           master.lufs, seconds());
    printf("make_soundtrack: encoding %s (%d kbit/s)\n", mp3Path, KBPS);
    if (!EncodeMP3(mp3Path, pcm.data(), pcm.size() / 2, 2, RATE, KBPS, LAME_QUALITY, &error)) {
        fprintf(stderr, "make_soundtrack: %s\n", error.c_str());
        return 1;
    }
    printf("make_soundtrack: wrote %s: %zu sample frames, %.3f s (%.1f s CPU)\n", mp3Path, pcm.size() / 2,
           (double)(pcm.size() / 2) / RATE, seconds());

    return 0;
}
