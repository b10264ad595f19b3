/*
 * Recognises the studio's one command-line option, records it, and supplies the help text for it
 * and for the studio's controls. A caller asks for the kind of a name first and hands over for
 * reading only a name that was recognised, since the reading step does not look at the name again.
 * Nothing is kept between calls: the result goes into the caller's StudioOptions.
 */
#include "studio/options.h"

OptionKind StudioOptionKind(const std::string& name)
{
    // The whole name must match, case included: "--Studio" or "--studio2" comes back as
    // OPTION_UNKNOWN.
    return name == "--studio" ? OPTION_FLAG : OPTION_UNKNOWN;
}

bool ReadStudioOption(const std::string& name, const std::string& value, StudioOptions* o, std::string* error)
{
    (void)name;
    (void)value;
    (void)error;
    // Set whatever the name and value are, so a call for an unrecognised name would turn the
    // studio on too. Giving the option twice changes nothing more.
    o->studio = true;
    // There is no value to parse and so no way to fail; *error stays as the caller left it.
    return true;
}

std::string StudioOptionsHelp()
{
    // Descriptions start at column 24, continuation lines included, and the closing newline lets
    // more text follow directly.
    return "  --studio              the studio mode, for making and tuning the show: seek,\n"
           "                        pause, loop, live reload of the data and an overlay\n";
}

std::string StudioKeysHelp()
{
    // Fixed text, not built from the key or mouse handlers, so a changed binding has to be changed
    // here by hand. The "Shift+click" that clears the range is a Shift+drag released less than 3
    // pixels from where it began (CLICK_PIXELS in studio/mouse.cpp): 2 pixels clears, 3 sets a
    // range.
    return "Without --studio any key quits. In the studio mode:\n"
           "  Space           pause / resume (music, clock, video and parameters together)\n"
           "  Left / Right    5 s back / forward\n"
           "  Down / Up       60 s back / forward\n"
           "  Page Up / Down  the start of the previous / next scene\n"
           "  Home            the start of the show\n"
           "  , / .           one frame back / forward while paused\n"
           "  1 ... 7         the start of that scene\n"
           "  L               loop: over the range when one is set, else the current scene\n"
           "                  (again: off)\n"
           "  M               bookmark the present moment (in data/bookmarks.txt)\n"
           "  [ / ]           the bookmark before / after the present moment\n"
           "  F               full screen on / off\n"
           "  H               hide / show the overlay\n"
           "  T               hide / show the timeline strip\n"
           "  S               save the picture to out/studio-<seconds>.png\n"
           "  R               reload every shader, picture, the mapping and the MIDI file now\n"
           "  Ctrl+R          record takes: while on and playing, the live input (--midi-in,\n"
           "                  OSC slots) goes into data/takes/take-NNN.mid; a pause, a jump\n"
           "                  or a loop's new pass ends the take (again: off)\n"
           "  Q, Escape       quit\n"
           "The mouse on the timeline strip: a click jumps there; a drag scrubs (paused,\n"
           "every move shows and sounds the moment under the pointer; playing, the jump\n"
           "comes on release); Shift+drag sets a loop range (Shift+click clears it); the\n"
           "wheel zooms around the pointer; a drag with the right button pans; a click on\n"
           "a take's name mutes it or plays it again (kept in data/takes/muted.txt).\n"
           "On a take's lane: a click selects an event, Shift+drag the events of a\n"
           "stretch, a drag moves the selection; Delete removes it, Ctrl+U quantizes it\n"
           "to 16ths, Ctrl+Z / Ctrl+Y undo and redo. Edits are saved to the take's file.\n"
           "The studio watches data/shaders/, data/gfx/, data/music/mapping.txt,\n"
           "data/music/music.mid, data/bookmarks.txt and data/takes/ and reloads a file\n"
           "once it has been quiet for 100 ms. It writes one line on standard output for\n"
           "every action (\"studio: ...\").\n";
}
