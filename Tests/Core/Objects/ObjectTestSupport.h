#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/BaseClasses/PersistentManagerServices.h"
#include "Runtime/Core/GameCode/Component.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Transform/Transform.h"

// Brings the object model up as engine start does (class list, registry,
// message table, manager class ids, class callbacks, handler table) with the
// test classes below and those of the other suites added, and takes it down
// again.
void StartObjectEngine();
// Starts it as above, first stopping an engine that runs without the class
// of the given id (one an earlier test started with other classes).
void StartObjectEngineWithClass(int classID);
void StopObjectEngine();
// Registers additional class callbacks before the start (for one test run).
typedef void (*ExtraClassRecorder)();
void SetExtraClassRecorder(ExtraClassRecorder recorder);
// Adds a recorder that every start runs, so that the test classes of other
// suites live in the same object model. Call it during static
// initialisation, before any test starts the engine.
bool AddTestClassRecorder(ExtraClassRecorder recorder);

// Everything written to the console while it lives.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    // Stops capturing (once) and returns the text.
    const std::string& Text();
    bool Contains(const std::string& text) { return Text().find(text) != std::string::npos; }
    size_t Count(const std::string& text);

private:
    bool m_Capturing = true;
    std::string m_Text;
};

// Records what happened to its instances, in order, into one shared log.
class RecorderComponent : public Korva::Component
{
    DECLARE_OBJECT_CLASS(RecorderComponent, Korva::Component, 7, "RecorderComponent", false)
public:
    RecorderComponent(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}
    static void InitializeClass();

    void PostLoad(int mode) override;
    void Deactivate(int mode) override;
    uint32_t GetMessageInterest() const override { return m_Interest; }
    void MessageInterestChanged(uint32_t mask) override { m_LastMask = mask; }
    void OwnerDestructionStarted() override;

    std::string m_Label;
    uint32_t m_Interest = 0;
    uint32_t m_LastMask = 0;
    // Behaviour hooks for re-entrancy tests.
    bool m_ReactivateOnDeactivate = false;
    bool m_DetachSelfOnLayersChanged = false;
    bool m_AddRecorderOnLayersChanged = false;
    // Deletes its game object with its components and makes another one
    // (a transform, a silent component and a recorder "successor"), which
    // may take over the memory of the one deleted.
    bool m_ReplaceGameObjectOnLayersChanged = false;

    static std::vector<std::string> s_Events;
};

// Inherits the recorder's handlers without registering its own.
class DerivedRecorderComponent : public RecorderComponent
{
    DECLARE_OBJECT_CLASS(DerivedRecorderComponent, RecorderComponent, 10, "DerivedRecorderComponent", false)
public:
    DerivedRecorderComponent(MemLabel label, ObjectCreationMode mode) : RecorderComponent(label, mode) {}
};

// A component with no message handlers.
class SilentComponent : public Korva::Component
{
    DECLARE_OBJECT_CLASS(SilentComponent, Korva::Component, 14, "SilentComponent", false)
public:
    SilentComponent(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}
};

// Registers a handler whose parameter type does not match the message's.
class MismatchedComponent : public Korva::Component
{
    DECLARE_OBJECT_CLASS(MismatchedComponent, Korva::Component, 16, "MismatchedComponent", false)
public:
    MismatchedComponent(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}
    static void InitializeClass();
    static int s_Calls;
};

// A game object with a transform, named, reset and post-loaded as code makes one.
Korva::GameObject* MakeGameObject(const char* name, bool active = true);
template <class T> T* AddComponent(Korva::GameObject& go)
{
    T* component =
        static_cast<T*>(CreateObjectFromClassID(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    component->Reset();
    go.AttachComponent(*component);
    return component;
}
Transform* TransformOf(Korva::GameObject& go);
RecorderComponent* AddRecorder(Korva::GameObject& go, const char* label);
// Destroys every live object (between tests).
void DestroyAllObjects();

// A persistent manager standing in for the file loader: ids it "knows" are
// resolvable, and the objects it can load are made by class id on request.
class FakePersistentManager : public PersistentManagerServices
{
public:
    void ForgetObject(int32_t instanceID, int mode) override { forgotten.push_back({instanceID, mode}); }
    Object* LoadObject(int32_t instanceID) override;
    Object* ReadObjectOnLoadingThread(int32_t instanceID) override { return LoadObject(instanceID); }
    bool IsInstanceIDResolvable(int32_t instanceID) override { return loadable.count(instanceID) != 0; }
    LocalSerializedObjectIdentifier InstanceIDToFileAndPathID(int32_t instanceID) override;
    int32_t FileAndPathIDToInstanceID(int32_t fileID, int32_t pathID) override;
    void ReserveLowInstanceIDs() override
    {
        ++reserveCalls;
        LowerRuntimeInstanceIDCounter();
    }

    std::map<int32_t, int> loadable; // instance id -> class id
    std::vector<std::pair<int32_t, int>> forgotten;
    int reserveCalls = 0;
};

// A test fixture with the object model running and the objects destroyed
// after each test.
class ObjectModelTest : public ::testing::Test
{
protected:
    void SetUp() override { StartObjectEngine(); }
    void TearDown() override
    {
        SetPersistentManager(nullptr);
        DestroyAllObjects();
        RecorderComponent::s_Events.clear();
    }
};
