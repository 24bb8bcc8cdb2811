#pragma once

#include <string>
#include <vector>

class Object;

// The built-in dynamic font "Arial.ttf" of the built-in resources file (its
// font, served by Liberation Sans, and its glyph texture) under their
// resource path ids; empty for any other file. The caller writes them with
// the file's other objects and destroys them afterwards.
std::vector<Object*> MakeBuiltinFontForFile(const std::string& fileName);
// Whether the path id is one of those objects (so the description may refer
// to them).
bool IsBuiltinFontObject(const std::string& fileName, int pathID);
