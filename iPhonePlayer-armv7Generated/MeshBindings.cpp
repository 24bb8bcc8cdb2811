/*
 * Gives scripts access to mesh data, mesh filters and mesh combining. A typical call resolves the
 * managed self to its native object, tests the mesh's readable flag, then copies between a managed
 * array and the mesh's vertex or index storage. The combine calls instead translate packed managed
 * records into native CombineInstances, looking meshes up by instance ID, and hand the list to the
 * combiner. Static batching takes two steps: one call builds a mesh of combined vertices, a later
 * one adds the indices and closes that mesh to scripts.
 */
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Mesh/MeshCombiner.h"
#include "Runtime/Geometry/Mesh/MeshFilter.h"
#include "Runtime/Geometry/Utilities/TriangleStripper.h"
#include "iPhonePlayer-armv7Generated/RenderingBindingSupport.h"

// The native halves of the managed Mesh, MeshFilter, CombineInstance and
// StaticBatchingUtility. Scripts may read and write a mesh's data only
// while it is readable; a refusal is logged with the mesh's name and a
// getter then gives an empty array.
namespace
{
// The post-load mode of objects a script creates.
const int kScriptCreatedPostLoadMode = 4;

// The managed records read by the combine calls, as the runtime lays them
// out (checked against the managed array's element size on every call).
struct ManagedCombineInstance
{
    // Field order and sizes must match the managed struct, because arrays of it are read in place:
    // 4 + 4 + 64 = 72 bytes.
    int32_t meshInstanceID;
    int32_t subMeshIndex;
    Matrix4x4f transform;
};
struct ManagedMeshInstance
{
    // 4 + 64 + 16 = 84 bytes, with no padding between the fields.
    int32_t meshInstanceID;
    Matrix4x4f transform;
    Vector4f lightmapTilingOffset;
};
struct ManagedSubMeshInstance
{
    int32_t meshInstanceID;
    int32_t vertexOffset;
    // Not used by the combine calls here, but it must stay so that the fields after it keep their
    // offsets.
    int32_t gameObjectInstanceID;
    int32_t subMeshIndex;
    Matrix4x4f transform;
};
static_assert(sizeof(ManagedCombineInstance) == 72, "CombineInstance is 72 bytes");
static_assert(sizeof(ManagedMeshInstance) == 84, "MeshInstance is 84 bytes");
static_assert(sizeof(ManagedSubMeshInstance) == 80, "SubMeshInstance is 80 bytes");
// Bone weights are copied as whole blocks in both directions, so the native record has to match
// the managed element size exactly.
static_assert(sizeof(BoneInfluence) == 32, "BoneWeight is 32 bytes");

Mesh& SelfMesh(ScriptingObjectPtr self)
{
    // Gives a reference, so callers use the mesh without a null test; methods that accept a
    // missing object call ScriptingObjectToNative and test the pointer instead.
    return ScriptingObjectToNativeOrThrow<Mesh>(self);
}

MeshFilter& SelfFilter(ScriptingObjectPtr self)
{
    return ScriptingObjectToNativeOrThrow<MeshFilter>(self);
}

// The mesh an id from a script's record names; ids of other objects give
// null, so they never reach the combiner as meshes.
Mesh* MeshOfInstanceID(int instanceID)
{
    // Zero stands for no object and is answered without a lookup.
    return instanceID == 0 ? nullptr : CastToClass<Mesh>(ObjectFromInstanceID(instanceID));
}

// The access rule: true when scripts may touch the mesh's data, else the
// refusal is logged (format holds one %s for the mesh's name).
bool CanAccess(Mesh& mesh, const char* format)
{
    if (mesh.m_IsReadable)
        return true;
    std::string message = format;
    // The name is spliced in by text replacement, not by printf formatting, so percent signs in a
    // mesh name stay literal. The format must contain %s: without it find returns npos and replace
    // throws.
    message.replace(message.find("%s"), 2, mesh.GetName());
    ErrorString(message);
    return false;
}

// A new array holding one channel of every vertex: packed element copies
// from the channel's stream (one block copy when the stream is packed).
template <class E> ScriptingArrayPtr ChannelToScriptingArray(const Mesh& mesh, int channel, ScriptingClassPtr klass)
{
    // E must match both the channel's stored element and the element size of klass, since bytes
    // are copied without conversion.
    const VertexData& data = mesh.GetVertexData();
    // An absent channel or a mesh without vertex storage gives an empty array, not null, and logs
    // nothing.
    if (!data.GetChannel(channel).IsValid() || !data.GetDataPtr())
        return CreateScriptingArray(klass, 0);
    const size_t count = mesh.GetVertexCount();
    ScriptingArrayPtr array = CreateScriptingArray(klass, count);
    // Leaves before the address of element 0 is taken, which an empty array does not have.
    if (count == 0)
        return array;
    StrideIterator it = data.GetChannelAccess(channel);
    char* out = static_cast<char*>(ScriptingArrayElementAddress(array, 0, sizeof(E)));
    // Equal stride and element size means the values lie back to back. In an interleaved stream,
    // say 12-byte elements at a stride of 32, the loop copies 12 bytes from offsets 0, 32, 64 and
    // packs them at 0, 12, 24.
    if (size_t(it.stride) == sizeof(E))
        std::memcpy(out, it.begin, count * sizeof(E));
    else
        for (size_t i = 0; i < count; ++i)
            std::memcpy(out + i * sizeof(E), it.begin + i * size_t(it.stride), sizeof(E));
    return array;
}

ScriptingArrayPtr IndicesToScriptingArray(const std::vector<uint32_t>& indices)
{
    // Indices are unsigned natively and int in scripts; both are 32 bits wide, so the values are
    // copied as they are.
    return CreatePackedScriptingArray(RenderingCommonClasses().int32, indices);
}

ScriptingArrayPtr EmptyIntArray()
{
    return CreateScriptingArray(RenderingCommonClasses().int32, 0);
}

// ---- MeshFilter ----------------------------------------------------------------

ScriptingObjectPtr MeshFilter_get_mesh(ScriptingObjectPtr self)
{
    // Asks for the filter's instantiated mesh, whereas sharedMesh below hands back the shared one,
    // so edits made through the two properties can reach different meshes.
    return GetOrCreateManagedWrapper(SelfFilter(self).GetInstantiatedMesh());
}

void MeshFilter_set_mesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    MeshFilter& filter = SelfFilter(self);
    filter.SetMesh(ScriptingObjectToNative<Mesh>(mesh));
}

ScriptingObjectPtr MeshFilter_get_sharedMesh(ScriptingObjectPtr self)
{
    // Goes through the instance ID held by the reference, so no mesh pointer is needed at this
    // point.
    return InstanceIDToScriptingObject(SelfFilter(self).GetSharedMesh().GetInstanceID());
}

void MeshFilter_set_sharedMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    MeshFilter& filter = SelfFilter(self);
    // Stores the reference by ID, without resolving the native mesh first.
    filter.SetSharedMesh(PPtr<Mesh>(GetScriptingObjectInstanceID(mesh)));
}

// ---- CombineInstance -----------------------------------------------------------

// The id is a plain field a script can set to anything: only a mesh is
// handed back as one.
ScriptingObjectPtr CombineInstance_InternalGetMesh(void* /*self*/, int instanceID)
{
    // Returns the mesh only when the ID names one; zero and the IDs of other kinds of object go on
    // as a null mesh.
    return GetOrCreateManagedWrapper(MeshOfInstanceID(instanceID));
}

// ---- Mesh: creation and state --------------------------------------------------

void Mesh_Internal_Create(ScriptingObjectPtr managed)
{
    // Creates the native half for a managed Mesh that already exists. If creation fails the
    // managed object is left unbound.
    Object* object = CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    if (!object)
        return;
    // Defaults are set first, then the wrapper is bound, and PostLoad comes last so that it works
    // on an initialised object already tied to its managed half.
    object->Reset();
    BindManagedWrapper(managed, object);
    object->PostLoad(kScriptCreatedPostLoadMode);
}

void Mesh_Clear(ScriptingObjectPtr self, MonoBoolean keepVertexLayout)
{
    SelfMesh(self).Clear(keepVertexLayout != 0);
}

MonoBoolean Mesh_get_isReadable(ScriptingObjectPtr self)
{
    // Also registered under get_canAccess, so the two properties always agree.
    return SelfMesh(self).m_IsReadable ? 1 : 0;
}

// ---- Mesh: vertex channels -----------------------------------------------------

const char* const kVerticesRefused = "Not allowed to access vertices on mesh '%s'";
// Each refusal text serves both the getter and the setter of its property, and holds the one %s
// that CanAccess replaces.
const char* const kNormalsRefused = "Not allowed to access normals on mesh '%s'";
const char* const kTangentsRefused = "Not allowed to access tangents on mesh '%s'";
const char* const kUVRefused = "Not allowed to access uv on mesh '%s'";
const char* const kUV2Refused = "Not allowed to access uv2 on mesh '%s'";
const char* const kColorsRefused = "Not allowed to access colors on mesh '%s'";
const char* const kTrianglesRefused = "Not allowed to access triangles on mesh '%s'";

template <class E>
ScriptingArrayPtr ReadChannel(ScriptingObjectPtr self, int channel, ScriptingClassPtr klass, const char* refusal)
{
    // A refusal gives an empty array of the right element class, so scripts can read its length
    // without a null test.
    Mesh& mesh = SelfMesh(self);
    if (!CanAccess(mesh, refusal))
        return CreateScriptingArray(klass, 0);
    return ChannelToScriptingArray<E>(mesh, channel, klass);
}

ScriptingArrayPtr Mesh_get_vertices(ScriptingObjectPtr self)
{
    // The element type, the channel and the managed class must be changed together: the type sets
    // the number of bytes copied, the class the array they land in.
    return ReadChannel<Vector3f>(self, kShaderChannelVertex, RenderingCommonClasses().vector3, kVerticesRefused);
}
ScriptingArrayPtr Mesh_get_normals(ScriptingObjectPtr self)
{
    return ReadChannel<Vector3f>(self, kShaderChannelNormal, RenderingCommonClasses().vector3, kNormalsRefused);
}
ScriptingArrayPtr Mesh_get_tangents(ScriptingObjectPtr self)
{
    return ReadChannel<Vector4f>(self, kShaderChannelTangent, RenderingCommonClasses().vector4, kTangentsRefused);
}
ScriptingArrayPtr Mesh_get_uv(ScriptingObjectPtr self)
{
    return ReadChannel<Vector2f>(self, kShaderChannelTexCoord0, RenderingCommonClasses().vector2, kUVRefused);
}
ScriptingArrayPtr Mesh_get_uv2(ScriptingObjectPtr self)
{
    return ReadChannel<Vector2f>(self, kShaderChannelTexCoord1, RenderingCommonClasses().vector2, kUV2Refused);
}

// Hands the array's body and length to the mesh's setter once the array's
// elements are checked and the access rule allows it.
template <class E, class Setter>
void WriteChannel(ScriptingObjectPtr self, ScriptingArrayPtr values, const char* refusal, Setter set)
{
    // The array is checked before the mesh is resolved and before the access rule, so a bad array
    // is dealt with first, even on an unreadable mesh.
    const E* data = PackedScriptingArrayData<E>(values);
    Mesh& mesh = SelfMesh(self);
    // On refusal the setter is not called, so the mesh keeps its old data.
    if (CanAccess(mesh, refusal))
        set(mesh, data, GetScriptingArrayLength(values));
}

void Mesh_set_vertices(ScriptingObjectPtr self, ScriptingArrayPtr values)
{
    WriteChannel<Vector3f>(self, values, kVerticesRefused,
                           [](Mesh& mesh, const Vector3f* data, int count) { mesh.SetVertices(data, count); });
}
void Mesh_set_normals(ScriptingObjectPtr self, ScriptingArrayPtr values)
{
    WriteChannel<Vector3f>(self, values, kNormalsRefused,
                           [](Mesh& mesh, const Vector3f* data, int count) { mesh.SetNormals(data, count); });
}
void Mesh_set_tangents(ScriptingObjectPtr self, ScriptingArrayPtr values)
{
    WriteChannel<Vector4f>(self, values, kTangentsRefused,
                           [](Mesh& mesh, const Vector4f* data, int count) { mesh.SetTangents(data, count); });
}
void Mesh_set_uv(ScriptingObjectPtr self, ScriptingArrayPtr values)
{
    // Texture coordinate set 0 is the script's uv; set 1 in the next setter is uv2.
    WriteChannel<Vector2f>(self, values, kUVRefused,
                           [](Mesh& mesh, const Vector2f* data, int count) { mesh.SetUV(0, data, count); });
}
void Mesh_set_uv2(ScriptingObjectPtr self, ScriptingArrayPtr values)
{
    WriteChannel<Vector2f>(self, values, kUV2Refused,
                           [](Mesh& mesh, const Vector2f* data, int count) { mesh.SetUV(1, data, count); });
}

void Mesh_INTERNAL_get_bounds(ScriptingObjectPtr self, AABB* value)
{
    *value = SelfMesh(self).GetLocalAABB();
}
void Mesh_INTERNAL_set_bounds(ScriptingObjectPtr self, const AABB* value)
{
    // Bounds are read and written without the access rule, so they stay usable after the vertex
    // data is closed to scripts.
    SelfMesh(self).SetBounds(*value);
}

// An absent colour channel gives an empty array, without a message.
template <class E, class Getter>
ScriptingArrayPtr ReadColors(ScriptingObjectPtr self, ScriptingClassPtr klass, Getter get)
{
    // Colours are read through the mesh's own getters, not by raw copy, so one stored channel can
    // serve both the float and the byte form. The getter must write one element per vertex, as the
    // array is sized by the vertex count.
    Mesh& mesh = SelfMesh(self);
    if (!CanAccess(mesh, kColorsRefused) || !mesh.GetVertexData().HasChannel(kShaderChannelColor))
        return CreateScriptingArray(klass, 0);
    ScriptingArrayPtr array = CreateScriptingArray(klass, mesh.GetVertexCount());
    get(mesh, static_cast<E*>(ScriptingArrayElementAddress(array, 0, sizeof(E))));
    return array;
}

ScriptingArrayPtr Mesh_get_colors(ScriptingObjectPtr self)
{
    // Shares its refusal text with colors32, so a logged message does not tell which of the two
    // properties was used.
    return ReadColors<ColorRGBAf>(self, RenderingCommonClasses().color,
                                  [](Mesh& mesh, ColorRGBAf* out) { mesh.GetColors(out); });
}
ScriptingArrayPtr Mesh_get_colors32(ScriptingObjectPtr self)
{
    return ReadColors<ColorRGBA32>(self, RenderingCommonClasses().color32,
                                   [](Mesh& mesh, ColorRGBA32* out) { mesh.GetColors32(out); });
}
void Mesh_set_colors(ScriptingObjectPtr self, ScriptingArrayPtr values)
{
    WriteChannel<ColorRGBAf>(self, values, kColorsRefused,
                             [](Mesh& mesh, const ColorRGBAf* data, int count) { mesh.SetColors(data, count); });
}
void Mesh_set_colors32(ScriptingObjectPtr self, ScriptingArrayPtr values)
{
    WriteChannel<ColorRGBA32>(self, values, kColorsRefused,
                              [](Mesh& mesh, const ColorRGBA32* data, int count) { mesh.SetColors32(data, count); });
}

void Mesh_RecalculateBounds(ScriptingObjectPtr self)
{
    Mesh& mesh = SelfMesh(self);
    // The access rule applies because the bounds are worked out from vertex data; when refused,
    // the old bounds stay.
    if (CanAccess(mesh, "Not allowed to call RecalculateBounds() on mesh '%s'"))
        mesh.RecalculateBounds();
}
void Mesh_RecalculateNormals(ScriptingObjectPtr self)
{
    Mesh& mesh = SelfMesh(self);
    if (CanAccess(mesh, "Not allowed to call RecalculateNormals() on mesh '%s'"))
        mesh.RecalculateNormals();
}

// Kept for scripts that call it; the mesh is used as it is.
void Mesh_Optimize(ScriptingObjectPtr self)
{
    // Only the lookup of self runs, so a call on an object without its native mesh is handled as
    // in the other methods.
    SelfMesh(self);
}

// ---- Mesh: indices -------------------------------------------------------------

ScriptingArrayPtr Mesh_get_triangles(ScriptingObjectPtr self)
{
    Mesh& mesh = SelfMesh(self);
    if (!CanAccess(mesh, kTrianglesRefused))
        return EmptyIntArray();
    std::vector<uint32_t> indices;
    // Called without a submesh index, in contrast to Mesh_GetTriangles, which passes one.
    mesh.GetTriangles(indices);
    return IndicesToScriptingArray(indices);
}

void Mesh_set_triangles(ScriptingObjectPtr self, ScriptingArrayPtr values)
{
    const uint32_t* data = PackedScriptingArrayData<uint32_t>(values);
    Mesh& mesh = SelfMesh(self);
    if (!CanAccess(mesh, kTrianglesRefused))
        return;
    // The triangles property replaces the whole index layout: the count goes to 1 first so that
    // submesh 0 exists when its indices are set, and a mesh with several submeshes ends up with
    // one.
    mesh.SetSubMeshCount(1);
    mesh.SetIndices(data, GetScriptingArrayLength(values), 0, kPrimitiveTriangles);
}

ScriptingArrayPtr Mesh_GetTriangles(ScriptingObjectPtr self, int subMesh)
{
    Mesh& mesh = SelfMesh(self);
    if (!CanAccess(mesh, "Not allowed to call GetTriangles() on mesh '%s'"))
        return EmptyIntArray();
    std::vector<uint32_t> indices;
    mesh.GetTriangles(indices, subMesh);
    return IndicesToScriptingArray(indices);
}

void Mesh_SetTriangles(ScriptingObjectPtr self, ScriptingArrayPtr values, int subMesh)
{
    const uint32_t* data = PackedScriptingArrayData<uint32_t>(values);
    Mesh& mesh = SelfMesh(self);
    if (CanAccess(mesh, "Not allowed to call SetTriangles() on mesh '%s'"))
        mesh.SetIndices(data, GetScriptingArrayLength(values), subMesh, kPrimitiveTriangles);
}

ScriptingArrayPtr Mesh_GetIndices(ScriptingObjectPtr self, int subMesh)
{
    Mesh& mesh = SelfMesh(self);
    if (!CanAccess(mesh, "Not allowed to call GetIndices() on mesh '%s'"))
        return EmptyIntArray();
    std::vector<uint32_t> indices;
    mesh.GetIndices(indices, subMesh);
    return IndicesToScriptingArray(indices);
}

void Mesh_SetIndices(ScriptingObjectPtr self, ScriptingArrayPtr values, int topology, int subMesh)
{
    const uint32_t* data = PackedScriptingArrayData<uint32_t>(values);
    Mesh& mesh = SelfMesh(self);
    // Note the order: the managed call gives topology before subMesh, while the native setter
    // takes subMesh first. Both are ints, so a swap would still compile.
    if (CanAccess(mesh, "Not allowed to call SetIndices() on mesh '%s'"))
        mesh.SetIndices(data, GetScriptingArrayLength(values), subMesh, topology);
}

int Mesh_GetTopology(ScriptingObjectPtr self, int subMesh)
{
    Mesh& mesh = SelfMesh(self);
    // Negative values are tested before the cast to unsigned. An index out of range logs an error
    // and gives 0, and the access rule is not applied, as no index data is read.
    if (subMesh >= 0 && uint32_t(subMesh) < mesh.GetSubMeshCount())
        return mesh.GetSubMesh(uint32_t(subMesh)).topology;
    ErrorString("Failed getting topology. Submesh index is out of bounds.");
    return 0;
}

int Mesh_get_vertexCount(ScriptingObjectPtr self)
{
    return int(SelfMesh(self).GetVertexCount());
}

int Mesh_get_subMeshCount(ScriptingObjectPtr self)
{
    return int(SelfMesh(self).GetSubMeshCount());
}

void Mesh_set_subMeshCount(ScriptingObjectPtr self, int count)
{
    Mesh& mesh = SelfMesh(self);
    // Tested before the cast below, where -1 would turn into a request for 4294967295 submeshes.
    if (count < 0)
    {
        ErrorString("subMeshCount can't be set to negative value");
        return;
    }
    mesh.SetSubMeshCount(uint32_t(count));
}

void Mesh_SetTriangleStrip(ScriptingObjectPtr self, ScriptingArrayPtr strip, int subMesh)
{
    const uint32_t* data = PackedScriptingArrayData<uint32_t>(strip);
    Mesh& mesh = SelfMesh(self);
    std::vector<uint32_t> triangles;
    // With no array data the list stays empty, and the submesh is then given zero indices. Strips
    // are stored as plain triangle lists: a strip of 4 indices describes 2 triangles, so up to 6
    // indices are written.
    if (data)
        AppendStripAsTriangles(data, GetScriptingArrayLength(strip), triangles);
    mesh.SetIndices(triangles.data(), int(triangles.size()), subMesh, kPrimitiveTriangles);
}

ScriptingArrayPtr Mesh_GetTriangleStrip(ScriptingObjectPtr self, int subMesh)
{
    Mesh& mesh = SelfMesh(self);
    std::vector<uint32_t> triangles;
    mesh.GetTriangles(triangles, subMesh);
    std::vector<uint32_t> strip;
    // A failed conversion may leave part of a strip behind, so it is cleared and the script
    // receives an empty array.
    if (!TriangleListToStrip(triangles.data(), int(triangles.size()), strip))
        strip.clear();
    return IndicesToScriptingArray(strip);
}

// ---- Mesh: combining, skin, blend shapes ---------------------------------------

void Mesh_CombineMeshes(ScriptingObjectPtr self, ScriptingArrayPtr combine, MonoBoolean mergeSubMeshes,
                        MonoBoolean useMatrices)
{
    const ManagedCombineInstance* records = PackedScriptingArrayData<ManagedCombineInstance>(combine);
    Mesh& target = SelfMesh(self);
    // One entry per record, in the same order. The records are touched inside the loop only, so an
    // empty array needs no special case.
    CombineInstances instances(size_t(GetScriptingArrayLength(combine)));
    for (size_t i = 0; i < instances.size(); ++i)
    {
        instances[i].subMeshIndex = records[i].subMeshIndex;
        instances[i].transform = records[i].transform;
        // An ID that does not name a mesh leaves a null mesh in its entry; the entry is not
        // dropped, so positions still match the script's array.
        instances[i].mesh = MeshOfInstanceID(records[i].meshInstanceID);
    }
    // MonoBoolean is an integer type, so the flags are compared with 0 to give real bools.
    CombineMeshes(instances, target, mergeSubMeshes != 0, useMatrices != 0);
}

ScriptingArrayPtr Mesh_get_boneWeights(ScriptingObjectPtr self)
{
    Mesh& mesh = SelfMesh(self);
    const std::vector<BoneInfluence>& skin = mesh.GetSkinInfluences();
    ScriptingClassPtr klass = RenderingCommonClasses().boneWeight;
    if (skin.empty())
        return CreateScriptingArray(klass, 0);
    // Gives at most one weight per vertex: 10 stored influences on a mesh of 8 vertices yield 8.
    // With fewer influences than vertices the array is shorter than the vertex array.
    return CreatePackedScriptingArray(klass, skin.data(), std::min<size_t>(skin.size(), mesh.GetVertexCount()));
}

void Mesh_set_boneWeights(ScriptingObjectPtr self, ScriptingArrayPtr values)
{
    const BoneInfluence* data = PackedScriptingArrayData<BoneInfluence>(values);
    // The length goes along unchecked against the vertex count; handling a mismatch is left to the
    // mesh.
    SelfMesh(self).SetBoneWeights(data, GetScriptingArrayLength(values));
}

ScriptingArrayPtr Mesh_get_bindposes(ScriptingObjectPtr self)
{
    // Bind poses are handed out even when the mesh is not readable, as are the bone weights above.
    return CreatePackedScriptingArray(RenderingCommonClasses().matrix4x4, SelfMesh(self).GetBindposes());
}

void Mesh_set_bindposes(ScriptingObjectPtr self, ScriptingArrayPtr values)
{
    const Matrix4x4f* data = PackedScriptingArrayData<Matrix4x4f>(values);
    SelfMesh(self).SetBindposes(data, GetScriptingArrayLength(values));
}

void Mesh_MarkDynamic(ScriptingObjectPtr self)
{
    Mesh& mesh = SelfMesh(self);
    // An unreadable mesh is passed over silently here and in UploadMeshData; no refusal is logged,
    // unlike in the data accessors.
    if (mesh.m_IsReadable)
        mesh.MarkDynamic();
}

void Mesh_UploadMeshData(ScriptingObjectPtr self, MonoBoolean markNoLongerReadable)
{
    Mesh& mesh = SelfMesh(self);
    // When the flag is already off the call does nothing, so asking again to close the mesh is
    // harmless.
    if (mesh.m_IsReadable)
        mesh.UploadMeshData(markNoLongerReadable != 0);
}

int Mesh_get_blendShapeCount(ScriptingObjectPtr self)
{
    // Counts the channels that Mesh_GetBlendShapeName checks against, so its valid indices run
    // from 0 to this value minus 1.
    return int(SelfMesh(self).GetBlendShapeData().channels.size());
}

// Indices outside the shapes give null.
ScriptingStringPtr Mesh_GetBlendShapeName(ScriptingObjectPtr self, int index)
{
    Mesh& mesh = SelfMesh(self);
    // The negative test must come first, because a negative index cast to size_t would become a
    // huge positive one.
    if (index < 0 || size_t(index) >= mesh.GetBlendShapeData().channels.size())
        return nullptr;
    return CreateScriptingStringFromStd(mesh.GetBlendShapeChannelName(index));
}

int Mesh_GetBlendShapeIndex(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Mesh& mesh = SelfMesh(self);
    // Whatever index the mesh reports is passed straight back, including its answer for a name it
    // does not hold.
    return mesh.GetBlendShapeChannelIndex(ScriptingStringToStdString(name));
}

// ---- StaticBatchingUtility -----------------------------------------------------

ScriptingObjectPtr StaticBatchingUtility_InternalCombineVertices(ScriptingArrayPtr meshes, ScriptingStringPtr name)
{
    const ManagedMeshInstance* records = PackedScriptingArrayData<ManagedMeshInstance>(meshes);
    CombineInstances instances(size_t(GetScriptingArrayLength(meshes)));
    for (size_t i = 0; i < instances.size(); ++i)
    {
        // Only the mesh, transform and lightmap mapping are filled in; submesh index and vertex
        // offset keep their defaults, as this step deals with vertices alone.
        instances[i].mesh = MeshOfInstanceID(records[i].meshInstanceID);
        instances[i].transform = records[i].transform;
        instances[i].lightmapScaleOffset = records[i].lightmapTilingOffset;
    }
    // No managed object exists yet, so unlike Mesh_Internal_Create nothing is bound here; the
    // wrapper is made at the end, once the mesh is filled. A failed creation gives the script
    // null.
    Object* object = CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    if (!object)
        return nullptr;
    object->Reset();
    // Runs before the vertices are combined, and with mode 0, not the script-created mode used for
    // a mesh a script constructs itself.
    object->PostLoad(0);
    Mesh& combined = *static_cast<Mesh*>(object);
    CombineMeshVertices(instances, ScriptingStringToStdString(name), combined, true);
    return GetOrCreateManagedWrapper(&combined);
}

// A null target is ignored.
void StaticBatchingUtility_InternalCombineIndices(ScriptingArrayPtr subMeshes, ScriptingObjectPtr target)
{
    const ManagedSubMeshInstance* records = PackedScriptingArrayData<ManagedSubMeshInstance>(subMeshes);
    // The record array has already been checked by now, so its checks apply even when the target
    // turns out to be null.
    Mesh* combined = ScriptingObjectToNative<Mesh>(target);
    if (!combined)
        return;
    CombineInstances instances(size_t(GetScriptingArrayLength(subMeshes)));
    for (size_t i = 0; i < instances.size(); ++i)
    {
        instances[i].mesh = MeshOfInstanceID(records[i].meshInstanceID);
        instances[i].subMeshIndex = records[i].subMeshIndex;
        instances[i].transform = records[i].transform;
        // Carries the script's value for where this source's vertices start in the combined mesh,
        // so it must match the order in which the vertices were combined. For example, a source
        // placed after one with 100 vertices starts at 100.
        instances[i].vertexOffset = records[i].vertexOffset;
    }
    CombineMeshIndices(instances, *combined, false, true);
    // From here on scripts are refused: the vertex and triangle getters log and give empty arrays.
    // Any script access to the combined data must therefore come before this call.
    combined->m_IsReadable = false;
    combined->m_KeepIndices = true;
    // Runs last so that it sees the finished indices and both flags.
    combined->PostLoad(0);
}
} // namespace

// Ties each managed method name to its function; the strings must match the managed declarations
// exactly, and registration must come before the first script call. A new binding needs its entry
// here as well as its function above.
void RegisterMeshInternalCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.MeshFilter::get_mesh", MeshFilter_get_mesh);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.MeshFilter::set_mesh", MeshFilter_set_mesh);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.MeshFilter::get_sharedMesh", MeshFilter_get_sharedMesh);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.MeshFilter::set_sharedMesh", MeshFilter_set_sharedMesh);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CombineInstance::InternalGetMesh", CombineInstance_InternalGetMesh);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::Internal_Create", Mesh_Internal_Create);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::Clear", Mesh_Clear);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::get_isReadable", Mesh_get_isReadable);
    // Deliberately the same function as get_isReadable: both names report the one flag that
    // CanAccess tests.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::get_canAccess", Mesh_get_isReadable);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::get_vertices", Mesh_get_vertices);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::set_vertices", Mesh_set_vertices);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::get_normals", Mesh_get_normals);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::set_normals", Mesh_set_normals);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::get_tangents", Mesh_get_tangents);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::set_tangents", Mesh_set_tangents);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::get_uv", Mesh_get_uv);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::set_uv", Mesh_set_uv);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::get_uv2", Mesh_get_uv2);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::set_uv2", Mesh_set_uv2);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::INTERNAL_get_bounds", Mesh_INTERNAL_get_bounds);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::INTERNAL_set_bounds", Mesh_INTERNAL_set_bounds);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::get_colors", Mesh_get_colors);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::set_colors", Mesh_set_colors);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::get_colors32", Mesh_get_colors32);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::set_colors32", Mesh_set_colors32);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::RecalculateBounds", Mesh_RecalculateBounds);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::RecalculateNormals", Mesh_RecalculateNormals);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::Optimize", Mesh_Optimize);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::get_triangles", Mesh_get_triangles);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::set_triangles", Mesh_set_triangles);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::GetTriangles", Mesh_GetTriangles);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::SetTriangles", Mesh_SetTriangles);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::GetIndices", Mesh_GetIndices);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::SetIndices", Mesh_SetIndices);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::GetTopology", Mesh_GetTopology);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::get_vertexCount", Mesh_get_vertexCount);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::get_subMeshCount", Mesh_get_subMeshCount);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::set_subMeshCount", Mesh_set_subMeshCount);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::SetTriangleStrip", Mesh_SetTriangleStrip);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::GetTriangleStrip", Mesh_GetTriangleStrip);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::CombineMeshes", Mesh_CombineMeshes);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::get_boneWeights", Mesh_get_boneWeights);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::set_boneWeights", Mesh_set_boneWeights);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::get_bindposes", Mesh_get_bindposes);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::set_bindposes", Mesh_set_bindposes);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::MarkDynamic", Mesh_MarkDynamic);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::UploadMeshData", Mesh_UploadMeshData);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::get_blendShapeCount", Mesh_get_blendShapeCount);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::GetBlendShapeName", Mesh_GetBlendShapeName);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Mesh::GetBlendShapeIndex", Mesh_GetBlendShapeIndex);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.StaticBatchingUtility::InternalCombineVertices",
                                     StaticBatchingUtility_InternalCombineVertices);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.StaticBatchingUtility::InternalCombineIndices",
                                     StaticBatchingUtility_InternalCombineIndices);
}
