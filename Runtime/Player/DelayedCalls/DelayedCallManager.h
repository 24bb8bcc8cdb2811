#pragma once

#include <cstdint>
#include <set>

#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Player/DelayedCalls/FixedSizePool.h"

typedef void DelayedCall(Object* object, void* userData);
typedef void CleanupUserData(void* userData);
typedef bool ShouldCancelCall(void* userData, void* matchData);

// Where in the frame a delayed call may run (combined as a mask).
enum DelayedCallMode
{
    kRunFixedFrameRate = 1,      // each fixed step, after physics and animation
    kRunDynamicFrameRate = 2,    // after the Update list and after the LateUpdate list
    kRunStartupFrame = 4,        // start of the frame, before the fixed steps
    kWaitForNextFrame = 8,       // not a run point: not before the next frame
    kAfterLoadingCompleted = 16, // right after a level has loaded
    kEndOfFrame = 32             // after rendering
};

struct DelayedCallEntry
{
    float time;
    int32_t frame;
    float repeatRate;
    bool repeat;
    void* userData;
    DelayedCall* call;
    CleanupUserData* cleanup;
    int32_t objectInstanceID;
    int32_t mode;
    int32_t timeStamp;

    bool operator<(const DelayedCallEntry& other) const { return time < other.time; }
};

// Runs native callbacks later, at chosen points of the frame: coroutine
// continuations, invokes, delayed destruction and completion callbacks. Each
// call belongs to an object by instance id and is dropped once the object is
// gone. Calls are kept ordered by due time, so a pass visits only the calls
// that are due.
class DelayedCallManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(DelayedCallManager, GlobalGameManager, 98, "DelayedCallManager", false)
public:
    DelayedCallManager(MemLabel label, ObjectCreationMode mode);
    ~DelayedCallManager() override;

    const DelayedCallEntry& Schedule(DelayedCall* call, int objectInstanceID, float delay, void* userData = nullptr,
                                     float repeatRate = 0.0f, CleanupUserData* cleanup = nullptr,
                                     int mode = kRunDynamicFrameRate | kRunFixedFrameRate);
    virtual void Update(int modeMask);

    void CancelCallInfo(int objectInstanceID, DelayedCall* call, ShouldCancelCall* shouldCancel, void* matchData);
    void CancelAllCallInfosOf(int objectInstanceID, DelayedCall* callA, DelayedCall* callB);
    bool HasDelayedCall(int objectInstanceID, DelayedCall* call, ShouldCancelCall* shouldCancel, void* matchData) const;
    void ClearAll();

    size_t GetCallCount() const { return m_CallObjects.size(); }
    const FixedSizePool& GetPool() const { return m_Pool; }

    // Delayed calls carry no stored fields of their own.
    DECLARE_OBJECT_SERIALIZE()

private:
    typedef std::multiset<DelayedCallEntry, std::less<DelayedCallEntry>, FixedSizePoolAllocator<DelayedCallEntry>>
        Container;
    typedef Container::iterator iterator;

    // Erases one entry, running its clean-up, and keeps the pass cursor on
    // a live entry.
    void EraseWithCleanup(iterator it);
    iterator EraseKeepingCursor(iterator it);

    FixedSizePool m_Pool;
    Container m_CallObjects;
    iterator m_NextIterator;
    int32_t m_TimeStamp = 0;
};

template <class TransferFunction> void DelayedCallManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

DelayedCallManager* GetDelayedCallManagerPtr();
DelayedCallManager& GetDelayedCallManager();
