/*
 * Runs the object model for the tests and supplies the objects they work on. Starting records the
 * built-in classes, then the test classes, then those added by recorders, and initialises them
 * together; a flag keeps the model running across tests until it is stopped. The recorder
 * component writes its callbacks and messages as strings into one shared event list, and its flags
 * make it change its own game object in the middle of a message. Helpers build game objects,
 * capture console output and stand in for the persistent manager.
 */
#include "Tests/Core/Objects/ObjectTestSupport.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"

namespace
{
bool g_Started = false;
ExtraClassRecorder g_ExtraRecorder = nullptr;

// Filled during static initialisation by the other suites' support files,
// hence a function-local static.
std::vector<ExtraClassRecorder>& TestClassRecorders()
{
    static std::vector<ExtraClassRecorder> recorders;
    return recorders;
}

RecorderComponent* AsRecorder(Object* receiver)
{
    // The cast is unchecked: it relies on these handlers being registered only for the recorder
    // class, so that a receiver is a recorder or derives from one.
    return static_cast<RecorderComponent*>(receiver);
}

void OnLayersChanged(Object* receiver, int, MessageArgument&)
{
    RecorderComponent* self = AsRecorder(receiver);
    // Logged before the hooks below act, so events they cause come later in the list.
    RecorderComponent::s_Events.push_back("layers:" + self->m_Label);
    Korva::GameObject* go = self->GetGameObjectPtr();
    if (self->m_DetachSelfOnLayersChanged && go)
        go->DetachComponentAt(go->IndexOfComponent(self));
    if (self->m_AddRecorderOnLayersChanged && go)
    {
        // Cleared before the new recorder is added, so a further layers message does not add
        // another.
        self->m_AddRecorderOnLayersChanged = false;
        AddComponent<RecorderComponent>(*go)->m_Label = "appended";
    }
    if (self->m_ReplaceGameObjectOnLayersChanged && go)
    {
        // Ids are gathered first so that the loop deleting the components does not walk the list
        // it is changing.
        std::vector<int32_t> ids;
        for (int i = 0; i < go->GetComponentCount(); ++i)
            ids.push_back(go->GetComponentPtrAtIndex(i)->GetInstanceID());
        // An attached receiver is among these components, so self must not be used from here on.
        // This hook therefore comes last.
        for (int32_t id : ids)
            DeleteObject(FindObjectLocked(id));
        DeleteObject(go);
        Korva::GameObject* successor = MakeGameObject("successor");
        AddComponent<SilentComponent>(*successor);
        AddRecorder(*successor, "successor");
    }
}

void OnDidAddComponent(Object* receiver, int, MessageArgument& data)
{
    // A recorder labelled "a" logs "added:a:self" for its own arrival and "added:a:other" for that
    // of another component.
    Korva::Component* added = data.GetObject<Korva::Component>();
    RecorderComponent::s_Events.push_back("added:" + AsRecorder(receiver)->m_Label + ":" +
                                          (added == receiver ? "self" : "other"));
}

void MismatchedHandler(Object*, int, MessageArgument&)
{
    ++MismatchedComponent::s_Calls;
}
} // namespace

std::vector<std::string> RecorderComponent::s_Events;
int MismatchedComponent::s_Calls = 0;

void RecorderComponent::InitializeClass()
{
    RegisterMessageHandler(GetClassIDStatic(), kLayersChanged, &OnLayersChanged, 0);
    RegisterMessageHandler(GetClassIDStatic(), kDidAddComponent, &OnDidAddComponent, 2);
}

void RecorderComponent::PostLoad(int mode)
{
    Korva::Component::PostLoad(mode);
    s_Events.push_back("postload:" + m_Label + ":" + std::to_string(mode));
}

void RecorderComponent::Deactivate(int mode)
{
    // The entry is written before a possible reactivation, so whatever that logs follows it.
    s_Events.push_back("deactivate:" + m_Label);
    if (m_ReactivateOnDeactivate)
        GetGameObject().Activate();
}

void RecorderComponent::OwnerDestructionStarted()
{
    s_Events.push_back("destruction:" + m_Label);
}

void MismatchedComponent::InitializeClass()
{
    // The recorder registers the same message with 0 as its last argument; the 2 here is the
    // mismatch.
    RegisterMessageHandler(GetClassIDStatic(), kLayersChanged, &MismatchedHandler, 2);
}

void SetExtraClassRecorder(ExtraClassRecorder recorder)
{
    // There is one slot: a later call replaces the recorder and null clears it. A running engine
    // is unaffected until its next start.
    g_ExtraRecorder = recorder;
}

bool AddTestClassRecorder(ExtraClassRecorder recorder)
{
    TestClassRecorders().push_back(recorder);
    // The constant result lets the initialiser of a namespace-scope variable make the call.
    return true;
}

void StartObjectEngine()
{
    if (g_Started)
        return;
    RecordMainThread();
    ObjectModelStaticInitialize();
    RecordAllClassEntries();
    RegisterClassCallbacks(7, &RecorderComponent::RegisterClassInfo, &RecorderComponent::InitializeClass, nullptr,
                           nullptr);
    // No initialise callback is given, so the handlers registered for the base recorder are not
    // registered a second time for this class.
    RegisterClassCallbacks(10, &DerivedRecorderComponent::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(14, &SilentComponent::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(16, &MismatchedComponent::RegisterClassInfo, &MismatchedComponent::InitializeClass, nullptr,
                           nullptr);
    for (ExtraClassRecorder recorder : TestClassRecorders())
        recorder();
    if (g_ExtraRecorder)
        g_ExtraRecorder();
    // Must follow all the recorders, so that their classes are part of this pass.
    InitializeRecordedClasses();
    g_Started = true;
}

void StartObjectEngineWithClass(int classID)
{
    // An engine another test started without the class cannot gain it: it
    // is started again, with the recorder set for this test.
    if (g_Started && !FindClassRecord(classID))
        StopObjectEngine();
    StartObjectEngine();
}

void StopObjectEngine()
{
    if (!g_Started)
        return;
    // Objects go first, while their classes are still registered.
    DestroyAllObjects();
    CleanupClasses();
    ObjectModelStaticCleanup();
    g_Started = false;
}

void DestroyAllObjects()
{
    dynamic_array<Object*> all;
    FindObjectsOfClass(0, &all, true);
    dynamic_array<int32_t> ids;
    for (Object* object : all)
        ids.push_back(object->GetInstanceID());
    // Deleting one object may take others with it, so each id is looked up again and those already
    // gone are skipped.
    for (int32_t id : ids)
        if (Object* object = FindObjectUnlocked(id))
            DeleteObject(object);
}

Korva::GameObject* MakeGameObject(const char* name, bool active)
{
    Korva::GameObject* go = static_cast<Korva::GameObject*>(
        CreateObjectFromClassID(Korva::GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    go->Reset();
    go->SetName(name);
    go->PostLoad(4);
    AddComponent<Transform>(*go);
    if (active)
        go->Activate();
    return go;
}

RecorderComponent* AddRecorder(Korva::GameObject& go, const char* label)
{
    RecorderComponent* recorder = static_cast<RecorderComponent*>(
        CreateObjectFromClassID(RecorderComponent::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    recorder->Reset();
    // Set before attaching, so events raised during the attach carry the label. AddComponent
    // attaches first, which is too early for a label set on its result.
    recorder->m_Label = label;
    go.AttachComponent(*recorder);
    return recorder;
}

Transform* TransformOf(Korva::GameObject& go)
{
    return static_cast<Transform*>(go.GetTransformPtr());
}

LogCapture::LogCapture()
{
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
}

LogCapture::~LogCapture()
{
    // Ends the capture even if the text was never read; googletest allows one capture per stream
    // at a time.
    Text();
}

const std::string& LogCapture::Text()
{
    // The first call fixes the text, and later output is not included. Standard output comes
    // before standard error, whatever order they were written in.
    if (m_Capturing)
    {
        m_Text = ::testing::internal::GetCapturedStdout();
        m_Text += ::testing::internal::GetCapturedStderr();
        m_Capturing = false;
    }
    return m_Text;
}

size_t LogCapture::Count(const std::string& text)
{
    const std::string& all = Text();
    size_t count = 0;
    // Matches do not overlap: "aa" is counted once in "aaa".
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size()))
        ++count;
    return count;
}

Object* FakePersistentManager::LoadObject(int32_t instanceID)
{
    auto it = loadable.find(instanceID);
    if (it == loadable.end())
        return nullptr;
    // A live object is returned instead of creating a second one under the same id.
    if (Object* existing = FindObjectLocked(instanceID))
        return existing;
    Object* object = CreateObjectFromClassID(it->second, instanceID, kMemBaseObject, kCreateObjectDefault);
    if (object)
        object->SetPersistentFlag(true);
    return object;
}

LocalSerializedObjectIdentifier FakePersistentManager::InstanceIDToFileAndPathID(int32_t instanceID)
{
    LocalSerializedObjectIdentifier local;
    if (instanceID != 0)
    {
        // Id 5 becomes file 1, path 1005, and the reverse lookup gives 5 again. Id 0 leaves the
        // identifier at its defaults.
        local.fileID = 1;
        local.pathID = instanceID + 1000;
    }
    return local;
}

int32_t FakePersistentManager::FileAndPathIDToInstanceID(int32_t fileID, int32_t pathID)
{
    return fileID == 1 ? pathID - 1000 : 0;
}

// Takes the object model down once all tests ran, so its shutdown runs too.
namespace
{
class ObjectModelEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { StopObjectEngine(); }
};
// Initialising this constant registers the environment before the tests run. Googletest owns the
// object, so it must not be deleted here.
const ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ObjectModelEnvironment);
} // namespace
