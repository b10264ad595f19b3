// The pictures of the show's image table, one painter each. Every painter
// writes its file, named after the comment, into data/gfx/ under the working
// directory, and reports it on stdout.
#pragma once

#include <cstdint>
#include <string>

// stills.cpp
void NightStreet();  // scene.jpg
void FigureOne();    // dude1.jpg
void FigureTwo();    // dude2.jpg
void TheMask();      // mask.jpg

// signs.cpp
void Note();      // note.jpg
void ExitSign();  // exit.jpg

// comics.cpp; n from 1 to 9
void CopPage(int n);   // copkiller<n>.jpg
void PripPage(int n);  // prip<n>.jpg

// shield.cpp
void Aegis();                                           // aegis.jpg
void OverlayLetter(int n, const std::string& letter);  // ll<n>.png

// eye_and_rooms.cpp
void GrayEye();  // grayeye.jpg

// How one room looks; the colours are 0xRRGGBB.
struct RoomStyle {
    uint32_t wall, floor, ceiling, light;
    int furniture;  // 0 bed and lamp, 1 bath tiles and mirror, 2 television and chair
};

void Room(int n, const RoomStyle& s);  // room<n>.jpg

// overlays.cpp
void TextOverlay();  // orvictext1.png
void LogoTexture();  // zandogon.png
void Noise();        // noise.jpg
