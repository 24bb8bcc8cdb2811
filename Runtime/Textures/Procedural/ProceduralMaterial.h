#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Procedural/SubstanceArchive.h"
#include "Runtime/Textures/Procedural/SubstanceSystem.h"
#include "Runtime/Textures/Texture2D.h"

class ProceduralTexture;

struct SerializedSubstanceValue
{
    float scalar[4] = {0, 0, 0, 0};
    PPtr<Texture2D> texture;

    static const char* GetTypeString() { return "SubstanceValue"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scalar[0], "scalar[0]");
        transfer.Transfer(scalar[1], "scalar[1]");
        transfer.Transfer(scalar[2], "scalar[2]");
        transfer.Transfer(scalar[3], "scalar[3]");
        transfer.Transfer(texture, "texture");
    }
};

struct SubstanceEnumItem
{
    int32_t value = 0;
    std::string text;

    static const char* GetTypeString() { return "SubstanceEnumItem"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(text, "text");
        transfer.Align();
    }
};

// One tweakable input of a procedural material.
struct SubstanceInput
{
    enum
    {
        kNoHint = 1,
        kChanged = 2,
        kCached = 4,
        kResend = 8,
        kHasRange = 16,
    };

    std::string name, label, group;
    int32_t type = 0;
    SerializedSubstanceValue value;
    int32_t internalType = 0;
    int32_t internalIndex = 0;
    uint32_t internalIdentifier = 0;
    uint32_t linkedIdentifier = 0;
    float minimum = 0.0f, maximum = 0.0f, step = 0.0f;
    uint32_t flags = 0;
    std::vector<SubstanceEnumItem> enumValues;
    std::vector<uint32_t> alteredTexturesUID;

    static const char* GetTypeString() { return "SubstanceInput"; }
    void Clamp(float values[4]) const;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Align();
        transfer.Transfer(label, "label");
        transfer.Align();
        transfer.Transfer(group, "group");
        transfer.Align();
        transfer.Transfer(type, "type");
        transfer.Transfer(value, "value");
        transfer.Transfer(internalType, "internalType");
        transfer.Transfer(internalIndex, "internalIndex");
        transfer.Transfer(internalIdentifier, "internalIdentifier");
        transfer.Transfer(minimum, "minimum");
        transfer.Transfer(maximum, "maximum");
        transfer.Transfer(step, "step");
        transfer.Transfer(flags, "flags");
        transfer.Transfer(enumValues, "enumValues");
        transfer.Transfer(alteredTexturesUID, "alteredTexturesUID");
        if (transfer.IsReading())
            flags = (flags & ~uint32_t(kCached)) | kResend;
    }
};

// A float value truncated toward zero into a 32-bit integer, as the inputs
// and presets take it: values beyond the range saturate and NaN gives 0
// (values come from scripts and presets).
int32_t SubstanceTruncate(float value);

// Component count of a kit kind (0 and 4: 1, 1 and 8: 2, 2 and 9: 3, 3 and
// 10: 4; others none).
int SubstanceComponentCount(int kind);

struct SubstanceTextureInputSlot
{
    Texture2D* texture = nullptr;
    Image image;
    SubstanceTextureInputRecord record = {};
    void* buffer16 = nullptr;
};

struct SubstanceHash
{
    uint8_t bytes[16] = {};

    static const char* GetTypeString() { return "Hash128"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const names[16] = {"bytes[0]",  "bytes[1]",  "bytes[2]",  "bytes[3]", "bytes[4]",
                                              "bytes[5]",  "bytes[6]",  "bytes[7]",  "bytes[8]", "bytes[9]",
                                              "bytes[10]", "bytes[11]", "bytes[12]", "bytes[13]",
                                              "bytes[14]", "bytes[15]"};
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(bytes[i], names[i]);
    }
};

// A material whose textures the procedural-texture kit generates at run
// time from a package held by a SubstanceArchive.
class ProceduralMaterial : public Korva::Material
{
    DECLARE_OBJECT_CLASS(ProceduralMaterial, Korva::Material, 185, "ProceduralMaterial", false)
public:
    enum
    {
        kFlagLegacy = 1,
        kFlagTimeDriven = 4,
        kFlagOutputsShared = 8,
        kFlagConstantsLinked = 32,
        kFlagForceGeneration = 64,
        kFlagSharedLinkedData = 128,
        kFlagFailed = 2048,
        kFlagReadable = 4096,
    };

    ProceduralMaterial(MemLabel label, ObjectCreationMode mode);
    ~ProceduralMaterial() override;
    void PostLoad(int mode) override;
    void PostLoadOnLoadingThread(int mode) override;
    DECLARE_OBJECT_SERIALIZE()

    SubstanceInput* FindInput(const std::string& name);
    void SetInputValue(const std::string& name, const SubstanceValue& value);
    void SetInputValueQueued(const std::string& name, const SubstanceValue& value);
    void RebuildTextures();
    void RebuildTexturesImmediately();
    // A clone's first rebuild: its own copies of the shared outputs, every
    // input sent again and the material queued for integration.
    void InstantiateOutputs(SubstanceSystem& system);
    void UpdateAnimation(float time);
    void ResolveOutputs(bool threaded);
    void ReleaseHandle();
    // A copy sharing the package, the inputs and (until its first rebuild)
    // the outputs; the copy's linked data is kept in the archive.
    static Korva::Material* Clone(Korva::Material& source);
    // The record is set by the worker's linking and read by the main
    // thread's requests: accessed atomically.
    ProcKitHandle* GetSubstanceHandle() const
    {
        SubstanceHandleRecord* record = GetHandleRecord();
        return record ? record->handle : nullptr;
    }
    SubstanceHandleRecord* GetHandleRecord() const { return __atomic_load_n(&m_Record, __ATOMIC_ACQUIRE); }
    void SetHandleRecord(SubstanceHandleRecord* record) { __atomic_store_n(&m_Record, record, __ATOMIC_RELEASE); }
    void SetCacheSize(int value);
    int GetCacheSize() const
    {
        SubstanceHandleRecord* record = GetHandleRecord();
        return record ? record->cacheSize : 4;
    }
    std::string GetPreset();
    bool SetPreset(const std::string& text);
    ProceduralTexture* GetGeneratedTexture(const std::string& name);

    // Generation (worker thread, while the material is the current job).
    bool StartComputation(SubstanceOutputs& outputs);
    void ApplyInputs(bool& changed, int pass, std::set<uint32_t>& altered);
    void ApplyOutputs(bool& changed, int pass, std::set<uint32_t>& altered, const std::set<uint32_t>& cached);
    bool LoadOutputsFromCache(std::set<uint32_t>& cached);
    void SaveOutputsToCache(const SubstanceOutputs& outputs, const std::set<uint32_t>& cached);
    // The stored hash, or for a material stored without one a hash of what
    // its outputs are made of.
    SubstanceHash GetCacheIdentity() const;
    std::string GetCacheFolder() const;

    // The flags are read and changed by the main, loading and worker
    // threads (failed, forced generation, readable), so every access is
    // atomic; the stored field is read and written only while loading.
    uint32_t GetFlags() const { return __atomic_load_n(&m_Flags, __ATOMIC_ACQUIRE); }
    void SetFlags(uint32_t flags) { __atomic_store_n(&m_Flags, flags, __ATOMIC_RELEASE); }
    void ChangeFlags(uint32_t bits, bool on)
    {
        if (on)
            __atomic_fetch_or(&m_Flags, bits, __ATOMIC_ACQ_REL);
        else
            __atomic_fetch_and(&m_Flags, ~bits, __ATOMIC_ACQ_REL);
    }
    bool IsFailed() const { return (GetFlags() & kFlagFailed) != 0; }
    void MarkFailed() { ChangeFlags(kFlagFailed, true); }
    // The output cache turns 4 into 1 on the worker while the main thread
    // reads the behaviour: accessed atomically.
    int GetLoadingBehavior() const { return __atomic_load_n(&m_LoadingBehavior, __ATOMIC_ACQUIRE); }
    void SetLoadingBehavior(int value) { __atomic_store_n(&m_LoadingBehavior, value, __ATOMIC_RELEASE); }
    int GetAnimationUpdateRate() const { return m_AnimationUpdateRate; }
    void SetAnimationUpdateRate(int rate) { m_AnimationUpdateRate = rate; }
    uint32_t GetLoadEpoch() const { return m_LoadEpoch; }
    SubstanceArchive* GetArchive() const { return m_Archive; }
    void SetArchivePPtr(int32_t id) { m_SubstancePackage.SetInstanceID(id); }
    std::vector<SubstanceInput>& GetInputs() { return m_Inputs; }
    std::vector<ProceduralTexture*>& GetResolvedOutputs() { return m_Outputs; }
    std::vector<PPtr<ProceduralTexture>>& GetTextureReferences() { return m_Textures; }
    std::vector<SubstanceTextureInputSlot*>& GetTextureInputSlots() { return m_TextureInputs; }
    const std::string& GetPrototypeName() const { return m_PrototypeName; }
    void SetPrototypeName(const std::string& name) { m_PrototypeName = name; }
    SubstanceHash& GetHash() { return m_Hash; }

private:
    int32_t m_Width = 9, m_Height = 9;
    std::vector<PPtr<ProceduralTexture>> m_Textures;
    uint32_t m_Flags = 0;
    int32_t m_LoadingBehavior = 1;
    PPtr<SubstanceArchive> m_SubstancePackage;
    std::vector<SubstanceInput> m_Inputs;
    std::string m_PrototypeName;
    int32_t m_AnimationUpdateRate = 42;
    SubstanceHash m_Hash;

    SubstanceArchive* m_Archive = nullptr;
    SubstanceHandleRecord* m_Record = nullptr;
    std::vector<ProceduralTexture*> m_Outputs;
    std::vector<SubstanceTextureInputSlot*> m_TextureInputs;
    float m_LastAnimationTime = 0.0f;
    uint32_t m_LoadEpoch = 0;
};

// Prepares the pixels of a texture input the kit asks for during a
// computation (the kit's input-image-lock callback, worker thread): the
// slot's record and image take the requested size and format and are
// filled from the input's texture (white without one, red when it cannot
// be read).
void ApplyTextureInput(ProceduralMaterial& material, unsigned inputIndex, const SubstanceTextureInputRecord& request);

// The material being linked (the linker's collision callback reads it).
extern ProceduralMaterial* g_SubstanceLinkingMaterial;

template <class TransferFunction> void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Textures, "m_Textures");
    transfer.Transfer(m_Flags, "m_Flags");
    if (transfer.IsReading())
    {
        m_LoadingBehavior = int32_t(m_Flags & kFlagLegacy);
        m_Flags &= ~uint32_t(kFlagLegacy);
    }
    transfer.Transfer(m_LoadingBehavior, "m_LoadingBehavior");
    transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
    transfer.Transfer(m_Inputs, "m_Inputs");
    transfer.Transfer(m_PrototypeName, "m_PrototypeName");
    transfer.Align();
    if (m_PrototypeName.empty())
        m_PrototypeName = GetName();
    transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
    transfer.Transfer(m_Hash, "m_Hash");
}
