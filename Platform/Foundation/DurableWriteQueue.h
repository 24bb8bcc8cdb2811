#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// Replaces files whole without the caller waiting for the disk. The caller's
// thread writes the new content to a temporary file of its own beside the
// file (so an error that can be known at once, a temporary file that cannot
// be created or written, is the call's answer); one writer thread then syncs
// that temporary file and renames it over the file, in the order the writes
// were queued. The file on disk is always the old content or the new, never
// a torn or empty one. A write queued behind an older, not yet started write
// of the same file drops the older one unsynced: only the newest content
// needs to reach the disk.
//
// A reader of a file in this process waits for its queued writes first
// (WaitFor) and takes over the last write of an earlier run killed before it
// was done (RecoverEnded); the process's clean-up, and any exit, waits for
// all of them (WaitForAll, also run at exit).
class DurableWriteQueue
{
public:
    // Called on the writer thread with errno's value when a queued write's
    // sync or rename failed; its temporary file is gone, the old file stays.
    using LateFailure = std::function<void(int error)>;

    static DurableWriteQueue& Shared();

    // Writes bytes to a new temporary file beside path (mode, whatever the
    // umask) and queues its sync and rename over path. False, with errno's
    // value in *error, when the temporary file cannot be created or written:
    // nothing is queued and the file stays as it was. The folder must exist.
    bool Replace(const std::string& path, const std::string& bytes, mode_t mode, LateFailure onLateFailure,
                 int* error);
    // Returns once no write of path is queued or being done.
    void WaitFor(const std::string& path);
    // Returns once every queued write is done.
    void WaitForAll();
    // Waits for this process's writes of path (WaitFor), then: a run that
    // ended (killed) before its queued writes of path were done
    // leaves their temporary files beside path, each written whole before
    // its save returned but never synced. Puts the newest one that whole
    // accepts in path's place (synced first, so that a power loss still
    // leaves the old file or the new), removes the others and logs the
    // recovery; true when one was put in place. Temporary files of a
    // process still running are left alone.
    bool RecoverEnded(const std::string& path, const std::function<bool(const std::string& bytes)>& whole);

private:
    struct Write
    {
        std::string path, temp;
        int fd = -1;
        LateFailure onLateFailure;
    };

    DurableWriteQueue();
    void Run();
    bool Pending(const std::string* path) const;
    // True where waiting cannot end: on the writer thread itself, or in a
    // forked child, which has no writer thread.
    bool CannotWait() const;
    static void Drop(const Write& write);

    mutable std::mutex m_Lock;
    std::condition_variable m_Wake, m_Done;
    std::deque<Write> m_Queue;
    // The path of the write the writer is doing, empty when idle.
    std::string m_Writing;
    unsigned long long m_Count = 0;
    pid_t m_Process;
    std::thread m_Thread;
};
