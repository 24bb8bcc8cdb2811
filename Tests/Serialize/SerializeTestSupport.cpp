#include "SerializeTestSupport.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/FixedSizeRead.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Runtime/Player/Startup/PlayerClassRegistration.h"

IMPLEMENT_OBJECT_SERIALIZE(TestAsset)
IMPLEMENT_OBJECT_SERIALIZE(TestBehaviour)
IMPLEMENT_OBJECT_SERIALIZE(TestLevelManager)
IMPLEMENT_OBJECT_SERIALIZE(TestScript)
// The classes without strings or arrays are read as the engine's fixed-size
// components are, so every read test of them also checks that read against
// the checked one; the behaviour and the manager read the same fields
// whatever their state, so their runs take the reader without per-field
// checks. The script's layout depends on its m_HasExtra: its objects of the
// other layout must still be read as the checked reader reads them.
IMPLEMENT_FIXED_EXTENT_READ(TestBehaviour)
IMPLEMENT_FIXED_EXTENT_READ(TestLevelManager)
IMPLEMENT_FIXED_SIZE_READ(TestScript)

std::vector<int32_t> TestScript::s_Order;

void TestBehaviour::InitializeClass()
{
    RegisterMessageHandler(
        GetClassIDStatic(), kLevelWasLoaded,
        [](Object* receiver, int, MessageArgument& data)
        { static_cast<TestBehaviour*>(receiver)->levelsLoaded.push_back(int(data.value)); },
        kIntParameter);
}

namespace
{
bool g_Started = false;
} // namespace

void StartSerializeEngine()
{
    if (g_Started)
        return;
    RecordMainThread();
    ObjectModelStaticInitialize();
    // The player's classes too, as the data builder knows them: the sample
    // data's settings managers are among them.
    RegisterPlayerClassModule();
    RecordAllClassEntries();
    RegisterClassCallbacks(200, &TestAsset::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(201, &TestBehaviour::RegisterClassInfo, &TestBehaviour::InitializeClass, nullptr, nullptr);
    RegisterClassCallbacks(202, &TestLevelManager::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(114, &TestScript::RegisterClassInfo, nullptr, nullptr, nullptr);
    InitializeRecordedClasses();
    g_Started = true;
}

void DestroyAllTestObjects()
{
    // Whole hierarchies first, from their roots, then whatever is left.
    dynamic_array<int32_t> gameObjects;
    FindObjectIDsOfClass(1, &gameObjects, false);
    for (int32_t id : gameObjects)
        if (Korva::GameObject* go = CastToClass<Korva::GameObject>(FindObjectLocked(id)))
        {
            Transform* transform = CastToClass<Transform>(go->FindComponentExact(4));
            if (!transform || !transform->GetFather())
                DestroyObjectChecked(go, false);
        }
    dynamic_array<int32_t> ids;
    FindObjectIDsOfClass(0, &ids, false);
    for (int32_t id : ids)
        if (Object* object = FindObjectLocked(id))
            DeleteObject(object);
}

void SerializeTest::SetUp()
{
    StartSerializeEngine();
    CreatePathNamePersistentManager();
}

void SerializeTest::TearDown()
{
    DestroyAllTestObjects();
    CleanupPersistentManager();
}

OutputCapture::OutputCapture()
{
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
}

OutputCapture::~OutputCapture()
{
    Text();
}

const std::string& OutputCapture::Text()
{
    if (m_Capturing)
    {
        m_Text = ::testing::internal::GetCapturedStdout();
        m_Text += ::testing::internal::GetCapturedStderr();
        m_Capturing = false;
    }
    return m_Text;
}

TempFolder::TempFolder()
{
    std::string base = std::string(KORVA_BUILD_DIR) + "/test-tmp";
    CreateFolderChain(base);
    char pattern[512];
    std::snprintf(pattern, sizeof(pattern), "%s/serializeXXXXXX", base.c_str());
    m_Path = mkdtemp(pattern);
}

TempFolder::~TempFolder()
{
    RemovePathTree(m_Path);
}

std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Korva::GameObject* MakeTestGameObject(const char* name)
{
    Korva::GameObject* go =
        static_cast<Korva::GameObject*>(CreateObjectFromClassID(1, 0, kMemBaseObject, kCreateObjectDefault));
    go->SetName(name);
    return go;
}

Transform* AddTestTransform(Korva::GameObject& go)
{
    return AddTestComponent<Transform>(go);
}

void SetTestParent(Transform& child, Transform* father)
{
    child.Reparent(father, kReparentNoOptions);
}
