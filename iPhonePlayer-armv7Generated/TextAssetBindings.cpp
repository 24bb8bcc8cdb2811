// The native halves of the managed TextAsset: its text as a string and as
// bytes.

#include <mono/metadata/appdomain.h>

#include <cstring>

#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/TextAsset.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

namespace
{
TextAsset& SelfTextAsset(ScriptingObjectPtr self)
{
    return *static_cast<TextAsset*>(ScriptingObjectToObjectOrThrow(self, kClassIDTextAsset));
}

// Read as a C string: the text ends at its first zero byte.
ScriptingStringPtr TextAsset_get_text(ScriptingObjectPtr self)
{
    return CreateScriptingStringFromCString(SelfTextAsset(self).GetScriptText().c_str());
}

// Every stored byte, zero bytes included.
ScriptingArrayPtr TextAsset_get_bytes(ScriptingObjectPtr self)
{
    const EngineString& text = SelfTextAsset(self).GetScriptText();
    ScriptingArrayPtr bytes = CreateScriptingArray(mono_get_byte_class(), text.size());
    if (text.size())
        std::memcpy(ScriptingArrayElementAddress(bytes, 0, 1), text.data(), text.size());
    return bytes;
}
} // namespace

void RegisterTextAssetInternalCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.TextAsset::get_text", TextAsset_get_text);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.TextAsset::get_bytes", TextAsset_get_bytes);
}
