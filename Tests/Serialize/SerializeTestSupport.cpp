#include "SerializeTestSupport.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/GameCode/TransformHierarchyAccess.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Player/Serialize/PersistentManager.h"

IMPLEMENT_OBJECT_SERIALIZE(TestAsset)
IMPLEMENT_OBJECT_SERIALIZE(SerializeTestTransform)
IMPLEMENT_OBJECT_SERIALIZE(TestBehaviour)
IMPLEMENT_OBJECT_SERIALIZE(TestLevelManager)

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
SerializeTestTransform* AsTransform(Korva::Component* c)
{
    return static_cast<SerializeTestTransform*>(c);
}

Korva::GameObject* FatherGameObject(Korva::Component* transform)
{
    SerializeTestTransform* father = AsTransform(transform)->m_Father.Get();
    return father ? father->GetGameObjectPtr() : nullptr;
}
int ChildCount(Korva::Component* transform)
{
    return int(AsTransform(transform)->m_Children.size());
}
Korva::GameObject* ChildGameObject(Korva::Component* transform, int index)
{
    SerializeTestTransform* child = AsTransform(transform)->m_Children[size_t(index)].Get();
    return child ? child->GetGameObjectPtr() : nullptr;
}
void DetachFromFather(Korva::Component* component)
{
    SerializeTestTransform* transform = AsTransform(component);
    if (SerializeTestTransform* father = transform->m_Father.Get())
    {
        auto& list = father->m_Children;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].GetInstanceID() == transform->GetInstanceID())
            {
                list.erase(list.begin() + long(i));
                break;
            }
    }
    transform->m_Father = PPtr<SerializeTestTransform>();
}
const TransformHierarchyAccess kHierarchy = {&FatherGameObject, &ChildCount, &ChildGameObject, &DetachFromFather,
                                             &DetachFromFather};
bool g_Started = false;
} // namespace

void StartSerializeEngine()
{
    if (g_Started)
        return;
    RecordMainThread();
    ObjectModelStaticInitialize();
    RecordAllClassEntries();
    RegisterClassCallbacks(4, &SerializeTestTransform::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(200, &TestAsset::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(201, &TestBehaviour::RegisterClassInfo, &TestBehaviour::InitializeClass, nullptr, nullptr);
    RegisterClassCallbacks(202, &TestLevelManager::RegisterClassInfo, nullptr, nullptr, nullptr);
    InitializeClassRegistry();
    CreateMessageTable();
    FillManagerClassIDs();
    InitializeClasses();
    PostInitializeClasses();
    BuildMessageHandlerTable();
    SetTransformHierarchyAccess(&kHierarchy);
    g_Started = true;
}

void DestroyAllTestObjects()
{
    dynamic_array<Object*> all;
    FindObjectsOfClass(0, &all, true);
    dynamic_array<int32_t> ids;
    for (Object* object : all)
        ids.push_back(object->GetInstanceID());
    for (int32_t id : ids)
        if (Object* object = FindObjectUnlocked(id))
        {
            if (SerializeTestTransform* t = dynamic_korva_cast<SerializeTestTransform>(object))
            {
                t->m_Children.clear();
                t->m_Father = PPtr<SerializeTestTransform>();
            }
        }
    for (int32_t id : ids)
        if (Object* object = FindObjectUnlocked(id))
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

SerializeTestTransform* AddTestTransform(Korva::GameObject& go)
{
    return AddTestComponent<SerializeTestTransform>(go);
}

void SetTestParent(SerializeTestTransform& child, SerializeTestTransform* father)
{
    DetachFromFather(&child);
    if (father)
    {
        child.m_Father = PPtr<SerializeTestTransform>(father);
        father->m_Children.push_back(PPtr<SerializeTestTransform>(&child));
    }
}
