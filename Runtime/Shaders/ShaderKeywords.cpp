/*
 * Hands out keyword indices from a name map built on first use, with the built-in names entered
 * before the requested one.
 */
#include "Runtime/Shaders/ShaderKeywords.h"

#include <map>
#include <string>

ShaderKeywordSet g_ShaderKeywords;

namespace
{
// The position here is the keyword's index, so SPOT is 0 and SHADOWS_NATIVE is 11; reordering
// changes the bits.
const char* const kBuiltinKeywords[kBuiltinShaderKeywordCount] = {
    "SPOT",          "DIRECTIONAL",    "DIRECTIONAL_COOKIE",    "POINT",          "POINT_COOKIE",
    "SHADOWS_OFF",   "SHADOWS_DEPTH",  "SHADOWS_SCREEN",        "SHADOWS_CUBE",   "SHADOWS_SOFT",
    "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE", "LIGHTMAP_OFF",  "LIGHTMAP_ON",    "DIRLIGHTMAP_OFF",
    "DIRLIGHTMAP_ON", "VERTEXLIGHT_ON", "SOFTPARTICLES_ON",     "HDR_LIGHT_PREPASS_ON",
};

std::map<std::string, int>* s_Keywords = nullptr;

int Register(std::map<std::string, int>& keywords, const char* name)
{
    auto found = keywords.find(name);
    if (found != keywords.end())
        return found->second;
    const int count = int(keywords.size());
    // Names are never removed singly, so the size is the next free index. Known names were
    // answered above and still resolve when the map is full.
    if (count >= kMaxShaderKeywords)
        return count;
    keywords.emplace(name, count);
    return count;
}
} // namespace

int ShaderKeywordFromName(const char* name)
{
    if (!s_Keywords)
    {
        s_Keywords = new std::map<std::string, int>();
        for (const char* builtin : kBuiltinKeywords)
            Register(*s_Keywords, builtin);
    }
    return Register(*s_Keywords, name);
}

void CleanupShaderKeywords()
{
    delete s_Keywords;
    s_Keywords = nullptr;
}
