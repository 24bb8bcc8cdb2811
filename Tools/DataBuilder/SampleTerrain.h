#pragma once

#include <string>
#include <vector>

class Object;

// The sample level's terrain asset and its textures, made in its shared
// assets file under their path ids (empty for any other file): a 129 x 129
// heightmap of low ground rising to hills at the far side, two texture
// layers (a two-green grass checker everywhere but a rock strip on the high
// x side), a grass detail layer, and one tree prototype (the described prefab
// "Tree Prefab") with a handful of trees, the first straight ahead of the
// terrain camera. The caller writes them with the file's other objects.
std::vector<Object*> MakeSampleTerrainForFile(const std::string& fileName);
// Whether the file's object of that path id is one of them.
bool IsSampleTerrainObject(const std::string& fileName, int pathID);
