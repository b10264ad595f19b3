// Vornak: the show's entry point. Start-up runs in its fixed order, then the
// windowing toolkit's main loop plays the show by the soundtrack's clock.
#include "engine/core/frameloop.h"
#include "engine/core/startup.h"

static int PlayLive()
{
    StartMainLoop();
    return 0;
}

int main(int argc, char** argv)
{
    return StartShow(argc, argv, PlayLive);
}
