/*
 * Checks the script-facing mesh API from the native side. Most tests call a static method of the
 * managed MeshProbes class, which does its work in script and returns one compact string, and
 * compare that string with a literal; captured log text and native state are checked beside it.
 * Native objects reach the probes as managed wrappers in a ScriptingArgumentList, in the order the
 * probe's parameters expect. Tests that leave such objects alive register them in Owned, which
 * destroys the survivors when its scope ends. The record-size test makes no script call and asks
 * the Mono metadata API instead.
 */
#include <gtest/gtest.h>

#include <mono/metadata/class.h>

#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Mesh/MeshFilter.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

namespace
{
// The mesh belongs to no scope: the caller passes it to Owned::Keep or destroys it itself, as the
// Doomed test does.
Mesh* NewMesh(const char* name)
{
    Mesh* mesh = static_cast<Mesh*>(NewObject(Mesh::GetClassIDStatic()));
    mesh->Reset();
    mesh->SetName(name);
    return mesh;
}

std::string RunMeshProbe(const char* method, ScriptingArgumentList* arguments = nullptr)
{
    return CallStaticString("MeshProbes", method, arguments);
}

// Everything still alive at the end is destroyed.
struct Owned
{
    // Ids instead of pointers, because a script or the destruction of a parent may already have
    // removed an object. Its id then resolves to null and is skipped, where a stored pointer would
    // dangle.
    std::vector<int32_t> ids;
    ~Owned()
    {
        for (int32_t id : ids)
            if (Object* object = ObjectFromInstanceID(id))
            {
                // Game objects take the destruction path that also handles their components;
                // meshes and materials go through the test helper.
                if (object->IsDerivedFrom(Korva::GameObject::GetClassIDStatic()))
                    DestroyObjectChecked(object, false);
                else
                    DestroyTestObject(object);
            }
    }
    // Hands back its argument with its own type, so it can wrap the creating call. The object must
    // not be null, since its id is read at once.
    template <class T> T* Keep(T* object)
    {
        ids.push_back(object->GetInstanceID());
        return object;
    }
};
} // namespace

TEST(MeshBindings, ChannelsSubMeshesAndSkinRoundTripThroughScripts)
{
    // The adjacent literals form one string. Its parts are labelled, so a mismatch points at the
    // channel that changed.
    EXPECT_EQ("empty=0/0/True v=4(1,1,0) n=(0,0,-1) uv=(0.5,1)(2,3) c32=1,2,3,4 sub=2 t0=0,1,2 i1=0,1,2,3:Lines "
              "bw=4:1,0,0.75,True bind=2:5 bounds=(0.5,0.5,0)(0.5,0.5,0) cleared=0/0",
              RunMeshProbe("RoundTrip"));
}

// An unreadable mesh refuses each access with the rule's line and gives
// empty arrays; the buffer hints skip it without a word.
TEST(MeshBindings, UnreadableMeshRefusesScriptsWithItsName)
{
    Owned owned;
    Mesh* mesh = owned.Keep(NewMesh("Locked"));
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    mesh->SetVertices(positions, 3);
    // Cleared only after the vertices are stored, so there is real data for the refusals to hide.
    mesh->m_IsReadable = false;

    LogCapture log;
    ScriptingArgumentList arguments;
    arguments.AddObject(GetOrCreateManagedWrapper(mesh));
    EXPECT_EQ("0/0/0/False/True", RunMeshProbe("Unreadable", &arguments));
    EXPECT_EQ(2, CountOccurrences(log.Text(), "Not allowed to access vertices on mesh 'Locked'"));
    EXPECT_EQ(1, CountOccurrences(log.Text(), "Not allowed to access triangles on mesh 'Locked'"));
    EXPECT_EQ(1, CountOccurrences(log.Text(), "Not allowed to access colors on mesh 'Locked'"));
    // 2 + 1 + 1 = 4: the total leaves no room for a refusal from any other access, the buffer
    // hints included.
    EXPECT_EQ(4, CountOccurrences(log.Text(), "Not allowed"));
    // Read natively, the count is still 3: scripts are refused, but the data stays.
    EXPECT_EQ(3u, mesh->GetVertexCount());
}

TEST(MeshBindings, SubMeshCountAndTopologyChecksLogAndKeepTheMesh)
{
    LogCapture log;
    // The negative count is refused, the topology past the end reads 0, and
    // a failed triangle list leaves the one sub-mesh it set.
    EXPECT_EQ("3 0 1", RunMeshProbe("SubMeshChecks"));
    EXPECT_NE(std::string::npos, log.Text().find("subMeshCount can't be set to negative value"));
    EXPECT_NE(std::string::npos, log.Text().find("Failed getting topology. Submesh index is out of bounds."));
    EXPECT_NE(
        std::string::npos,
        log.Text().find("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."));
}

TEST(MeshBindings, CombineMeshesMergesOrKeepsSubMeshesAndRefusesItsOwnTarget)
{
    LogCapture log;
    // 6/1 and 6/2 differ in the sub-mesh count: merged into one, or kept as two.
    EXPECT_EQ("6/1 (11,0,0) 6/2 True True", RunMeshProbe("Combine"));
    EXPECT_NE(std::string::npos,
              log.Text().find("Cannot combine into a mesh that is also in the CombineInstances input: Merged"));
}

// Batches hold at most 64,000 vertices; a batch of one mesh is not
// combined, and batches after the first are numbered from 2.
TEST(MeshBindings, StaticBatchingSplitsAtSixtyFourThousandVertices)
{
    struct Case
    {
        // One entry per mesh, giving its vertex count; expected holds one part per mesh in the
        // same order, joined by " | ".
        std::vector<int> sizes;
        std::string expected;
    };
    const std::string first = "Combined Mesh (root: Root)";
    // In the first case 30000 + 30000 = 60000 fits, but a third mesh would make 90000, so it
    // starts a new batch, stays alone and keeps its own Mesh2. In the second, 32000 + 32000 is
    // exactly 64000 and still fits, so the limit is inclusive. In the third, the last two meshes
    // form a second batch, whose name ends in 2.
    const Case cases[] = {
        {{30000, 30000, 30000}, first + ":60000:True | " + first + ":60000:True | Mesh2:30000:False"},
        {{32000, 32000, 3}, first + ":64000:True | " + first + ":64000:True | Mesh2:3:False"},
        {{30000, 30000, 30000, 30000},
         first + ":60000:True | " + first + ":60000:True | " + first + " 2:60000:True | " + first + " 2:60000:True"},
    };
    for (const Case& c : cases)
    {
        // Scoped to one case, so the root and materials are gone before the next case builds its
        // own.
        Owned owned;
        Korva::GameObject* root = owned.Keep(CreateGameObjectWithComponents("Root", "Transform", nullptr));
        ScriptingArrayPtr materials = CreateScriptingArray(
            GetMonoManager().GetClassForClassID(Korva::Material::GetClassIDStatic()), c.sizes.size());
        // Parallel to materials: index i of both arrays describes mesh i. The elements are int32,
        // which is why they are addressed below with a size of 4.
        ScriptingArrayPtr sizes = CreateScriptingArray(GetMonoManager().GetCommonClasses().int32, c.sizes.size());
        for (size_t i = 0; i < c.sizes.size(); ++i)
        {
            Object* material = owned.Keep(NewObject(Korva::Material::GetClassIDStatic()));
            material->Reset();
            SetScriptingArrayElementObject(materials, i, GetOrCreateManagedWrapper(material));
            *(int32_t*)ScriptingArrayElementAddress(sizes, i, 4) = c.sizes[i];
        }
        ScriptingArgumentList arguments;
        arguments.AddObject(GetOrCreateManagedWrapper(root));
        arguments.AddArray(materials);
        arguments.AddArray(sizes);
        EXPECT_EQ(c.expected, RunMeshProbe("StaticBatch", &arguments)) << c.sizes.size() << " meshes";
        // The parts go with their root; their meshes stay until unloaded.
    }
}

TEST(MeshBindings, DestroyedMeshesAndFiltersRaiseNullReference)
{
    // Not kept in an Owned, because the test destroys the mesh itself.
    Mesh* mesh = NewMesh("Doomed");
    Korva::GameObject* go = CreateGameObjectWithComponents("Filtered", "Transform", "MeshFilter", nullptr);
    MeshFilter* filter = static_cast<MeshFilter*>(go->FindComponentExact(MeshFilter::GetClassIDStatic()));
    filter->SetMesh(mesh);

    ScriptingArgumentList arguments;
    arguments.AddObject(GetOrCreateManagedWrapper(mesh));
    arguments.AddObject(GetOrCreateManagedWrapper(filter));
    // The managed side has to hold both wrappers before the native objects go, so that UseKept can
    // reach them afterwards.
    CallStatic("MeshProbes", "Keep", &arguments);
    // This takes the filter with its game object. The filter only refers to the mesh, which
    // therefore needs its own destruction.
    DestroyObjectChecked(go, false);
    DestroyTestObject(mesh);

    EXPECT_EQ("NullReferenceException NullReferenceException NullReferenceException NullReferenceException "
              "NullReferenceException True,True",
              RunMeshProbe("UseKept"));
}

TEST(MeshBindings, BoneWeightEqualityIsTolerantOnlyThroughTheOperator)
{
    EXPECT_EQ("True False True False True True", RunMeshProbe("BoneWeights"));
}

TEST(MeshBindings, StaticBatchingTrimsMaterialsToTheSubMeshes)
{
    Owned owned;
    Korva::GameObject* root = owned.Keep(CreateGameObjectWithComponents("Trim", "Transform", nullptr));
    ScriptingArrayPtr materials =
        CreateScriptingArray(GetMonoManager().GetClassForClassID(Korva::Material::GetClassIDStatic()), 3);
    // Three materials for a mesh with one sub-mesh, so two are surplus.
    for (size_t i = 0; i < 3; ++i)
    {
        Object* material = owned.Keep(NewObject(Korva::Material::GetClassIDStatic()));
        material->Reset();
        SetScriptingArrayElementObject(materials, i, GetOrCreateManagedWrapper(material));
    }
    LogCapture log;
    ScriptingArgumentList arguments;
    arguments.AddObject(GetOrCreateManagedWrapper(root));
    arguments.AddArray(materials);
    // One material left on the one-sub-mesh mesh; the combined mesh has one
    // sub-mesh per contributed (object, material slot).
    EXPECT_EQ("1 12 2 True", RunMeshProbe("BatchMaterialTrim", &arguments));
    EXPECT_EQ(1, CountOccurrences(log.Text(), "the renderer has 3 materials but its mesh has only 1 sub-meshes"));
}

// Lists and dictionaries written and read through the surrogates: items,
// comparer and the written members; other types get no surrogate.
TEST(CollectionSurrogates, ListsAndDictionariesRoundTripThroughTheBinaryFormatter)
{
    // The backquote and 2 are the runtime's way of naming a type with two generic parameters.
    EXPECT_EQ("4,5,6 0 2:1,2 3:0,0,0 none/False none/False ListSurrogate/True DictionarySurrogate`2/True",
              CallStaticString("CollectionSurrogateProbes", "Run"));
}

// The records the bindings copy as raw memory have, in the runtime, the
// sizes of their native counterparts.
TEST(MeshBindings, ManagedRecordsHaveTheirNativeSizes)
{
    struct Case
    {
        const char* name;
        int bytes;
    };
    // Sizes are in bytes. A slash separates an outer class from a type nested in it and selects
    // the second lookup below.
    const Case cases[] = {{"CombineInstance", 72},
                          {"BoneWeight", 32},
                          {"MeshSubsetCombineUtility/MeshInstance", 84},
                          {"MeshSubsetCombineUtility/SubMeshInstance", 80},
                          {"Particle", 60}};
    // Vector3 lives in the engine's assembly, so its image serves to look up the other engine
    // types.
    MonoImage* engine = mono_class_get_image(GetMonoManager().GetCommonClasses().vector3);
    for (const Case& c : cases)
    {
        std::string name = c.name;
        MonoClass* klass = nullptr;
        const size_t slash = name.find('/');
        if (slash == std::string::npos)
            klass = mono_class_from_name(engine, "KorvaEngine", c.name);
        else
        {
            // A nested type is found by walking its outer class. For
            // "MeshSubsetCombineUtility/MeshInstance" the slash is at 24, so the outer name is the
            // first 24 characters and the inner one starts at 25. Each call advances the iterator
            // and returns null at the end, so a missing outer or inner type leaves klass null.
            MonoClass* outer = mono_class_from_name(engine, "KorvaEngine", name.substr(0, slash).c_str());
            void* iterator = nullptr;
            while (outer && (klass = mono_class_get_nested_types(outer, &iterator)))
                if (name.substr(slash + 1) == mono_class_get_name(klass))
                    break;
        }
        // Stops the test here, since the size query below needs a class.
        ASSERT_NE(nullptr, klass) << c.name;
        // The value size is that of the unboxed data, without the object header, which is what a
        // raw copy moves.
        EXPECT_EQ(c.bytes, mono_class_value_size(klass, nullptr)) << c.name;
    }
}

TEST(MeshBindings, CombineRecordsNamingOtherObjectsReadAsNoMesh)
{
    Owned owned;
    // This object is alive and its id is valid; only its class is wrong for a combine record.
    Korva::GameObject* go = owned.Keep(CreateGameObjectWithComponents("NotAMesh", "Transform", nullptr));
    LogCapture log;
    ScriptingArgumentList arguments;
    arguments.AddObject(GetOrCreateManagedWrapper(go));
    EXPECT_EQ("True 3", RunMeshProbe("ForgedCombineInstance", &arguments));
    EXPECT_NE(std::string::npos, log.Text().find("Combine mesh instance 0 is null.")) << log.Text();
}

// A managed mesh without a cached native pointer is resolved through its
// instance id, and only to an object of the mesh class.
TEST(MeshBindings, ObjectsWithOnlyAnInstanceIDResolveWithAClassTest)
{
    Owned owned;
    Mesh* mesh = owned.Keep(NewMesh("ByID"));
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    mesh->SetVertices(positions, 3);
    Korva::GameObject* go = owned.Keep(CreateGameObjectWithComponents("NotAMesh", "Transform", nullptr));

    // Taken from a real wrapper, so the bare objects below have exactly the class scripts see.
    ScriptingClassPtr meshClass = GetManagedObjectClass(GetOrCreateManagedWrapper(mesh));
    struct Case
    {
        int instanceID;
        const char* expected;
    };
    // Both ids name living objects. The mesh answers with its 3 vertices; the game object fails
    // the class test and raises as a destroyed mesh would.
    const Case cases[] = {{mesh->GetInstanceID(), "3"}, {go->GetInstanceID(), "NullReferenceException"}};
    for (const Case& c : cases)
    {
        ScriptingObjectPtr idOnly = ScriptingObjectNew(meshClass);
        SetScriptingObjectInstanceID(idOnly, c.instanceID);
        // With a cached pointer the lookup by id would not be exercised, so its absence is checked
        // first.
        ASSERT_EQ(nullptr, GetCachedNativePointer(idOnly));
        ScriptingArgumentList arguments;
        arguments.AddObject(idOnly);
        EXPECT_EQ(c.expected, RunMeshProbe("VertexCountOf", &arguments)) << c.instanceID;
    }
}
