#include "engine/models/models.h"

// UNFINISHED: only the two static objects exist until model import is built.
std::map<std::string, unsigned int> textureIdMap;
Assimp::Importer importer[3];
