#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The application's user defaults: a key-value store of numbers and texts
// kept in one file (the standard store: "Preferences/KorvaPlayer.defaults"
// in the application's library folder). Changes live in memory until
// Synchronize writes the file: a temporary file beside it, synced and renamed
// over the file by the durable writer's thread (DurableWriteQueue), so the
// file on disk is always the old or the new store, never a torn one, and the
// caller does not wait for the disk. Safe to use from any thread.
class UserDefaults
{
public:
    // A stored value: a number with its C type code ('c' char/bool, 'i' int,
    // 'q' long long, 'f' float, 'd' double) or a string.
    struct Value
    {
        enum Kind
        {
            kNumber,
            kString
        };
        Kind kind = kNumber;
        char typeCode = 'q';
        int64_t integer = 0;
        double real = 0;
        std::string text;
    };

    // The store of the file at path, read at once (after this process's
    // queued writes of it are done); a missing file is an empty
    // store, a malformed or truncated one is reported, kept as "<path>.bad"
    // and read as empty.
    explicit UserDefaults(std::string path);
    static UserDefaults& Standard();
    static std::string StandardPath();
    // The standard store's file in a given library folder (another
    // application home's, as a test prepares one).
    static std::string PathInLibraryFolder(const std::string& library);

    void SetInteger(const std::string& key, int64_t value);
    void SetFloat(const std::string& key, float value);
    void SetDouble(const std::string& key, double value);
    void SetBool(const std::string& key, bool value);
    void SetString(const std::string& key, const std::string& value);
    // False when nothing is stored under the key.
    bool ValueForKey(const std::string& key, Value* out) const;
    void RemoveObject(const std::string& key);
    // The keys of the store's dictionary, in its order.
    std::vector<std::string> Keys() const;
    // Writes the store to a temporary file now and queues its sync and rename
    // over the file; false (and an error line) when the folder or the
    // temporary file cannot be made or written, the old file then stays as
    // it was. A sync or rename that fails later logs the same line and
    // leaves the old file.
    bool Synchronize();

    const std::string& Path() const { return m_Path; }

private:
    void Set(const std::string& key, const Value& value);
    bool Load();
    // Reports the file as unreadable (fault completes "<path>..."), renames it
    // to "<path>.bad"; false.
    bool KeepAside(const std::string& fault);

    std::string m_Path;
    mutable std::mutex m_Lock;
    std::mutex m_WriteLock;
    std::map<std::string, Value> m_Values;
};
