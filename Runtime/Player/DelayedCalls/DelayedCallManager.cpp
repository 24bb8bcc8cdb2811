#include "Runtime/Player/DelayedCalls/DelayedCallManager.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace
{
const size_t kPoolBlockSize = 32768;

double ActiveTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetCurTime() : 0.0;
}

int FrameCount()
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetFrameCount() : 0;
}

// The calls are ordered by due time, so every due time must compare: a NaN
// would sort anywhere and stop each pass before the calls behind it, and an
// infinite delay plus an infinite rate of the other sign makes a NaN. A NaN
// is refused (logged, read as `fallback`); infinities become the largest
// finite value of their sign, which is as far away as the caller meant.
float FiniteOr(float value, float fallback, const char* what)
{
    if (std::isnan(value))
    {
        ErrorString(std::string("A delayed call was scheduled with a ") + what +
                    " that is not a number: it is treated as 0");
        return fallback;
    }
    if (std::isinf(value))
        return value > 0 ? FLT_MAX : -FLT_MAX;
    return value;
}
} // namespace

IMPLEMENT_OBJECT_SERIALIZE(DelayedCallManager)

DelayedCallManager::DelayedCallManager(MemLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Pool("mempoolalloc", kPoolBlockSize, kMemPoolAlloc),
      m_CallObjects(std::less<DelayedCallEntry>(), FixedSizePoolAllocator<DelayedCallEntry>(&m_Pool)),
      m_IndexPool("mempoolalloc", kPoolBlockSize, kMemPoolAlloc),
      m_ByObject(0, std::hash<int32_t>(), std::equal_to<int32_t>(),
                 FixedSizePoolAllocator<std::pair<const int32_t, IndexedCall>>(&m_IndexPool))
{
    m_NextIterator = m_CallObjects.end();
}

DelayedCallManager::~DelayedCallManager()
{
    ClearAll();
}

const DelayedCallEntry& DelayedCallManager::Schedule(DelayedCall* call, int objectInstanceID, float delay,
                                                     void* userData, float repeatRate, CleanupUserData* cleanup,
                                                     int mode)
{
    delay = FiniteOr(delay, 0.0f, "delay");
    repeatRate = FiniteOr(repeatRate, 0.0f, "repeat rate");
    DelayedCallEntry entry;
    // A zero delay sorts before every call due now or later, so it runs in
    // the next pass that matches its mode. A repeating call is due now
    // instead: dated a second back it would catch up once per missed period
    // and fire about 1/rate times in its first pass.
    const bool sortFirst = delay == 0.0f && repeatRate == 0.0f;
    entry.time = float((sortFirst ? -1.0 : double(delay)) + ActiveTime());
    entry.frame = (mode & kWaitForNextFrame) ? FrameCount() + 1 : -1;
    entry.repeatRate = repeatRate;
    entry.repeat = repeatRate != 0.0f;
    entry.userData = userData;
    entry.call = call;
    entry.cleanup = cleanup;
    entry.objectInstanceID = objectInstanceID;
    entry.mode = mode;
    entry.timeStamp = m_TimeStamp;
    return *Insert(entry);
}

// Inserted after every entry with the same due time.
DelayedCallManager::iterator DelayedCallManager::Insert(const DelayedCallEntry& entry)
{
    iterator it = m_CallObjects.insert(entry);
    m_ByObject.emplace(entry.objectInstanceID, IndexedCall{it, m_InsertOrder++});
    return it;
}

DelayedCallManager::iterator DelayedCallManager::Erase(iterator it)
{
    auto range = m_ByObject.equal_range(it->objectInstanceID);
    for (auto i = range.first; i != range.second; ++i)
        if (i->second.entry == it)
        {
            m_ByObject.erase(i);
            break;
        }
    return m_CallObjects.erase(it);
}

DelayedCallManager::iterator DelayedCallManager::EraseKeepingCursor(iterator it)
{
    if (it == m_NextIterator)
        ++m_NextIterator;
    return Erase(it);
}

void DelayedCallManager::EraseWithCleanup(iterator it)
{
    CleanupUserData* cleanup = it->cleanup;
    void* userData = it->userData;
    EraseKeepingCursor(it);
    if (cleanup && userData)
        cleanup(userData);
}

void DelayedCallManager::Update(int modeMask)
{
    const float now = float(ActiveTime());
    const int frame = FrameCount();
    m_TimeStamp++;
    const int32_t pass = m_TimeStamp;

    iterator it = m_CallObjects.begin();
    while (it != m_CallObjects.end() && it->time <= now)
    {
        m_NextIterator = std::next(it);
        const DelayedCallEntry& entry = *it;
        if ((entry.mode & modeMask) == 0 || entry.timeStamp == pass || entry.frame > frame)
        {
            it = m_NextIterator;
            continue;
        }

        // The table only: a call never loads its object from disk.
        Object* object = entry.objectInstanceID != 0 ? FindObjectLocked(entry.objectInstanceID) : nullptr;
        if (!object)
        {
            EraseWithCleanup(it);
            it = m_NextIterator;
            continue;
        }

        if (entry.repeat)
        {
            DelayedCallEntry next = entry;
            next.time += next.repeatRate;
            // A repeating next-frame call stays a next-frame call.
            if (next.mode & kWaitForNextFrame)
                next.frame = frame + 1;
            // A rate too small to move the due time in single precision would
            // run the call again and again in this pass: such a copy counts
            // as scheduled during this pass and waits for the next one.
            if (!(next.time > entry.time))
                next.timeStamp = pass;
            Insert(next);
            // The entry after the old one: the copy itself when it sorts
            // before the old cursor, so a call that fell behind catches up.
            m_NextIterator = Erase(it);
            next.call(object, next.userData);
        }
        else
        {
            const DelayedCallEntry call = entry;
            EraseKeepingCursor(it);
            call.call(object, call.userData);
            if (call.cleanup && call.userData)
                call.cleanup(call.userData);
        }
        it = m_NextIterator;
    }
    m_NextIterator = m_CallObjects.end();
}

std::vector<DelayedCallManager::IndexedCall> DelayedCallManager::MatchingCalls(int objectInstanceID,
                                                                               DelayedCall* callA, DelayedCall* callB,
                                                                               ShouldCancelCall* shouldCancel,
                                                                               void* matchData) const
{
    std::vector<IndexedCall> matches;
    auto range = m_ByObject.equal_range(objectInstanceID);
    for (auto i = range.first; i != range.second; ++i)
    {
        const DelayedCallEntry& entry = *i->second.entry;
        if ((entry.call == callA || entry.call == callB) && (!shouldCancel || shouldCancel(entry.userData, matchData)))
            matches.push_back(i->second);
    }
    std::sort(matches.begin(), matches.end(), [](const IndexedCall& a, const IndexedCall& b) {
        return a.entry->time < b.entry->time || (!(b.entry->time < a.entry->time) && a.order < b.order);
    });
    return matches;
}

bool DelayedCallManager::IsIndexed(int objectInstanceID, uint64_t order) const
{
    auto range = m_ByObject.equal_range(objectInstanceID);
    for (auto i = range.first; i != range.second; ++i)
        if (i->second.order == order)
            return true;
    return false;
}

void DelayedCallManager::CancelCallInfo(int objectInstanceID, DelayedCall* call, ShouldCancelCall* shouldCancel,
                                        void* matchData)
{
    if (m_ByObject.count(objectInstanceID) == 0)
        return;
    // A clean-up may cancel calls of its own: an entry it took is skipped.
    for (const IndexedCall& match : MatchingCalls(objectInstanceID, call, call, shouldCancel, matchData))
        if (IsIndexed(objectInstanceID, match.order))
            EraseWithCleanup(match.entry);
}

void DelayedCallManager::CancelAllCallInfosOf(int objectInstanceID, DelayedCall* callA, DelayedCall* callB)
{
    if (m_ByObject.count(objectInstanceID) == 0)
        return;
    for (const IndexedCall& match : MatchingCalls(objectInstanceID, callA, callB, nullptr, nullptr))
        if (IsIndexed(objectInstanceID, match.order))
            EraseWithCleanup(match.entry);
}

bool DelayedCallManager::HasDelayedCall(int objectInstanceID, DelayedCall* call, ShouldCancelCall* shouldCancel,
                                        void* matchData) const
{
    auto range = m_ByObject.equal_range(objectInstanceID);
    for (auto i = range.first; i != range.second; ++i)
    {
        const DelayedCallEntry& entry = *i->second.entry;
        if (entry.call == call && (!shouldCancel || shouldCancel(entry.userData, matchData)))
            return true;
    }
    return false;
}

void DelayedCallManager::ClearAll()
{
    // Take the entries out first: a clean-up may schedule or cancel calls.
    Container entries(std::move(m_CallObjects));
    m_CallObjects = Container(std::less<DelayedCallEntry>(), FixedSizePoolAllocator<DelayedCallEntry>(&m_Pool));
    m_ByObject.clear();
    m_NextIterator = m_CallObjects.end();
    for (const DelayedCallEntry& entry : entries)
    {
        if (entry.cleanup && entry.userData)
            entry.cleanup(entry.userData);
    }
}

DelayedCallManager* GetDelayedCallManagerPtr()
{
    return static_cast<DelayedCallManager*>(GetGameManagerOrNull(kDelayedCallManager));
}

DelayedCallManager& GetDelayedCallManager()
{
    return *GetDelayedCallManagerPtr();
}
