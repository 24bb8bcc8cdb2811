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

// The checker's texels, RGBA32 rows bottom-up: `size` x `size` texels in
// squares of `square` texels, light (230) where the square's column and row
// have the same parity, mid-grey (110) elsewhere; both neutral grey, so any
// tint on a lit surface comes from its lights.
std::vector<unsigned char> DrawCheckerTexels(int size, int square);
