// The native halves of the managed LayerMask: layer numbers and names from
// the tag manager's table of 32 layers.

#include <mono/metadata/loader.h>

#include "Runtime/Core/TagManager/TagManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

namespace
{
// A layer outside 0..31 logs "Layer index out of bounds" (the tag manager
// does) and answers the empty string.
ScriptingStringPtr LayerMask_LayerToName(int layer)
{
    return CreateScriptingStringFromCString(LayerName(uint32_t(layer)).c_str());
}

int LayerMask_NameToLayer(ScriptingStringPtr name)
{
    return LayerFromName(ScriptingStringToStdString(name).c_str());
}
} // namespace

void RegisterLayerMaskInternalCalls()
{
    mono_add_internal_call("KorvaEngine.LayerMask::LayerToName", (const void*)&LayerMask_LayerToName);
    mono_add_internal_call("KorvaEngine.LayerMask::NameToLayer", (const void*)&LayerMask_NameToLayer);
}
