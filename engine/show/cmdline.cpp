/*
 * Checks option values strictly; a parser that returns false leaves its output untouched.
 */
#include "engine/show/cmdline.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

const char* const DATA_OPTION = "--data";

bool ParseNumber(const std::string& text, double* value)
{
    if (text.empty()) return false;
    char* end = nullptr;
    // strtod never clears errno, so an old error would reject good input.
    errno = 0;
    double v = strtod(text.c_str(), &end);
    // "12x" stops at the x and fails; "inf" and "nan" do parse, so isfinite turns them away.
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

bool ParseWhole(const std::string& text, long* value)
{
    // Nine digits, at most 999999999, fit even a 32-bit long; signs and spaces fail.
    if (text.empty() || text.size() > 9 || strspn(text.c_str(), "0123456789") != text.size()) return false;
    *value = strtol(text.c_str(), nullptr, 10);
    return true;
}

bool ReadDataFolder(const std::string& value, std::string* data_dir)
{
    if (value.empty()) return false;
    *data_dir = value;
    return true;
}

std::string DataFolderHelp(const char* whose)
{
    return std::string("It finds ") + whose +
           " data (data/, vellumar_shaders/, vellumar_fonts/)\n"
           "in the current folder, else in the source folder it was built from, else where\n"
           "--data says.\n";
}
