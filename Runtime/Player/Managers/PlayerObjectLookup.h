#pragma once

class Object;

// How the player's managers find a live object by instance id without
// loading it from its file: the object table's own lookup. Until the object
// table is linked in, callers install it; without one every id is gone.
typedef Object* (*ObjectTableLookupFunction)(int instanceID);

void SetObjectTableLookup(ObjectTableLookupFunction lookup);
Object* FindObjectInTable(int instanceID);
