#pragma once

#include <atomic>
#include <cstddef>
#include <ctime>
#include <pthread.h>

// The platform side of a Thread: the handle (none until created), the
// scheduling priority the platform gave the thread at creation, and the
// processor index, which is stored but not applied on this platform.
struct NativeThreadHandle
{
    pthread_t m_Thread = pthread_t();
    bool m_HasThread = false;
    int m_DefaultPriority = 0;
    int m_Processor = -1;
};

// Body of a thread: gets the user data, returns the thread's result.
typedef int (*ThreadEntryFunction)(void* userData);

// Runs one entry function on its own platform thread with a chosen stack
// size and priority. The owner joins it; destroying a Thread does not.
// While it runs, the thread has its own temporary memory allocator.
class Thread
{
public:
    enum
    {
        kLowestPriority = 0,
        kBelowNormalPriority = 1,
        kNormalPriority = 2,
        kHighestPriority = 4
    };

    Thread() = default;
    ~Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the entry function on a new platform thread. A stack size of 0
    // takes the platform default, any other value is used exactly.
    void Start(ThreadEntryFunction entry, void* userData, size_t stackSize = 0, int processor = -1);
    void Run(ThreadEntryFunction entry, void* userData, size_t stackSize = 0, int processor = -1)
    {
        Start(entry, userData, stackSize, processor);
    }

    // Joins the platform thread and leaves the Thread idle, ready to start
    // again. With signalQuit, a running thread is first asked to quit.
    void Join(bool signalQuit);

    // Changes the priority of a running thread; does nothing otherwise.
    void SetPriority(int priority);
    int GetPriority() const { return m_Priority; }

    // True from Start until the entry function returns.
    bool IsRunning() const { return m_Running.load(); }
    // Set by Join(true); the entry function polls it to end its loop.
    bool IsQuitSignaled() const { return m_Quit.load(); }

    // The name is kept by pointer and must outlive the thread (names are
    // literals such as "KorvaWorker"). The platform thread is not named.
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }

    const NativeThreadHandle& GetNativeHandle() const { return m_Handle; }

    // Sleeps whole seconds plus whole microseconds of the rest; returns the
    // platform sleep's result.
    static int Sleep(double seconds);
    static timespec SleepInterval(double seconds);

    // The scheduling priority a Thread priority maps to within a policy's
    // range: highest gives the maximum, normal the thread's default, below
    // normal halfway from the minimum to the default, anything else the
    // minimum.
    static int MapPriority(int priority, int minimum, int maximum, int defaultPriority);

private:
    static void* ThreadEntry(void* argument);
    void ApplyPriority();
    void JoinPlatformThread();

    NativeThreadHandle m_Handle;
    void* m_UserData = nullptr;
    ThreadEntryFunction m_Entry = nullptr;
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_Quit{false};
    int m_Priority = kNormalPriority;
    const char* m_Name = nullptr;
};
