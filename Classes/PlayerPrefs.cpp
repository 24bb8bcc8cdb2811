/*
 * Reads and writes typed preferences directly in the user defaults, looking the store up at each
 * call so a test's override applies at once. Callers' keys pass through MapKey on writes, reads
 * and removals alike, so they meet at the same entry. Getters check the stored kind before
 * converting.
 */
#include "Classes/PlayerPrefs.h"

#include <algorithm>
#include <cstring>

#include "Platform/Foundation/DurableWriteQueue.h"
#include "Platform/Foundation/UserDefaults.h"

namespace
{
UserDefaults* s_Override = nullptr;

UserDefaults& Defaults()
{
    return s_Override ? *s_Override : UserDefaults::Standard();
}

bool IsIntegerTypeCode(char code)
{
    // strchr also matches the terminating zero, so a '\0' code has to be ruled out first.
    return code != '\0' && std::strchr("cCiIsSlLqQ", code) != nullptr;
}
} // namespace

namespace PlayerPrefs
{
std::string MapKey(const std::string& key)
{
    std::string mapped = key;
    // Distinct keys can collide: "a@b" and "a_b" share the entry "a_b".
    std::replace(mapped.begin(), mapped.end(), '@', '_');
    return mapped;
}

void SetUserDefaultsForTests(UserDefaults* defaults)
{
    s_Override = defaults;
}

bool SetInt(const std::string& key, int value)
{
    Defaults().SetInteger(MapKey(key), value);
    return true;
}

bool SetFloat(const std::string& key, float value)
{
    Defaults().SetFloat(MapKey(key), value);
    return true;
}

bool SetString(const std::string& key, const std::string& value)
{
    Defaults().SetString(MapKey(key), value);
    return true;
}

int GetInt(const std::string& key, int defaultValue)
{
    UserDefaults::Value v;
    // A number with a floating-point code gives the default too, rather than being truncated.
    if (!Defaults().ValueForKey(MapKey(key), &v) || v.kind != UserDefaults::Value::kNumber ||
        !IsIntegerTypeCode(v.typeCode))
        return defaultValue;
    return int(v.integer);
}

float GetFloat(const std::string& key, float defaultValue)
{
    UserDefaults::Value v;
    if (!Defaults().ValueForKey(MapKey(key), &v) || v.kind != UserDefaults::Value::kNumber ||
        (v.typeCode != 'f' && v.typeCode != 'd'))
        return defaultValue;
    return float(v.real);
}

std::string GetString(const std::string& key, const std::string& defaultValue)
{
    std::string value;
    return TryGetString(key, &value) ? value : defaultValue;
}

bool TryGetString(const std::string& key, std::string* value)
{
    // The caller's text is written only on success.
    UserDefaults::Value v;
    if (!Defaults().ValueForKey(MapKey(key), &v) || v.kind != UserDefaults::Value::kString)
        return false;
    *value = v.text;
    return true;
}

bool HasKey(const std::string& key)
{
    UserDefaults::Value v;
    // True for a value of whatever type, so GetInt may still return its default.
    return Defaults().ValueForKey(MapKey(key), &v);
}

void DeleteKey(const std::string& key)
{
    Defaults().RemoveObject(MapKey(key));
}

void DeleteAll()
{
    UserDefaults& defaults = Defaults();
    // These keys are already in stored form, so MapKey is not applied.
    for (const std::string& key : defaults.Keys())
        defaults.RemoveObject(key);
}

void Save()
{
    Defaults().Synchronize();
}

void SaveAndWait()
{
    Defaults().Synchronize();
    // Waiting comes second so that it covers the write Synchronize has just queued.
    DurableWriteQueue::Shared().WaitForAll();
}
} // namespace PlayerPrefs
