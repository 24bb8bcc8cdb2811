/*
 * Works out the application's folders from two roots, bundle and home, and builds the other paths
 * on top of them. Each root is looked up anew on every call, first in the override, then in the
 * environment, then in a built-in default, so a changed override takes effect at the next call. An
 * empty string stands for a folder that could not be determined.
 */
#include "Runtime/Core/Files/ApplicationFolders.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Threads/Mutex.h"

namespace
{
// Overrides are set by the shell at start-up but may be read from any
// thread (loading threads build paths), so they sit behind a lock.
Mutex& OverrideMutex()
{
    // Built on first use, so the lock exists even if another static initialiser calls in early.
    static Mutex mutex;
    return mutex;
}
std::string s_BundleOverride;
std::string s_HomeOverride;

std::string ReadOverride(const std::string& value)
{
    // The parameter is a reference so that the copy is made while the lock is held; passing by
    // value would read the string before locking.
    Mutex::AutoLock lock(OverrideMutex());
    return value;
}

std::string CurrentFolder()
{
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof(buffer)) != nullptr ? std::string(buffer) : std::string();
}

std::string Absolute(const std::string& folder)
{
    if (folder.empty() || IsAbsolutePath(folder))
        return folder;
    // Resolved against the working folder at the time of the call: "data" with "/work" as current
    // folder becomes "/work/data", and changes if the process changes folder.
    std::string current = CurrentFolder();
    return current.empty() ? std::string() : JoinPath(current, folder);
}

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string ExecutableFolder()
{
    // The executable cannot move during a run: read once.
    static const std::string folder = []()
    {
        char buffer[PATH_MAX];
        ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
        if (length <= 0)
            return std::string();
        // readlink does not terminate the text, so the string is built from the returned length.
        return DeleteLastPathComponent(std::string(buffer, static_cast<size_t>(length)));
    }();
    return folder;
}

std::string CreatedOrEmpty(const std::string& folder)
{
    if (folder.empty())
        return std::string();
    return CreateFolderChain(folder) ? folder : std::string();
}
} // namespace

void SetApplicationBundleFolder(const std::string& folder)
{
    Mutex::AutoLock lock(OverrideMutex());
    s_BundleOverride = folder;
}

void SetApplicationHomeFolder(const std::string& folder)
{
    Mutex::AutoLock lock(OverrideMutex());
    s_HomeOverride = folder;
}

std::string GetApplicationBundleFolder()
{
    std::string folder = ReadOverride(s_BundleOverride);
    if (folder.empty())
        folder = Environment("KORVA_BUNDLE_PATH");
    // Returned directly, as the link already gives an absolute path.
    if (folder.empty())
        return ExecutableFolder();
    return Absolute(folder);
}

std::string GetApplicationHomeFolder()
{
    std::string folder = ReadOverride(s_HomeOverride);
    if (folder.empty())
        folder = Environment("KORVA_HOME");
    if (folder.empty())
    {
        std::string home = Environment("HOME");
        if (home.empty())
            return std::string();
        folder = JoinPath(home, ".local/share/KorvaPlayer");
    }
    return Absolute(folder);
}

static std::string UnderHome(const char* relative)
{
    std::string home = GetApplicationHomeFolder();
    // Stops an unknown home from turning into a bare relative path such as "Documents".
    return home.empty() ? std::string() : JoinPath(home, relative);
}

std::string GetApplicationDocumentsFolder()
{
    return UnderHome("Documents");
}

std::string GetApplicationLibraryFolder()
{
    return UnderHome("Library");
}

std::string GetApplicationCachesFolder()
{
    return UnderHome("Library/Caches");
}

std::string GetDataFolder()
{
    return JoinPath(GetApplicationBundleFolder(), "Data");
}

std::string GetStreamingAssetsFolder()
{
    return JoinPath(GetDataFolder(), "Raw");
}

std::string GetPersistentDataFolder()
{
    // Asking for this folder may create it on disk, unlike the plain getter it wraps.
    return CreatedOrEmpty(GetApplicationDocumentsFolder());
}

std::string GetTemporaryCacheFolder()
{
    return CreatedOrEmpty(GetApplicationCachesFolder());
}
