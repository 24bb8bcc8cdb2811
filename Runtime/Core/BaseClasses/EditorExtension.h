#pragma once

#include "Runtime/Core/BaseClasses/BaseObject.h"

// Base of every asset and scene object.
class EditorExtension : public Object
{
    DECLARE_OBJECT_CLASS(EditorExtension, Object, 18, "EditorExtension", false)
public:
    EditorExtension(MemLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    // Objects of a prefab asset; there are none in the player.
    virtual bool ResidesInPrefab() const { return false; }
};
