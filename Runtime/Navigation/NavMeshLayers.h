#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "Runtime/Core/BaseClasses/GameManager.h"

// The project's 32 navigation layers: a name and a traversal cost each. The
// costs are every agent's starting costs and the costs of every path the
// level mesh computes.
class NavMeshLayers : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(NavMeshLayers, GlobalGameManager, 126, "NavMeshLayers", false)
public:
    enum { kLayerCount = 32 };
    struct LayerData
    {
        EngineString name;
        float cost = 1.0f;
        int32_t editType = 3;

        static const char* GetTypeString() { return "NavMeshLayerData"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(name, "name", (editType & 1) ? 0 : 0x10);
            transfer.Align();
            transfer.Transfer(cost, "cost", (editType & 2) ? 0 : 0x10);
            transfer.Transfer(editType, "editType", 0x11);
        }
    };

    NavMeshLayers(MemLabel label, ObjectCreationMode mode);
    DECLARE_OBJECT_SERIALIZE()

    void Reset() override;

    void SetLayerCost(uint32_t layer, float cost);
    float GetLayerCost(uint32_t layer) const;
    int GetNavMeshLayerFromName(const EngineString& name) const;
    const LayerData& GetLayer(int index) const { return m_Layers[index]; }

private:
    LayerData m_Layers[kLayerCount];
};

NavMeshLayers* GetNavMeshLayers();
// The cost of a layer: the table's, 1 without a table.
float GetNavMeshLayerCostOrDefault(int layer);

template <class TransferFunction> void NavMeshLayers::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    for (int i = 0; i < kLayerCount; ++i)
    {
        char label[32];
        if (i < 3)
            std::snprintf(label, sizeof(label), "Built-in Layer %d", i);
        else
            std::snprintf(label, sizeof(label), "User Layer %d", i - 3);
        transfer.Transfer(m_Layers[i], label);
    }
}
