#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"

// Our layer in place of the occlusion-culling kit. Baked data divides the
// level into view cells; each cell lists the static objects that can be
// seen from it and the solid occluder boxes that hide what lies behind them
// from a camera in that cell. Portals (gates) are boxes that occlude while
// closed. Every answer is conservative: a box is called hidden only when
// each line from the camera to it passes through one occluder.

struct OcclusionBox
{
    Vector3f min, max;
};

// The baked data as the data builder writes it.
struct OcclusionDataDescription
{
    struct Cell
    {
        OcclusionBox bounds;
        std::vector<int> visibleObjects; // object indices seen from the cell
        std::vector<OcclusionBox> occluders;
    };
    std::vector<int32_t> objectUserIDs;
    std::vector<OcclusionBox> objectBounds; // one per object
    std::vector<int32_t> gateUserIDs;
    std::vector<OcclusionBox> gateBounds; // one per gate
    std::vector<Cell> cells;
    // Written as an older format that the engine must refuse.
    bool outdatedFormat = false;
};

std::vector<uint8_t> WriteOcclusionData(const OcclusionDataDescription& description);

struct OcclusionData;

// Null when the bytes are not occlusion data (short, wrong tag, counts that
// overrun the buffer).
OcclusionData* OcclusionLoadData(const void* bytes, size_t size);
void OcclusionFreeData(OcclusionData* data);
size_t OcclusionDataSize(const OcclusionData* data);
// The bytes the data was loaded from (what the engine writes back).
const uint8_t* OcclusionDataBytes(const OcclusionData* data);
bool OcclusionIsOutdated(const OcclusionData* data);
int OcclusionObjectCount(const OcclusionData* data);
int OcclusionGateCount(const OcclusionData* data);
int OcclusionClusterCount(const OcclusionData* data);
int32_t OcclusionObjectUserID(const OcclusionData* data, int index);
int32_t OcclusionGateUserID(const OcclusionData* data, int index);
// Bytes of a gate bit vector: the gate count padded to whole 32-bit words.
size_t OcclusionGateVectorSize(const OcclusionData* data);

// A view over an engine-owned buffer, one bit per gate (1 = open).
struct OcclusionGateVector
{
    uint32_t* words = nullptr;
    int gateCount = 0;
    void SetOpen(int gate, bool open);
    bool IsOpen(int gate) const;
};

// The query object on one data set.
struct OcclusionQuery
{
    const OcclusionData* data = nullptr;
    OcclusionGateVector gates;
    int parameterA = 0;
};

// An index list over an engine-owned buffer.
struct OcclusionIndexList
{
    int* indices = nullptr;
    int capacity = 0;
    int size = 0;
};

// The camera as the kit sees it.
struct OcclusionCameraTransform
{
    Matrix4x4f worldToClip;
    Vector3f position;
    // Extra clip planes (normal x, y, z, distance; inside >= 0), up to four.
    float extraPlanes[4][4];
    int extraPlaneCount = 0;
};

// One camera's visibility: the visible objects and what the box tests read.
struct OcclusionVisibility
{
    OcclusionIndexList* objects = nullptr;
    OcclusionIndexList* clusters = nullptr;
    // Filled by the portal query: the camera's cell and position and the
    // occluders in force for it.
    int cell = -1;
    Vector3f cameraPosition;
    std::vector<OcclusionBox> occluders;
};

enum
{
    kOcclusionQueryOK = 0,
    // The camera is in no view cell: the caller culls by its frustum alone.
    kOcclusionQueryOutsideData = 5
};

// The visible static objects for the camera (in the frustum, seen from the
// camera's cell, not hidden) into the visibility's object list.
int OcclusionQueryPortalVisibility(const OcclusionQuery& query, int flags, OcclusionVisibility& visibility,
                                   const OcclusionCameraTransform& camera);
// Whether any part of the box may be seen from the camera of the visibility.
bool OcclusionIsBoxVisible(const OcclusionVisibility& visibility, const Vector3f& min, const Vector3f& max);
// Light volumes: keeps, in order, the indices of `lights` whose box (centre
// plus or minus radius of spheres[i] = x, y, z, r) may be seen.
void OcclusionQueryLightVisibility(const OcclusionVisibility& visibility, const float* spheres,
                                   OcclusionIndexList& lights);
