/*
 * Generates meshes in code and hands them out as objects of the resource files they belong to. Two
 * tables pair mesh kinds with path ids, and both the lookup by id and the creation walk them, so a
 * new row reaches both. Light volumes are built from plain position and index lists: an
 * icosahedron is optionally subdivided, then scaled and wound outward, while the pyramid is
 * written out directly and only wound. The skinned strip follows the same pattern for the sample
 * level's file, with normals, bone weights and bind poses added.
 */
#include "Tools/DataBuilder/BuiltinMeshes.h"

#include <cmath>
#include <map>
#include <utility>

#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Mesh/PrimitiveMeshes.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

namespace
{
// The path ids under which the player's built-in resource table finds them.
struct BuiltinMeshRow
{
    PrimitiveMeshKind kind;
    int pathID;
};

// Ids must stay unique across this table and kLightVolumes, because both sets become objects of
// the same file.
const BuiltinMeshRow kBuiltinMeshes[] = {
    {kPrimitiveMeshCube, 10202},    {kPrimitiveMeshCylinder, 10206}, {kPrimitiveMeshSphere, 10207},
    {kPrimitiveMeshCapsule, 10208}, {kPrimitiveMeshPlane, 10209},    {kPrimitiveMeshQuad, 10210},
};

// The deferred lights' volume meshes: positions and triangles only, since
// the light pass binds nothing else.
struct LightVolumeRow
{
    LightVolumeKind kind;
    int pathID;
};
// Listed by path id, not by enum value: the icosphere comes first here although its kind is 1.
const LightVolumeRow kLightVolumes[] = {
    {kLightVolumeIcosphere, 10211}, {kLightVolumeIcosahedron, 10212}, {kLightVolumePyramid, 10213}};

// The corners are those of three golden rectangles at right angles to each other, with half sides
// 1 and t, about 1.618. All lie sqrt(1 + t * t), about 1.902, from the centre, and normalizing
// brings them to 1. The indices count from 0, so both lists must be empty on entry.
void Icosahedron(std::vector<Vector3f>& positions, std::vector<uint32_t>& indices)
{
    const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
    const float v[12][3] = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                            {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    for (const auto& p : v)
        positions.push_back(Normalize(Vector3f(p[0], p[1], p[2])));
    const uint32_t f[20][3] = {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                               {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                               {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    for (const auto& tri : f)
        indices.insert(indices.end(), {tri[0], tri[1], tri[2]});
}

// Splits every triangle in four, the new corners pushed out to the unit
// sphere.
void Subdivide(std::vector<Vector3f>& positions, std::vector<uint32_t>& indices)
{
    // Maps an edge to its middle vertex. Two triangles share each edge and walk it in opposite
    // directions, so the key puts the smaller index first; otherwise every middle would be stored
    // twice.
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> middles;
    auto middle = [&](uint32_t a, uint32_t b)
    {
        const std::pair<uint32_t, uint32_t> key(std::min(a, b), std::max(a, b));
        auto found = middles.find(key);
        if (found != middles.end())
            return found->second;
        // The sum needs no halving, since normalizing keeps only its direction. It is a finished
        // temporary before push_back can move the array.
        positions.push_back(Normalize(positions[a] + positions[b]));
        const uint32_t index = uint32_t(positions.size() - 1);
        middles[key] = index;
        return index;
    };
    std::vector<uint32_t> out;
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
    {
        const uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        const uint32_t ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
        // Three corner triangles and the central one, each in the winding of the triangle they
        // replace.
        out.insert(out.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
    }
    indices.swap(out);
}

// Winds every triangle counter-clockwise seen from outside (the winding
// the engine's meshes face by), around an inside point of the convex volume.
void OrientOutward(const std::vector<Vector3f>& positions, std::vector<uint32_t>& indices, const Vector3f& inside)
{
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
    {
        const Vector3f& a = positions[indices[i]];
        const Vector3f n = Cross(positions[indices[i + 1]] - a, positions[indices[i + 2]] - a);
        // A negative product means the normal points towards the inside point, and swapping two
        // corners reverses it. The pyramid's triangle 0, 1, 2 has normal (0, 2, 2) and a - inside
        // = (0, 0, -0.75), giving -1.5, so it becomes 0, 2, 1.
        if (Dot(n, a - inside) < 0.0f)
            std::swap(indices[i + 1], indices[i + 2]);
    }
}

// Scales a unit-sphere polyhedron so that its faces lie outside the unit
// sphere: every point within the light's range is inside the volume.
void CircumscribeUnitSphere(std::vector<Vector3f>& positions, const std::vector<uint32_t>& indices)
{
    // Finds the face plane closest to the origin. With all corners at distance 1 no plane can be
    // farther than 1, so that is a sound start.
    float nearest = 1.0f;
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
    {
        const Vector3f& a = positions[indices[i]];
        const Vector3f n = Normalize(Cross(positions[indices[i + 1]] - a, positions[indices[i + 2]] - a));
        // The absolute value makes the distance independent of winding, which is only settled by
        // OrientOutward afterwards.
        nearest = std::min(nearest, std::fabs(Dot(n, a)));
    }
    // One factor for all corners keeps the shape. The plain icosahedron's faces lie about 0.795
    // from the centre, so its corners move out to about 1.258.
    for (Vector3f& p : positions)
        p = p * (1.0f / nearest);
}
} // namespace

const char* GetLightVolumeMeshName(LightVolumeKind kind)
{
    // Ordered by the values of LightVolumeKind, which index it directly; the kind must be one of
    // those three.
    static const char* const kNames[3] = {"icosahedron.fbx", "icosphere.fbx", "pyramid.fbx"};
    return kNames[kind];
}

void BuildLightVolumeMesh(LightVolumeKind kind, Mesh& mesh)
{
    std::vector<Vector3f> positions;
    std::vector<uint32_t> indices;
    if (kind == kLightVolumePyramid)
    {
        // Apex at the light, the square base at z = 1 holding the unit
        // circle: scaled by (range / cot, range / cot, range) it holds the
        // spot light's cone.
        positions = {Vector3f(0, 0, 0), Vector3f(-1, -1, 1), Vector3f(1, -1, 1), Vector3f(1, 1, 1), Vector3f(-1, 1, 1)};
        // Four sides around the apex, then the base as two triangles. Their winding here does not
        // matter, as the next call settles it.
        indices = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 3, 2, 1, 4, 3};
        // The inside point must lie off every face. The apex would not do: it is the first corner
        // of all four sides, so the product would be 0 and no side would ever be turned.
        OrientOutward(positions, indices, Vector3f(0, 0, 0.75f));
    }
    else
    {
        Icosahedron(positions, indices);
        if (kind == kLightVolumeIcosphere)
        {
            // Two rounds take 20 triangles to 80 and then 320, and 12 corners to 42 and then 162.
            // This must precede the scaling, because Subdivide places new corners at radius 1
            // whatever the radius of the old ones.
            Subdivide(positions, indices);
            Subdivide(positions, indices);
        }
        CircumscribeUnitSphere(positions, indices);
        OrientOutward(positions, indices, Vector3f(0, 0, 0));
    }
    mesh.SetName(GetLightVolumeMeshName(kind));
    mesh.SetVertices(positions.data(), int(positions.size()));
    mesh.SetIndices(indices.data(), int(indices.size()), 0, kPrimitiveTriangles);
    mesh.RecalculateBounds();
}

bool IsBuiltinMeshObject(const std::string& fileName, int pathID)
{
    // Compared in lower case, so the spelling of the file name's case does not matter, unlike the
    // exact comparison used for the sample level.
    if (ToLowerPath(fileName) != kDefaultResourcesPath)
        return false;
    for (const BuiltinMeshRow& row : kBuiltinMeshes)
        if (row.pathID == pathID)
            return true;
    for (const LightVolumeRow& row : kLightVolumes)
        if (row.pathID == pathID)
            return true;
    return false;
}

std::vector<Object*> MakeBuiltinMeshesForFile(const std::string& fileName)
{
    std::vector<Object*> meshes;
    if (ToLowerPath(fileName) != kDefaultResourcesPath)
        return meshes;
    // One mesh object under its path id, filled by `build`; an object that
    // cannot be made is reported and left out.
    auto make = [&](int pathID, const char* name, auto build)
    {
        Mesh* mesh = ProduceEngineObjectForFile<Mesh>(fileName, pathID);
        if (!mesh)
        {
            ErrorString(std::string("The built-in mesh ") + name + " could not be made.");
            return;
        }
        build(*mesh);
        meshes.push_back(mesh);
    };
    // The lambdas hold the row by reference, which is fine because make runs them before the loop
    // moves on.
    for (const BuiltinMeshRow& row : kBuiltinMeshes)
        make(row.pathID, GetPrimitiveMeshName(row.kind), [&](Mesh& m) { BuildPrimitiveMesh(row.kind, m); });
    for (const LightVolumeRow& row : kLightVolumes)
        make(row.pathID, GetLightVolumeMeshName(row.kind), [&](Mesh& m) { BuildLightVolumeMesh(row.kind, m); });
    return meshes;
}

namespace
{
const char kSampleStripFile[] = "mainData";
const int kSampleStripPathID = 130;
} // namespace

void BuildTwoBoneStrip(Mesh& mesh)
{
    mesh.SetName("Two Bone Strip");
    std::vector<Vector3f> positions, normals;
    std::vector<BoneInfluence> skin;
    for (int row = 0; row < 3; ++row)
        for (int side = 0; side < 2; ++side)
        {
            positions.push_back(Vector3f(side == 0 ? -0.2f : 0.2f, float(row), 0));
            normals.push_back(Vector3f(0, 0, -1));
            BoneInfluence influence;
            // The bottom row has weights 1 and 0 on bones 0 and 1, the middle row 0.5 and 0.5. The
            // top row names bone 1 in both slots, with weights 1 and 0. Each row's weights add up
            // to 1.
            influence.boneIndex[0] = row == 2 ? 1 : 0;
            influence.boneIndex[1] = 1;
            influence.weight[0] = row == 1 ? 0.5f : 1.0f;
            influence.weight[1] = row == 1 ? 0.5f : 0.0f;
            skin.push_back(influence);
        }
    // Rows r and r + 1 as one quad wound to face -z (right, left, left, right).
    std::vector<uint32_t> indices;
    for (uint32_t row = 0; row < 2; ++row)
    {
        const uint32_t l = row * 2, r = row * 2 + 1;
        // Vertices are numbered row * 2 + side, so the first quad is 1, 0, 2 and 1, 2, 3, and the
        // second 3, 2, 4 and 3, 4, 5. The middle row is shared, which lets the strip bend without
        // a gap.
        indices.insert(indices.end(), {r, l, l + 2, r, l + 2, r + 2});
    }
    mesh.SetVertices(positions.data(), int(positions.size()));
    mesh.SetNormals(normals.data(), int(normals.size()));
    mesh.SetIndices(indices.data(), int(indices.size()), 0, kPrimitiveTriangles);
    Matrix4x4f poses[2];
    // A bind pose takes mesh space to bone space: bone 1's joint at (0, 1, 0) goes to the origin,
    // and the top row at height 2 to height 1.
    poses[1].SetTranslate(Vector3f(0, -1, 0));
    mesh.SetBindposes(poses, 2);
    // One influence per vertex, in the order of the positions.
    mesh.SetBoneWeights(skin.data(), int(skin.size()));
    mesh.RecalculateBounds();
}

bool IsSampleMeshObject(const std::string& fileName, int pathID)
{
    return fileName == kSampleStripFile && pathID == kSampleStripPathID;
}

std::vector<Object*> MakeSampleMeshesForFile(const std::string& fileName)
{
    std::vector<Object*> meshes;
    if (fileName != kSampleStripFile)
        return meshes;
    Mesh* mesh = ProduceEngineObjectForFile<Mesh>(fileName, kSampleStripPathID);
    if (!mesh)
    {
        ErrorString("The sample level's skinned strip could not be made.");
        return meshes;
    }
    BuildTwoBoneStrip(*mesh);
    meshes.push_back(mesh);
    return meshes;
}
