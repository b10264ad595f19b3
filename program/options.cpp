/*
 * Turns the command line into one ProgramOptions and builds the --help text from the layers' own
 * parts. ParseProgramOptions walks the arguments; ReadArgument splits off an inline value, looks
 * for a layer that knows the name and falls back to the windowing toolkit's options. The readers
 * are handed the loop's index and move it past a value taken from the next argument. Checks
 * between options come last, once the whole line is read.
 */
#include "program/options.h"

// The windowing toolkit's own options; the first two take a value.
static const char* const TOOLKIT_OPTIONS_WITH_VALUE[] = {"-display", "-geometry"};
static const char* const TOOLKIT_FLAGS[] = {"-direct", "-indirect", "-iconic", "-gldebug", "-sync"};

static bool IsOneOf(const std::string& arg, const char* const* names, size_t count)
{
    for (size_t i = 0; i < count; i++)
        if (arg == names[i]) return true;
    return false;
}

// One layer's table, as the parser sees it.
struct Layer {
    OptionKind (*kind)(const std::string& name);
    bool (*read)(const std::string& name, const std::string& value, ProgramOptions* o, std::string* error);
};

static bool ReadShow(const std::string& name, const std::string& value, ProgramOptions* o, std::string* error)
{
    return ReadShowOption(name, value, &o->show, error);
}

static bool ReadStudio(const std::string& name, const std::string& value, ProgramOptions* o, std::string* error)
{
    return ReadStudioOption(name, value, &o->studio, error);
}

static bool ReadLive(const std::string& name, const std::string& value, ProgramOptions* o, std::string* error)
{
    return ReadLiveOption(name, value, &o->live, error);
}

// Asked in this order: the first table that knows a name gets it. The readers above give the three
// layers one signature.
static const Layer LAYERS[] = {
    {ShowOptionKind, ReadShow},
    {StudioOptionKind, ReadStudio},
    {LiveOptionKind, ReadLive},
};

// The layer whose option `name` is, and its kind; null when none has it.
static const Layer* FindLayer(const std::string& name, OptionKind* kind)
{
    for (const Layer& layer : LAYERS) {
        *kind = layer.kind(name);
        if (*kind != OPTION_UNKNOWN) return &layer;
    }
    return nullptr;
}

// The toolkit's option at argv[*i], with its value; false when argv[*i] is
// not one (error stays empty) or its value is missing.
static bool ReadToolkitOption(int argc, char** argv, int* i, ProgramOptions* o, std::string* error)
{
    std::string arg = argv[*i];
    if (IsOneOf(arg, TOOLKIT_FLAGS, sizeof TOOLKIT_FLAGS / sizeof *TOOLKIT_FLAGS)) {
        o->toolkit_args.push_back(arg);
        return true;
    }
    if (!IsOneOf(arg, TOOLKIT_OPTIONS_WITH_VALUE, 2)) return false;
    if (*i + 1 >= argc) {
        *error = arg + " needs a value";
        return false;
    }
    o->toolkit_args.push_back(arg);
    o->toolkit_args.push_back(argv[++*i]);
    if (arg == "-display") o->display = argv[*i];
    return true;
}

static bool ReadArgument(int argc, char** argv, int* i, ProgramOptions* o, std::string* error)
{
    std::string arg = argv[*i];
    std::string name = arg, value;
    size_t eq = arg.find('=');
    // Only an argument starting with '--' is split, at its first '=': --size=1280x720 gives --size
    // and 1280x720, while -geometry=640x480 stays whole and matches no toolkit option.
    bool inline_value = arg.rfind("--", 0) == 0 && eq != std::string::npos;
    if (inline_value) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
    }
    if (name == "--help" || name == "-h") {
        if (inline_value) {
            *error = name + " takes no value";
            return false;
        }
        o->help = true;
        return true;
    }
    OptionKind kind = OPTION_UNKNOWN;
    if (const Layer* layer = FindLayer(name, &kind)) {
        if (kind == OPTION_FLAG && inline_value) {
            *error = name + " takes no value";
            return false;
        }
        // The next argument is taken as the value even if it starts with '-'. An inline value
        // counts even when empty: --size= hands the layer an empty string.
        if (kind == OPTION_VALUE && !inline_value) {
            if (*i + 1 >= argc) {
                *error = name + " needs a value (vornak --help lists the options)";
                return false;
            }
            value = argv[++*i];
        }
        return layer->read(name, value, o, error);
    }
    if (ReadToolkitOption(argc, argv, i, o, error)) return true;
    // An empty error means the toolkit does not know the argument either; a filled one already
    // names the missing value and must not be overwritten.
    if (!error->empty()) return false;
    if (!arg.empty() && arg[0] == '-')
        *error = "unknown option '" + arg + "' (vornak --help lists the options)";
    else
        *error = "unexpected argument '" + arg + "' (vornak --help lists the options)";
    return false;
}

bool ParseProgramOptions(int argc, char** argv, ProgramOptions* o, std::string* error)
{
    error->clear();
    // Starts the list afresh with the program's name, as main hands it on as StartShow's argv. The
    // other fields are not reset, so the caller passes a fresh ProgramOptions.
    o->toolkit_args.assign(1, argc > 0 ? argv[0] : "vornak");
    for (int i = 1; i < argc; i++)
        if (!ReadArgument(argc, argv, &i, o, error)) return false;
    // After the loop, so the order of the options does not matter. These run with --help too, so a
    // conflict is reported instead of the help.
    if (!CheckShowOptions(o->show, error) || !CheckLiveOptions(o->live, error)) return false;
    if (o->show.loop && o->live.chase_mtc) {
        *error = "--loop starts the show again at its end, while --chase mtc lets the timecode say where "
                 "the show is: give one of them";
        return false;
    }
    return true;
}

std::string ProgramUsage(double end_seconds)
{
    return "Usage: vornak [OPTIONS]\n"
           "Plays the show: a window, the soundtrack and seven scenes timed by the music.\n" +
           DataFolderHelp("its") + "\n" + ShowOptionsHelp(end_seconds) + StudioOptionsHelp() +
           "  --help                show this text and exit\n"
           "\n" +
           LiveOptionsHelp() + "\n" + StudioKeysHelp() + "\n" + LiveOscHelp();
}
