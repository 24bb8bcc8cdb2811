#include "Runtime/Core/BaseClasses/AsyncOperation.h"

#include "Runtime/Core/BaseClasses/BaseObject.h"

void AsyncOperation::Retain()
{
    m_RefCount.fetch_add(1, std::memory_order_relaxed);
}

void AsyncOperation::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void AsyncOperation::SetCoroutineCallback(CoroutineCallback* callback, Object* object, void* userData,
                                          CoroutineCleanup* cleanup)
{
    m_CoroutineCallback = callback;
    m_CoroutineObjectInstanceID = object ? object->GetInstanceID() : 0;
    m_CoroutineUserData = userData;
    m_CoroutineCleanup = cleanup;
}

// Both take the slot's contents out before calling anything: the resumed
// coroutine may yield this operation again, and its clean-up may drop the
// last reference to the operation, which must then not be touched.
void AsyncOperation::InvokeCoroutine()
{
    if (!m_CoroutineCallback)
        return;
    CoroutineCallback* callback = m_CoroutineCallback;
    CoroutineCleanup* cleanup = m_CoroutineCleanup;
    void* userData = m_CoroutineUserData;
    int32_t objectID = m_CoroutineObjectInstanceID;
    EmptySlot();

    if (Object* object = objectID ? ObjectFromInstanceID(objectID) : nullptr)
        callback(object, userData);
    if (cleanup)
        cleanup(userData);
}

void AsyncOperation::CleanCoroutine()
{
    if (!m_CoroutineCallback)
        return;
    CoroutineCleanup* cleanup = m_CoroutineCleanup;
    void* userData = m_CoroutineUserData;
    EmptySlot();
    if (cleanup)
        cleanup(userData);
}

void AsyncOperation::ClearCoroutineCallback(void* userData)
{
    if (m_CoroutineCallback && m_CoroutineUserData == userData)
        EmptySlot();
}

void AsyncOperation::EmptySlot()
{
    m_CoroutineCallback = nullptr;
    m_CoroutineCleanup = nullptr;
    m_CoroutineUserData = nullptr;
    m_CoroutineObjectInstanceID = 0;
}
