#pragma once

#include <cstdint>
#include <map>

namespace Glimweave
{
// Tag names and values ("Queue", "Transparent", "LightMode", ...) as ids, so
// that tag maps compare integers. Texts are compared ignoring ASCII case.
typedef std::map<int32_t, int32_t> TagMap;

// The id of the text, registering it with the next id when no registered text
// equals it ignoring ASCII case.
int32_t TagStringToID(const char* text);
// The text registered with the id, as first registered, or "<unknown tag>".
const char* TagIDToString(int32_t id);
// Empties the registry (shutdown); ids are handed out from 0 again.
void CleanupShaderTags();
// Counts the clean-ups, so that ids interned once can be interned again.
extern uint32_t g_ShaderTagGeneration;
} // namespace Glimweave
