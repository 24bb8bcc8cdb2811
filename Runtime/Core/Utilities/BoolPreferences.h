#pragma once

#include <map>
#include <string>

// Where yes/no preferences live: the player preferences' string entries. The
// shell installs its user-defaults store at start-up; tests install the
// in-memory store below.
class StringPreferenceStore
{
public:
    virtual ~StringPreferenceStore() {}
    // The stored text of the key, or defaultValue when none is stored.
    virtual std::string GetString(const std::string& key, const std::string& defaultValue) = 0;
    virtual bool SetString(const std::string& key, const std::string& value) = 0;
};

// A store that keeps its entries in memory for the life of the object.
class InMemoryStringPreferenceStore : public StringPreferenceStore
{
public:
    std::string GetString(const std::string& key, const std::string& defaultValue) override;
    bool SetString(const std::string& key, const std::string& value) override;

private:
    std::map<std::string, std::string> m_Entries;
};

// The store the routines below use; null (the state at start) uninstalls it.
// The caller keeps ownership.
void SetStringPreferenceStore(StringPreferenceStore* store);
StringPreferenceStore* GetStringPreferenceStore();

// "yes" gives true, "no" false, anything else (a missing key included) the
// default. Case matters: "YES" is not "yes".
bool GetBoolPreference(const std::string& key, bool defaultValue);
// Stores "yes" or "no".
void SetBoolPreference(const std::string& key, bool value);
