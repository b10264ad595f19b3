// Model import (a pool of importers) and the model texture table.
#pragma once

#include <map>
#include <string>

#include <assimp/Importer.hpp>

extern std::map<std::string, unsigned int> textureIdMap;
extern Assimp::Importer importer[3];
