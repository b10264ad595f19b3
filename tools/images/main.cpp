// make_images: paints every picture of the show's image table into data/gfx/.
//
// One look for all of them: late-night analogue video, dark, grainy and a
// little warm. Every picture shows what its name says: a night street, two
// figures, a mask, a handwritten note, an exit sign, alternating comic pages
// (a police story and a "prip" drip story), a shield emblem, five overlay
// letters with transparency, a grey eye, three rooms, an on-screen-display
// text overlay and a logo texture.
//
// The painters are declared in pictures.h, one source file per subject; what
// they paint with is in paint.h. main runs them one after another.
#include "tools/images/pictures.h"

int main()
{
    NightStreet();
    FigureOne();
    FigureTwo();
    TheMask();
    Note();
    ExitSign();
    for (int n = 1; n <= 9; n++) {
        CopPage(n);
        PripPage(n);
    }
    Aegis();
    const char* letters[] = {"A", "E", "G", "I", "S"};
    for (int n = 1; n <= 5; n++) OverlayLetter(n, letters[n - 1]);
    GrayEye();
    Room(1, {0x5a3a2a, 0x3a2418, 0x2a1e18, 0xffa850, 0});
    Room(2, {0x4a6a6a, 0x8aa0a0, 0x2a3434, 0xa0e8ff, 1});
    Room(3, {0x2e2238, 0x1a1420, 0x141018, 0xa070ff, 2});
    TextOverlay();
    LogoTexture();
    Noise();
    return 0;
}
