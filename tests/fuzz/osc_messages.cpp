// libFuzzer target: the OSC message reader on arbitrary packets, as they
// come off the network, and the refusal log's bounded table.
#include <cstdint>
#include <string>

#include "live/osc.h"
#include "live/osc_command.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OscCommand command;
    std::string address, why;
    if (!ParseOscPacket(data, size, &command, &address, &why)) {
        static OscRefusalLog log;
        OscMayLog(&log, address, (double)size);
        OscTakeLeftOut(&log, (double)size);
        return 0;
    }
    // A command that was taken holds only checked values.
    if (command.kind == OSC_SLOT && (command.number < 0 || command.number > 15)) __builtin_trap();
    if (command.kind == OSC_SCENE && (command.number < 1 || command.number > 7)) __builtin_trap();
    if (command.kind == OSC_JUMP && !(command.seconds >= 0.0 && command.seconds <= OSC_JUMP_END_SECONDS))
        __builtin_trap();
    return 0;
}
