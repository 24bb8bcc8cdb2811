#include "Runtime/Camera/CallbackArray.h"

namespace
{
// Zero-initialised static storage: filled before any module registers.
GlobalCallbacks s_GlobalCallbacks;
} // namespace

void CallbackArray::Register(Function function)
{
    for (Function& slot : m_Slots)
        if (!slot)
        {
            slot = function;
            return;
        }
}

void CallbackArray::Unregister(Function function)
{
    for (Function& slot : m_Slots)
        if (slot == function)
            slot = nullptr;
}

void CallbackArray::Invoke() const
{
    for (Function slot : m_Slots)
        if (slot)
            slot();
}

GlobalCallbacks& GetGlobalCallbacks()
{
    return s_GlobalCallbacks;
}
