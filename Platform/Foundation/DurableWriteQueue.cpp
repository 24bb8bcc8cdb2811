#include "Platform/Foundation/DurableWriteQueue.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "Platform/Foundation/SystemLog.h"

namespace
{
bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// Syncs a temporary file's content (fd, which it closes) and renames it over
// path: 0, or errno's value of the step that failed, the temporary file then
// removed and path left as it was.
int SyncAndRename(int fd, const std::string& temp, const std::string& path)
{
    int error = ::fsync(fd) == 0 ? 0 : errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(temp.c_str());
    return error;
}

void WaitForAllAtExit()
{
    DurableWriteQueue::Shared().WaitForAll();
}
} // namespace

DurableWriteQueue& DurableWriteQueue::Shared()
{
    // Never destroyed: writes queued by static destructors still find it,
    // and the exit handler drains it before the process ends.
    static DurableWriteQueue* s_Shared = new DurableWriteQueue();
    return *s_Shared;
}

DurableWriteQueue::DurableWriteQueue() : m_Process(::getpid()), m_Thread([this] { Run(); })
{
    std::atexit(WaitForAllAtExit);
}

bool DurableWriteQueue::Replace(const std::string& path, const std::string& bytes, mode_t mode,
                                LateFailure onLateFailure, int* error)
{
    Write write;
    write.path = path;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        write.temp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(++m_Count);
    }
    write.onLateFailure = std::move(onLateFailure);
    write.fd = ::open(write.temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (write.fd < 0)
    {
        *error = errno;
        return false;
    }
    if (::fchmod(write.fd, mode) != 0 || !WriteAll(write.fd, bytes))
    {
        *error = errno;
        Drop(write);
        return false;
    }
    if (CannotWait())
    {
        // No writer thread to hand it to (a forked child): done here.
        *error = SyncAndRename(write.fd, write.temp, path);
        return *error == 0;
    }
    Write older;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        for (auto it = m_Queue.begin(); it != m_Queue.end(); ++it)
            if (it->path == path)
            {
                older = std::move(*it);
                m_Queue.erase(it);
                break;
            }
        m_Queue.push_back(std::move(write));
    }
    m_Wake.notify_one();
    if (older.fd >= 0)
        Drop(older);
    return true;
}

void DurableWriteQueue::Drop(const Write& write)
{
    ::close(write.fd);
    ::unlink(write.temp.c_str());
}

bool DurableWriteQueue::Pending(const std::string* path) const
{
    if (!path)
        return !m_Queue.empty() || !m_Writing.empty();
    if (m_Writing == *path)
        return true;
    for (const Write& write : m_Queue)
        if (write.path == *path)
            return true;
    return false;
}

bool DurableWriteQueue::CannotWait() const
{
    return std::this_thread::get_id() == m_Thread.get_id() || ::getpid() != m_Process;
}

void DurableWriteQueue::WaitFor(const std::string& path)
{
    if (CannotWait())
        return;
    std::unique_lock<std::mutex> lock(m_Lock);
    m_Done.wait(lock, [&] { return !Pending(&path); });
}

void DurableWriteQueue::WaitForAll()
{
    if (CannotWait())
        return;
    std::unique_lock<std::mutex> lock(m_Lock);
    m_Done.wait(lock, [&] { return !Pending(nullptr); });
}

void DurableWriteQueue::Run()
{
    for (;;)
    {
        Write write;
        {
            std::unique_lock<std::mutex> lock(m_Lock);
            m_Writing.clear();
            m_Done.notify_all();
            m_Wake.wait(lock, [this] { return !m_Queue.empty(); });
            write = std::move(m_Queue.front());
            m_Queue.pop_front();
            m_Writing = write.path;
        }
        const int error = SyncAndRename(write.fd, write.temp, write.path);
        if (error != 0 && write.onLateFailure)
            write.onLateFailure(error);
    }
}

bool DurableWriteQueue::RecoverEnded(const std::string& path,
                                     const std::function<bool(const std::string& bytes)>& whole)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string prefix = path.substr(slash == std::string::npos ? 0 : slash + 1) + ".tmp";
    struct Left
    {
        std::string temp;
        struct timespec time;
        unsigned long long count;
    };
    std::vector<Left> left;
    // This process's own queued writes of path are newer than anything an
    // ended run left, and the rule below for temporary files named with this
    // process's id holds only once they are done.
    WaitFor(path);
    // A temporary file written before the file's own content is stale
    // whatever its run (its process's id taken again by a later run that
    // then saved): only one at least as new as the file is taken (the
    // clock the times come from ticks in milliseconds, so a save right
    // after the file's can carry the same time).
    struct stat current;
    const bool hasCurrent = ::stat(path.c_str(), &current) == 0;
    const auto atLeastAsNew = [&](const struct timespec& t) {
        return !hasCurrent || t.tv_sec > current.st_mtim.tv_sec ||
               (t.tv_sec == current.st_mtim.tv_sec && t.tv_nsec >= current.st_mtim.tv_nsec);
    };
    // A temporary file named with this process's id is this process's own
    // only while it has a write of the file queued or under way; otherwise
    // it was left by an ended run that had the same id (a player that is
    // always its container's first process), and is taken like any other.
    bool ownWriting;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        ownWriting = Pending(&path);
    }
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    while (dirent* entry = ::readdir(dir))
    {
        // "<name>.tmp<pid>-<count>", of a process that no longer runs.
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        long long pid = 0;
        unsigned long long count = 0;
        char extra = 0;
        if (std::sscanf(name.c_str() + prefix.size(), "%lld-%llu%c", &pid, &count, &extra) != 2 || pid <= 0 ||
            (pid == ::getpid() ? ownWriting : ::kill(pid_t(pid), 0) == 0 || errno != ESRCH))
            continue;
        struct stat st;
        const std::string temp = folder + "/" + name;
        if (::stat(temp.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            left.push_back({temp, st.st_mtim, count});
    }
    ::closedir(dir);
    // Newest first: by the time written, then by the run's own count.
    std::sort(left.begin(), left.end(), [](const Left& a, const Left& b) {
        if (a.time.tv_sec != b.time.tv_sec)
            return a.time.tv_sec > b.time.tv_sec;
        if (a.time.tv_nsec != b.time.tv_nsec)
            return a.time.tv_nsec > b.time.tv_nsec;
        return a.count > b.count;
    });
    bool recovered = false;
    for (const Left& l : left)
    {
        if (!recovered && atLeastAsNew(l.time))
        {
            std::ifstream in(l.temp, std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            const int fd = in && whole(bytes.str()) ? ::open(l.temp.c_str(), O_RDONLY | O_CLOEXEC) : -1;
            if (fd >= 0)
            {
                // Taken, or removed by its failed sync or rename.
                recovered = SyncAndRename(fd, l.temp, path) == 0;
                if (recovered)
                    SystemLog("Durable writes: %s takes the last write of a run that ended before it was done",
                              path.c_str());
                continue;
            }
        }
        ::unlink(l.temp.c_str());
    }
    return recovered;
}
