/*
 * Keeps 22 untyped manager pointers without owning them; a write outside 0 to 21 logs an error,
 * while such a read quietly gives null.
 */
#include "Runtime/Player/Managers/PlayerManagerSlots.h"

#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
const int kSlotCount = 22;
void* s_Managers[kSlotCount] = {};
} // namespace

void SetPlayerManager(int index, void* manager)
{
    if (index < 0 || index >= kSlotCount)
    {
        ErrorString("Manager index out of range");
        return;
    }
    s_Managers[index] = manager;
}

void* GetPlayerManager(int index)
{
    return index >= 0 && index < kSlotCount ? s_Managers[index] : nullptr;
}
