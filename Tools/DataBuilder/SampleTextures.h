#pragma once

#include <string>
#include <vector>

class Object;

// The sample level's own generated textures (the sphere's checker in the
// first level's shared assets) and the built-in resources' generated ones
// (the default spot cookie), made as objects of their file under their
// path ids; empty for any other file. The caller writes them with the file's
// other objects and destroys them afterwards.
std::vector<Object*> MakeSampleTexturesForFile(const std::string& fileName);
// Whether the file's object of that path id is one of those textures, so
// that a description may refer to it.
bool IsSampleTextureObject(const std::string& fileName, int pathID);

// The built-in resources' default spot-light cookie ("Soft.psd"): a round
// spot, full in the middle and fading to nothing at the cone's rim (a
// circle of half the texture's width round its centre), clear beyond it
// and along the whole border, so that a clamped lookup outside the cone
// gives no light. RGBA32 rows bottom-up, every channel the same.
std::vector<unsigned char> DrawSoftSpotCookie(int size);
// Makes the texture the cookie (bilinear, clamped), named as the built-in
// resources name it; false when its storage cannot be made.
class Texture2D;
bool FillSoftSpotCookie(Texture2D& texture);
