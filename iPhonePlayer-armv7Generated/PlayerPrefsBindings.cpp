// The native halves of the managed PlayerPrefs, over the shell's player
// preferences in the user defaults. A null key or text is the empty text.

#include <mono/metadata/loader.h>

#include "Classes/PlayerPrefs.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

namespace
{
// The flag from the store is handed back unchanged, so a write that did not succeed reaches the
// managed caller as false.
bool PlayerPrefs_TrySetInt(ScriptingStringPtr key, int value)
{
    return PlayerPrefs::SetInt(ScriptingStringToStdString(key), value);
}

bool PlayerPrefs_TrySetFloat(ScriptingStringPtr key, float value)
{
    return PlayerPrefs::SetFloat(ScriptingStringToStdString(key), value);
}

// A null value is stored as empty text, so the difference between null and empty is lost once it
// is written.
bool PlayerPrefs_TrySetSetString(ScriptingStringPtr key, ScriptingStringPtr value)
{
    return PlayerPrefs::SetString(ScriptingStringToStdString(key), ScriptingStringToStdString(value));
}

// The default goes down to the store, which chooses between it and the saved number; GetString
// makes that choice here instead.
int PlayerPrefs_GetInt(ScriptingStringPtr key, int defaultValue)
{
    return PlayerPrefs::GetInt(ScriptingStringToStdString(key), defaultValue);
}

float PlayerPrefs_GetFloat(ScriptingStringPtr key, float defaultValue)
{
    return PlayerPrefs::GetFloat(ScriptingStringToStdString(key), defaultValue);
}

// The caller's own default comes back as it was given (null included) when
// nothing of the string kind is stored.
ScriptingStringPtr PlayerPrefs_GetString(ScriptingStringPtr key, ScriptingStringPtr defaultValue)
{
    // TryGetString reports presence apart from the text, so a stored empty string comes back as a
    // new empty string and not as the default.
    std::string value;
    if (!PlayerPrefs::TryGetString(ScriptingStringToStdString(key), &value))
        return defaultValue;
    return CreateScriptingStringFromStd(value);
}

bool PlayerPrefs_HasKey(ScriptingStringPtr key)
{
    return PlayerPrefs::HasKey(ScriptingStringToStdString(key));
}

void PlayerPrefs_DeleteKey(ScriptingStringPtr key)
{
    PlayerPrefs::DeleteKey(ScriptingStringToStdString(key));
}

void PlayerPrefs_DeleteAll()
{
    PlayerPrefs::DeleteAll();
}

void PlayerPrefs_Save()
{
    PlayerPrefs::Save();
}
} // namespace

// The functions above are local to this file, so the addresses taken here are how managed code
// reaches them. Parameters and return types must agree with the managed declarations, because the
// cast to const void* removes any check by the compiler.
void RegisterPlayerPrefsInternalCalls()
{
    mono_add_internal_call("KorvaEngine.PlayerPrefs::TrySetInt", (const void*)&PlayerPrefs_TrySetInt);
    mono_add_internal_call("KorvaEngine.PlayerPrefs::TrySetFloat", (const void*)&PlayerPrefs_TrySetFloat);
    // The doubled Set is part of the name that is looked up, so it can change only together with
    // the managed declaration.
    mono_add_internal_call("KorvaEngine.PlayerPrefs::TrySetSetString", (const void*)&PlayerPrefs_TrySetSetString);
    mono_add_internal_call("KorvaEngine.PlayerPrefs::GetInt", (const void*)&PlayerPrefs_GetInt);
    mono_add_internal_call("KorvaEngine.PlayerPrefs::GetFloat", (const void*)&PlayerPrefs_GetFloat);
    mono_add_internal_call("KorvaEngine.PlayerPrefs::GetString", (const void*)&PlayerPrefs_GetString);
    mono_add_internal_call("KorvaEngine.PlayerPrefs::HasKey", (const void*)&PlayerPrefs_HasKey);
    mono_add_internal_call("KorvaEngine.PlayerPrefs::DeleteKey", (const void*)&PlayerPrefs_DeleteKey);
    mono_add_internal_call("KorvaEngine.PlayerPrefs::DeleteAll", (const void*)&PlayerPrefs_DeleteAll);
    mono_add_internal_call("KorvaEngine.PlayerPrefs::Save", (const void*)&PlayerPrefs_Save);
}
