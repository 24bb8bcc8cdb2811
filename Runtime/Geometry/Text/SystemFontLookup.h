#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Geometry/Text/FontFaceKey.h"

// The device's font files, described by a built-in table of the known file
// names or, for files it does not list, by opening them with FreeType.
struct SystemFontLocation
{
    std::string path;
    int faceIndex = 0;
};
typedef std::map<FontFaceKey, SystemFontLocation, FontFaceKeyLess> SystemFontMap;

void InitializeSystemFontLookup();
void CleanupSystemFontLookup();
const std::vector<std::string>& GetFallbackFontFamilies();
// The folder scanned for system fonts: the environment variable
// KORVA_SYSTEM_FONTS_PATH when set, else "SystemFonts" in the data folder
// when it exists, else the device's font folder.
std::string GetSystemFontFolder();
std::vector<std::string> ListSystemFontFiles();
bool LookupKnownFontFile(const std::string& baseName, std::string* family, std::string* styleName, unsigned* styleFlags,
                         unsigned* faceFlags);
bool GetFontFileInfo(const std::string& path, int faceIndex, std::string* family, std::string* styleName,
                     unsigned* styleFlags, unsigned* faceFlags, int* faceCount);
// Built on first use; null before InitializeSystemFontLookup.
const SystemFontMap& GetSystemFontMap();
void BuildSystemFontMap();
void DeleteSystemFontMap();
