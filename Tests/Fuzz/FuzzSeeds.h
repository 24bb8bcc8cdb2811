#pragma once

#include <string>
#include <vector>

// Writes a seed corpus for each target that has no files of its kind in
// the sample data, into <folder>/<target>/: the data builder's bundles (raw
// and LZMA web streams) and the serialised files inside them, stored meshes
// (plain and at each compression level), blocks of every compressed texture
// format, a PNG and a JPEG, a preferences store and a scripted input file.
// From each data description given, as the builder reads it today: its
// shaders' texts, its JSON text assets (the bundle index among them) and
// the font files its fonts and locales draw with.
bool WriteFuzzSeeds(const std::string& folder, const std::vector<std::string>& descriptions);
