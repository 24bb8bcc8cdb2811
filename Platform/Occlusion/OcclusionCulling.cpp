/*
 * Writes baked occlusion data to a tagged little-endian byte format, loads it back, and answers
 * visibility queries against it. A portal query finds the camera's cell, gathers that cell's
 * occluders plus the boxes of closed gates into the caller's visibility object, then filters the
 * cell's objects by frustum and occlusion. The box and light tests read the camera position and
 * occluders stored there, so the portal query has to run first for the same camera. Writer and
 * loader must agree on the layout field by field.
 */
#include "Platform/Occlusion/OcclusionCulling.h"

#include <cstring>

namespace
{
const char kTag[4] = {'K', 'O', 'C', 'D'};
const uint32_t kCurrentVersion = 2;

struct Writer
{
    std::vector<uint8_t> bytes;
    // Lowest byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void F32(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void Box(const OcclusionBox& b)
    {
        for (float f : {b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z})
            F32(f);
    }
};

// A bounded cursor over the loaded bytes. A failure clears `ok` for good and reads past the end
// give 0, so callers may read several fields and check `ok` afterwards.
struct Reader
{
    const uint8_t* p;
    size_t left;
    bool ok = true;
    uint32_t U32()
    {
        if (left < 4)
        {
            ok = false;
            return 0;
        }
        uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
        p += 4;
        left -= 4;
        return v;
    }
    float F32()
    {
        const uint32_t v = U32();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    OcclusionBox Box()
    {
        OcclusionBox b;
        b.min.x = F32(), b.min.y = F32(), b.min.z = F32();
        b.max.x = F32(), b.max.y = F32(), b.max.z = F32();
        return b;
    }
    // A count whose elements of `elementBytes` each must still fit.
    uint32_t Count(size_t elementBytes)
    {
        const uint32_t n = U32();
        // Dividing what is left, rather than multiplying the count, cannot overflow. It also keeps
        // a bad count from driving a huge loop: with 56 bytes left and 28 per element, 2 passes
        // and 3 fails.
        if (ok && elementBytes && n > left / elementBytes)
            ok = false;
        return ok ? n : 0;
    }
};

// Rounds up to whole 32-bit words: 0 bits need 0 words, 32 need 1 and 33 need 2.
int WordCount(int bits)
{
    return (bits + 31) / 32;
}

// Borders count as inside, so a point on the face shared by two boxes is in both.
bool Contains(const OcclusionBox& b, const Vector3f& p)
{
    return p.x >= b.min.x && p.x <= b.max.x && p.y >= b.min.y && p.y <= b.max.y && p.z >= b.min.z && p.z <= b.max.z;
}

float Axis(const Vector3f& v, int k)
{
    return k == 0 ? v.x : (k == 1 ? v.y : v.z);
}

// Whether every line from the camera to the box passes through the
// occluder: along some axis the box lies wholly beyond the occluder's face
// that the camera looks at, and the lines to the box's corners cross that
// face inside it (the crossings of the whole box are their convex hull).
bool HiddenBehind(const OcclusionBox& occluder, const Vector3f& camera, const OcclusionBox& box)
{
    for (int k = 0; k < 3; ++k)
    {
        for (int side = 0; side < 2; ++side)
        {
            const float face = side == 0 ? Axis(occluder.min, k) : Axis(occluder.max, k);
            const float cam = Axis(camera, k);
            const bool cameraBelow = side == 0;
            // The camera must be strictly outside the face and the box strictly past the opposite
            // one. A camera level with or inside the occluder on an axis therefore gets no hiding
            // from that axis.
            if (cameraBelow ? !(cam < face && Axis(box.min, k) > Axis(occluder.max, k))
                            : !(cam > face && Axis(box.max, k) < Axis(occluder.min, k)))
                continue;
            bool covered = true;
            for (int corner = 0; corner < 8 && covered; ++corner)
            {
                const Vector3f p((corner & 1) ? box.max.x : box.min.x, (corner & 2) ? box.max.y : box.min.y,
                                 (corner & 4) ? box.max.z : box.min.z);
                // The tests above put the face strictly between camera and corner, so the divisor
                // is not zero and t lies between 0 and 1. With the camera at 0, the face at 4 and
                // a corner at 8, t is 0.5; a corner 6 to the side then crosses the face at 3,
                // which must lie within the occluder's extent.
                const float t = (face - cam) / (Axis(p, k) - cam);
                const Vector3f q = camera + (p - camera) * t;
                for (int j = 0; j < 3; ++j)
                    if (j != k && (Axis(q, j) < Axis(occluder.min, j) || Axis(q, j) > Axis(occluder.max, j)))
                        covered = false;
            }
            if (covered)
                return true;
        }
    }
    return false;
}

// The box meets the frustum of the clip matrix and the extra planes.
bool InFrustum(const OcclusionCameraTransform& camera, const OcclusionBox& box)
{
    const Matrix4x4f& m = camera.worldToClip;
    // Room for the six frustum planes and at most four extra ones; the loop bound on the extra
    // planes keeps to this.
    float planes[10][4];
    int count = 0;
    // Each plane is the clip matrix's w row plus or minus its x, y or z row: i = 0 gives w + x >=
    // 0 and i = 1 gives w - x >= 0. The planes are not normalised, which is fine because only the
    // sign of the distance is used.
    for (int i = 0; i < 6; ++i, ++count)
    {
        const int row = i / 2;
        const float sign = (i & 1) ? -1.0f : 1.0f;
        for (int c = 0; c < 4; ++c)
            planes[count][c] = m.Get(3, c) + sign * m.Get(row, c);
    }
    for (int i = 0; i < camera.extraPlaneCount && i < 4; ++i, ++count)
        std::memcpy(planes[count], camera.extraPlanes[i], sizeof(planes[count]));
    for (int i = 0; i < count; ++i)
    {
        const float* p = planes[i];
        // The box corner farthest along the plane normal.
        const float x = p[0] >= 0 ? box.max.x : box.min.x;
        const float y = p[1] >= 0 ? box.max.y : box.min.y;
        const float z = p[2] >= 0 ? box.max.z : box.min.z;
        // If even this corner is outside, the whole box is. A box near a frustum edge can be
        // outside without failing any single plane; it is then kept, which errs towards visible.
        if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0.0f)
            return false;
    }
    return true;
}
} // namespace

// The loaded form. For outdated data only `bytes` and the flag are filled, so the tables stay
// empty and the counts read 0.
struct OcclusionData
{
    std::vector<uint8_t> bytes;
    bool outdated = false;
    std::vector<int32_t> objectUserIDs;
    std::vector<OcclusionBox> objectBounds;
    std::vector<int32_t> gateUserIDs;
    std::vector<OcclusionBox> gateBounds;
    struct Cell
    {
        OcclusionBox bounds;
        // One bit per object, WordCount(objects) words long; the portal query indexes it by object
        // without a further range check.
        std::vector<uint32_t> visible;
        std::vector<OcclusionBox> occluders;
    };
    std::vector<Cell> cells;
};

// Layout: tag, version, objects (count, then ID and box each), gates likewise, then cells, each
// with its box, visibility bits, occluder count and occluder boxes. The loader reads exactly this
// order, so a change here needs the same change there and a new version number.
std::vector<uint8_t> WriteOcclusionData(const OcclusionDataDescription& d)
{
    Writer w;
    w.bytes.insert(w.bytes.end(), kTag, kTag + 4);
    w.U32(d.outdatedFormat ? 1 : kCurrentVersion);
    const int objects = int(d.objectUserIDs.size());
    w.U32(uint32_t(objects));
    for (int i = 0; i < objects; ++i)
    {
        w.U32(uint32_t(d.objectUserIDs[size_t(i)]));
        // A bounds list shorter than the ID list is filled up with default boxes, so that the
        // records still match the count written above.
        w.Box(size_t(i) < d.objectBounds.size() ? d.objectBounds[size_t(i)] : OcclusionBox());
    }
    w.U32(uint32_t(d.gateUserIDs.size()));
    for (size_t i = 0; i < d.gateUserIDs.size(); ++i)
    {
        w.U32(uint32_t(d.gateUserIDs[i]));
        w.Box(i < d.gateBounds.size() ? d.gateBounds[i] : OcclusionBox());
    }
    w.U32(uint32_t(d.cells.size()));
    for (const OcclusionDataDescription::Cell& cell : d.cells)
    {
        w.Box(cell.bounds);
        std::vector<uint32_t> bits(size_t(WordCount(objects)), 0);
        // Object 37 sets bit 5 of word 1. Indices outside the object list are dropped, as they
        // have no bit.
        for (int i : cell.visibleObjects)
            if (i >= 0 && i < objects)
                bits[size_t(i / 32)] |= 1u << (i % 32);
        for (uint32_t word : bits)
            w.U32(word);
        w.U32(uint32_t(cell.occluders.size()));
        for (const OcclusionBox& b : cell.occluders)
            w.Box(b);
    }
    return w.bytes;
}

OcclusionData* OcclusionLoadData(const void* bytes, size_t size)
{
    // Eight bytes is the least that holds the tag and the version.
    if (!bytes || size < 8 || std::memcmp(bytes, kTag, 4) != 0)
        return nullptr;
    Reader r{static_cast<const uint8_t*>(bytes) + 4, size - 4};
    OcclusionData* data = new OcclusionData;
    data->bytes.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    const uint32_t version = r.U32();
    // Another version still yields an object, not null, so the caller can tell outdated data from
    // bytes that are not occlusion data. Nothing past the version is parsed, since its layout may
    // differ.
    data->outdated = version != kCurrentVersion;
    if (data->outdated)
        return data;
    // 28 bytes are a 4-byte ID and a box of six 4-byte floats.
    const uint32_t objects = r.Count(28);
    for (uint32_t i = 0; i < objects && r.ok; ++i)
    {
        data->objectUserIDs.push_back(int32_t(r.U32()));
        data->objectBounds.push_back(r.Box());
    }
    const uint32_t gates = r.Count(28);
    for (uint32_t i = 0; i < gates && r.ok; ++i)
    {
        data->gateUserIDs.push_back(int32_t(r.U32()));
        data->gateBounds.push_back(r.Box());
    }
    const int words = WordCount(int(objects));
    // The smallest possible cell: its box, its visibility words and an occluder count of zero.
    // With 40 objects that is 24 + 8 + 4 = 36 bytes.
    const uint32_t cells = r.Count(24 + size_t(words) * 4 + 4);
    for (uint32_t i = 0; i < cells && r.ok; ++i)
    {
        OcclusionData::Cell cell;
        cell.bounds = r.Box();
        for (int wd = 0; wd < words; ++wd)
            cell.visible.push_back(r.U32());
        const uint32_t occluders = r.Count(24);
        for (uint32_t o = 0; o < occluders && r.ok; ++o)
            cell.occluders.push_back(r.Box());
        data->cells.push_back(cell);
    }
    // Leftover bytes are refused as well as missing ones, since either means the counts do not
    // describe this buffer.
    if (!r.ok || r.left != 0)
    {
        delete data;
        return nullptr;
    }
    return data;
}

void OcclusionFreeData(OcclusionData* data)
{
    delete data;
}

size_t OcclusionDataSize(const OcclusionData* data)
{
    return data ? data->bytes.size() : 0;
}

const uint8_t* OcclusionDataBytes(const OcclusionData* data)
{
    return data ? data->bytes.data() : nullptr;
}

bool OcclusionIsOutdated(const OcclusionData* data)
{
    return data && data->outdated;
}

int OcclusionObjectCount(const OcclusionData* data)
{
    return data ? int(data->objectUserIDs.size()) : 0;
}

int OcclusionGateCount(const OcclusionData* data)
{
    return data ? int(data->gateUserIDs.size()) : 0;
}

int OcclusionClusterCount(const OcclusionData* data)
{
    return data ? int(data->cells.size()) : 0;
}

// Returns -1 for null data or an index out of range; a stored ID of -1 looks the same to the
// caller.
int32_t OcclusionObjectUserID(const OcclusionData* data, int index)
{
    return data && index >= 0 && size_t(index) < data->objectUserIDs.size() ? data->objectUserIDs[size_t(index)] : -1;
}

int32_t OcclusionGateUserID(const OcclusionData* data, int index)
{
    return data && index >= 0 && size_t(index) < data->gateUserIDs.size() ? data->gateUserIDs[size_t(index)] : -1;
}

size_t OcclusionGateVectorSize(const OcclusionData* data)
{
    return size_t(WordCount(OcclusionGateCount(data))) * 4;
}

// Does nothing without a buffer or for a gate out of range, so only bits below gateCount change.
void OcclusionGateVector::SetOpen(int gate, bool open)
{
    if (!words || gate < 0 || gate >= gateCount)
        return;
    if (open)
        words[gate / 32] |= 1u << (gate % 32);
    else
        words[gate / 32] &= ~(1u << (gate % 32));
}

bool OcclusionGateVector::IsOpen(int gate) const
{
    // Without a gate vector every portal is open.
    if (!words || gate < 0 || gate >= gateCount)
        return true;
    return (words[gate / 32] >> (gate % 32)) & 1;
}

// The visibility's cell, occluders, position and object list are reset before any early return, so
// a camera outside the data leaves no occluders from an earlier query, and box tests then answer
// visible.
int OcclusionQueryPortalVisibility(const OcclusionQuery& query, int, OcclusionVisibility& visibility,
                                   const OcclusionCameraTransform& camera)
{
    const OcclusionData* data = query.data;
    visibility.cell = -1;
    visibility.occluders.clear();
    visibility.cameraPosition = camera.position;
    if (visibility.objects)
        visibility.objects->size = 0;
    if (!data)
        return kOcclusionQueryOutsideData;
    // The first cell in data order wins where cells touch or overlap.
    for (size_t c = 0; c < data->cells.size(); ++c)
        if (Contains(data->cells[c].bounds, camera.position))
        {
            visibility.cell = int(c);
            break;
        }
    if (visibility.cell < 0)
        return kOcclusionQueryOutsideData;
    const OcclusionData::Cell& cell = data->cells[size_t(visibility.cell)];
    visibility.occluders = cell.occluders;
    // A closed gate hides like a solid occluder. Gates beyond the query's gate vector read as open
    // and add nothing.
    for (size_t g = 0; g < data->gateBounds.size(); ++g)
        if (!query.gates.IsOpen(int(g)))
            visibility.occluders.push_back(data->gateBounds[g]);
    if (visibility.clusters && visibility.clusters->capacity > 0)
    {
        visibility.clusters->indices[0] = visibility.cell;
        visibility.clusters->size = 1;
    }
    OcclusionIndexList* out = visibility.objects;
    if (!out)
        return kOcclusionQueryOK;
    // Stops once the list is full, so with too little capacity the objects with the highest
    // indices are left out and the result is still OK.
    for (size_t i = 0; i < data->objectBounds.size() && out->size < out->capacity; ++i)
    {
        if (!((cell.visible[i / 32] >> (i % 32)) & 1))
            continue;
        const OcclusionBox& box = data->objectBounds[i];
        // The occlusion test reads the occluders and camera position stored above, so it cannot
        // move ahead of those steps.
        if (!InFrustum(camera, box) || !OcclusionIsBoxVisible(visibility, box.min, box.max))
            continue;
        out->indices[out->size++] = int(i);
    }
    return kOcclusionQueryOK;
}

bool OcclusionIsBoxVisible(const OcclusionVisibility& visibility, const Vector3f& min, const Vector3f& max)
{
    const OcclusionBox box{min, max};
    // From inside the box some of it is always in view, and no occluder can lie between.
    if (Contains(box, visibility.cameraPosition))
        return true;
    // Occluders are tried one at a time: a box covered only by two of them together still counts
    // as visible.
    for (const OcclusionBox& occluder : visibility.occluders)
        if (HiddenBehind(occluder, visibility.cameraPosition, box))
            return false;
    return true;
}

void OcclusionQueryLightVisibility(const OcclusionVisibility& visibility, const float* spheres,
                                   OcclusionIndexList& lights)
{
    int kept = 0;
    for (int i = 0; i < lights.size; ++i)
    {
        // Spheres are looked up by light index, not list position: light 3 uses floats 12 to 15.
        const float* s = spheres + 4 * lights.indices[i];
        const Vector3f r(s[3], s[3], s[3]);
        const Vector3f c(s[0], s[1], s[2]);
        // The list is compacted in place. `kept` never passes `i`, so no entry is overwritten
        // before it is read: if only the second of 4, 7, 9 is hidden, the list becomes 4, 9 with
        // size 2.
        if (OcclusionIsBoxVisible(visibility, c - r, c + r))
            lights.indices[kept++] = lights.indices[i];
    }
    lights.size = kept;
}
