/*
 * Stores plain functions in fixed slots, calls them in order, and owns the engine-wide set of
 * arrays.
 */
#include "Runtime/Camera/CallbackArray.h"

#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// Zero-initialised static storage: filled before any module registers.
GlobalCallbacks s_GlobalCallbacks;
} // namespace

bool CallbackArray::Register(Function function)
{
    for (Function& slot : m_Slots)
        if (!slot)
        {
            slot = function;
            return true;
        }
    ErrorString("Every slot of the callback array is taken: the callback is not registered");
    return false;
}

void CallbackArray::Unregister(Function function)
{
    for (Function& slot : m_Slots)
        if (slot == function)
            slot = nullptr;
}

void CallbackArray::Invoke() const
{
    // Each slot is read when the loop reaches it, so a callback that unregisters a later one
    // prevents its call in this pass.
    for (Function slot : m_Slots)
        if (slot)
            slot();
}

GlobalCallbacks& GetGlobalCallbacks()
{
    return s_GlobalCallbacks;
}
