#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// Temporary folders of the test and benchmark processes that do not use the
// shell tests' support (which keeps its own list): each is made under /tmp
// as "<prefix>XXXXXX" and removed with all it holds, however the test ends
// (a failed assertion returns through it), by the process that made it only:
// a death test's forked child holds copies of its parent's objects and must
// leave the parent's folders alone.
//
// TempFolder is the folder of one test, fixture or benchmark run, removed
// when the object goes. MakeProcessTempFolder makes one that outlives the
// code that made it (a set-up shared by a process's tests or benchmark
// cases, a folder a helper hands back), removed when the process exits.

namespace TempFolders
{
// "/tmp/<prefix>XXXXXX" made fresh; empty when it cannot be made.
inline std::string Make(const std::string& prefix)
{
    std::string pattern = "/tmp/" + prefix + "XXXXXX";
    return mkdtemp(&pattern[0]) ? pattern : std::string();
}

inline void Remove(const std::string& path)
{
    std::error_code ignored;
    if (!path.empty())
        std::filesystem::remove_all(path, ignored);
}

// The folders made for the process's whole run, each with its maker.
class ProcessFolders
{
public:
    ProcessFolders() = default;
    ProcessFolders(const ProcessFolders&) = delete;
    ProcessFolders& operator=(const ProcessFolders&) = delete;
    ~ProcessFolders()
    {
        const pid_t self = getpid();
        for (const Folder& folder : m_Folders)
            if (folder.madeBy == self)
                Remove(folder.path);
    }
    void Add(const std::string& path) { m_Folders.push_back({getpid(), path}); }

private:
    struct Folder
    {
        pid_t madeBy;
        std::string path;
    };
    std::vector<Folder> m_Folders;
};

// Made on the first folder asked for, so it goes after the set-ups that
// asked (the statics made before it finished) when the process exits.
inline ProcessFolders& ProcessList()
{
    static ProcessFolders s_Folders;
    return s_Folders;
}
} // namespace TempFolders

class TempFolder
{
public:
    explicit TempFolder(const std::string& prefix) : m_Path(TempFolders::Make(prefix)), m_MadeBy(getpid()) {}
    ~TempFolder()
    {
        if (getpid() == m_MadeBy)
            TempFolders::Remove(m_Path);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool Made() const { return !m_Path.empty(); }
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
    pid_t m_MadeBy;
};

// A folder removed when the process exits; empty when it cannot be made.
inline std::string MakeProcessTempFolder(const std::string& prefix)
{
    TempFolders::ProcessFolders& folders = TempFolders::ProcessList();
    const std::string path = TempFolders::Make(prefix);
    if (!path.empty())
        folders.Add(path);
    return path;
}
