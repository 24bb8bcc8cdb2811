/*
 * Starts the parts of the engine that terrain tests need, once per process, and builds the objects
 * they share. StartTerrainEngine has to run first, because the builders create objects by class ID
 * and those classes must be registered. Game objects are remembered by instance ID and destroyed
 * together, while terrain data, meshes and materials are deleted by the test or fixture that holds
 * them. Recorded changes and the tile surface live in unguarded globals, so these helpers belong
 * on one thread.
 */
#include "Tests/Terrain/TerrainTestSupport.h"

#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Shaders/MaterialClasses.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/GeometryClassRegistration.h"
#include "Runtime/Geometry/Mesh/MeshFilter.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Player/Startup/PlayerClassRegistration.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Runtime/Textures/TextureClasses.h"

// Holds records in order of arrival. Nothing in these helpers empties it, so a test must clear it
// before counting.
std::vector<TerrainChangeRecord> g_TerrainChanges;

namespace
{
// Holds IDs and not pointers, so an object that a test has already destroyed is simply not found
// later.
std::vector<int32_t> s_TerrainTestObjects;

// Logs the terrain change messages that reach its game object. It has nothing to store, so the
// serialisation methods are empty.
class TerrainChangeRecorder : public Korva::Component
{
    DECLARE_OBJECT_CLASS(TerrainChangeRecorder, Korva::Component, 231, "TerrainChangeRecorder", false)
public:
    TerrainChangeRecorder(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}
    void WriteBinary(BinaryStreamWriter&) override {}
    void ReadBinary(BinaryStreamReader&) override {}
    void RemapReferences(ReferenceRemapper&) override {}
    void DescribeFields(TypeTreeBuilder&) override {}

    // Not owned. Record reads through it, so the data must still be intact whenever a message
    // arrives, including the one sent while it is being deleted.
    TerrainData* watched = nullptr;
    static void Record(Object* receiver, int, MessageArgument& argument)
    {
        // The handler is registered for this class alone, which is what makes the cast valid.
        TerrainChangeRecorder* self = static_cast<TerrainChangeRecorder*>(receiver);
        // The width is read while the message is being handled, to show what state the data was in
        // at that moment; -1 means no data was set.
        g_TerrainChanges.push_back(
            {int(argument.value), self->watched ? self->watched->GetHeightmap().GetWidth() : -1});
    }
    static void InitializeClass()
    {
        RegisterMessageHandler(GetClassIDStatic(), kTerrainChanged, &Record, kTerrainChanged.parameterClassID);
    }
};
} // namespace

void StartTerrainEngine()
{
    // Registration applies to the whole process, but each fixture's SetUp calls this function, so
    // later calls must do nothing.
    static bool started = false;
    if (started)
        return;
    started = true;
    RecordMainThread();
    ObjectModelStaticInitialize();
    RegisterPlayerClassModule();
    RegisterPhysicsClassModule();
    RegisterGeometryClassModule();
    RegisterModuleCallbacks(&RegisterTextureClasses, nullptr);
    RegisterModuleCallbacks(&RegisterCameraClasses, nullptr);
    RegisterModuleCallbacks(&RegisterShaderClasses, nullptr);
    RegisterModuleCallbacks(&RegisterMaterialClasses, nullptr);
    RegisterTerrainModule();
    RecordAllClassEntries();
    // The recorder joins after the engine's classes but ahead of InitializeRecordedClasses, so
    // that its InitializeClass runs and the message handler is registered.
    RegisterClassCallbacks(TerrainChangeRecorder::GetClassIDStatic(), &TerrainChangeRecorder::RegisterClassInfo,
                           &TerrainChangeRecorder::InitializeClass, nullptr, nullptr);
    InitializeRecordedClasses();
    // Created by class ID, so this has to wait until the classes are initialised.
    Object* manager = CreateObjectFromClassID(PhysicsManager::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault);
    manager->Reset();
    SetGameManagerAtIndex(kPhysicsManager, manager);
}

// Builds a square heightmap and samples f at each point, with u along the columns and v along the
// rows, both from 0 to 1. A null f skips the sampling. The caller owns the result and must delete
// it with DeleteObject.
TerrainData* MakeTerrainData(int resolution, const Vector3f& size, float (*f)(float u, float v))
{
    TerrainData* data = static_cast<TerrainData*>(
        CreateObjectFromClassID(TerrainData::GetClassIDStatic(), 0, kMemTerrain, kCreateObjectDefault));
    data->Reset();
    data->SetName("TestTerrain");
    Heightmap& map = data->GetHeightmap();
    map.SetResolution(resolution);
    map.SetSize(size);
    if (f)
    {
        // Takes the width the map really has, in case it differs from the requested resolution.
        const int n = map.GetWidth();
        // Dividing by n - 1 puts the last sample at exactly 1: with n = 33, column 16 gives 16 /
        // 32 = 0.5.
        std::vector<float> values(size_t(n) * size_t(n));
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                values[size_t(r) * size_t(n) + size_t(c)] = f(float(c) / float(n - 1), float(r) / float(n - 1));
        map.SetHeights(0, 0, n, n, values.data(), false);
    }
    data->PostLoad(0);
    return data;
}

Korva::GameObject& MakeTerrainTestObject(const char* name, const Vector3f& position)
{
    Korva::GameObject* go = CreateGameObjectWithComponents(name, "Transform", nullptr);
    s_TerrainTestObjects.push_back(go->GetInstanceID());
    static_cast<Transform*>(go->GetTransformPtr())->SetPosition(position);
    return *go;
}

void DestroyTerrainTestObjects()
{
    // The lookup gives null for an object that is already gone, and the loop passes over it.
    for (int32_t id : s_TerrainTestObjects)
        if (Korva::GameObject* go = CastToClass<Korva::GameObject>(FindObjectLocked(id)))
            DestroyObjectChecked(go, false);
    s_TerrainTestObjects.clear();
}

void AddTerrainChangeRecorder(Korva::GameObject& go, TerrainData* data)
{
    TerrainChangeRecorder* recorder = static_cast<TerrainChangeRecorder*>(
        AddComponentByClassID(go, TerrainChangeRecorder::GetClassIDStatic(), nullptr, nullptr));
    recorder->watched = data;
}

namespace
{
// MakeTerrainData takes a plain function pointer, which cannot carry state, so the surface and the
// tile's offset are handed over here.
float (*s_TileGridSurface)(float, float) = nullptr;
float s_TileGridX = 0, s_TileGridY = 0;
float TileGridHeight(float u, float v)
{
    // Tile 0 at u = 1 and tile 1 at u = 0 both ask for x = 1, so neighbouring tiles get equal
    // heights along their shared edge.
    return s_TileGridSurface(s_TileGridX + u, s_TileGridY + v);
}
} // namespace

TerrainTileGrid::TerrainTileGrid(float height, float (*f)(float x, float y), const TerrainCameraView& view,
                                 float pixelError)
{
    s_TileGridSurface = f;
    for (int i = 0; i < 4; ++i)
    {
        s_TileGridX = float(i % 2);
        s_TileGridY = float(i / 2);
        // The surface is sampled during this call, so the offsets may change for the next tile.
        tiles[i] = MakeTerrainData(65, Vector3f(64, height, 64), &TileGridHeight);
        renderers[i] = new TerrainPatchRenderer(PPtr<TerrainData>(tiles[i]),
                                                Vector3f(float(i % 2) * 64, 0, float(i / 2) * 64), -1);
    }
    // 0 (0,0) 1 (1,0) 2 (0,1) 3 (1,1); left, top, right, bottom.
    renderers[0]->SetNeighbors(nullptr, renderers[2], renderers[1], nullptr);
    // Links must agree in both directions: tile 0 names tile 1 as its right neighbour, and tile 1
    // names tile 0 as its left.
    renderers[1]->SetNeighbors(renderers[0], renderers[3], nullptr, nullptr);
    renderers[2]->SetNeighbors(nullptr, nullptr, renderers[3], renderers[0]);
    renderers[3]->SetNeighbors(renderers[2], nullptr, nullptr, renderers[1]);
    // Selecting, balancing and rendering are separate passes. Balancing looks at the neighbours,
    // so all four tiles need their selection first, and drawing must wait until all are balanced.
    for (TerrainPatchRenderer* r : renderers)
        r->SelectPatches(view, 0, pixelError, 10000.0f);
    for (TerrainPatchRenderer* r : renderers)
        r->BalanceWithNeighbors();
    for (int i = 0; i < 4; ++i)
        renderers[i]->Render(draws[i]);
}

TerrainTileGrid::~TerrainTileGrid()
{
    // The renderers refer to the terrain data, so they go first.
    for (TerrainPatchRenderer* r : renderers)
        delete r;
    for (TerrainData* t : tiles)
        DeleteObject(t);
}

void TerrainTestTrees::Make(TerrainData& data)
{
    // The prefab joins the list of test objects and goes with DestroyTerrainTestObjects; the mesh
    // and material are not on it and need Release.
    Korva::GameObject& prefab = MakeTerrainTestObject("Test Tree", Vector3f(0, 0, 0));
    MeshFilter* filter =
        static_cast<MeshFilter*>(AddComponentByClassID(prefab, MeshFilter::GetClassIDStatic(), nullptr, nullptr));
    Renderer* renderer = static_cast<Renderer*>(AddComponentByClassID(prefab, 23, nullptr, nullptr));
    mesh = static_cast<Mesh*>(CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemGeometry, kCreateObjectDefault));
    mesh->Reset();
    // One upright triangle, 4 units wide and 10 high, with its base centred on the origin.
    const Vector3f corners[3] = {Vector3f(-2, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 10, 0)};
    mesh->SetVertices(corners, 3);
    const uint32_t triangle[3] = {0, 1, 2};
    mesh->SetIndices(triangle, 3, 0, 0);
    mesh->RecalculateBounds();
    filter->SetMesh(mesh);
    // With culling off the flat triangle shows from both sides, and the constant green needs no
    // real texture.
    material = Korva::Material::CreateMaterialFromString(
        "Shader \"Test/Tree\" { SubShader { Pass { Cull Off SetTexture [_Dummy] { constantColor (0,1,0,1) combine constant } "
        "} } }",
        0);
    // Slot 0 has to exist before a material can be put in it.
    renderer->SetMaterialCount(1);
    renderer->SetMaterialID(PPtr<Korva::Material>(material), 0);
    // This prototype has no mesh or renderer, which gives tests a tree with nothing to draw.
    Korva::GameObject& bare = MakeTerrainTestObject("Bare Tree", Vector3f(0, 0, 0));
    std::vector<TreePrototype> prototypes(2);
    prototypes[0].prefab = PPtr<Korva::GameObject>(&prefab);
    prototypes[1].prefab = PPtr<Korva::GameObject>(&bare);
    data.GetTreeDatabase().SetTreePrototypes(prototypes);
}

void TerrainTestTrees::Release()
{
    DeleteObject(material);
    DeleteObject(mesh);
    // Cleared so that the members do not keep pointing at deleted objects.
    material = nullptr;
    mesh = nullptr;
}
