#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3.h"

class LODGroup;
struct SceneCullingParameters;

enum
{
    kMaximumLODLevels = 8
};

// One enabled LOD group as the per-camera selection sees it. The distances
// are the group's world size divided by each level's screen-relative
// height: a level is chosen while the camera's viewed height at the group
// (distance times the view value) stays below its distance.
struct LODGroupRecord
{
    Vector3f worldReferencePoint = Vector3f(0, 0, 0);
    float maxDistanceSqr = 0.0f;
    float distances[kMaximumLODLevels] = {};
    int32_t lodCount = 0;
    float fadeDistance = 0.0f;
    LODGroup* group = nullptr;
    uint32_t forcedMask = 0;
};

// The flat array of LOD group records. Record 0 is an all-zero placeholder
// that renderers of disabled groups point at; its mask is always 0.
class LODGroupManager
{
public:
    LODGroupManager();

    // Appends a record for the group and stores its index in the group.
    int AddGroup(LODGroup& group, const Vector3f& worldReferencePoint, float worldSize);
    void UpdateGroup(int index, LODGroup& group, const Vector3f& worldReferencePoint, float worldSize);
    void UpdateReferencePoint(int index, const Vector3f& worldReferencePoint);
    // Moves the last record into the group's slot and tells its group the
    // new index; the removed group's index becomes -1.
    void RemoveGroup(LODGroup& group);
    void SetForcedMask(int index, uint32_t mask);

    // One mask byte and one cross-fade value per record; both arrays hold
    // GetRecordCount() entries.
    void ComputeLODMasks(const SceneCullingParameters& params, uint8_t* outMasks, float* outFades) const;

    int GetRecordCount() const { return int(m_Records.size()); }
    const LODGroupRecord& GetRecord(int index) const { return m_Records[size_t(index)]; }

    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    int GetMaximumLODLevel() const { return m_MaximumLODLevel; }
    void SetMaximumLODLevel(int level) { m_MaximumLODLevel = level; }

private:
    dynamic_array<LODGroupRecord> m_Records;
    float m_LODBias = 1.0f;
    int m_MaximumLODLevel = 0;
};

// The viewed height at distance 1 (perspective) or the viewed height
// (orthographic) of the culling camera, before the LOD bias.
float CalculateLODViewValue(const SceneCullingParameters& params);

// The process's manager: null before the LOD group class starts and after
// its cleanup.
LODGroupManager* GetLODGroupManager();
void CreateLODGroupManager();
void DestroyLODGroupManager();
