/*
 * Turns a managed string into a shader property id by passing its text, as a C string, to the
 * function installed at start-up.
 */
#include "Runtime/Mono/ScriptingPropertyID.h"

#include <mono/jit/jit.h>
#include <mono/metadata/object.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace
{
PropertyNameToIDFunction s_NameToID = nullptr;
const int kStackNameUnits = 256;
} // namespace

void SetPropertyNameToIDFunction(PropertyNameToIDFunction function)
{
    s_NameToID = function;
}

int ScriptingStringToPropertyID(ScriptingStringPtr string)
{
    if (!string)
        return -1;
    if (!s_NameToID)
    {
        ErrorString("Shader property ids are not available: no shader module is wired in");
        return -1;
    }
    const int length = mono_string_length(string);
    const uint16_t* units = reinterpret_cast<const uint16_t*>(mono_string_chars(string));
    // Strictly less, to leave room for the terminator: 255 units end with the NUL at index 255,
    // while 256 take the path below.
    if (length < kStackNameUnits)
    {
        char buffer[kStackNameUnits];
        if (CopyAsciiUTF16(buffer, units, size_t(length)))
        {
            buffer[length] = '\0';
            return s_NameToID(buffer);
        }
    }
    char* utf8 = mono_string_to_utf8(string);
    const int id = s_NameToID(utf8 ? utf8 : "");
    // The runtime allocated this copy, so its own free function must release it.
    mono_free(utf8);
    return id;
}
