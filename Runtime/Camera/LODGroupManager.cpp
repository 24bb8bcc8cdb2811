/*
 * Keeps a flat record for each registered LOD group and turns the records into a level mask and a
 * cross-fade value for a camera. AddGroup and UpdateGroup work out the switch distances in
 * advance, so ComputeLODMasks compares numbers without touching the groups. A group stores its
 * record index, which changes when RemoveGroup fills a gap with the last record. The update and
 * removal methods ignore index 0 and indices out of range.
 */
#include "Runtime/Camera/LODGroupManager.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LODGroup.h"

namespace
{
LODGroupManager* s_Manager = nullptr;

// The mask and fade of one record for the compared value s against the
// level distances: squared for perspective cameras (s is the squared
// viewed height at the group), plain for orthographic ones.
template <bool Squared>
void SelectLOD(const LODGroupRecord& record, float s, int firstLevel, uint32_t startBit, uint8_t& mask, float& fade)
{
    uint32_t bit = startBit;
    // The first distance above s wins, so the order of the levels matters. With distances 4 and 8
    // and a viewed height of 6, a perspective camera passes s = 36: not below 16 but below 64, so
    // level 1 is chosen and the mask is 2.
    for (int i = firstLevel; i < record.lodCount; ++i, bit <<= 1)
    {
        const float distance = record.distances[i];
        if (!(s < (Squared ? distance * distance : distance)))
            continue;
        if (record.fadeDistance == 0.0f)
        {
            mask = uint8_t(bit);
            fade = 1.0f;
            return;
        }
        // The band is measured in plain distance, hence the square root. With distance 4, fade
        // distance 1 and viewed height 3.25, r is 0.75, giving mask 3 and fade 0.75 at level 0.
        const float r = distance - (Squared ? std::sqrt(s) : s);
        if (r < record.fadeDistance)
        {
            // Inside the band before the switch both levels are drawn.
            mask = uint8_t(bit | bit << 1);
            fade = r / record.fadeDistance;
        }
        else
        {
            mask = uint8_t(bit);
            fade = 1.0f;
        }
        return;
    }
}
} // namespace

LODGroupManager::LODGroupManager() : m_Records(kMemDynamicArray)
{
    m_Records.push_back(LODGroupRecord());
}

int LODGroupManager::AddGroup(LODGroup& group, const Vector3f& worldReferencePoint, float worldSize)
{
    const int index = int(m_Records.size());
    m_Records.push_back(LODGroupRecord());
    group.SetLODGroupManagerIndexInternal(index);
    UpdateGroup(index, group, worldReferencePoint, worldSize);
    m_Records[size_t(index)].forcedMask = 0;
    return index;
}

void LODGroupManager::UpdateGroup(int index, LODGroup& group, const Vector3f& worldReferencePoint, float worldSize)
{
    if (index <= 0 || index >= int(m_Records.size()))
        return;
    LODGroupRecord& record = m_Records[size_t(index)];
    // The forced mask is left alone here, so it survives a change of size or levels.
    record.worldReferencePoint = worldReferencePoint;
    record.group = &group;
    const int count = std::min(group.GetLODCount(), int(kMaximumLODLevels));
    record.lodCount = count;
    float largest = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        record.distances[i] = worldSize / group.GetLOD(i).screenRelativeHeight;
        largest = std::max(largest, record.distances[i]);
    }
    for (int i = count; i < kMaximumLODLevels; ++i)
        record.distances[i] = 0.0f;
    record.maxDistanceSqr = largest * largest;
    const float transition = group.GetScreenRelativeTransitionHeight();
    if (transition > 1e-5f && count > 0)
    {
        const float h0 = group.GetLOD(0).screenRelativeHeight;
        // World size 2, first height 0.5 and transition 0.1 give 2 / 0.4 - 2 / 0.5 = 1. This one
        // width serves the switch of every level.
        record.fadeDistance = worldSize / (h0 - transition) - worldSize / h0;
    }
    else
        record.fadeDistance = 0.0f;
}

void LODGroupManager::UpdateReferencePoint(int index, const Vector3f& worldReferencePoint)
{
    if (index > 0 && index < int(m_Records.size()))
        m_Records[size_t(index)].worldReferencePoint = worldReferencePoint;
}

void LODGroupManager::RemoveGroup(LODGroup& group)
{
    const int index = group.GetLODGroupManagerIndex();
    if (index <= 0 || index >= int(m_Records.size()))
        return;
    const int last = int(m_Records.size()) - 1;
    if (index != last)
    {
        // Copying the whole record keeps the moved group's forced mask. Its group must learn the
        // new index, or it would go on using a slot that pop_back drops.
        m_Records[size_t(index)] = m_Records[size_t(last)];
        if (LODGroup* moved = m_Records[size_t(index)].group)
            moved->SetLODGroupManagerIndexInternal(index);
    }
    m_Records.pop_back();
    group.SetLODGroupManagerIndexInternal(-1);
}

void LODGroupManager::SetForcedMask(int index, uint32_t mask)
{
    if (index > 0 && index < int(m_Records.size()))
        m_Records[size_t(index)].forcedMask = mask;
}

float CalculateLODViewValue(const SceneCullingParameters& params)
{
    if (params.orthographic)
        return 2.0f * params.orthoSize;
    return 2.0f * std::tan(params.fieldOfView / 360.0f * 2.0f * 3.14159265358979f * 0.5f);
}

void LODGroupManager::ComputeLODMasks(const SceneCullingParameters& params, uint8_t* outMasks, float* outFades) const
{
    const int count = int(m_Records.size());
    if (count == 0)
        return;
    // For perspective cameras a bias of 2 halves the viewed height, so each level holds out to
    // twice the distance.
    const float v = CalculateLODViewValue(params) / m_LODBias;
    outMasks[0] = 0;
    outFades[0] = 0.0f;
    // A negative highest level (a script may set any int) chooses from level
    // 0; reading from below it would index before the distance table.
    const int firstLevel = std::max(m_MaximumLODLevel, 0);
    // Shifting a 32-bit value by 32 or more is undefined. A first level at or past a group's level
    // count skips the search loop and leaves the mask 0.
    const uint32_t startBit = firstLevel >= 32 ? 0u : 1u << firstLevel;
    const Vector3f camera = params.lodPosition;
    for (int i = 1; i < count; ++i)
    {
        const LODGroupRecord& record = m_Records[size_t(i)];
        uint8_t mask = 0;
        float fade = 0.0f;
        if (record.forcedMask != 0)
        {
            mask = uint8_t(record.forcedMask);
            fade = 1.0f;
        }
        else if (params.orthographic)
            SelectLOD<false>(record, v, firstLevel, startBit, mask, fade);
        else
        {
            const float s = SqrMagnitude(record.worldReferencePoint - camera) * v * v;
            if (s <= record.maxDistanceSqr)
                SelectLOD<true>(record, s, firstLevel, startBit, mask, fade);
        }
        outMasks[i] = mask;
        outFades[i] = fade;
    }
}

LODGroupManager* GetLODGroupManager()
{
    return s_Manager;
}

void CreateLODGroupManager()
{
    if (!s_Manager)
        s_Manager = new LODGroupManager();
}

void DestroyLODGroupManager()
{
    delete s_Manager;
    s_Manager = nullptr;
}
