#pragma once

#include <string>

class UserDefaults;

// The engine's persistent preferences (integers, floats and strings under
// text keys), kept in the application's user defaults. Every '@' of a key
// becomes '_'. A read of a missing key or of a value of another type gives
// the caller's default; nothing is cached.
namespace PlayerPrefs
{
bool SetInt(const std::string& key, int value);
bool SetFloat(const std::string& key, float value);
bool SetString(const std::string& key, const std::string& value);
int GetInt(const std::string& key, int defaultValue = 0);
float GetFloat(const std::string& key, float defaultValue = 0.0f);
std::string GetString(const std::string& key, const std::string& defaultValue = std::string());
// The stored text, when a text is stored under the key.
bool TryGetString(const std::string& key, std::string* value);
bool HasKey(const std::string& key);
void DeleteKey(const std::string& key);
void DeleteAll();
// Writes the defaults now: the new file's content is written at once, its
// sync to disk and its rename over the old file follow on the durable
// writer's thread (Platform/Foundation/DurableWriteQueue.h).
void Save();
// Save, then returns once every queued durable write (the defaults', the
// purchase records') is on disk: for the pause and the clean-up at shutdown,
// after which the process may be suspended or end.
void SaveAndWait();

// The key as stored: every '@' replaced by '_'.
std::string MapKey(const std::string& key);
// The store the preferences use (the standard user defaults unless a test
// gives another; null restores the standard one).
void SetUserDefaultsForTests(UserDefaults* defaults);
} // namespace PlayerPrefs
