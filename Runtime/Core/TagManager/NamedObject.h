/*
 * Adds a serialized name to EditorExtension objects.
 */
#pragma once

#include "Runtime/Core/BaseClasses/EditorExtension.h"
#include "Runtime/Core/Serialize/TransferFlags.h"

// Base of the asset classes that carry their own name.
class NamedObject : public EditorExtension
{
    DECLARE_OBJECT_CLASS(NamedObject, EditorExtension, 130, "NamedObject", true)
public:
    NamedObject(MemLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    // Points into m_Name, so do not hold it across a SetName call.
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    DECLARE_OBJECT_SERIALIZE()

protected:
    EngineString m_Name;
};

template <class TransferFunction> void NamedObject::Transfer(TransferFunction& transfer)
{
    // The base fields come first; changing the order changes the stored layout.
    Super::Transfer(transfer);
    transfer.Transfer(m_Name, "m_Name", kMetaInner);
}
