// What the command lines of vornak and vornak-capture share: reading
// numbers whole, the data folder's option and its help, and the shape of a
// layer's options (each layer above the engine owns its options, their
// checks and their help; the program puts them together).
#pragma once

#include <string>

// A whole string as a finite number; nothing else may follow it.
bool ParseNumber(const std::string& text, double* value);
// Digits only, no sign, at most 9 of them.
bool ParseWhole(const std::string& text, long* value);

// How an option name stands in a layer's table.
enum OptionKind {
    OPTION_UNKNOWN = 0,   // not this layer's
    OPTION_FLAG = 1,      // takes no value
    OPTION_VALUE = 2,     // takes a value: the next argument, or after '='
};

// The data folder: --data DIR, for both programs. Its value must not be
// empty. The help is the paragraph on where the data is looked for.
extern const char* const DATA_OPTION;   // "--data"
bool ReadDataFolder(const std::string& value, std::string* data_dir);
// "It finds its data (data/, ...) in the current folder, else ...", as
// lines of at most 80 columns; `whose` is "its" or "the show's".
std::string DataFolderHelp(const char* whose);
