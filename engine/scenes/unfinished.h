// UNFINISHED: the stand-in picture of the scenes that are not built yet: an
// empty (black) scene image in fake_framebuffer.
#pragma once

void UnfinishedScene();
