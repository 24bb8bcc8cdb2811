/*
 * Runs an entry function on a pthread and tracks it with two atomic flags: m_Running, cleared when
 * the entry returns, and m_Quit, which asks the entry to end. Start fills in the members, creates
 * the platform thread and applies a non-normal priority; ThreadEntry is the trampoline that wraps
 * the entry in per-thread memory setup. Join must follow before the Thread is started again.
 */
#include "Runtime/Core/Threads/Thread.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <sched.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

// Fixed line numbers of this file's messages, so their console form stays
// the same when the file changes.
enum
{
    kLineJoinSelf = 107,
    kLineJoinError = 114,
    kLineGetSchedParam = 137,
    kLineSetSchedParam = 174
};

void* Thread::ThreadEntry(void* argument)
{
    Thread* thread = static_cast<Thread*>(argument);
    AttachThreadMemory(0);
    int result = thread->m_Entry(thread->m_UserData);
    // Sequentially consistent store: a full barrier after the entry's work.
    thread->m_Running.store(false);
    // The running flag is already false here, so IsRunning can report false while the thread still
    // releases its memory. Only a join shows that it has really ended.
    DetachThreadMemory();
    return reinterpret_cast<void*>(static_cast<intptr_t>(result));
}

void Thread::Start(ThreadEntryFunction entry, void* userData, size_t stackSize, int processor)
{
    m_Quit.store(false);
    m_Entry = entry;
    m_UserData = userData;
    // Set before the thread is created. Set afterwards, it could overwrite the false that a very
    // short entry function had already stored.
    m_Running.store(true);

    m_Handle.m_DefaultPriority = 0;
    m_Handle.m_Processor = processor;

    pthread_attr_t attributes;
    pthread_attr_t* usedAttributes = nullptr;
    int result = 0;
    if (stackSize != 0)
    {
        pthread_attr_init(&attributes);
        result = pthread_attr_setstacksize(&attributes, stackSize);
        usedAttributes = &attributes;
    }
    if (result == 0)
        result = pthread_create(&m_Handle.m_Thread, usedAttributes, &Thread::ThreadEntry, this);
    if (usedAttributes)
        pthread_attr_destroy(usedAttributes);

    if (result != 0)
    {
        // The entry function will never run: the thread is not running, and
        // a later Join has nothing to join.
        m_Handle.m_HasThread = false;
        m_Running.store(false);
        char message[160];
        std::snprintf(message, sizeof(message), "Failed to create thread '%s' (error %d)", m_Name ? m_Name : "",
                      result);
        ErrorString(message);
        return;
    }
    m_Handle.m_HasThread = true;

    int policy = 0;
    sched_param param = {};
    if (pthread_getschedparam(m_Handle.m_Thread, &policy, &param) == 0)
        m_Handle.m_DefaultPriority = param.sched_priority;

    // m_Priority survives a Join, so a priority chosen during an earlier run is applied to the new
    // platform thread here.
    if (m_Priority != kNormalPriority)
        ApplyPriority();
}

void Thread::JoinPlatformThread()
{
    if (m_Handle.m_HasThread && pthread_equal(m_Handle.m_Thread, pthread_self()))
    {
        char message[160];
        std::snprintf(message, sizeof(message), "***Thread '%s' tried to join itself!***", m_Name ? m_Name : "");
        KORVA_LOG_FIXED_LINE(message, kLogModeError, kLineJoinSelf);
    }
    // After a failed Start or an earlier Join there is no handle to join, and pthread_join must
    // not be given a stale one.
    if (!m_Handle.m_HasThread)
        return;

    int result = pthread_join(m_Handle.m_Thread, nullptr);
    if (result != 0)
    {
        char message[64];
        std::snprintf(message, sizeof(message), "Error joining threads: %d", result);
        KORVA_LOG_FIXED_LINE(message, kLogModeError, kLineJoinError);
    }
    m_Handle.m_Thread = pthread_t();
    m_Handle.m_HasThread = false;
}

void Thread::Join(bool signalQuit)
{
    // The quit flag has to be raised before the blocking join, or an entry that loops until
    // IsQuitSignaled would keep the caller waiting forever.
    if (m_Running.load() && signalQuit)
        m_Quit.store(true);
    JoinPlatformThread();
    m_Running.store(false);
}

void Thread::SetPriority(int priority)
{
    if (!m_Running.load() || priority == m_Priority)
        return;
    m_Priority = priority;
    ApplyPriority();
}

int Thread::MapPriority(int priority, int minimum, int maximum, int defaultPriority)
{
    switch (priority)
    {
    case kHighestPriority:
        return maximum;
    case kNormalPriority:
        return defaultPriority;
    case kBelowNormalPriority:
        // With a range of 1 to 99 and a default of 51 this gives 1 + 50 / 2 = 26.
        return minimum + (defaultPriority - minimum) / 2;
    default:
        return minimum;
    }
}

void Thread::ApplyPriority()
{
    if (!m_Handle.m_HasThread)
        return;
    int policy = 0;
    sched_param param = {};
    if (pthread_getschedparam(m_Handle.m_Thread, &policy, &param) != 0)
        KORVA_LOG_FIXED_LINE("pthread_getschedparam(m_Thread, &policy, &param)", kLogModeError, kLineGetSchedParam);

    int minimum = sched_get_priority_min(policy);
    int maximum = sched_get_priority_max(policy);
    int target = MapPriority(m_Priority, minimum, maximum, m_Handle.m_DefaultPriority);
    // Under a policy whose range is 0 to 0, with a default of 0, each priority maps to 0 and no
    // platform call is made.
    if (target == param.sched_priority)
        return;
    param.sched_priority = target;
    if (pthread_setschedparam(m_Handle.m_Thread, policy, &param) != 0)
        KORVA_LOG_FIXED_LINE("pthread_setschedparam(m_Thread, policy, &param)", kLogModeError, kLineSetSchedParam);
}

timespec Thread::SleepInterval(double seconds)
{
    // 1.5 seconds gives whole = 1 and 0.5 * 1000000 = 500000 microseconds, stored as 500000000
    // nanoseconds. For -0.25 whole is -1 and the rest 0.75, which keeps tv_nsec positive;
    // nanosleep then rejects the negative seconds and returns -1.
    float value = (float)seconds;
    // Whole seconds rounded towards minus infinity for negative values.
    int whole = value < 0.0f ? (int)(value + -0.99999994f) : (int)value;
    timespec interval;
    interval.tv_sec = whole;
    interval.tv_nsec = (long)(int)((value - (float)whole) * 1000000.0f) * 1000L;
    return interval;
}

int Thread::Sleep(double seconds)
{
    timespec interval = SleepInterval(seconds);
    return nanosleep(&interval, nullptr);
}
