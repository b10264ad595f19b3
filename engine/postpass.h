// The post pass that ends every frame: the console over the scene image in
// scenes 1 and 3, then the image into the window through the `vhs` program.
#pragma once

void VHSPost(float effuon);
