// Vornak: the show's entry point. Start-up runs in its fixed order, then the
// windowing toolkit's main loop plays the show by the soundtrack's clock.
// Options start it at another moment or in the studio mode (studio/).
#include <cstdio>
#include <string>

#include "engine/core/frameloop.h"
#include "engine/core/startup.h"
#include "studio/options.h"
#include "studio/studio.h"

static int PlayLive()
{
    StartMainLoop();
    return 0;
}

int main(int argc, char** argv)
{
    if (argc <= 1) return StartShow(argc, argv, PlayLive);
    ShowOptions options;
    std::string error;
    if (!ParseShowOptions(argc, argv, &options, &error)) {
        fprintf(stderr, "vornak: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        fputs(ShowUsage(), stdout);
        return 0;
    }
    return RunVornak(options);
}
