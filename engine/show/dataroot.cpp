#include "engine/show/dataroot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

// Where the build was configured from: the repository, which holds the
// data the default build generates.
#ifndef VORNAK_SOURCE_ROOT
#define VORNAK_SOURCE_ROOT ""
#endif

// The folder the program was started in, kept once the program has moved
// out of it.
static std::string start_folder;

static bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

static bool HoldsShowData(const std::string& folder)
{
    return IsFolder(folder + "/data/shaders") && IsFolder(folder + "/vellumar_shaders");
}

static std::string CurrentFolder()
{
    char path[PATH_MAX];
    return getcwd(path, sizeof path) ? std::string(path) : std::string(".");
}

// Moves into folder, remembering where the program started.
static bool Enter(const std::string& folder)
{
    std::string here = CurrentFolder();
    if (chdir(folder.c_str()) != 0) return false;
    if (CurrentFolder() != here) start_folder = here;
    return true;
}

bool EnterShowFolder(const std::string& data_dir, std::string* error)
{
    if (!data_dir.empty()) {
        if (!HoldsShowData(data_dir)) {
            *error = "--data " + data_dir + " does not hold the show's data (data/shaders/ and vellumar_shaders/)";
            return false;
        }
        if (!Enter(data_dir)) {
            *error = "cannot enter " + data_dir;
            return false;
        }
        return true;
    }
    if (HoldsShowData(".")) return true;
    std::string source = VORNAK_SOURCE_ROOT;
    if (!source.empty() && HoldsShowData(source) && Enter(source)) return true;
    *error = "no show data in " + CurrentFolder() + (source.empty() ? "" : " or " + source) +
             " (looked for data/shaders/ and vellumar_shaders/); name the folder that holds data/ with --data DIR";
    return false;
}

std::string FromStartFolder(const std::string& path)
{
    if (path.empty() || path[0] == '/' || start_folder.empty()) return path;
    return start_folder + "/" + path;
}
