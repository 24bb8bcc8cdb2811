/*
 * Passes an instance ID to the installed lookup, answering null for ID 0 or without a lookup.
 */
#include "Runtime/Player/Managers/PlayerObjectLookup.h"

namespace
{
ObjectTableLookupFunction s_Lookup = nullptr;
}

void SetObjectTableLookup(ObjectTableLookupFunction lookup)
{
    s_Lookup = lookup;
}

Object* FindObjectInTable(int instanceID)
{
    return s_Lookup && instanceID != 0 ? s_Lookup(instanceID) : nullptr;
}
