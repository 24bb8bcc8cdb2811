#pragma once

#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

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
// that are due, and indexed by their object, so cancelling or finding the
// calls of one object visits only that object's calls (a burst of new
// scripts deactivated at once cancels one pending start each).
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
    // An entry under its object's instance id, with the order of its
    // insertion: entries due at the same time run in that order.
    struct IndexedCall
    {
        iterator entry;
        uint64_t order;
    };
    typedef std::unordered_multimap<int32_t, IndexedCall, std::hash<int32_t>, std::equal_to<int32_t>,
                                    FixedSizePoolAllocator<std::pair<const int32_t, IndexedCall>>>
        ObjectIndex;

    iterator Insert(const DelayedCallEntry& entry);
    iterator Erase(iterator it);
    // Erases one entry, running its clean-up, and keeps the pass cursor on
    // a live entry.
    void EraseWithCleanup(iterator it);
    iterator EraseKeepingCursor(iterator it);
    // The object's entries of one of the calls that the match accepts, in
    // the order the passes run them.
    std::vector<IndexedCall> MatchingCalls(int objectInstanceID, DelayedCall* callA, DelayedCall* callB,
                                           ShouldCancelCall* shouldCancel, void* matchData) const;
    bool IsIndexed(int objectInstanceID, uint64_t order) const;

    FixedSizePool m_Pool;
    Container m_CallObjects;
    FixedSizePool m_IndexPool;
    ObjectIndex m_ByObject;
    uint64_t m_InsertOrder = 0;
    iterator m_NextIterator;
    int32_t m_TimeStamp = 0;
};

template <class TransferFunction> void DelayedCallManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

DelayedCallManager* GetDelayedCallManagerPtr();
DelayedCallManager& GetDelayedCallManager();
