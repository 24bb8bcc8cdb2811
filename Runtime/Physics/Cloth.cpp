/*
 * Builds a simulated cloth from a mesh and lends its own buffers to the physics kit, which writes
 * particles and counts straight into them. Create lets SetupMeshData weld and size the buffers,
 * has FillClothDesc describe them and then makes the kit cloth; Release comes before any rebuild.
 * Setters store their value and note a change, and FixedUpdate turns that note into a wake.
 * UpdateRenderData compares the kit's counts with the known ones to find torn vertices and new
 * triangles. The cloths share one random generator, reseeded after level loads.
 */
#include "Runtime/Physics/Cloth.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "Runtime/Camera/CallbackArray.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/MeshCooking.h"

namespace Korva
{
IMPLEMENT_OBJECT_SERIALIZE(Cloth)
IMPLEMENT_OBJECT_SERIALIZE(InteractiveCloth)
} // namespace Korva

namespace
{
// The cloths' shared xorshift-128 generator.
uint32_t s_ClothRandom[4] = {1, 0x6C078966u, 0x714ACB3Fu, 0xDBFFE6DCu};

void ClothSeedAfterLevelLoad()
{
    Korva::Cloth::SeedRandom(1);
}

const char* const kClothAtLeastZero = "value must be greater than or equal to 0";
const char* const kClothAtMostOne = "value must be smaller than or equal to 1";
const char* const kClothAboveZero = "value must be greater than 0";

// A value in [0, 1]: out of range it is logged and bounded (NaN counts as
// below the range).
float ClothUnitRange(float value, int32_t instanceID)
{
    if (!(value >= 0))
    {
        ErrorStringObject(kClothAtLeastZero, instanceID);
        return 0.0f;
    }
    if (value > 1)
    {
        ErrorStringObject(kClothAtMostOne, instanceID);
        return 1.0f;
    }
    return value;
}

float ClothNonNegative(float value, int32_t instanceID)
{
    if (!(value >= 0))
    {
        ErrorStringObject(kClothAtLeastZero, instanceID);
        return 0.0f;
    }
    return value;
}

// A value that must be above 0: 0 itself is outside the range, so a value
// of 0 or below is refused with the message and the stored value stays (or,
// when the stored value is out of range too, the default). NaN and infinity
// are refused the same way: the kit cannot build a cloth from them.
float ClothPositive(float value, float stored, float fallback, int32_t instanceID)
{
    if (value > 0 && std::isfinite(value))
        return value;
    ErrorStringObject(kClothAboveZero, instanceID);
    // PostLoad hands a field to its own setter, so a loaded thickness of 0 arrives as both value
    // and stored; only the fallback, 0.2, brings it back into range.
    return stored > 0 ? stored : fallback;
}

Transform& ClothTransformOf(Korva::Component& c)
{
    return *static_cast<Transform*>(c.GetGameObject().GetTransformPtr());
}

// Copies one channel element by element, stepping by the channel's stride. A null begin leaves out
// empty, which callers take as a missing channel. bytes must not exceed sizeof(T).
template <class T> void ClothReadChannel(const Mesh& mesh, int channel, size_t bytes, std::vector<T>& out)
{
    const StrideIterator it = mesh.GetVertexData().GetChannelAccess(channel);
    out.resize(it.begin ? mesh.GetVertexCount() : 0);
    for (size_t i = 0; i < out.size(); ++i)
        std::memcpy(&out[i], it.begin + i * size_t(it.stride), bytes);
}

bool ClothHasChannel(const Mesh& mesh, int channel)
{
    return (mesh.GetAvailableChannels() & (1u << channel)) != 0;
}
} // namespace

namespace Korva
{
// The render sources start on the simulation buffers, which is direct mode. They point into this
// object itself, so a member-wise copy would read the buffers of its source.
Cloth::Cloth(MemLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_RenderPositionSource(&m_Positions), m_RenderNormalSource(&m_Normals),
      m_RenderIndexSource(&m_Indices), m_ListNode(this)
{
}

Cloth::~Cloth()
{
    // In a destructor a virtual call resolves to this class, so Cloth::Release runs here even for
    // a derived cloth; what a derived Release frees needs that class's own destructor.
    Release();
}

void Cloth::InitializeClass()
{
    SeedRandom(1);
    GetGlobalCallbacks().levelLoaded.Register(&ClothSeedAfterLevelLoad);
}

void Cloth::CleanupClass()
{
    GetGlobalCallbacks().levelLoaded.Unregister(&ClothSeedAfterLevelLoad);
}

// Seed 1 gives 0x6C078966 as the second word, the state s_ClothRandom also starts with. The added
// 1 keeps seed 0 from producing four zero words, a state the xorshift could never leave.
void Cloth::SeedRandom(uint32_t seed)
{
    s_ClothRandom[0] = seed;
    for (int i = 1; i < 4; ++i)
        s_ClothRandom[i] = s_ClothRandom[i - 1] * 1812433253u + 1u;
}

// Advances the shared state one step and turns the low 23 bits of the new word into a float from 0
// to 1. An extra draw anywhere shifts the numbers the other cloths get.
float Cloth::NextRandom()
{
    uint32_t* s = s_ClothRandom;
    const uint32_t t = s[0] ^ (s[0] << 11);
    s[0] = s[1];
    s[1] = s[2];
    s[2] = s[3];
    s[3] = s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8);
    float scale;
    // These are the bits of a float just above 1/8388608, namely 2^-23 * (1 + 2^-23). The largest
    // draw, 8388607, therefore rounds to exactly 1, so both ends of the range occur.
    const uint32_t bits = 0x34000001u;
    std::memcpy(&scale, &bits, sizeof(scale));
    return float(s[3] & 0x7FFFFFu) * scale;
}

void Cloth::Reset()
{
    Behaviour::Reset();
    m_BendingStiffness = 0.0f;
    m_StretchingStiffness = 1.0f;
    m_Damping = 0.0f;
    m_Thickness = 0.2f;
    m_UseGravity = true;
    m_SelfCollision = false;
    m_ExternalAcceleration = Vector3f(0, 0, 0);
    m_RandomAcceleration = Vector3f(0, 0, 0);
}

// Brings the kit cloth in line with freshly loaded fields: an existing one is updated through the
// setters and kept, a missing one is built, and an inactive or absent game object ends up without
// one.
void Cloth::PostLoad(int mode)
{
    if (m_Cloth)
    {
        SetThickness(m_Thickness);
        SetBendingStiffness(m_BendingStiffness);
        SetStretchingStiffness(m_StretchingStiffness);
        SetDamping(m_Damping);
        SetExternalAcceleration(m_ExternalAcceleration);
        SetRandomAcceleration(m_RandomAcceleration);
        SetUseGravity(m_UseGravity);
        SetSelfCollision(m_SelfCollision);
    }
    Behaviour::PostLoad(mode);
    if (!GetGameObjectPtr() || !GetGameObject().IsActiveInHierarchy())
        Release();
    else if (m_Cloth)
        m_WakePending = true;
    else
        Create();
    // The count restarts at zero, plus one for a disabled component, so repeated loads do not add
    // up. It follows the build because ChangePauseCount can only pause a kit cloth that exists.
    m_PauseCount = 0;
    if (!GetEnabled())
        ChangePauseCount(true);
}

void Cloth::Deactivate(int mode)
{
    Behaviour::Deactivate(mode);
    Release();
}

void Cloth::AddToManager()
{
    GetFixedBehaviourManager().AddBehaviour(m_ListNode, 0);
}

void Cloth::RemoveFromManager()
{
    GetFixedBehaviourManager().RemoveBehaviour(m_ListNode);
}

void Cloth::SetEnabled(bool enabled)
{
    // Calls that change nothing must stop here: disabling twice would add two counts, and a single
    // enable could not bring the counter back to 0.
    if (enabled == GetEnabled())
        return;
    Behaviour::SetEnabled(enabled);
    ChangePauseCount(!enabled);
}

// Changes the given bits, which may be several at once, and leaves the kit's other flags alone.
// Without a kit cloth nothing happens; the flags are then set from the fields at creation.
void Cloth::SetKitFlag(uint32_t flag, bool on)
{
    if (m_Cloth)
        m_Cloth->SetFlags(on ? (m_Cloth->GetFlags() | flag) : (m_Cloth->GetFlags() & ~flag));
}

// Zero is expressed by clearing the flag, not by sending 0: 0.3 sends the value and sets the flag,
// while 0 leaves the kit's old coefficient in place but switched off.
void Cloth::SetBendingStiffness(float value)
{
    value = ClothUnitRange(value, GetInstanceID());
    // The OR keeps an earlier request: a setter called with an unchanged value must not cancel a
    // wake that FixedUpdate has yet to carry out.
    m_WakePending = m_WakePending || value != m_BendingStiffness;
    m_BendingStiffness = value;
    if (!m_Cloth)
        return;
    if (value > 0)
        m_Cloth->SetBendingStiffness(value);
    SetKitFlag(kKitClothBending, value > 0);
}

void Cloth::SetStretchingStiffness(float value)
{
    if (value > 1)
    {
        ErrorStringObject(kClothAtMostOne, GetInstanceID());
        value = 1.0f;
    }
    // ClothPositive has no upper limit, so 1.5 was cut to 1 above. The stored value needs the same
    // care, or a refused input could bring back a loaded stiffness above 1.
    value = ClothPositive(value, m_StretchingStiffness <= 1 ? m_StretchingStiffness : 1.0f, 1.0f, GetInstanceID());
    m_WakePending = m_WakePending || value != m_StretchingStiffness;
    m_StretchingStiffness = value;
    if (m_Cloth)
        m_Cloth->SetStretchingStiffness(value);
}

void Cloth::SetDamping(float value)
{
    value = ClothUnitRange(value, GetInstanceID());
    m_WakePending = m_WakePending || value != m_Damping;
    m_Damping = value;
    if (!m_Cloth)
        return;
    if (value > 0)
        m_Cloth->SetDampingCoefficient(value);
    SetKitFlag(kKitClothDamping, value > 0);
}

void Cloth::SetThickness(float value)
{
    value = ClothPositive(value, m_Thickness, 0.2f, GetInstanceID());
    m_WakePending = m_WakePending || value != m_Thickness;
    m_Thickness = value;
    if (!m_Cloth)
        return;
    m_Cloth->SetThickness(value);
    m_Cloth->SetSelfCollisionThickness(value);
}

void Cloth::SetUseGravity(bool value)
{
    m_WakePending = m_WakePending || value != m_UseGravity;
    m_UseGravity = value;
    SetKitFlag(kKitClothGravity, value);
}

void Cloth::SetSelfCollision(bool value)
{
    m_WakePending = m_WakePending || value != m_SelfCollision;
    m_SelfCollision = value;
    SetKitFlag(kKitClothSelfCollision, value);
}

// Only stored here; the next FixedUpdate adds the random part and passes the sum to the kit.
void Cloth::SetExternalAcceleration(const Vector3f& value)
{
    m_WakePending = m_WakePending || value != m_ExternalAcceleration;
    m_ExternalAcceleration = value;
}

void Cloth::SetRandomAcceleration(const Vector3f& value)
{
    m_WakePending = m_WakePending || value != m_RandomAcceleration;
    m_RandomAcceleration = value;
}

// Scales the kit's current acceleration and not the field, so the effect lasts until the next
// FixedUpdate writes a new sum. Two calls with 0.5 before that leave a quarter.
void Cloth::ScaleExternalAcceleration(float factor)
{
    if (m_Cloth)
        m_Cloth->SetExternalAcceleration(m_Cloth->GetExternalAcceleration() * factor);
}

// Gives the kit the external acceleration plus a random part per axis. 1 - 2 * r runs from 1 down
// to -1, so e.x = 2, r.x = 4 and r1 = 0.25 make 2 + 4 * 0.5 = 4.
void Cloth::FixedUpdate()
{
    if (m_Cloth)
    {
        // Named variables fix the order of the draws as x, y, z; among function arguments the
        // evaluation order is not specified. Three numbers are used up even when the random
        // acceleration is zero.
        const float r1 = NextRandom(), r2 = NextRandom(), r3 = NextRandom();
        const Vector3f& e = m_ExternalAcceleration;
        const Vector3f& r = m_RandomAcceleration;
        m_Cloth->SetExternalAcceleration(
            Vector3f(e.x + r.x * (1 - 2 * r1), e.y + r.y * (1 - 2 * r2), e.z + r.z * (1 - 2 * r3)));
        if (m_WakePending && !m_Paused)
            m_Cloth->WakeUp(0.39999998f);
    }
    // Cleared even if the cloth was paused and not woken: Resume wakes such a cloth by itself.
    m_WakePending = false;
}

// Counts the reasons to pause. Disabled and invisible make 2; becoming visible leaves 1, so the
// cloth stays paused until it is enabled too. The count is kept even while there is no kit cloth.
void Cloth::ChangePauseCount(bool add)
{
    m_PauseCount += add ? 1 : -1;
    if (!m_Cloth)
        return;
    if (m_PauseCount != 0)
        Pause();
    else
        Resume();
}

void Cloth::Pause()
{
    // A cloth already asleep is not marked as paused, so Resume will not wake one that had come to
    // rest by itself. A second Pause also ends here, with m_Paused still true.
    if (m_Cloth->IsSleeping())
        return;
    m_Paused = true;
    m_Cloth->PutToSleep();
}

void Cloth::Resume()
{
    if (!m_Paused)
        return;
    m_Paused = false;
    m_Cloth->WakeUp(0.39999998f);
}

void Cloth::Release()
{
    if (m_Cloth)
    {
        // The cloth must be asked for its mesh while it still exists, and the mesh is released
        // only after the cloth built from it.
        KitClothMesh* mesh = m_Cloth->GetClothMesh();
        KitReleaseCloth(*m_Cloth);
        KitReleaseClothMesh(mesh);
        m_Cloth = nullptr;
    }
    m_ClothScene = nullptr;
    m_SimulationVertexCount = m_KitVertexCount = m_RenderVertexCount = 0;
    m_KnownIndexCount = m_KitIndexCount = m_RenderIndexCount = 0;
}

KitClothDesc Cloth::DefaultClothDesc()
{
    KitClothDesc desc;
    desc.thickness = 0.01f;
    desc.selfCollisionThickness = 0.2f;
    desc.flags = kKitClothGravity;
    return desc;
}

// The mesh welded for simulation: vertices at one position become one
// particle, numbered in the order they first appear; the remap table gives
// each mesh vertex its particle.
bool Cloth::SetupMeshData(bool toWorld, bool skinned, int capacityFactor)
{
    Mesh* mesh = m_MeshReference.Dereference();
    std::vector<Vector3f> meshPositions;
    std::vector<uint32_t> meshIndices;
    if (!mesh || !ExtractCollisionMeshData(*mesh, meshPositions, meshIndices))
        return false;
    // Positions are matched exactly, with no tolerance. Mesh positions A, B, A, C give the remap
    // 0, 1, 0, 2 and three particles, with firstOf 0, 1, 3 naming each particle's first mesh
    // vertex.
    std::map<std::tuple<float, float, float>, uint16_t> welded;
    std::vector<uint32_t> firstOf;
    m_VertexRemap.assign(meshPositions.size(), 0);
    m_Positions.clear();
    for (size_t i = 0; i < meshPositions.size(); ++i)
    {
        const Vector3f& p = meshPositions[i];
        auto key = std::make_tuple(p.x, p.y, p.z);
        auto it = welded.find(key);
        if (it == welded.end())
        {
            // Particle numbers are 16-bit, so 65535 particles are the limit; one more distinct
            // position fails the whole setup. Welded copies do not count.
            if (m_Positions.size() >= 65535)
            {
                ErrorStringObject("Cloth mesh has too many vertices", GetInstanceID());
                return false;
            }
            it = welded.emplace(key, uint16_t(m_Positions.size())).first;
            m_Positions.push_back(p);
            firstOf.push_back(uint32_t(i));
        }
        m_VertexRemap[i] = it->second;
    }
    const uint32_t n = uint32_t(m_Positions.size());
    const uint32_t m = uint32_t(meshIndices.size());
    m_SimulationIndexCount = m;
    // Renumbers the triangles from mesh vertices to particles: with the remap 0, 1, 0, 2 the
    // triangle 2, 3, 1 becomes 0, 2, 1. m_SimulationIndexCount remembers this length, since
    // m_Indices may get spare room below.
    m_Indices.resize(m);
    for (uint32_t i = 0; i < m; ++i)
        m_Indices[i] = m_VertexRemap[meshIndices[i]];

    std::vector<Vector2f> uv, uv2;
    std::vector<ColorRGBA32> colors;
    std::vector<Vector4f> tangents;
    std::vector<Vector3f> normals;
    ClothReadChannel(*mesh, kShaderChannelTexCoord0, 8, uv);
    ClothReadChannel(*mesh, kShaderChannelTexCoord1, 8, uv2);
    if (ClothHasChannel(*mesh, kShaderChannelColor))
    {
        colors.resize(mesh->GetVertexCount());
        mesh->GetColors32(colors.data());
    }
    ClothReadChannel(*mesh, kShaderChannelTangent, 16, tangents);
    ClothReadChannel(*mesh, kShaderChannelNormal, 12, normals);

    // Direct mode when every welded copy carries its particle's attributes;
    // otherwise the render vertices stay the mesh's and follow the particles
    // through the remap table.
    bool split = false;
    if (!skinned)
    {
        for (size_t i = 0; i < m_VertexRemap.size() && !split; ++i)
        {
            const uint32_t first = firstOf[m_VertexRemap[i]];
            if (first == i)
                continue;
            // Texture coordinates and colours decide. Copies that differ just in normal or tangent
            // do not cause a split and take the first copy's values in direct mode.
            split = (!uv.empty() && (uv[i].x != uv[first].x || uv[i].y != uv[first].y)) ||
                    (!uv2.empty() && (uv2[i].x != uv2[first].x || uv2[i].y != uv2[first].y)) ||
                    (!colors.empty() && std::memcmp(&colors[i], &colors[first], sizeof(ColorRGBA32)) != 0);
        }
        if (!split)
            m_VertexRemap.clear();
    }
    const uint32_t factor = uint32_t(std::max(1, capacityFactor));
    // Room for torn vertices is reserved now because the kit gets raw pointers, so the vectors
    // cannot grow later. With factor 2, 100 particles and 300 indices get space for 200 and 600.
    const uint32_t capacity = std::max(std::max(n, m_KitVertexCount), n * factor);
    m_Positions.resize(capacity, Vector3f(0, 0, 0));
    m_Normals.assign(capacity, Vector3f(0, 0, 0));
    m_Indices.resize(std::max(m, factor * m), 0);
    // An empty parent table tells FillClothDesc to leave the parent fields of the description
    // alone.
    if (factor < 2)
        m_ParentIndices.clear();
    else
        m_ParentIndices.assign(capacity, 0);
    m_SimulationVertexCount = n;
    if (!split)
    {
        m_RenderPositions.clear();
        m_RenderNormals.clear();
        m_RenderIndices.clear();
        m_RenderPositionSource = &m_Positions;
        m_RenderNormalSource = &m_Normals;
        m_RenderIndexSource = &m_Indices;
        m_RenderVertexCount = n;
        m_RenderIndexCount = m;
    }
    else
    {
        std::vector<uint32_t> triangles;
        mesh->GetTriangles(triangles);
        m_RenderIndices.assign(triangles.begin(), triangles.end());
        m_RenderIndices.resize(triangles.size() + (factor - 1) * m, 0);
        // One spare render slot per spare particle: 120 mesh vertices welded into 100 particles
        // need 120 + 100 = 220 at factor 2. The positions stay zero until UpdateRenderData copies
        // the particles.
        const size_t renderCapacity = mesh->GetVertexCount() + (factor - 1) * n;
        m_RenderPositions.assign(renderCapacity, Vector3f(0, 0, 0));
        m_RenderNormals.assign(renderCapacity, Vector3f(0, 0, 0));
        m_RenderPositionSource = &m_RenderPositions;
        m_RenderNormalSource = &m_RenderNormals;
        m_RenderIndexSource = &m_RenderIndices;
        m_RenderVertexCount = mesh->GetVertexCount();
        m_RenderIndexCount = uint32_t(triangles.size());
    }
    if (!normals.empty())
    {
        // With the table kept, later copies overwrite earlier ones, so a particle ends with the
        // normal of its last mesh vertex; without the table it takes that of its first.
        if (!m_VertexRemap.empty())
            for (size_t i = 0; i < m_VertexRemap.size(); ++i)
                m_Normals[m_VertexRemap[i]] = normals[i];
        else
            for (uint32_t i = 0; i < n; ++i)
                m_Normals[i] = normals[firstOf[i]];
    }
    else
        WarningStringObject("Cloth simulation requires normals!", GetInstanceID());

    if (!skinned)
    {
        const size_t renderSize = m_RenderPositionSource->size();
        // Direct mode reads the attributes per particle (its first vertex).
        const auto copy = [&](auto& dst, const auto& src)
        {
            using T = typename std::decay<decltype(dst)>::type::value_type;
            // Clearing drops data left from a previous mesh, and the size checks in
            // UpdateRenderData then skip the channel.
            if (src.empty())
            {
                dst.clear();
                return;
            }
            dst.assign(renderSize, T());
            for (uint32_t i = 0; i < m_RenderVertexCount; ++i)
                dst[i] = src[split ? i : firstOf[i]];
        };
        copy(m_UV, uv);
        copy(m_UV2, uv2);
        copy(m_Colors, colors);
        copy(m_Tangents, tangents);
    }
    if (toWorld)
    {
        Transform& t = ClothTransformOf(*this);
        const Matrix4x4f world = t.GetLocalToWorldMatrix();
        const Quaternionf rotation = t.GetRotation();
        for (uint32_t i = 0; i < n; ++i)
            m_Positions[i] = world.MultiplyPoint3(m_Positions[i]);
        if (!normals.empty())
            for (uint32_t i = 0; i < n; ++i)
                m_Normals[i] = RotateVectorByQuat(rotation, m_Normals[i]);
        // The loop also meets the zero entries reserved for torn vertices, and the length test
        // keeps them from a division by zero. w is carried over as it is.
        for (Vector4f& tangent : m_Tangents)
        {
            Vector3f v = RotateVectorByQuat(rotation, Vector3f(tangent.x, tangent.y, tangent.z));
            const float length = Magnitude(v);
            v = length > 1e-5f ? v / length : Vector3f(0, 0, 0);
            tangent = Vector4f(v.x, v.y, v.z, tangent.w);
        }
        // Equal counts mean nothing has torn: CheckTear and UpdateRenderData look for a kit count
        // above the simulation count.
        m_KitVertexCount = n;
    }
    return true;
}

// Cooks from the simulation counts and not the vector sizes, which include the reserve for torn
// vertices. A failure is logged and returned as null, and InteractiveCloth::Create then makes no
// cloth.
KitClothMesh* Cloth::CookClothMesh(bool tearable)
{
    const uint32_t flags = kKitClothMesh16BitIndices | (tearable ? uint32_t(kKitClothMeshTearable) : 0u);
    KitClothMesh* mesh = KitCookClothMesh(m_Positions.data(), m_SimulationVertexCount, m_Indices.data(),
                                          m_SimulationIndexCount / 3, flags);
    if (!mesh)
        ErrorStringObject("Failed cooking cloth", GetInstanceID());
    return mesh;
}

// Gives the kit pointers into this object's vectors and counters, so those vectors must keep their
// storage until Release. m_VertexRemap is not handed over and may grow.
void Cloth::FillClothDesc(KitClothDesc& desc, bool tearable)
{
    desc.meshData.positions = m_Positions.data();
    desc.meshData.normals = m_Normals.empty() ? nullptr : m_Normals.data();
    desc.meshData.maxVertices = uint32_t(m_Positions.size());
    desc.meshData.vertexCount = &m_KitVertexCount;
    desc.meshData.indices = m_Indices.data();
    desc.meshData.maxIndices = uint32_t(m_Indices.size());
    desc.meshData.indexCount = &m_KitIndexCount;
    if (!m_ParentIndices.empty())
    {
        desc.meshData.parentIndices = m_ParentIndices.data();
        desc.meshData.maxParentIndices = uint32_t(m_ParentIndices.size());
        desc.meshData.parentIndexCount = &m_KitParentIndexCount;
    }
    desc.meshData.flags = 1;
    desc.collisionGroup = uint32_t(GetGameObject().GetLayer());
    desc.clothMesh = CookClothMesh(tearable);
    desc.bendingStiffness = m_BendingStiffness;
    desc.stretchingStiffness = m_StretchingStiffness;
    desc.dampingCoefficient = m_Damping;
    desc.thickness = m_Thickness;
    desc.selfCollisionThickness = m_Thickness;
    desc.userData = this;
    // Clears as well as sets, because DefaultClothDesc starts with gravity on.
    const auto flag = [&](uint32_t bit, bool on) { desc.flags = on ? (desc.flags | bit) : (desc.flags & ~bit); };
    flag(kKitClothBending, m_BendingStiffness > 0);
    flag(kKitClothDamping, m_Damping > 0);
    flag(kKitClothGravity, m_UseGravity);
    flag(kKitClothSelfCollision, m_SelfCollision);
}

// After a step: torn vertices join the render data (their attributes from
// the vertex they split from), split mode copies the particles through the
// remap table, and direct mode takes the kit's new triangles.
void Cloth::UpdateRenderData()
{
    const bool split = IsSplitMode();
    if (m_KitVertexCount > m_SimulationVertexCount)
    {
        const uint32_t added = m_KitVertexCount - m_SimulationVertexCount;
        // Fixed before the loop, since split mode appends to the table inside it. With 100 known
        // particles, 102 in the kit and a table of 120, particles 100 and 101 become render
        // vertices 120 and 121.
        const size_t firstRender = split ? m_VertexRemap.size() : m_SimulationVertexCount;
        for (uint32_t k = 0; k < added; ++k)
        {
            const uint32_t sim = m_SimulationVertexCount + k;
            const size_t render = firstRender + k;
            const uint16_t parent = sim < m_ParentIndices.size() ? m_ParentIndices[sim] : 0;
            // The parent's render vertex: itself in direct mode, the first
            // mesh vertex welded into it in split mode.
            size_t parentRender = parent;
            if (split)
            {
                auto it = std::find(m_VertexRemap.begin(), m_VertexRemap.end(), parent);
                parentRender = it == m_VertexRemap.end() ? 0 : size_t(it - m_VertexRemap.begin());
                // The entry must be there before the next vertex is handled: particle 101 may have
                // split from particle 100, whose render vertex is found only through it.
                m_VertexRemap.push_back(uint16_t(sim));
            }
            if (render < m_UV.size() && parentRender < m_UV.size())
                m_UV[render] = m_UV[parentRender];
            if (render < m_UV2.size() && parentRender < m_UV2.size())
                m_UV2[render] = m_UV2[parentRender];
            if (render < m_Colors.size() && parentRender < m_Colors.size())
                m_Colors[render] = m_Colors[parentRender];
            if (render < m_Tangents.size() && parentRender < m_Tangents.size())
                m_Tangents[render] = m_Tangents[parentRender];
        }
        m_SimulationVertexCount = m_KitVertexCount;
        m_RenderVertexCount += added;
    }
    if (split)
    {
        const size_t count = std::min(m_VertexRemap.size(), m_RenderPositions.size());
        for (size_t i = 0; i < count; ++i)
        {
            m_RenderPositions[i] = m_Positions[m_VertexRemap[i]];
            m_RenderNormals[i] = m_Normals[m_VertexRemap[i]];
        }
        // A torn cloth's triangles are rebuilt whole from the kit's: each
        // particle is drawn through the first render vertex that shows it,
        // so faces keep their own vertices' attributes where they can.
        if (m_KitIndexCount > m_KnownIndexCount || (m_KitIndexCount != 0 && m_RenderVertexCount > m_VertexRemap.size()))
        {
            // -1 marks a particle without a render vertex. The remap 0, 1, 0, 2 gives 0, 1, 3
            // here, so the kit triangle 0, 2, 1 is drawn as 0, 3, 1.
            std::vector<int32_t> renderOf(m_Positions.size(), -1);
            for (size_t i = 0; i < m_VertexRemap.size(); ++i)
                if (m_VertexRemap[i] < renderOf.size() && renderOf[m_VertexRemap[i]] < 0)
                    renderOf[m_VertexRemap[i]] = int32_t(i);
            uint32_t written = 0;
            for (uint32_t i = 0; i + 2 < m_KitIndexCount && written + 3 <= m_RenderIndices.size(); i += 3)
            {
                int32_t r[3];
                bool ok = true;
                for (int k = 0; k < 3; ++k)
                {
                    const uint16_t s = m_Indices[i + k];
                    r[k] = s < renderOf.size() ? renderOf[s] : -1;
                    ok = ok && r[k] >= 0;
                }
                // The triangle is left out and the next one takes its place, so written can end
                // below the kit's index count.
                if (!ok)
                    continue;
                for (int k = 0; k < 3; ++k)
                    m_RenderIndices[written++] = uint16_t(r[k]);
            }
            m_RenderIndexCount = written;
            // Keeps the kit's count and not written: after a skipped triangle the smaller number
            // would cause a rebuild on every update.
            m_KnownIndexCount = m_KitIndexCount;
        }
    }
    else if (m_KitIndexCount > m_KnownIndexCount)
        m_KnownIndexCount = m_RenderIndexCount = m_KitIndexCount;
}

// ---------------------------------------------------------------------------
// Interactive cloth

void InteractiveCloth::Reset()
{
    Cloth::Reset();
    m_Friction = 0.5f;
    m_Density = 1.0f;
    m_Pressure = 0.0f;
    m_CollisionResponse = 0.0f;
    m_TearFactor = 0.0f;
    m_AttachmentTearFactor = 0.5f;
    m_AttachmentResponse = 0.2f;
}

void InteractiveCloth::PostLoad(int mode)
{
    if (m_Cloth)
    {
        // A mesh changed by the load is rebuilt first, so the setters below work on the new cloth.
        // They tolerate a failed build, which leaves m_Cloth null.
        if (m_MeshReference != m_BuiltFromMesh)
            Create();
        SetFriction(m_Friction);
        SetPressure(m_Pressure);
        SetCollisionResponse(m_CollisionResponse);
        SetAttachmentTearFactor(m_AttachmentTearFactor);
        SetAttachmentResponse(m_AttachmentResponse);
        SetTearFactor(m_TearFactor);
        SetDensity(m_Density);
    }
    Cloth::PostLoad(mode);
}

// Starts again from the mesh and the fields, so the simulated shape and any tears are lost. An
// early return leaves the component without a kit cloth.
void InteractiveCloth::Create()
{
    Release();
    // Recorded before anything can fail, so SetMesh with the same mesh does not try again.
    m_BuiltFromMesh = m_MeshReference;
    if (!m_MeshReference.Dereference() || !GetGameObjectPtr())
        return;
    m_Torn = false;
    if (!SetupMeshData(true, false, m_TearFactor > 0 ? 2 : 1))
        return;
    KitClothDesc desc = DefaultClothDesc();
    FillClothDesc(desc, true);
    desc.density = m_Density;
    desc.pressure = m_Pressure;
    desc.friction = m_Friction;
    // The field is the part above 1: a tear factor of 0.5 is sent as 1.5, here as in
    // SetTearFactor.
    if (m_TearFactor > 0)
        desc.tearFactor = m_TearFactor + 1;
    desc.collisionResponseCoefficient = m_CollisionResponse;
    desc.attachmentTearFactor = m_AttachmentTearFactor + 1;
    desc.attachmentResponseCoefficient = m_AttachmentResponse;
    if (m_Pressure > 0)
        desc.flags |= kKitClothPressure;
    if (m_CollisionResponse > 0)
        desc.flags |= kKitClothCollisionTwoWay;
    if (m_TearFactor > 0)
        desc.flags |= kKitClothTearable;
    KitScene* scene = GetPhysicsMainScene();
    m_ClothScene = scene;
    m_Cloth = scene && desc.clothMesh ? KitCreateCloth(*scene, desc) : nullptr;
    if (!m_Cloth)
    {
        // Release finds the cooked mesh through the kit cloth, so without a cloth the mesh has to
        // be released here.
        KitReleaseClothMesh(desc.clothMesh);
        m_ClothScene = nullptr;
        return;
    }
    for (const ClothAttachment& a : m_AttachedColliders)
        if (Collider* collider = a.m_Collider.Dereference())
            AttachToCollider(*collider, a.m_Tearable, a.m_TwoWayInteraction);
}

void InteractiveCloth::SetMesh(PPtr<Mesh> mesh)
{
    if (mesh == m_BuiltFromMesh)
        return;
    m_MeshReference = mesh;
    Create();
}

void InteractiveCloth::SetFriction(float value)
{
    value = ClothUnitRange(value, GetInstanceID());
    m_WakePending = m_WakePending || value != m_Friction;
    m_Friction = value;
    if (m_Cloth)
        m_Cloth->SetFriction(value);
}

// The kit's density is what counts in the comparison: PostLoad passes the field itself, so
// comparing with the field would miss a loaded change.
void InteractiveCloth::SetDensity(float value)
{
    value = ClothPositive(value, m_Density, 1.0f, GetInstanceID());
    m_WakePending = m_WakePending || value != m_Density;
    m_Density = value;
    // Density cannot change on a live cloth: it is built again.
    if (m_Cloth && m_Cloth->GetDensity() != m_Density)
        Create();
}

void InteractiveCloth::SetPressure(float value)
{
    value = ClothNonNegative(value, GetInstanceID());
    m_WakePending = m_WakePending || value != m_Pressure;
    m_Pressure = value;
    if (!m_Cloth)
        return;
    // A torn cloth keeps the requested pressure in the field, but the kit's pressure stays off
    // until Create resets m_Torn.
    if (value > 0 && !m_Torn)
        m_Cloth->SetPressure(value);
    SetKitFlag(kKitClothPressure, value > 0 && !m_Torn);
}

void InteractiveCloth::SetCollisionResponse(float value)
{
    value = ClothNonNegative(value, GetInstanceID());
    m_WakePending = m_WakePending || value != m_CollisionResponse;
    m_CollisionResponse = value;
    if (!m_Cloth)
        return;
    if (value > 0)
        m_Cloth->SetCollisionResponseCoefficient(value);
    SetKitFlag(kKitClothCollisionTwoWay, value > 0);
}

void InteractiveCloth::SetTearFactor(float value)
{
    value = ClothNonNegative(value, GetInstanceID());
    m_WakePending = m_WakePending || value != m_TearFactor;
    m_TearFactor = value;
    if (!m_Cloth)
        return;
    // Crossing zero needs a rebuild, because the spare buffers and the tearable flag are settled
    // at creation: 0 to 0.5 rebuilds, 0.5 to 0.8 just sends 1.8.
    if ((value > 0) != ((m_Cloth->GetFlags() & kKitClothTearable) != 0))
        Create();
    else if (value > 0)
        m_Cloth->SetTearFactor(value + 1);
}

void InteractiveCloth::SetAttachmentTearFactor(float value)
{
    value = ClothNonNegative(value, GetInstanceID());
    m_WakePending = m_WakePending || value != m_AttachmentTearFactor;
    m_AttachmentTearFactor = value;
    if (m_Cloth && value > 0)
        m_Cloth->SetAttachmentTearFactor(value + 1);
}

void InteractiveCloth::SetAttachmentResponse(float value)
{
    value = ClothUnitRange(value, GetInstanceID());
    m_WakePending = m_WakePending || value != m_AttachmentResponse;
    m_AttachmentResponse = value;
    if (m_Cloth)
        m_Cloth->SetAttachmentResponseCoefficient(value);
}

void InteractiveCloth::AddForceAtPosition(const Vector3f& force, const Vector3f& position, float radius, int mode)
{
    if (!m_Cloth)
        return;
    if (!m_Paused)
        m_Cloth->WakeUp(0.39999998f);
    m_Cloth->AddForceAroundPoint(position, force, radius, mode);
}

// Pins made here are not added to m_AttachedColliders, so a rebuild restores the listed ones only.
// A collider without a shape is asked to create one; if none results, nothing is pinned.
void InteractiveCloth::AttachToCollider(Collider& collider, bool tearable, bool twoWay)
{
    if (!m_Cloth)
        return;
    KitShape* shape = collider.GetShape() ? collider.GetShape() : collider.CreateIfNeeded();
    if (!shape)
        return;
    m_Cloth->AttachToShape(*shape, (twoWay ? uint32_t(kKitClothAttachTwoWay) : 0u) |
                                       (tearable ? uint32_t(kKitClothAttachTearable) : 0u));
    m_WakePending = true;
}

void InteractiveCloth::DetachFromCollider(Collider& collider)
{
    if (!m_Cloth || !collider.GetGameObjectPtr() || !collider.GetGameObject().IsActiveInHierarchy())
        return;
    if (KitShape* shape = collider.GetShape())
        m_Cloth->DetachFromShape(*shape);
    m_WakePending = true;
}

// A tear shows as a kit vertex count above the simulation count. m_Torn then stays set until the
// next Create, even after the counts are level again.
void InteractiveCloth::CheckTear()
{
    if (m_Cloth && m_KitVertexCount > m_SimulationVertexCount)
    {
        m_Torn = true;
        SetKitFlag(kKitClothPressure, false);
    }
}

void InteractiveCloth::FixedUpdate()
{
    Cloth::FixedUpdate();
    CheckTear();
}

// The order matters: the base call makes the two counts equal, after which CheckTear would find no
// tear and the pressure would stay on.
void InteractiveCloth::UpdateRenderData()
{
    CheckTear();
    Cloth::UpdateRenderData();
}

// The flags are set even when the base returns early for a cloth already asleep, so a paused cloth
// is static and without collisions either way. Resume clears them just as unconditionally.
void InteractiveCloth::Pause()
{
    Cloth::Pause();
    SetKitFlag(kKitClothStatic | kKitClothNoCollision, true);
}

void InteractiveCloth::Resume()
{
    Cloth::Resume();
    SetKitFlag(kKitClothStatic | kKitClothNoCollision, false);
}
} // namespace Korva
