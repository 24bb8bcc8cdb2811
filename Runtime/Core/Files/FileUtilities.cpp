#include "Runtime/Core/Files/FileUtilities.h"

#include <cstring>
#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

namespace
{
bool StatusOf(const std::string& path, struct stat& status)
{
    return stat(MakeAbsolutePath(path).c_str(), &status) == 0;
}

bool EndsWithIgnoringCase(const char* name, size_t length, const char* suffix, size_t suffixLength)
{
    if (length < suffixLength)
        return false;
    for (size_t i = 0; i < suffixLength; ++i)
        if (ToLowerAscii(name[length - suffixLength + i]) != ToLowerAscii(suffix[i]))
            return false;
    return true;
}

bool IsDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}
} // namespace

bool IsRegularFile(const std::string& path)
{
    struct stat status;
    return StatusOf(path, status) && S_ISREG(status.st_mode);
}

bool IsDirectory(const std::string& path)
{
    struct stat status;
    return StatusOf(path, status) && S_ISDIR(status.st_mode);
}

bool CreateDirectory(const std::string& path)
{
    if (IsRegularFile(path))
        return false;
    if (IsDirectory(path))
        return true;
    return mkdir(MakeAbsolutePath(path).c_str(), 0755) == 0;
}

namespace
{
// The last step of making a chain, once the parent exists.
bool CreateLastFolderOfChain(const std::string& path)
{
    if (IsDirectory(path))
        return true;
    if (IsRegularFile(path))
        return false;
    return CreateDirectory(path);
}
} // namespace

bool CreateFolderChain(const std::string& path)
{
    if (IsDirectory(DeleteLastPathComponent(path)))
        return CreateLastFolderOfChain(path);
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return false;
    // Each level works on a shorter text, so the recursion ends.
    if (!CreateFolderChain(path.substr(0, slash)))
        return false;
    return IsDirectory(DeleteLastPathComponent(path)) && CreateLastFolderOfChain(path);
}

bool ListDirectory(const std::string& path, std::set<std::string>& entries)
{
    DIR* folder = opendir(MakeAbsolutePath(path).c_str());
    if (folder == nullptr)
        return false;
    while (struct dirent* entry = readdir(folder))
    {
        const char* name = entry->d_name;
        if (IsDotOrDotDot(name) || IsIgnoredFileName(name, std::strlen(name)))
            continue;
        entries.insert(JoinPath(path, name));
    }
    closedir(folder);
    return true;
}

bool IsIgnoredFileName(const char* name, size_t length)
{
    if (length == 0 || name[0] == '.' || name[length - 1] == '~')
        return true;
    if (length == 3 && EndsWithIgnoringCase(name, length, "cvs", 3))
        return true;
    return length >= 4 && EndsWithIgnoringCase(name, length, ".tmp", 4);
}

bool RemovePathTree(const std::string& path)
{
    if (path.empty())
        return false;
    return DeleteRecursive(MakeAbsolutePath(path)) == 0;
}

int DeleteRecursive(const std::string& path)
{
    struct stat status;
    int result = lstat(path.c_str(), &status);
    if (result != 0)
        return result;
    if (!S_ISDIR(status.st_mode))
        return unlink(path.c_str());

    DIR* folder = opendir(path.c_str());
    if (folder == nullptr)
        return -1;
    result = 0;
    while (struct dirent* entry = readdir(folder))
    {
        if (IsDotOrDotDot(entry->d_name))
            continue;
        result = DeleteRecursive(JoinPath(path, entry->d_name));
        if (result != 0)
            break;
    }
    closedir(folder);
    if (result != 0)
        return result;
    return rmdir(path.c_str());
}

bool IsFileOrFolderInUse(const std::string& path)
{
    struct stat status;
    if (lstat(MakeAbsolutePath(path).c_str(), &status) == 0 && S_ISDIR(status.st_mode))
    {
        std::set<std::string> entries;
        ListDirectory(path, entries);
        for (std::set<std::string>::const_iterator it = entries.begin(); it != entries.end(); ++it)
            if (IsFileOrFolderInUse(*it))
                return true;
        return false;
    }
    if (!IsRegularFile(path))
        return false;

    File file;
    if (!file.Open(path, kFileReadMode, kFileFlagNone))
        return true;
    int descriptor = fileno(file.m_Stream);
    bool refused = flock(descriptor, LOCK_EX | LOCK_NB) != 0;
    if (!refused)
        flock(descriptor, LOCK_UN);
    file.Close();
    return refused;
}
