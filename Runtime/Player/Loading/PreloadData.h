#pragma once

#include <vector>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/TagManager/NamedObject.h"

// The objects of a level's shared-assets file (stored at its path id 1) to
// read ahead of the level.
class PreloadData : public NamedObject
{
    DECLARE_OBJECT_CLASS(PreloadData, NamedObject, 150, "PreloadData", false)
public:
    PreloadData(MemLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()

    std::vector<PPtr<Object>> m_Assets;
};

template <class TransferFunction> void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Assets, "m_Assets");
}
