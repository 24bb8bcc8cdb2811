#pragma once

#include <string>
#include <vector>

class Object;

// The sample level's own generated textures (the sphere's checker in the
// first level's shared assets), made as objects of their file under their
// path ids; empty for any other file. The caller writes them with the file's
// other objects and destroys them afterwards.
std::vector<Object*> MakeSampleTexturesForFile(const std::string& fileName);
// Whether the file's object of that path id is one of those textures, so
// that a description may refer to it.
bool IsSampleTextureObject(const std::string& fileName, int pathID);

