#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Platform/Procedural/ProceduralKit.h"
#include "Runtime/Core/TagManager/NamedObject.h"

class ProceduralMaterial;
class ProceduralTexture;
struct SubstanceInput;

// The kit handle shared by the materials linked in one batch.
struct SubstanceHandleRecord
{
    uint8_t* linkedData = nullptr;
    ProcKitHandle* handle = nullptr;
    int budgetLevel = 0;
    int cacheSize = 4;
    int referenceCount = 0;
};

// One procedural-texture package as opaque bytes, and the linked data kept
// per prototype name for clones that share it.
class SubstanceArchive : public NamedObject
{
    DECLARE_OBJECT_CLASS(SubstanceArchive, NamedObject, 184, "SubstanceArchive", false)
public:
    SubstanceArchive(MemLabel label, ObjectCreationMode mode);
    ~SubstanceArchive() override;
    DECLARE_OBJECT_SERIALIZE()

    const uint8_t* GetBufferData() const { return m_PackageData.data(); }
    size_t GetBufferSize() const { return m_PackageData.size(); }
    void SetPackageData(const std::vector<uint8_t>& data) { m_PackageData = data; }
    bool SaveLinkedData(const std::string& prototypeName, const uint8_t* data, size_t size);
    bool HasLinkedData(const std::string& prototypeName) const { return m_LinkedData.count(prototypeName) != 0; }
    uint8_t* GetLinkedData(const std::string& prototypeName) const;

    // Batch state of the linker.
    bool m_Pushed = false;
    std::set<std::string> m_PushedNames;

private:
    std::vector<uint8_t> m_PackageData;
    std::map<std::string, uint8_t*> m_LinkedData;
};

// Links a batch of materials into one kit handle they share.
void PackSubstances(std::vector<ProceduralMaterial*>& batch);
bool ShuffleOutputs(ProcKitLinkerHandle* linker, std::vector<ProceduralTexture*>& outputs,
                    std::vector<SubstanceInput>& inputs);

template <class TransferFunction> void SubstanceArchive::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_PackageData, "m_PackageData");
    transfer.Align();
    transfer.Align();
}
