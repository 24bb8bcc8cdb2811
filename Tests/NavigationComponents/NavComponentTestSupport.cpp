/*
 * Builds the world the navigation component tests run in. The class registry, layer table and
 * clock are set up once per process and stay alive between tests, while the settings, level mesh
 * and game objects belong to one test and are destroyed after it. SetUp must therefore reset the
 * shared parts, and a test then loads a mesh, makes objects and steps them with Frame. Log text
 * goes through an observer into one shared list that tests search.
 */
#include "Tests/NavigationComponents/NavComponentTestSupport.h"

#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Geometry/GeometryClassRegistration.h"
#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Player/Startup/PlayerClassRegistration.h"

namespace
{
// Null until StartNavigationEngine has run; the same clock then serves the rest of the process.
TimeManager* s_NavTestTime = nullptr;

// A null text is stored as an empty line, because a std::string must not be built from null.
void NavComponentObserveLog(const char* text, int, const char*, int, int, int, int)
{
    NavComponentLogLines().push_back(text ? text : "");
}
} // namespace

std::vector<std::string>& NavComponentLogLines()
{
    static std::vector<std::string> lines;
    return lines;
}

void StartNavigationEngine()
{
    // Set before the work starts, so later fixtures return at once and no class is registered
    // twice.
    static bool started = false;
    if (started)
        return;
    started = true;
    RecordMainThread();
    ObjectModelStaticInitialize();
    RegisterPlayerClassModule();
    RegisterGeometryClassModule();
    RegisterNavigationModule();
    RecordAllClassEntries();
    InitializeRecordedClasses();
    Object* layers = CreateObjectFromClassID(NavMeshLayers::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault);
    layers->Reset();
    SetGameManagerAtIndex(kNavMeshLayers, layers);
    // Objects are created from their class IDs, so this has to follow the registration calls
    // above.
    s_NavTestTime = static_cast<TimeManager*>(
        CreateObjectFromClassID(TimeManager::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
    s_NavTestTime->Reset();
    s_NavTestTime->SetCaptureFramerate(30);
    SetGameManagerAtIndex(kTimeManager, s_NavTestTime);
    s_NavTestTime->Update();
    s_NavTestTime->Update();
}

void NavComponentFixture::SetUp()
{
    StartNavigationEngine();
    ASSERT_NE(GetNavMeshManager(), nullptr);
    // Layer costs and time scale outlive a test, so changes made by the previous one are undone
    // here.
    GetNavMeshLayers()->Reset();
    s_NavTestTime->SetTimeScale(1.0f);
    NavComponentLogLines().clear();
    SetLogEntryObserver(&NavComponentObserveLog);
    settings = static_cast<NavMeshSettings*>(
        CreateObjectFromClassID(NavMeshSettings::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
    settings->Reset();
    SetGameManagerAtIndex(kNavMeshSettings, settings);
    settings->PostLoad(0);
}

void NavComponentFixture::TearDown()
{
    SetLogEntryObserver(nullptr);
    // IDs are kept rather than pointers: an object the test already destroyed is not found and is
    // skipped.
    for (int32_t id : made)
        if (Korva::GameObject* go = CastToClass<Korva::GameObject>(FindObjectLocked(id)))
            DestroyObjectChecked(go, false);
    made.clear();
    // Must run while the settings still exist, since it clears their mesh reference.
    UnloadLevelMesh();
    SetGameManagerAtIndex(kNavMeshSettings, nullptr);
    DestroyObjectChecked(settings, false);
    settings = nullptr;
}

void NavComponentFixture::LoadLevelMesh(int tiles, const std::function<void(NavTestTileSpec&)>& edit)
{
    UnloadLevelMesh();
    NavMeshGridParams params = NavTestGridParams(tiles * tiles, 128);
    std::vector<NavTestTileSetEntry> entries;
    for (int ty = 0; ty < tiles; ++ty)
        for (int tx = 0; tx < tiles; ++tx)
        {
            NavTestTileSpec spec;
            spec.tileX = tx;
            spec.tileY = ty;
            spec.cells = 4;
            if (edit)
                edit(spec);
            uint32_t tileBits = 0;
            // Counts the bits needed for a tile index. The reference is a one above those bits,
            // then the index, then seven low bits left zero, matching the 128 passed above. Four
            // tiles need 2 bits, giving 512, 640, 768 and 896.
            while ((1u << tileBits) < uint32_t(tiles * tiles))
                ++tileBits;
            const uint32_t index = uint32_t(ty * tiles + tx);
            entries.push_back({(1u << (7 + tileBits)) | (index << 7), WriteNavTestTile(spec)});
        }
    mesh = static_cast<NavMesh*>(CreateObjectFromClassID(NavMesh::GetClassIDStatic(), 0, kMemManager,
                                                          kCreateObjectDefault));
    mesh->GetMeshData() = WriteNavTestTileSet(params, entries);
    mesh->Create();
    settings->SetNavMesh(mesh);
    settings->PostLoad(0);
}

void NavComponentFixture::UnloadLevelMesh()
{
    if (!mesh)
        return;
    // The settings let go first, so they never name a destroyed mesh.
    settings->SetNavMesh(nullptr);
    DestroyObjectChecked(mesh, false);
    mesh = nullptr;
}

Korva::GameObject& NavComponentFixture::Make(const char* name, const Vector3f& position)
{
    Korva::GameObject* go = CreateGameObjectWithComponents(name, "Transform", nullptr);
    made.push_back(go->GetInstanceID());
    T(*go).SetPosition(position);
    return *go;
}

Object* NavComponentFixture::AddByID(Korva::GameObject& go, int classID)
{
    return AddComponentByClassID(go, classID, nullptr, nullptr);
}

void NavComponentFixture::Frame()
{
    // The clock moves first, so the manager steps with this frame's delta time.
    s_NavTestTime->Update();
    GetNavMeshManager()->Update();
}

bool NavComponentFixture::LogHas(const std::string& text) const
{
    for (const std::string& line : NavComponentLogLines())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}
