#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Player/Behaviour/Behaviour.h"
#include "Runtime/Textures/Texture2D.h"

// One lightmap index: the lightmap, its indirect lightmap and a third
// reference that is never stored.
struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_IndirectLightmap;
    PPtr<Texture2D> m_ThirdLightmap;

    static const char* GetTypeString() { return "LightmapData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Lightmap, "m_Lightmap");
        transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap");
    }
};

// The scene's light probes, referenced by instance id (the class lives with
// the cameras and lights).
struct LightProbesReference
{
    int32_t m_InstanceID = 0;

    static const char* GetTypeString() { return "PPtr<LightProbes>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(m_InstanceID); }
};

// The per-scene list of baked lightmaps, the lightmaps mode and the light
// probes; keeps the GPU texture ids of every lightmap (three per index) for
// fast binding.
class LightmapSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager, 157, "LightmapSettings", false)
public:
    static const int kMaxLightmaps = 254;

    LightmapSettings(MemLabel label, ObjectCreationMode mode);
    ~LightmapSettings() override;

    void PostLoad(int mode) override;

    const std::vector<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    void SetLightmaps(const std::vector<LightmapData>& lightmaps);
    void AppendLightmaps(const std::vector<LightmapData>& lightmaps);

    Object* GetLightProbes() const;
    void SetLightProbes(Object* probes);

    int GetLightmapsMode() const { return m_LightmapsMode; }
    void SetLightmapsMode(int mode) { m_LightmapsMode = mode; }
    int GetBakedColorSpace() const { return m_BakedColorSpace; }
    bool UseDualLightmapsInForward() const { return m_LightmapsMode == 1 && m_UseDualLightmapsInForward; }
    void SetUseDualLightmapsInForwardField(bool value) { m_UseDualLightmapsInForward = value; }

    // Three GPU ids per lightmap index (0 for a missing texture).
    const int32_t* GetLightmapTextureIDs() const { return m_TextureIDs.data(); }
    int GetLightmapCount() const { return int(m_TextureIDs.size() / 3); }

    DECLARE_OBJECT_SERIALIZE()

private:
    void RebuildTextureIDs();

    std::vector<int32_t> m_TextureIDs;
    LightProbesReference m_LightProbes;
    std::vector<LightmapData> m_Lightmaps;
    int32_t m_LightmapsMode = 1;
    int32_t m_BakedColorSpace = 0;
    bool m_UseDualLightmapsInForward = false;
};

LightmapSettings* GetLightmapSettings();

// Marks where light probes were placed; carries no data at run time.
class LightProbeGroup : public Behaviour
{
    DECLARE_OBJECT_CLASS(LightProbeGroup, Behaviour, 220, "LightProbeGroup", false)
public:
    LightProbeGroup(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
    DECLARE_OBJECT_SERIALIZE()
};

template <class TransferFunction> void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LightProbes, "m_LightProbes");
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    transfer.Transfer(m_LightmapsMode, "m_LightmapsMode");
    transfer.Transfer(m_BakedColorSpace, "m_BakedColorSpace");
    transfer.Transfer(m_UseDualLightmapsInForward, "m_UseDualLightmapsInForward");
    transfer.Align();
}

template <class TransferFunction> void LightProbeGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
