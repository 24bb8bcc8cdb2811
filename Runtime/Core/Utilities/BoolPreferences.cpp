/*
 * Reads and writes yes/no settings as text through one installed store, held as a plain pointer
 * that must stay valid while installed. Reading without a store quietly gives the default, while
 * writing without one logs an error.
 */
#include "Runtime/Core/Utilities/BoolPreferences.h"

#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
StringPreferenceStore* s_Store = nullptr;
}

std::string InMemoryStringPreferenceStore::GetString(const std::string& key, const std::string& defaultValue)
{
    std::map<std::string, std::string>::const_iterator it = m_Entries.find(key);
    return it != m_Entries.end() ? it->second : defaultValue;
}

bool InMemoryStringPreferenceStore::SetString(const std::string& key, const std::string& value)
{
    // An existing entry is overwritten, and this store reports success for every write.
    m_Entries[key] = value;
    return true;
}

void SetStringPreferenceStore(StringPreferenceStore* store)
{
    s_Store = store;
}

StringPreferenceStore* GetStringPreferenceStore()
{
    return s_Store;
}

bool GetBoolPreference(const std::string& key, bool defaultValue)
{
    if (s_Store == nullptr)
        return defaultValue;
    // A missing key comes back as empty text, which matches neither word and so ends at
    // defaultValue, as "Yes" would.
    std::string text = s_Store->GetString(key, std::string());
    if (text == "yes")
        return true;
    if (text == "no")
        return false;
    return defaultValue;
}

void SetBoolPreference(const std::string& key, bool value)
{
    // Without a store the value would be lost without a trace: say so.
    if (s_Store == nullptr)
    {
        ErrorString("Cannot store the preference " + key + ": no preference store is installed");
        return;
    }
    if (!s_Store->SetString(key, value ? "yes" : "no"))
        ErrorString("Storing the preference " + key + " failed");
}
