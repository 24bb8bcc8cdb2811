#include "Runtime/Shaders/ShaderTags.h"

#include <string>
#include <vector>

#include "Runtime/Core/Utilities/StringUtilities.h"

namespace Glimweave
{
namespace
{
// Ids are positions in registration order; a tag vocabulary holds a few dozen
// words, so a linear walk is all the lookup needs.
std::vector<std::string>& Registry()
{
    static std::vector<std::string> tags;
    return tags;
}
} // namespace

int32_t TagStringToID(const char* text)
{
    std::vector<std::string>& tags = Registry();
    for (size_t i = 0; i < tags.size(); ++i)
        if (CompareCaseInsensitive(tags[i].c_str(), text) == 0)
            return int32_t(i);
    tags.emplace_back(text);
    return int32_t(tags.size() - 1);
}

const char* TagIDToString(int32_t id)
{
    const std::vector<std::string>& tags = Registry();
    if (id < 0 || size_t(id) >= tags.size())
        return "<unknown tag>";
    return tags[size_t(id)].c_str();
}

void CleanupShaderTags()
{
    Registry().clear();
    std::vector<std::string>().swap(Registry());
    ++g_ShaderTagGeneration;
}

uint32_t g_ShaderTagGeneration = 0;
} // namespace Glimweave
