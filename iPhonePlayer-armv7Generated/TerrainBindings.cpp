// The scripts' terrain: the terrain data asset, the terrain component's
// native instance and the terrain collider's data.
//
// Height and alphamap blocks that scripts write are checked against the
// maps here as well as on the managed side, so that no call can write
// outside them; tree instances cross as raw blocks whose size the runtime's
// layout of the managed record is checked against once.

#include <cstring>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TerrainCollider.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Textures/Texture2D.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

namespace
{
// Given to PostLoad by TerrainData_Internal_Create for data that a script call makes. Sprite
// creation passes the same number to its own PostLoad.
const int kTerrainScriptCreatedPostLoadMode = 4;
// Shared by the height calls and the detail layer calls, so a script that sees this text may have
// asked for a detail block and not for heights. The alphamap calls use their own wording.
const char* const kTerrainHeightsOutOfBounds = "Trying to access out-of-bounds terrain height information.";

// Nearly all the TerrainData calls start here. The lookup raises when there is no native object
// behind the wrapper, so the reference returned can be used without a null test.
TerrainData& TerrainSelf(ScriptingObjectPtr self)
{
    return *static_cast<TerrainData*>(ScriptingObjectToObjectOrThrow(self, TerrainData::GetClassIDStatic()));
}

// The Terrain calls carry their native instance as an integer handle, the pointer that
// Terrain_Construct returned. Nothing is checked here: the handle must be non-zero and must not
// yet have gone through Terrain_Cleanup. Calls that accept a zero handle cast it themselves
// instead of forming a reference.
TerrainInstance& TerrainInstanceOf(intptr_t handle)
{
    return *reinterpret_cast<TerrainInstance*>(handle);
}

// Uses the lookup that does not throw, unlike TerrainSelf, so the user calls below pass on
// whatever pointer it gives, null included.
Korva::GameObject* TerrainGameObjectArgument(ScriptingObjectPtr object)
{
    return static_cast<Korva::GameObject*>(ScriptingObjectToObject(object, Korva::GameObject::GetClassIDStatic()));
}

// Gives the instance ID of a script's object if it has a native object of the wanted class or one
// derived from it. A null object or one of another class gives 0, the value this code stores for
// an empty reference.
int32_t TerrainInstanceIDOf(ScriptingObjectPtr object, int classID)
{
    Object* native = ScriptingObjectToObject(object, classID);
    // The class is tested again after the lookup because the ID alone carries no type: once stored
    // in a reference, it would no longer show that it names the wrong kind of object.
    return native && native->IsDerivedFrom(classID) ? native->GetInstanceID() : 0;
}

// Null in gives null out, so an empty or unresolved native reference reaches the script as null
// and GetOrCreateManagedWrapper is not called for it.
ScriptingObjectPtr TerrainWrapperOf(Object* object)
{
    return object ? GetOrCreateManagedWrapper(object) : nullptr;
}

// The managed classes needed to create arrays and records and to recognise the terrain component.
// They are fetched from the MonoManager at each use, so no class pointer is cached in this code.
const CommonScriptingClasses& TerrainClasses()
{
    return GetMonoManager().GetCommonClasses();
}

// A block must lie inside a map of width x height.
bool TerrainBlockInside(int x, int y, int width, int height, int mapWidth, int mapHeight)
{
    // The far edge is tested by subtraction because x + width could overflow for a huge width sent
    // by a script. With a map 513 wide and x = 500, a width of 13 passes (13 <= 13) and 14 fails.
    // An empty block at x = 513 passes, since 0 <= 0, while one at x = 600 fails, since 513 - 600
    // is -87. Testing x and y for negatives first keeps the subtraction itself in range.
    return x >= 0 && y >= 0 && width >= 0 && height >= 0 && width <= mapWidth - x && height <= mapHeight - y;
}

// The managed tree instance's size, checked once against the native record.
void TerrainCheckTreeInstanceLayout()
{
    // Set at the end of a successful check. A check that raises leaves it false, so the next tree
    // call tests again and raises again.
    static bool checked = false;
    if (checked)
        return;
    MonoClass* klass = (MonoClass*)TerrainClasses().treeInstance;
    if (!klass)
        RaiseKorvaException("The managed TreeInstance is missing");
    uint32_t alignment = 0;
    // This is the size of the bare value, without an object header, and so the stride of the
    // record inside a managed array. The block copies depend on it being equal to
    // sizeof(TreeInstance). Equal sizes do not prove equal field order, so a change to either
    // record must be made to both.
    const int size = mono_class_value_size(klass, &alignment);
    if (size != int(sizeof(TreeInstance)))
        RaiseKorvaException("The managed TreeInstance is %d bytes, the engine's %d", size, int(sizeof(TreeInstance)));
    checked = true;
}

// Managed prototype records: fields read in declaration order by name.
template <class T> T TerrainReadField(ScriptingObjectPtr object, const char* name)
{
    // The field is looked up by name on the object's own class at each call. The names are
    // therefore part of the contract with the managed records: renaming a managed field makes the
    // lookup fail at run time, not at compile time.
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class((MonoObject*)object), name);
    if (!field)
        RaiseKorvaException("A managed terrain record lacks the field %s", name);
    // Mono copies as many bytes as the managed field has, so T must have the same size as that
    // field. A reference field is read as the object pointer itself. The braces zero the value
    // before the copy.
    T value{};
    mono_field_get_value((MonoObject*)object, field, &value);
    return value;
}

// T is deduced from the native member passed in, so the type of that member decides what Mono
// reads from. It must be as wide as the managed field, because Mono copies the field's width from
// this address. This form is for value fields; references take TerrainWriteObjectField.
template <class T> void TerrainWriteField(ScriptingObjectPtr object, const char* name, const T& value)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class((MonoObject*)object), name);
    if (!field)
        RaiseKorvaException("A managed terrain record lacks the field %s", name);
    // Mono takes a non-const pointer but reads from it when storing a value field, which is why
    // the const can be cast away.
    mono_field_set_value((MonoObject*)object, field, const_cast<T*>(&value));
}

// Reference fields go through the runtime's write barrier.
void TerrainWriteObjectField(ScriptingObjectPtr object, const char* name, Object* native)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class((MonoObject*)object), name);
    if (!field)
        RaiseKorvaException("A managed terrain record lacks the field %s", name);
    // For a reference field Mono expects the object pointer itself, not the address of a variable
    // holding it, so the wrapper is passed directly. A null native object stores null.
    mono_field_set_value((MonoObject*)object, field, (void*)TerrainWrapperOf(native));
}

// Reads a reference field and reduces it to an instance ID. A null field or an object of the wrong
// class gives 0, so a prototype with a bad reference is stored with an empty one and no exception
// is raised.
int32_t TerrainReadObjectField(ScriptingObjectPtr object, const char* name, int classID)
{
    return TerrainInstanceIDOf(TerrainReadField<ScriptingObjectPtr>(object, name), classID);
}

// Copies a native list into a new managed array, one fresh managed record per entry, with fill
// writing the fields. Scripts thus get copies: editing a returned record changes nothing in the
// terrain until the array is assigned back. An empty list gives an array of length zero, not null.
template <class Native, class ToScript>
ScriptingArrayPtr TerrainPrototypesToScript(const std::vector<Native>& natives, ScriptingClassPtr klass, ToScript fill)
{
    ScriptingArrayPtr array = CreateScriptingArray(klass, natives.size());
    for (size_t i = 0; i < natives.size(); ++i)
    {
        ScriptingObjectPtr element = CreateScriptingInstance(klass);
        fill(natives[i], element);
        SetScriptingArrayElementObject(array, i, element);
    }
    return array;
}

// The reverse of TerrainPrototypesToScript. A null array is read as an empty list, but a null
// element inside an array is refused by RequireNonNull. The list is complete before the caller
// hands it to a database, so a bad element leaves the stored prototypes as they were.
template <class Native, class FromScript>
std::vector<Native> TerrainPrototypesFromScript(ScriptingArrayPtr array, FromScript read)
{
    std::vector<Native> natives;
    if (!array)
        return natives;
    // The entries are default-constructed first and then filled in place, so a member that the
    // read function does not set keeps the value its constructor gave it.
    natives.resize(size_t(GetScriptingArrayLength(array)));
    for (size_t i = 0; i < natives.size(); ++i)
        read(RequireNonNull(GetScriptingArrayElementObject(array, i)), natives[i]);
    return natives;
}

// Must name the same fields as TerrainTreePrototypeFromScript below. A field handled in one
// direction alone would be lost when a script reads the array and assigns it back.
void TerrainTreePrototypeToScript(const TreePrototype& p, ScriptingObjectPtr o)
{
    TerrainWriteObjectField(o, "m_Prefab", p.prefab.Dereference());
    TerrainWriteField(o, "m_BendFactor", p.bendFactor);
}

void TerrainTreePrototypeFromScript(ScriptingObjectPtr o, TreePrototype& p)
{
    // The reference is stored by instance ID, and a prefab field holding something other than a
    // GameObject becomes 0.
    p.prefab.SetInstanceID(TerrainReadObjectField(o, "m_Prefab", Korva::GameObject::GetClassIDStatic()));
    p.bendFactor = TerrainReadField<float>(o, "m_BendFactor");
}

// Both textures may be unset, in which case the managed fields receive null. The two tile values
// are copied as whole two-float structures.
void TerrainSplatPrototypeToScript(const SplatPrototype& p, ScriptingObjectPtr o)
{
    TerrainWriteObjectField(o, "m_Texture", p.texture.Dereference());
    TerrainWriteObjectField(o, "m_NormalMap", p.normalMap.Dereference());
    TerrainWriteField(o, "m_TileSize", p.tileSize);
    TerrainWriteField(o, "m_TileOffset", p.tileOffset);
}

void TerrainSplatPrototypeFromScript(ScriptingObjectPtr o, SplatPrototype& p)
{
    // Texture and normal map are tested against Texture2D separately, so a wrong object in one
    // field empties that reference and leaves the other intact.
    p.texture.SetInstanceID(TerrainReadObjectField(o, "m_Texture", Texture2D::GetClassIDStatic()));
    p.normalMap.SetInstanceID(TerrainReadObjectField(o, "m_NormalMap", Texture2D::GetClassIDStatic()));
    p.tileSize = TerrainReadField<Vector2f>(o, "m_TileSize");
    p.tileOffset = TerrainReadField<Vector2f>(o, "m_TileOffset");
}

// A detail is described by a prefab or by a texture, and both references are written whichever is
// in use; m_UsePrototypeMesh goes across with them.
void TerrainDetailPrototypeToScript(const DetailPrototype& p, ScriptingObjectPtr o)
{
    TerrainWriteObjectField(o, "m_Prototype", p.prototype.Dereference());
    TerrainWriteObjectField(o, "m_PrototypeTexture", p.prototypeTexture.Dereference());
    TerrainWriteField(o, "m_HealthyColor", p.healthyColor);
    TerrainWriteField(o, "m_DryColor", p.dryColor);
    TerrainWriteField(o, "m_MinWidth", p.minWidth);
    TerrainWriteField(o, "m_MaxWidth", p.maxWidth);
    TerrainWriteField(o, "m_MinHeight", p.minHeight);
    TerrainWriteField(o, "m_MaxHeight", p.maxHeight);
    TerrainWriteField(o, "m_NoiseSpread", p.noiseSpread);
    TerrainWriteField(o, "m_BendFactor", p.bendFactor);
    TerrainWriteField(o, "m_RenderMode", p.renderMode);
    // A managed bool field takes one byte, so the native flag is first reduced to a uint8_t
    // holding 0 or 1. Passing the native member directly would make its own width and value
    // matter.
    const uint8_t useMesh = p.usePrototypeMesh != 0;
    TerrainWriteField(o, "m_UsePrototypeMesh", useMesh);
}

// Reads back the fields written by TerrainDetailPrototypeToScript. The template argument on each
// read states the width expected of the managed field.
void TerrainDetailPrototypeFromScript(ScriptingObjectPtr o, DetailPrototype& p)
{
    p.prototype.SetInstanceID(TerrainReadObjectField(o, "m_Prototype", Korva::GameObject::GetClassIDStatic()));
    p.prototypeTexture.SetInstanceID(TerrainReadObjectField(o, "m_PrototypeTexture", Texture2D::GetClassIDStatic()));
    p.healthyColor = TerrainReadField<ColorRGBAf>(o, "m_HealthyColor");
    p.dryColor = TerrainReadField<ColorRGBAf>(o, "m_DryColor");
    p.minWidth = TerrainReadField<float>(o, "m_MinWidth");
    p.maxWidth = TerrainReadField<float>(o, "m_MaxWidth");
    p.minHeight = TerrainReadField<float>(o, "m_MinHeight");
    p.maxHeight = TerrainReadField<float>(o, "m_MaxHeight");
    p.noiseSpread = TerrainReadField<float>(o, "m_NoiseSpread");
    p.bendFactor = TerrainReadField<float>(o, "m_BendFactor");
    p.renderMode = TerrainReadField<int32_t>(o, "m_RenderMode");
    // Read as a single byte and brought to exactly 0 or 1, so the native flag does not depend on
    // which non-zero byte the runtime stored.
    p.usePrototypeMesh = TerrainReadField<uint8_t>(o, "m_UsePrototypeMesh") != 0 ? 1 : 0;
}

// ---- TerrainData ------------------------------------------------------

void TerrainData_Internal_Create(ScriptingObjectPtr, ScriptingObjectPtr data)
{
    TerrainData* terrain = static_cast<TerrainData*>(
        CreateObjectFromClassID(TerrainData::GetClassIDStatic(), 0, kMemTerrain, kCreateObjectDefault));
    terrain->Reset();
    // Starts the height map at resolution 0 after Reset has set the defaults; a script chooses the
    // real size later through set_heightmapResolution.
    terrain->GetHeightmap().SetResolution(0);
    // The wrapper is bound before PostLoad, so the native object already has its managed
    // counterpart when PostLoad runs.
    BindManagedWrapper(data, terrain);
    terrain->PostLoad(kTerrainScriptCreatedPostLoadMode);
}

// Users are the game objects that work with this data. The enable and disable calls of a terrain
// keep their own registration through its instance, while these three let a script ask and change
// it directly.
MonoBoolean TerrainData_HasUser(ScriptingObjectPtr self, ScriptingObjectPtr user)
{
    return TerrainSelf(self).HasUser(TerrainGameObjectArgument(user));
}
void TerrainData_AddUser(ScriptingObjectPtr self, ScriptingObjectPtr user)
{
    TerrainSelf(self).AddUser(TerrainGameObjectArgument(user));
}
void TerrainData_RemoveUser(ScriptingObjectPtr self, ScriptingObjectPtr user)
{
    TerrainSelf(self).RemoveUser(TerrainGameObjectArgument(user));
}

ScriptingObjectPtr TerrainData_get_physicMaterial(ScriptingObjectPtr self)
{
    return TerrainWrapperOf(TerrainSelf(self).GetHeightmap().GetDefaultPhysicMaterial().Dereference());
}
void TerrainData_set_physicMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    TerrainData& data = TerrainSelf(self);
    // The ID is taken from the wrapper without resolving the native material. A null material
    // stores 0, which empties the reference.
    data.GetHeightmap().SetDefaultPhysicMaterial(PPtr<PhysicMaterial>(material ? GetScriptingObjectInstanceID(material) : 0));
}

int TerrainData_get_heightmapWidth(ScriptingObjectPtr self)
{
    return TerrainSelf(self).GetHeightmap().GetWidth();
}
int TerrainData_get_heightmapHeight(ScriptingObjectPtr self)
{
    return TerrainSelf(self).GetHeightmap().GetHeight();
}
// The resolution is handed to the height map as given. GetAdjustedSize exposes the map's own
// rounding of a size, and the width and height getters show what was really set.
void TerrainData_set_heightmapResolution(ScriptingObjectPtr self, int resolution)
{
    TerrainSelf(self).GetHeightmap().SetResolution(resolution);
}
Vector3f TerrainData_get_heightmapScale(ScriptingObjectPtr self)
{
    return TerrainSelf(self).GetHeightmap().GetScale();
}
// Vectors passed by reference in the managed declaration arrive as pointers, so the size is
// written into the caller's variable instead of being returned.
void TerrainData_INTERNAL_get_size(ScriptingObjectPtr self, Vector3f* out)
{
    *out = TerrainSelf(self).GetHeightmap().GetSize();
}
void TerrainData_INTERNAL_set_size(ScriptingObjectPtr self, const Vector3f* size)
{
    TerrainSelf(self).GetHeightmap().SetSize(*size);
}
float TerrainData_GetHeight(ScriptingObjectPtr self, int x, int y)
{
    return TerrainSelf(self).GetHeightmap().GetHeight(x, y);
}
float TerrainData_GetInterpolatedHeight(ScriptingObjectPtr self, float x, float y)
{
    return TerrainSelf(self).GetHeightmap().GetInterpolatedHeight(x, y);
}

// Returns a new two-dimensional float array indexed by row and then column. A block 3 wide and 2
// high gives a [2,3] array of 6 floats.
ScriptingArrayPtr TerrainData_GetHeights(ScriptingObjectPtr self, int xBase, int yBase, int width, int height)
{
    Heightmap& map = TerrainSelf(self).GetHeightmap();
    // The bounds are checked before the array is created, so a refused request, however large,
    // allocates nothing.
    if (!TerrainBlockInside(xBase, yBase, width, height, map.GetWidth(), map.GetHeight()))
        RaiseKorvaException("%s", kTerrainHeightsOutOfBounds);
    ScriptingArrayPtr array = CreateScriptingArray2D(TerrainClasses().floatSingle, size_t(height), size_t(width));
    // A managed two-dimensional array is one contiguous run of elements, so the map can fill it
    // from the address of element 0.
    map.GetHeights(xBase, yBase, width, height,
                   static_cast<float*>(ScriptingArrayElementAddress(array, 0, sizeof(float))));
    return array;
}

// Writes a block of normalised heights; a block outside the map (or one the
// array cannot fill) writes nothing.
void TerrainWriteHeights(ScriptingObjectPtr self, int xBase, int yBase, int width, int height,
                         ScriptingArrayPtr heights, bool deferLod)
{
    TerrainData& data = TerrainSelf(self);
    Heightmap& map = data.GetHeightmap();
    RequireNonNull(heights);
    // The block test comes first, so the product is formed from sizes already known to be
    // non-negative and within the map. A block 4 wide and 3 high needs at least 12 floats; a
    // longer array passes and its surplus is not needed. The count compared is the array's total.
    if (!TerrainBlockInside(xBase, yBase, width, height, map.GetWidth(), map.GetHeight()) ||
        size_t(GetScriptingArrayLength(heights)) < size_t(width) * size_t(height))
        RaiseKorvaException("%s", kTerrainHeightsOutOfBounds);
    // An empty block is accepted as a request with nothing to do. It returns before the address of
    // element 0 is taken, as the array may have no elements.
    if (width == 0 || height == 0)
        return;
    map.SetHeights(xBase, yBase, width, height,
                   static_cast<const float*>(ScriptingArrayElementAddress(heights, 0, sizeof(float))), deferLod);
    // Trees stand on the surface, so their positions are recalculated once the heights have
    // changed. A deferred write skips this, which spares the work during a run of edits but leaves
    // the trees at their old heights until RecalculateTreePositions is called.
    if (!deferLod)
        data.GetTreeDatabase().RecalculateTreePositions();
}

void TerrainData_Internal_SetHeights(ScriptingObjectPtr self, int xBase, int yBase, int width, int height,
                                     ScriptingArrayPtr heights)
{
    TerrainWriteHeights(self, xBase, yBase, width, height, heights, false);
}
// Meant for repeated edits: the heights are written at once, while the level-of-detail work and
// the tree positions wait. Terrain's Internal_ApplyDelayedHeightmapModification is the companion
// call on the instance.
void TerrainData_Internal_SetHeightsDelayLOD(ScriptingObjectPtr self, int xBase, int yBase, int width, int height,
                                             ScriptingArrayPtr heights)
{
    TerrainWriteHeights(self, xBase, yBase, width, height, heights, true);
}

float TerrainData_GetSteepness(ScriptingObjectPtr self, float x, float y)
{
    return TerrainSelf(self).GetHeightmap().GetSteepness(x, y);
}
Vector3f TerrainData_GetInterpolatedNormal(ScriptingObjectPtr self, float x, float y)
{
    return TerrainSelf(self).GetHeightmap().GetInterpolatedNormal(x, y);
}
int TerrainData_GetAdjustedSize(ScriptingObjectPtr self, int size)
{
    // The result is dropped on purpose: the call remains because it raises for a managed object
    // with no native one. The size calculation itself is static and does not use the terrain.
    TerrainSelf(self);
    return Heightmap::GetAdjustedSize(size);
}

// Defines a getter and a setter for one plain float of the detail database. The setter just
// assigns and notifies nothing. The Name part must match the managed property, because the
// registration macro at the end of the code builds the managed name from the same text.
#define TERRAIN_GRASS_FIELD(Name, Field)                                                                               \
    float TerrainData_get_##Name(ScriptingObjectPtr self) { return TerrainSelf(self).GetDetailDatabase().Field; }         \
    void TerrainData_set_##Name(ScriptingObjectPtr self, float value) { TerrainSelf(self).GetDetailDatabase().Field = value; }
// This line defines TerrainData_get_wavingGrassStrength and TerrainData_set_wavingGrassStrength. A
// text search for those full names finds neither definition, since both are pasted together by the
// macro.
TERRAIN_GRASS_FIELD(wavingGrassStrength, m_WavingGrassStrength)
TERRAIN_GRASS_FIELD(wavingGrassAmount, m_WavingGrassAmount)
TERRAIN_GRASS_FIELD(wavingGrassSpeed, m_WavingGrassSpeed)
#undef TERRAIN_GRASS_FIELD

void TerrainData_INTERNAL_get_wavingGrassTint(ScriptingObjectPtr self, ColorRGBAf* out)
{
    *out = TerrainSelf(self).GetDetailDatabase().m_WavingGrassTint;
}
void TerrainData_INTERNAL_set_wavingGrassTint(ScriptingObjectPtr self, const ColorRGBAf* tint)
{
    TerrainSelf(self).GetDetailDatabase().m_WavingGrassTint = *tint;
}

// Also registered under get_detailWidth and get_detailHeight, as the detail map is square.
int TerrainData_get_detailResolution(ScriptingObjectPtr self)
{
    return TerrainSelf(self).GetDetailDatabase().GetResolution();
}
int TerrainData_get_detailResolutionPerPatch(ScriptingObjectPtr self)
{
    return TerrainSelf(self).GetDetailDatabase().GetPatchSamples();
}
// Both numbers are set in one call: the samples along the whole map's side and the samples along
// the side of one patch.
void TerrainData_SetDetailResolution(ScriptingObjectPtr self, int resolution, int perPatch)
{
    TerrainSelf(self).GetDetailDatabase().SetDetailResolution(resolution, perPatch);
}
void TerrainData_ResetDirtyDetails(ScriptingObjectPtr self)
{
    TerrainSelf(self).GetDetailDatabase().ResetDirtyDetails();
}
void TerrainData_RefreshPrototypes(ScriptingObjectPtr self)
{
    TerrainData& data = TerrainSelf(self);
    // Detail and tree prototypes live in separate databases, so each is told in its own way:
    // details are marked dirty, while trees refresh their prototypes at once.
    data.GetDetailDatabase().SetDirty();
    data.GetTreeDatabase().RefreshPrototypes();
}

ScriptingArrayPtr TerrainData_get_detailPrototypes(ScriptingObjectPtr self)
{
    return TerrainPrototypesToScript(TerrainSelf(self).GetDetailDatabase().GetDetailPrototypes(),
                                     TerrainClasses().detailPrototype, &TerrainDetailPrototypeToScript);
}
// Replaces the whole list. A null array clears it, because TerrainPrototypesFromScript turns null
// into an empty list.
void TerrainData_set_detailPrototypes(ScriptingObjectPtr self, ScriptingArrayPtr array)
{
    TerrainData& data = TerrainSelf(self);
    data.GetDetailDatabase().SetDetailPrototypes(
        TerrainPrototypesFromScript<DetailPrototype>(array, &TerrainDetailPrototypeFromScript));
}

// Returns the indices of the layers the database reports for the block, as an int array. Its
// length is known after the query, so the native list is built first and then copied.
ScriptingArrayPtr TerrainData_GetSupportedLayers(ScriptingObjectPtr self, int x, int y, int width, int height)
{
    const std::vector<int> layers = TerrainSelf(self).GetDetailDatabase().GetSupportedLayers(x, y, width, height);
    ScriptingArrayPtr array = CreateScriptingArray(TerrainClasses().int32, layers.size());
    // With no layers there is no element 0 whose address could be taken, so the copy is skipped
    // and an empty array is returned.
    if (!layers.empty())
        std::memcpy(ScriptingArrayElementAddress(array, 0, sizeof(int)), layers.data(), layers.size() * sizeof(int));
    return array;
}

ScriptingArrayPtr TerrainData_GetDetailLayer(ScriptingObjectPtr self, int x, int y, int width, int height, int layer)
{
    DetailDatabase& details = TerrainSelf(self).GetDetailDatabase();
    // Checked before the result is made: a block past the map never allocates.
    if (!TerrainBlockInside(x, y, width, height, details.GetResolution(), details.GetResolution()))
        RaiseKorvaException("%s", kTerrainHeightsOutOfBounds);
    ScriptingArrayPtr array = CreateScriptingArray2D(TerrainClasses().int32, size_t(height), size_t(width));
    // A block with a zero side is valid and yields an array without elements; the database is not
    // asked to write into it.
    if (width && height)
        details.GetLayer(x, y, width, height, layer, static_cast<int*>(ScriptingArrayElementAddress(array, 0, sizeof(int))));
    return array;
}

void TerrainData_Internal_SetDetailLayer(ScriptingObjectPtr self, int x, int y, int width, int height, int layer,
                                         ScriptingArrayPtr array)
{
    DetailDatabase& details = TerrainSelf(self).GetDetailDatabase();
    RequireNonNull(array);
    // The same two tests as for heights, in the same order: the block must fit the map, and the
    // array must hold at least width times height integers for this one layer.
    if (!TerrainBlockInside(x, y, width, height, details.GetResolution(), details.GetResolution()) ||
        size_t(GetScriptingArrayLength(array)) < size_t(width) * size_t(height))
        RaiseKorvaException("%s", kTerrainHeightsOutOfBounds);
    if (width && height)
        details.SetLayers(x, y, width, height, layer,
                         static_cast<const int*>(ScriptingArrayElementAddress(array, 0, sizeof(int))));
}

void TerrainData_RemoveDetailPrototype(ScriptingObjectPtr self, int index)
{
    TerrainSelf(self).GetDetailDatabase().RemoveDetailPrototype(index);
}

ScriptingArrayPtr TerrainData_get_treeInstances(ScriptingObjectPtr self)
{
    // Runs before the trees are read, because the copy below treats native records and managed
    // array elements as the same bytes.
    TerrainCheckTreeInstanceLayout();
    const std::vector<TreeInstance>& trees = TerrainSelf(self).GetTreeDatabase().GetInstances();
    ScriptingArrayPtr array = CreateScriptingArray(TerrainClasses().treeInstance, trees.size());
    // One block copy replaces a field-by-field conversion. With 1000 trees it moves 1000 *
    // sizeof(TreeInstance) bytes, and the layout check guarantees that the managed array is
    // exactly that large.
    if (!trees.empty())
        std::memcpy(ScriptingArrayElementAddress(array, 0, sizeof(TreeInstance)), trees.data(),
                    trees.size() * sizeof(TreeInstance));
    return array;
}
void TerrainData_set_treeInstances(ScriptingObjectPtr self, ScriptingArrayPtr array)
{
    TerrainCheckTreeInstanceLayout();
    TreeDatabase& trees = TerrainSelf(self).GetTreeDatabase();
    // The null test stands before the resize, so a null array raises with the existing trees still
    // in place.
    RequireNonNull(array);
    const size_t count = size_t(GetScriptingArrayLength(array));
    // The database's own list is resized and overwritten in place, so the old trees are gone from
    // here on. A zero-length array removes them all.
    trees.GetInstances().resize(count);
    if (count)
        std::memcpy(trees.GetInstances().data(), ScriptingArrayElementAddress(array, 0, sizeof(TreeInstance)),
                    count * sizeof(TreeInstance));
    // The list was changed behind the database's back, so the database has to be told to bring
    // whatever it derives from the trees up to date. This runs for an empty list as well.
    trees.UpdateTreeInstances();
}

ScriptingArrayPtr TerrainData_get_treePrototypes(ScriptingObjectPtr self)
{
    return TerrainPrototypesToScript(TerrainSelf(self).GetTreeDatabase().GetTreePrototypes(),
                                     TerrainClasses().treePrototype, &TerrainTreePrototypeToScript);
}
// Replaces the whole list, with null meaning none. Tree instances are not touched by this
// function.
void TerrainData_set_treePrototypes(ScriptingObjectPtr self, ScriptingArrayPtr array)
{
    TerrainData& data = TerrainSelf(self);
    data.GetTreeDatabase().SetTreePrototypes(
        TerrainPrototypesFromScript<TreePrototype>(array, &TerrainTreePrototypeFromScript));
}
void TerrainData_RemoveTreePrototype(ScriptingObjectPtr self, int index)
{
    TerrainSelf(self).GetTreeDatabase().RemoveTreePrototype(index);
}
void TerrainData_RecalculateTreePositions(ScriptingObjectPtr self)
{
    TerrainSelf(self).GetTreeDatabase().RecalculateTreePositions();
}
// Tests the native list directly, which is much cheaper for a script than fetching the whole
// treeInstances array to look at its length.
MonoBoolean TerrainData_HasTreeInstances(ScriptingObjectPtr self)
{
    return !TerrainSelf(self).GetTreeDatabase().GetInstances().empty();
}
// The tree arrives as a pointer to the managed structure and is read as a native record, so the
// layout check has to pass first, just as for the array calls.
void TerrainData_AddTree(ScriptingObjectPtr self, TreeInstance* tree)
{
    TerrainCheckTreeInstanceLayout();
    TerrainSelf(self).GetTreeDatabase().AddTree(*tree);
}
// Hands the database's integer result back to the script. The Terrain call of the same name goes
// through the instance and returns nothing.
int TerrainData_INTERNAL_CALL_RemoveTrees(ScriptingObjectPtr self, const Vector2f* position, float radius, int index)
{
    return TerrainSelf(self).GetTreeDatabase().RemoveTrees(*position, radius, index);
}

int TerrainData_get_alphamapLayers(ScriptingObjectPtr self)
{
    return TerrainSelf(self).GetSplatDatabase().GetDepth();
}

// Returns a new three-dimensional float array indexed by row, column and layer, so the layer
// weights of one map cell lie side by side. A block 3 wide and 2 high with 4 layers gives a
// [2,3,4] array of 24 floats.
ScriptingArrayPtr TerrainData_GetAlphamaps(ScriptingObjectPtr self, int x, int y, int width, int height)
{
    SplatDatabase& splats = TerrainSelf(self).GetSplatDatabase();
    const int r = splats.GetAlphamapResolution();
    if (!TerrainBlockInside(x, y, width, height, r, r))
        RaiseKorvaException("Trying to access out-of-bounds alphamap information.");
    const int layers = splats.GetDepth();
    ScriptingArrayPtr array =
        CreateScriptingArray3D(TerrainClasses().floatSingle, size_t(height), size_t(width), size_t(layers));
    // A terrain without splat layers has depth 0, which gives an array without elements just as a
    // zero width or height does.
    if (width && height && layers)
        splats.GetAlphamaps(x, y, width, height, static_cast<float*>(ScriptingArrayElementAddress(array, 0, sizeof(float))));
    return array;
}

int TerrainData_get_alphamapResolution(ScriptingObjectPtr self)
{
    return TerrainSelf(self).GetSplatDatabase().GetAlphamapResolution();
}
void TerrainData_set_alphamapResolution(ScriptingObjectPtr self, int resolution)
{
    TerrainSelf(self).GetSplatDatabase().SetAlphamapResolution(resolution);
}
int TerrainData_get_baseMapResolution(ScriptingObjectPtr self)
{
    return TerrainSelf(self).GetSplatDatabase().GetBaseMapResolution();
}
void TerrainData_set_baseMapResolution(ScriptingObjectPtr self, int resolution)
{
    TerrainSelf(self).GetSplatDatabase().SetBaseMapResolution(resolution);
}

void TerrainData_Internal_SetAlphamaps(ScriptingObjectPtr self, int x, int y, int width, int height,
                                       ScriptingArrayPtr map)
{
    SplatDatabase& splats = TerrainSelf(self).GetSplatDatabase();
    RequireNonNull(map);
    const int r = splats.GetAlphamapResolution();
    // The product may be meaningless for negative sizes, since they wrap when converted to size_t.
    // That does no harm: the test below looks at the block first and raises before this value
    // counts. For a 3 by 2 block with 4 layers it is 24.
    const size_t needed = size_t(width) * size_t(height) * size_t(splats.GetDepth());
    if (!TerrainBlockInside(x, y, width, height, r, r) || size_t(GetScriptingArrayLength(map)) < needed)
        RaiseKorvaException("Trying to access out-of-bounds alphamap information.");
    // Zero when a side is zero or there are no layers, in which case nothing is written.
    if (needed)
        splats.SetAlphamaps(x, y, width, height,
                            static_cast<const float*>(ScriptingArrayElementAddress(map, 0, sizeof(float))));
}

// The base map can be brought up to date lazily: SetBasemapDirty sets or clears the mark, and this
// call lets the database act on it.
void TerrainData_RecalculateBasemapIfDirty(ScriptingObjectPtr self)
{
    TerrainSelf(self).GetSplatDatabase().RecalculateBasemapIfDirty();
}
void TerrainData_SetBasemapDirty(ScriptingObjectPtr self, MonoBoolean dirty)
{
    TerrainSelf(self).GetSplatDatabase().SetBasemapDirty(dirty != 0);
}
// The texture index is separate from the layer index; get_alphamapTextureCount tells how many
// textures there are.
ScriptingObjectPtr TerrainData_GetAlphamapTexture(ScriptingObjectPtr self, int index)
{
    return TerrainWrapperOf(TerrainSelf(self).GetSplatDatabase().GetAlphaTexture(index));
}
int TerrainData_get_alphamapTextureCount(ScriptingObjectPtr self)
{
    return TerrainSelf(self).GetSplatDatabase().GetAlphaTextureCount();
}
ScriptingArrayPtr TerrainData_get_splatPrototypes(ScriptingObjectPtr self)
{
    return TerrainPrototypesToScript(TerrainSelf(self).GetSplatDatabase().GetSplatPrototypes(),
                                     TerrainClasses().splatPrototype, &TerrainSplatPrototypeToScript);
}
// Replaces the whole list, with null meaning none. The depth used by the alphamap calls comes from
// the same database, so a script should fetch alphamapLayers again before it sizes an alphamap
// array.
void TerrainData_set_splatPrototypes(ScriptingObjectPtr self, ScriptingArrayPtr array)
{
    TerrainData& data = TerrainSelf(self);
    data.GetSplatDatabase().SetSplatPrototypes(
        TerrainPrototypesFromScript<SplatPrototype>(array, &TerrainSplatPrototypeFromScript));
}

// ---- Terrain ----------------------------------------------------------

intptr_t Terrain_Construct(ScriptingObjectPtr self)
{
    // The component is a script behaviour, so it is resolved as a MonoBehaviour; its game object
    // is what ties the native instance to the scene.
    MonoBehaviour* behaviour =
        static_cast<MonoBehaviour*>(ScriptingObjectToObjectOrThrow(self, MonoBehaviour::GetClassIDStatic()));
    return reinterpret_cast<intptr_t>(new TerrainInstance(&behaviour->GetGameObject()));
}

// Ends the life of an instance. A zero handle is accepted and does nothing, but a handle must not
// be passed twice, since the instance is deleted here.
void Terrain_Cleanup(ScriptingObjectPtr, intptr_t handle)
{
    TerrainInstance* instance = reinterpret_cast<TerrainInstance*>(handle);
    if (!instance)
        return;
    // The manager keeps raw pointers to instances, so this one is taken off its list before it is
    // deleted. The manager itself may be absent.
    if (TerrainManager* manager = GetTerrainManager())
        manager->RemoveTerrain(instance);
    instance->Flush();
    delete instance;
}

// Registers the instance with its terrain data first and then with the manager, which also makes
// it the active terrain. Terrain_Internal_OnDisable undoes the two steps in reverse.
void Terrain_Internal_OnEnable(ScriptingObjectPtr, intptr_t handle)
{
    TerrainInstance& t = TerrainInstanceOf(handle);
    t.AddToTerrainDataUsers();
    if (TerrainManager* manager = GetTerrainManager())
        manager->AddTerrainAndSetActive(&t);
}

void Terrain_Internal_OnDisable(ScriptingObjectPtr, intptr_t handle)
{
    TerrainInstance& t = TerrainInstanceOf(handle);
    // Taken off the manager's list first, so it is no longer an active terrain while its data
    // registration is removed and its state is flushed. The instance itself survives and can be
    // enabled again.
    if (TerrainManager* manager = GetTerrainManager())
        manager->RemoveTerrain(&t);
    t.RemoveFromTerrainDataUsers();
    t.Flush();
}

// The managed terrain component of an instance's game object, or null.
ScriptingObjectPtr TerrainManagedComponent(TerrainInstance* instance)
{
    Korva::GameObject* go = instance ? instance->GetGameObject() : nullptr;
    // Looked up once before the loop. If the managed class is unknown, no component could match,
    // so the search is given up.
    ScriptingClassPtr terrainClass = TerrainClasses().terrain;
    if (!go || !terrainClass)
        return nullptr;
    // The manager knows native instances, but scripts want the managed component, so the game
    // object's components are searched in order. One that is not a MonoBehaviour, has no managed
    // instance or is of an unrelated class is passed over. The first match wins.
    for (int i = 0; i < go->GetComponentCount(); ++i)
        if (MonoBehaviour* b = CastToClass<MonoBehaviour>(go->GetComponentPtrAtIndex(i)))
            if (ScriptingObjectPtr managed = b->GetInstance())
                if (IsScriptingSubclassOf(GetManagedObjectClass(managed), terrainClass))
                    return managed;
    return nullptr;
}

// Null when there is no manager, no active terrain, or no managed terrain component on its game
// object; a script has to test for it.
ScriptingObjectPtr Terrain_get_activeTerrain()
{
    TerrainManager* manager = GetTerrainManager();
    return manager ? TerrainManagedComponent(manager->GetActiveTerrain()) : nullptr;
}

ScriptingArrayPtr Terrain_get_activeTerrains()
{
    TerrainManager* manager = GetTerrainManager();
    // A copy of the list, so the loop below is unaffected if the manager's own list changes.
    // Without a manager the copy is empty and the script gets an empty array, not null.
    const std::vector<TerrainInstance*> terrains =
        manager ? manager->GetActiveTerrains() : std::vector<TerrainInstance*>();
    ScriptingArrayPtr array = CreateScriptingArray(TerrainClasses().terrain, terrains.size());
    // The array has one place per native terrain. An instance without a managed terrain component
    // leaves a null in its place and does not shorten the array.
    for (size_t i = 0; i < terrains.size(); ++i)
        SetScriptingArrayElementObject(array, i, TerrainManagedComponent(terrains[i]));
    return array;
}

int Terrain_GetEditorRenderFlags(ScriptingObjectPtr, intptr_t h)
{
    return TerrainInstanceOf(h).m_EditorRenderFlags;
}
void Terrain_SetEditorRenderFlags(ScriptingObjectPtr, intptr_t h, int flags)
{
    TerrainInstanceOf(h).m_EditorRenderFlags = flags;
}

// An unset or unresolved data reference gives null to the script.
ScriptingObjectPtr Terrain_Internal_GetTerrainData(ScriptingObjectPtr, intptr_t h)
{
    return TerrainWrapperOf(TerrainInstanceOf(h).m_TerrainData.Dereference());
}
void Terrain_Internal_SetTerrainData(ScriptingObjectPtr, intptr_t h, ScriptingObjectPtr data)
{
    // Just the reference changes here. Registration as a user of the data is the business of the
    // enable and disable calls.
    TerrainInstanceOf(h).m_TerrainData.SetInstanceID(data ? GetScriptingObjectInstanceID(data) : 0);
}

// Defines a getter and setter pair for a member that is read and assigned directly. A setting
// whose setter must do more than assign does not belong here; detail density and lightmap index go
// through instance methods and are written out below.
#define TERRAIN_PLAIN_FIELD(Type, Name, Field)                                                                         \
    Type Terrain_Internal_Get##Name(ScriptingObjectPtr, intptr_t h) { return TerrainInstanceOf(h).Field; }                \
    void Terrain_Internal_Set##Name(ScriptingObjectPtr, intptr_t h, Type value) { TerrainInstanceOf(h).Field = value; }
// The second argument becomes part of the managed name: TreeDistance yields
// Terrain_Internal_GetTreeDistance and Terrain_Internal_SetTreeDistance, which the registration
// list refers to without the Terrain_ prefix.
TERRAIN_PLAIN_FIELD(float, TreeDistance, m_TreeDistance)
TERRAIN_PLAIN_FIELD(float, TreeBillboardDistance, m_TreeBillboardDistance)
TERRAIN_PLAIN_FIELD(float, TreeCrossFadeLength, m_TreeCrossFadeLength)
TERRAIN_PLAIN_FIELD(int, TreeMaximumFullLODCount, m_TreeMaximumFullLODCount)
TERRAIN_PLAIN_FIELD(float, DetailObjectDistance, m_DetailObjectDistance)
TERRAIN_PLAIN_FIELD(float, HeightmapPixelError, m_HeightmapPixelError)
TERRAIN_PLAIN_FIELD(int, HeightmapMaximumLOD, m_HeightmapMaximumLOD)
TERRAIN_PLAIN_FIELD(float, BasemapDistance, m_BasemapDistance)
#undef TERRAIN_PLAIN_FIELD

float Terrain_Internal_GetDetailObjectDensity(ScriptingObjectPtr, intptr_t h)
{
    return TerrainInstanceOf(h).GetDetailObjectDensity();
}
void Terrain_Internal_SetDetailObjectDensity(ScriptingObjectPtr, intptr_t h, float density)
{
    TerrainInstanceOf(h).SetDetailObjectDensity(density);
}
int Terrain_Internal_GetLightmapIndex(ScriptingObjectPtr, intptr_t h)
{
    return TerrainInstanceOf(h).m_LightmapIndex;
}
// Reading uses the member directly, but writing goes through the instance's method, so a new
// setter should not assign the member itself.
void Terrain_Internal_SetLightmapIndex(ScriptingObjectPtr, intptr_t h, int index)
{
    TerrainInstanceOf(h).SetLightmapIndex(index);
}
// A fixed answer that does not look at the instance. The matching setter has an empty body, so a
// script may assign any size and will still read 1024.
int Terrain_Internal_GetLightmapSize(ScriptingObjectPtr, intptr_t)
{
    return 1024;
}
void Terrain_Internal_SetLightmapSize(ScriptingObjectPtr, intptr_t, int) {}
MonoBoolean Terrain_Internal_GetCastShadows(ScriptingObjectPtr, intptr_t h)
{
    return TerrainInstanceOf(h).m_CastShadows;
}
void Terrain_Internal_SetCastShadows(ScriptingObjectPtr, intptr_t h, MonoBoolean value)
{
    // Any non-zero byte from the runtime counts as true; the comparison turns it into a proper
    // bool before it is stored.
    TerrainInstanceOf(h).m_CastShadows = value != 0;
}
MonoBoolean Terrain_Internal_GetDrawTreesAndFoliage(ScriptingObjectPtr, intptr_t h)
{
    return TerrainInstanceOf(h).m_DrawTreesAndFoliage;
}
void Terrain_Internal_SetDrawTreesAndFoliage(ScriptingObjectPtr, intptr_t h, MonoBoolean value)
{
    TerrainInstanceOf(h).m_DrawTreesAndFoliage = value != 0;
}
ScriptingObjectPtr Terrain_Internal_GetMaterialTemplate(ScriptingObjectPtr, intptr_t h)
{
    return TerrainWrapperOf(TerrainInstanceOf(h).m_MaterialTemplate.Dereference());
}
void Terrain_Internal_SetMaterialTemplate(ScriptingObjectPtr, intptr_t h, ScriptingObjectPtr material)
{
    // Unlike the terrain data setter, this one checks the class: an object that is not a Material
    // is stored as 0, as if null had been assigned.
    TerrainInstanceOf(h).m_MaterialTemplate.SetInstanceID(
        TerrainInstanceIDOf(material, Korva::Material::GetClassIDStatic()));
}

float Terrain_INTERNAL_CALL_Internal_SampleHeight(ScriptingObjectPtr, intptr_t h, const Vector3f* position)
{
    return TerrainInstanceOf(h).SampleHeight(*position);
}
void Terrain_Internal_ApplyDelayedHeightmapModification(ScriptingObjectPtr, intptr_t h)
{
    TerrainInstanceOf(h).ApplyDelayedHeightmapModification();
}
void Terrain_INTERNAL_CALL_Internal_AddTreeInstance(ScriptingObjectPtr, intptr_t h, const TreeInstance* tree)
{
    // The pointer leads to a managed structure that is about to be read as a native record, so the
    // size check comes first.
    TerrainCheckTreeInstanceLayout();
    TerrainInstanceOf(h).AddTreeInstance(*tree);
}
void Terrain_Internal_SetNeighbors(ScriptingObjectPtr, intptr_t h, intptr_t left, intptr_t top, intptr_t right,
                                   intptr_t bottom)
{
    // A terrain at the edge has no neighbour on some side and its handle there may be 0. The
    // handles are therefore cast to pointers here and do not go through TerrainInstanceOf, which
    // would form a reference from a null pointer.
    TerrainInstanceOf(h).SetNeighbors(reinterpret_cast<TerrainInstance*>(left), reinterpret_cast<TerrainInstance*>(top),
                                      reinterpret_cast<TerrainInstance*>(right),
                                      reinterpret_cast<TerrainInstance*>(bottom));
}
Vector3f Terrain_Internal_GetPosition(ScriptingObjectPtr, intptr_t h)
{
    return TerrainInstanceOf(h).GetPosition();
}
void Terrain_Internal_Flush(ScriptingObjectPtr, intptr_t h)
{
    TerrainInstanceOf(h).Flush();
}
// Removal goes through the instance and not straight to the tree database, and its result is not
// reported to the script.
void Terrain_INTERNAL_CALL_Internal_RemoveTrees(ScriptingObjectPtr, intptr_t h, const Vector2f* position, float radius,
                                                int index)
{
    TerrainInstanceOf(h).RemoveTrees(*position, radius, index);
}
// The flags are passed through unread; their meaning is settled between the managed caller and the
// instance.
void Terrain_Internal_OnTerrainChanged(ScriptingObjectPtr, intptr_t h, int flags)
{
    TerrainInstanceOf(h).OnTerrainChanged(flags);
}

// ---- Tree -------------------------------------------------------------

Tree& TreeSelf(ScriptingObjectPtr self)
{
    return *static_cast<Tree*>(ScriptingObjectToObjectOrThrow(self, Tree::GetClassIDStatic()));
}
ScriptingObjectPtr Tree_get_data(ScriptingObjectPtr self)
{
    return TerrainWrapperOf(TreeSelf(self).GetTreeData());
}
void Tree_set_data(ScriptingObjectPtr self, ScriptingObjectPtr data)
{
    // The tree takes an instance ID, not a pointer, so the data object is not resolved here. Null
    // becomes 0.
    TreeSelf(self).SetTreeData(data ? GetScriptingObjectInstanceID(data) : 0);
}

// ---- TerrainCollider --------------------------------------------------

TerrainCollider& TerrainColliderSelf(ScriptingObjectPtr self)
{
    return *static_cast<TerrainCollider*>(ScriptingObjectToObjectOrThrow(self, TerrainCollider::GetClassIDStatic()));
}
ScriptingObjectPtr TerrainCollider_get_terrainData(ScriptingObjectPtr self)
{
    return TerrainWrapperOf(TerrainColliderSelf(self).GetTerrainData());
}
void TerrainCollider_set_terrainData(ScriptingObjectPtr self, ScriptingObjectPtr data)
{
    TerrainCollider& collider = TerrainColliderSelf(self);
    // The collider takes a native pointer, so the data is resolved here, in contrast to
    // Tree_set_data above. The lookup does not throw.
    collider.SetTerrainData(static_cast<TerrainData*>(ScriptingObjectToObject(data, TerrainData::GetClassIDStatic())));
}
} // namespace

// Builds both halves of a binding from one word: TERRAINDATA_CALL(GetHeight) registers
// TerrainData_GetHeight under KorvaEngine.TerrainData::GetHeight. The native function's name after
// its prefix must therefore be exactly the managed method's name; renaming one of these functions
// renames the managed binding too.
#define TERRAINDATA_CALL(method) REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.TerrainData::" #method, TerrainData_##method)
#define TERRAIN_CALL(method) REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Terrain::" #method, Terrain_##method)

// Binds the four managed classes served here. A function that is defined but not listed stays
// unreachable from scripts. Names that differ from the function's own are registered in full
// instead of through the macros.
void RegisterTerrainInternalCalls()
{
    TERRAINDATA_CALL(Internal_Create);
    TERRAINDATA_CALL(HasUser);
    TERRAINDATA_CALL(AddUser);
    TERRAINDATA_CALL(RemoveUser);
    TERRAINDATA_CALL(get_physicMaterial);
    TERRAINDATA_CALL(set_physicMaterial);
    TERRAINDATA_CALL(get_heightmapWidth);
    TERRAINDATA_CALL(get_heightmapHeight);
    // The map is square in its resolution, so its width answers for heightmapResolution. The
    // setter has a function of its own.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.TerrainData::get_heightmapResolution", TerrainData_get_heightmapWidth);
    TERRAINDATA_CALL(set_heightmapResolution);
    TERRAINDATA_CALL(get_heightmapScale);
    TERRAINDATA_CALL(INTERNAL_get_size);
    TERRAINDATA_CALL(INTERNAL_set_size);
    TERRAINDATA_CALL(GetHeight);
    TERRAINDATA_CALL(GetInterpolatedHeight);
    TERRAINDATA_CALL(GetHeights);
    TERRAINDATA_CALL(Internal_SetHeights);
    TERRAINDATA_CALL(Internal_SetHeightsDelayLOD);
    TERRAINDATA_CALL(GetSteepness);
    TERRAINDATA_CALL(GetInterpolatedNormal);
    TERRAINDATA_CALL(GetAdjustedSize);
    // The six grass functions come from TERRAIN_GRASS_FIELD; they have no definitions written out
    // under these names.
    TERRAINDATA_CALL(get_wavingGrassStrength);
    TERRAINDATA_CALL(set_wavingGrassStrength);
    TERRAINDATA_CALL(get_wavingGrassAmount);
    TERRAINDATA_CALL(set_wavingGrassAmount);
    TERRAINDATA_CALL(get_wavingGrassSpeed);
    TERRAINDATA_CALL(set_wavingGrassSpeed);
    TERRAINDATA_CALL(INTERNAL_get_wavingGrassTint);
    TERRAINDATA_CALL(INTERNAL_set_wavingGrassTint);
    // Width and height of the detail map share the function that answers for its resolution, so
    // the three properties cannot disagree.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.TerrainData::get_detailWidth", TerrainData_get_detailResolution);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.TerrainData::get_detailHeight", TerrainData_get_detailResolution);
    TERRAINDATA_CALL(get_detailResolution);
    TERRAINDATA_CALL(get_detailResolutionPerPatch);
    TERRAINDATA_CALL(SetDetailResolution);
    TERRAINDATA_CALL(ResetDirtyDetails);
    TERRAINDATA_CALL(RefreshPrototypes);
    TERRAINDATA_CALL(get_detailPrototypes);
    TERRAINDATA_CALL(set_detailPrototypes);
    TERRAINDATA_CALL(GetSupportedLayers);
    TERRAINDATA_CALL(GetDetailLayer);
    TERRAINDATA_CALL(Internal_SetDetailLayer);
    TERRAINDATA_CALL(RemoveDetailPrototype);
    TERRAINDATA_CALL(get_treeInstances);
    TERRAINDATA_CALL(set_treeInstances);
    TERRAINDATA_CALL(get_treePrototypes);
    TERRAINDATA_CALL(set_treePrototypes);
    TERRAINDATA_CALL(RemoveTreePrototype);
    TERRAINDATA_CALL(RecalculateTreePositions);
    TERRAINDATA_CALL(HasTreeInstances);
    TERRAINDATA_CALL(AddTree);
    TERRAINDATA_CALL(INTERNAL_CALL_RemoveTrees);
    TERRAINDATA_CALL(get_alphamapLayers);
    TERRAINDATA_CALL(GetAlphamaps);
    TERRAINDATA_CALL(get_alphamapResolution);
    // The same sharing for the alphamap: width and height both report its single resolution.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.TerrainData::get_alphamapWidth", TerrainData_get_alphamapResolution);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.TerrainData::get_alphamapHeight", TerrainData_get_alphamapResolution);
    TERRAINDATA_CALL(set_alphamapResolution);
    TERRAINDATA_CALL(get_baseMapResolution);
    TERRAINDATA_CALL(set_baseMapResolution);
    TERRAINDATA_CALL(Internal_SetAlphamaps);
    TERRAINDATA_CALL(RecalculateBasemapIfDirty);
    TERRAINDATA_CALL(SetBasemapDirty);
    TERRAINDATA_CALL(GetAlphamapTexture);
    TERRAINDATA_CALL(get_alphamapTextureCount);
    TERRAINDATA_CALL(get_splatPrototypes);
    TERRAINDATA_CALL(set_splatPrototypes);

    // The managed component is expected to call Construct before the handle-based calls that
    // follow and Cleanup after the last of them.
    TERRAIN_CALL(Construct);
    TERRAIN_CALL(Cleanup);
    TERRAIN_CALL(Internal_OnEnable);
    TERRAIN_CALL(Internal_OnDisable);
    TERRAIN_CALL(get_activeTerrain);
    TERRAIN_CALL(get_activeTerrains);
    TERRAIN_CALL(GetEditorRenderFlags);
    TERRAIN_CALL(SetEditorRenderFlags);
    TERRAIN_CALL(Internal_GetTerrainData);
    TERRAIN_CALL(Internal_SetTerrainData);
    // From here to the basemap distance, the pairs come from TERRAIN_PLAIN_FIELD, except the
    // detail density pair.
    TERRAIN_CALL(Internal_GetTreeDistance);
    TERRAIN_CALL(Internal_SetTreeDistance);
    TERRAIN_CALL(Internal_GetTreeBillboardDistance);
    TERRAIN_CALL(Internal_SetTreeBillboardDistance);
    TERRAIN_CALL(Internal_GetTreeCrossFadeLength);
    TERRAIN_CALL(Internal_SetTreeCrossFadeLength);
    TERRAIN_CALL(Internal_GetTreeMaximumFullLODCount);
    TERRAIN_CALL(Internal_SetTreeMaximumFullLODCount);
    TERRAIN_CALL(Internal_GetDetailObjectDistance);
    TERRAIN_CALL(Internal_SetDetailObjectDistance);
    TERRAIN_CALL(Internal_GetDetailObjectDensity);
    TERRAIN_CALL(Internal_SetDetailObjectDensity);
    TERRAIN_CALL(Internal_GetHeightmapPixelError);
    TERRAIN_CALL(Internal_SetHeightmapPixelError);
    TERRAIN_CALL(Internal_GetHeightmapMaximumLOD);
    TERRAIN_CALL(Internal_SetHeightmapMaximumLOD);
    TERRAIN_CALL(Internal_GetBasemapDistance);
    TERRAIN_CALL(Internal_SetBasemapDistance);
    TERRAIN_CALL(Internal_GetLightmapIndex);
    TERRAIN_CALL(Internal_SetLightmapIndex);
    TERRAIN_CALL(Internal_GetLightmapSize);
    TERRAIN_CALL(Internal_SetLightmapSize);
    TERRAIN_CALL(Internal_GetCastShadows);
    TERRAIN_CALL(Internal_SetCastShadows);
    TERRAIN_CALL(Internal_GetMaterialTemplate);
    TERRAIN_CALL(Internal_SetMaterialTemplate);
    TERRAIN_CALL(Internal_GetDrawTreesAndFoliage);
    TERRAIN_CALL(Internal_SetDrawTreesAndFoliage);
    TERRAIN_CALL(INTERNAL_CALL_Internal_SampleHeight);
    TERRAIN_CALL(Internal_ApplyDelayedHeightmapModification);
    TERRAIN_CALL(INTERNAL_CALL_Internal_AddTreeInstance);
    TERRAIN_CALL(Internal_SetNeighbors);
    TERRAIN_CALL(Internal_GetPosition);
    TERRAIN_CALL(Internal_Flush);
    TERRAIN_CALL(INTERNAL_CALL_Internal_RemoveTrees);
    TERRAIN_CALL(Internal_OnTerrainChanged);

    // With two calls each, Tree and TerrainCollider have no macro of their own, so name and
    // function are spelled out and must be matched by eye.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Tree::get_data", Tree_get_data);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Tree::set_data", Tree_set_data);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.TerrainCollider::get_terrainData", TerrainCollider_get_terrainData);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.TerrainCollider::set_terrainData", TerrainCollider_set_terrainData);
}

#undef TERRAINDATA_CALL
#undef TERRAIN_CALL
