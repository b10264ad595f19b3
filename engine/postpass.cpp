#include "engine/postpass.h"

// UNFINISHED: stand-in until the post pass exists; it draws nothing.
void VHSPost(float effuon)
{
    (void)effuon;
}
