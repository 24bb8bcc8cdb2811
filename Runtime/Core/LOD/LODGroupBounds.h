#pragma once

#include <cstdint>

class Object;

// Bounds fitting and LOD forcing of a LOD group. The LOD group component
// exposes what these need through LODGroupAccess; the renderer module
// answers the renderer questions through LODGroupRendererServices.
// Matrices are 4x4, column-major (element (row r, column c) at 4c + r).

struct LODBoundingBox
{
    float center[3];
    float extent[3];
};

class LODGroupAccess
{
public:
    virtual ~LODGroupAccess() {}
    virtual int GetLODCount() const = 0;
    virtual int GetRendererCount(int lod) const = 0;
    // The instance id held by one renderer reference.
    virtual int32_t GetRendererReference(int lod, int index) const = 0;
    virtual void GetWorldToLocalMatrix(float matrix[16]) const = 0;
    // The largest absolute component of the group transform's world scale.
    virtual float GetLargestAbsoluteWorldScale() const = 0;
    virtual void SetLocalReferencePoint(const float point[3]) = 0;
    virtual void SetSize(float size) = 0;
    // Index of the group in the LOD group manager, -1 while not registered.
    virtual int GetLODGroupManagerIndex() const = 0;
    virtual void SetForcedLODMask(uint32_t mask) = 0;
    // A renderer that points at the group is being destroyed: the group
    // drops it from its registered renderers.
    virtual void RemoveRenderer(Object* renderer) {}
};

struct LODGroupRendererServices
{
    // The local box of the renderer's game object used for fitting; false
    // when it has none.
    bool (*getLocalAABBForFitting)(Object* renderer, LODBoundingBox& box);
    // Local-to-world matrix of the transform the renderer is drawn with (the
    // static batch root's when statically batched).
    void (*getDrawingLocalToWorld)(Object* renderer, float matrix[16]);
};

// Instance id 0 gives none; otherwise the object table, then the file.
Object* DereferenceRendererReference(int32_t instanceID);

// Fits the group's local reference point and size to its renderers.
void RecalculateLODGroupBounds(LODGroupAccess& group, const LODGroupRendererServices& services);

// Forces one LOD (a negative index ends forcing); an index past the last
// LOD, or a group not registered with the manager, is refused with a warning.
void ForceLODGroupLOD(LODGroupAccess& group, int index);
