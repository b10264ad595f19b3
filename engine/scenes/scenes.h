// The show's scenes: one render callback each (scene 0, the loader, lives
// with the asset tables).
#pragma once

void LeadMaskScene();    // scene 1
void CopScene();         // scene 2
void VedodeScene();      // scene 3, the video
void LongScene();        // scene 4
void EyeScene();         // scene 5
void RedCircleScene();   // scene 6
void ZandoThreeScene();  // scene 7, the three-D logo
