/*
 * Holds the table of layer names and costs and passes cost changes on to the navigation manager.
 * Reset fills the table, and the constructor runs it so that a new object is usable before any
 * data is loaded. The free functions at the end reach the table through the manager context and
 * cope with its absence.
 */
#include "Runtime/Navigation/NavMeshLayers.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Navigation/NavMeshManager.h"

IMPLEMENT_OBJECT_SERIALIZE(NavMeshLayers)

NavMeshLayers::NavMeshLayers(MemLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    Reset();
}

void NavMeshLayers::Reset()
{
    for (int i = 0; i < kLayerCount; ++i)
    {
        m_Layers[i].name = EngineString();
        m_Layers[i].cost = 1.0f;
        // Value 3 sets both bits Transfer tests, so name and cost go out with flag 0; the built-in
        // layers below clear bits, as with 2, where only the name gets 0x10.
        m_Layers[i].editType = 3;
    }
    m_Layers[0].name = EngineString("Default");
    m_Layers[0].editType = 2;
    m_Layers[1].name = EngineString("Not Walkable");
    m_Layers[1].editType = 0;
    m_Layers[2].name = EngineString("Jump");
    m_Layers[2].cost = 2.0f;
    m_Layers[2].editType = 2;
}

void NavMeshLayers::SetLayerCost(uint32_t layer, float cost)
{
    // The index is unsigned, so a caller's -1 arrives as 4294967295 and this one test refuses it
    // too.
    if (layer >= uint32_t(kLayerCount))
    {
        ErrorString("Index out of bounds");
        return;
    }
    m_Layers[layer].cost = cost;
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->UpdateLayerCost(int(layer), cost);
}

float NavMeshLayers::GetLayerCost(uint32_t layer) const
{
    if (layer >= uint32_t(kLayerCount))
    {
        ErrorString("Index out of bounds");
        return 0.0f;
    }
    return m_Layers[layer].cost;
}

int NavMeshLayers::GetNavMeshLayerFromName(const EngineString& name) const
{
    for (int i = 0; i < kLayerCount; ++i)
        if (m_Layers[i].name == name)
            return i;
    return -1;
}

NavMeshLayers* GetNavMeshLayers()
{
    return static_cast<NavMeshLayers*>(GetGameManagerOrNull(kNavMeshLayers));
}

float GetNavMeshLayerCostOrDefault(int layer)
{
    NavMeshLayers* layers = GetNavMeshLayers();
    // Without a table even index 40 yields 1; with one, it logs an error and yields 0.
    return layers ? layers->GetLayerCost(uint32_t(layer)) : 1.0f;
}
