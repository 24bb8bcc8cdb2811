#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Vector3.h"

class Object;
class Heightmap;
class KitHeightField;
struct AABB;
struct RendererNode;

// The terrain module's entry for the code below it: the terrain collider's
// height-field queries, navigation's ground height, and the camera's request
// to cull and queue every terrain before it culls the scene.
class ITerrainManager
{
public:
    virtual ~ITerrainManager() = default;
    virtual KitHeightField* GetHeightField(Heightmap& heightmap) = 0;
    virtual int GetPhysicMaterialIndex(Heightmap& heightmap) = 0;
    virtual Vector3f GetTerrainSize(Heightmap& heightmap) = 0;
    virtual bool GetInterpolatedHeight(Object* object, const Vector3f& terrainPosition, const Vector3f& point,
                                       float& height) = 0;
    // The render manager's current camera culls with this mask; the trees
    // drawn as meshes this frame join its culling through the two lists.
    virtual void CullAllTerrains(uint32_t cullingMask, std::vector<RendererNode>& treeNodes,
                                 std::vector<AABB>& treeBounds) = 0;
};
