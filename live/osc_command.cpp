/*
 * Turns one packet into an OscCommand, or into a refusal with a short reason. ParseOscPacket
 * checks the outer form itself, lets liblo decode a copy, and gives the address and arguments to
 * Dispatch, which picks the rules for that address. Argument values are checked by type tag before
 * their memory is read, mostly through Number and Whole. Fields are filled in while checking goes
 * on, so the command is meaningful only when the result is true. No state is kept between packets.
 */
#include "live/osc_command.h"

#include <lo/lo.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

enum { MAX_ADDRESS_SHOWN = 64 };

// The address for the log: printable characters, bounded.
static std::string Shown(const char* path, size_t length)
{
    std::string text;
    for (size_t i = 0; i < length && text.size() < MAX_ADDRESS_SHOWN; i++) {
        unsigned char c = (unsigned char)path[i];
        // Replacing control bytes keeps a packet from putting line breaks or terminal sequences
        // into the log.
        text += c >= 32 && c < 127 ? (char)c : '?';
    }
    return text;
}

// An argument's bytes as a T. liblo's arguments lie in the message at its
// 4-byte alignment, not at lo_arg's 8: they are copied, never read through
// the union.
template <class T>
static T Read(const lo_arg* arg)
{
    T value;
    memcpy(&value, (const void*)arg, sizeof value);
    return value;
}

// One numeric argument as a double; false for other types and for values
// that are not finite.
static bool Number(char type, const lo_arg* arg, double* value)
{
    switch (type) {
    case LO_INT32: *value = Read<int32_t>(arg); break;
    // Beyond 2^53 the double is rounded, which changes no outcome here: callers either test for
    // zero or accept far smaller ranges.
    case LO_INT64: *value = (double)Read<int64_t>(arg); break;
    case LO_FLOAT: *value = Read<float>(arg); break;
    case LO_DOUBLE: *value = Read<double>(arg); break;
    default: return false;
    }
    // NaN must stop here, because a test such as v < low || v > high is false for it on both sides
    // and would let it through.
    return std::isfinite(*value);
}

// A whole number from low to high.
static bool Whole(char type, const lo_arg* arg, int low, int high, int* value)
{
    double v = 0.0;
    // The range is tested before the cast, since converting a double that does not fit an int is
    // undefined. A float 3.0 passes as 3; 3.5 is refused.
    if (!Number(type, arg, &v) || v != std::floor(v) || v < low || v > high) return false;
    *value = (int)v;
    return true;
}

// A borrowed view of a decoded lo_message, valid until that message is freed. types[i] is the tag
// of argv[i], with no leading comma.
struct Arguments {
    const char* types;
    lo_arg** argv;
    int count;
};

static bool Fail(std::string* why, const std::string& text)
{
    *why = text;
    return false;
}

// No value, or one number: 0 is a button's release.
static bool Button(const Arguments& a, int kind, OscCommand* c, std::string* why)
{
    double v = 0.0;
    if (a.count == 0) {
        c->kind = kind;
        return true;
    }
    if (a.count != 1 || !Number(a.types[0], a.argv[0], &v)) return Fail(why, "takes no value, or one number");
    // A release is an accepted packet that asks for nothing, so it returns true and not a refusal.
    c->kind = v != 0.0 ? kind : OSC_NONE;
    return true;
}

// No value (toggle), or 0 / 1.
static bool Toggle(const Arguments& a, int kind, OscCommand* c, std::string* why)
{
    c->kind = kind;
    // toggle keeps its default of -1 here, which asks for a switch to the other state.
    if (a.count == 0) return true;
    if (a.count != 1 || !Whole(a.types[0], a.argv[0], 0, 1, &c->toggle)) return Fail(why, "takes no value, 0 or 1");
    return true;
}

static bool Slot(const Arguments& a, OscCommand* c, std::string* why)
{
    double v = 0.0;
    // Checking the count first makes the first two arguments safe to index below.
    if (a.count < 2 || a.count > 3) return Fail(why, "needs a slot (0 to 15), a value and maybe a type");
    if (!Whole(a.types[0], a.argv[0], 0, 15, &c->number)) return Fail(why, "the slot must be a whole number from 0 to 15");
    if (!Number(a.types[1], a.argv[1], &v) || v < -32768.0 || v > 32767.0)
        return Fail(why, "the value must be a number from -32768 to 32767");
    // Halves round away from zero: 100.5 becomes 101 and -2.5 becomes -3. The range was tested
    // before rounding, so 32767.4 is refused.
    c->value = (int)std::lround(v);
    // Without a third argument, type stays at -1 and the slot keeps its own.
    if (a.count == 3) {
        char t = a.types[2];
        if (t == LO_STRING || t == LO_SYMBOL) {
            // A string argument's characters start at the argument's own address.
            const char* name = (const char*)a.argv[2];
            if (strcmp(name, "trig") == 0) c->type = 0;
            else if (strcmp(name, "param") == 0) c->type = 1;
            else return Fail(why, "the type must be trig or param");
        } else if (!Whole(t, a.argv[2], 0, 1, &c->type)) {
            return Fail(why, "the type must be trig, param, 0 or 1");
        }
    }
    c->kind = OSC_SLOT;
    return true;
}

static bool Subscription(const Arguments& a, int kind, OscCommand* c, std::string* why)
{
    c->kind = kind;
    // 0 stands for the sender's own port, as OscSubscribe takes it. An explicit 0 is refused,
    // because the accepted range starts at 1.
    c->number = 0;
    if (a.count == 0) return true;
    if (a.count != 1 || !Whole(a.types[0], a.argv[0], 1, 65535, &c->number))
        return Fail(why, "takes no value, or a UDP port from 1 to 65535");
    return true;
}

static bool Dispatch(const std::string& path, const Arguments& a, OscCommand* c, std::string* why)
{
    if (path == "/vornak/jump") {
        double seconds = 0.0;
        if (a.count != 1 || !Number(a.types[0], a.argv[0], &seconds) || seconds < 0.0 ||
            seconds > OSC_JUMP_END_SECONDS)
            return Fail(why, "needs one number of seconds from 0 to 322");
        c->kind = OSC_JUMP;
        c->seconds = seconds;
        return true;
    }
    if (path == "/vornak/pause") return Button(a, OSC_PAUSE, c, why);
    if (path == "/vornak/play") return Button(a, OSC_PLAY, c, why);
    if (path == "/vornak/reload") return Button(a, OSC_RELOAD, c, why);
    if (path == "/vornak/save") return Button(a, OSC_SAVE, c, why);
    if (path == "/vornak/scene") {
        if (a.count != 1 || !Whole(a.types[0], a.argv[0], 1, 7, &c->number))
            return Fail(why, "needs one whole number from 1 to 7");
        c->kind = OSC_SCENE;
        return true;
    }
    if (path == "/vornak/step") {
        // Whole admits -1, 0 and 1, so 0 has to be excluded separately.
        if (a.count != 1 || !Whole(a.types[0], a.argv[0], -1, 1, &c->number) || c->number == 0)
            return Fail(why, "needs -1 or 1");
        c->kind = OSC_STEP;
        return true;
    }
    if (path == "/vornak/loop") return Toggle(a, OSC_LOOP, c, why);
    if (path == "/vornak/overlay") return Toggle(a, OSC_OVERLAY, c, why);
    if (path == "/vornak/slot") return Slot(a, c, why);
    if (path == "/vornak/subscribe") return Subscription(a, OSC_SUBSCRIBE, c, why);
    if (path == "/vornak/unsubscribe") return Subscription(a, OSC_UNSUBSCRIBE, c, why);
    return Fail(why, "unknown address");
}

bool ParseOscPacket(const void* data, size_t size, OscCommand* command, std::string* address, std::string* why)
{
    *command = OscCommand();
    *address = "(none)";
    const char* bytes = (const char*)data;
    // This also guarantees that bytes[0] exists for the tests below.
    if (size < 4 || size % 4 != 0) return Fail(why, "not an OSC packet (its size is not a multiple of 4)");
    // The eight bytes compared include the zero that ends "#bundle".
    if (size >= 8 && memcmp(bytes, "#bundle", 8) == 0) return Fail(why, "bundles are not taken, only messages");
    // The search is bounded by size because a packet need not contain a zero byte. Refusals up to
    // here report the address as "(none)".
    const char* end = (const char*)memchr(bytes, 0, size);
    if (bytes[0] != '/' || !end) return Fail(why, "not an OSC message");
    *address = Shown(bytes, (size_t)(end - bytes));

    // liblo's decoder checks the type tags and the arguments against the
    // size; it wants memory of its own to work in.
    std::vector<char> copy(bytes, bytes + size);
    int result = 0;
    lo_message message = lo_message_deserialise(copy.data(), size, &result);
    if (!message) return Fail(why, "malformed OSC message");
    Arguments a;
    a.types = lo_message_get_types(message);
    a.argv = lo_message_get_argv(message);
    a.count = lo_message_get_argc(message);
    // With no type tags the count is forced to 0, so no parser indexes a null array.
    if (!a.types) a.count = 0;
    // Dispatch gets the full address, not the shortened text kept for the log.
    bool ok = Dispatch(std::string(bytes, end), a, command, why);
    // Freed only now, because the arguments point into the message; the command holds copied
    // values.
    lo_message_free(message);
    return ok;
}

bool OscAllowedOutsideStudio(int kind)
{
    // The list names what is allowed, so a newly added kind is refused until it is entered here.
    // OSC_NONE passes because it does nothing.
    return kind == OSC_NONE || kind == OSC_SLOT || kind == OSC_SUBSCRIBE || kind == OSC_UNSUBSCRIBE;
}
