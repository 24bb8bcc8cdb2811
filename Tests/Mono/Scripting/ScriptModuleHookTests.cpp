// Script components and the modules above the bridge: the GUI manager's
// list and one OnGUI call, the render manager's OnRenderObject receivers,
// cameras' image filters and the audio module's script filters, each module
// stood in for by recording services.
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Mono/ScriptBehaviourModules.h"
#include "Runtime/Player/Behaviour/BehaviourManager.h"
#include "Tests/Mono/Scripting/ScriptComponentFixture.h"

using namespace ScriptComponentFixture;

namespace
{
// The engine camera class that image filters are registered with (a plain
// component, so that it stays out of the other tests' lists of behaviours).
class CameraStandIn : public Korva::Component
{
    // The ID 20 has to agree with RecordModuleHookTestClasses below and with the ID the image
    // filter test adds to its game object.
    DECLARE_OBJECT_CLASS(CameraStandIn, Korva::Component, 20, "Camera", false)
public:
    CameraStandIn(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}
};
} // namespace

// Outside the unnamed namespace because the test environment declares it and puts it in its list
// of class recorders; the class must be known before a test adds a component by ID 20.
void RecordModuleHookTestClasses()
{
    RegisterClassCallbacks(20, &CameraStandIn::RegisterClassInfo, nullptr, nullptr, nullptr);
}

namespace
{
// Names of the GUI services in the order they were called, until Calls() empties it.
std::vector<std::string> s_Calls;
BehaviourListNode s_GUIList;
BehaviourListNode s_RenderList;
// What the currentEventType service answers; a test sets it before DoGUI.
int s_EventType = 0;

// An empty object behind the ObjectGUIState pointer. The recording services don't look inside it,
// and destroyObjectGUIState casts back so that delete sees the type that was allocated.
class ObjectGUIStateProbe
{
};

// A head node of a circular list, as the modules keep theirs.
void MakeHead(BehaviourListNode& head)
{
    // An empty list is a head linked to itself: ListLength then ends at once, and inserting before
    // the head appends.
    head.prev = head.next = &head;
}

// Counts the nodes without the head, so a head and one behaviour give 1. The head must have been
// through MakeHead, as the walk ends on coming back to it.
int ListLength(BehaviourListNode& head)
{
    int n = 0;
    for (BehaviourListNode* node = head.next; node != &head; node = node->next)
        ++n;
    return n;
}

// Installs the recording services for one test. Declare it before the game objects: locals are
// destroyed in reverse order, so the behaviours are gone before the services and the list head are
// taken away.
struct RecordingGUI
{
    RecordingGUI()
    {
        MakeHead(s_GUIList);
        // Drops what the end of an earlier test recorded after its last Calls().
        s_Calls.clear();
        ScriptGUIServices& gui = GetScriptGUIServices();
        gui.addGUIScript = [](BehaviourListNode& node) { node.InsertBefore(s_GUIList); };
        gui.createObjectGUIState = []() -> ObjectGUIState*
        {
            s_Calls.push_back("createState");
            return reinterpret_cast<ObjectGUIState*>(new ObjectGUIStateProbe());
        };
        gui.destroyObjectGUIState = [](ObjectGUIState* state)
        {
            s_Calls.push_back("destroyState");
            delete reinterpret_cast<ObjectGUIStateProbe*>(state);
        };
        gui.beginOnGUI = []() { s_Calls.push_back("beginClip"); };
        gui.endOnGUI = []() { s_Calls.push_back("endClip"); };
        gui.endOnGUIThroughException = []() { s_Calls.push_back("clipAfterException"); };
        gui.setObjectGUIState = [](ObjectGUIState&) { s_Calls.push_back("setState"); };
        gui.releaseObjectGUIState = []() { s_Calls.push_back("releaseState"); };
        gui.currentEventType = []() { return s_EventType; };
    }
    ~RecordingGUI()
    {
        // A default-made table replaces all the lambdas at once, so later tests start without GUI
        // services.
        GetScriptGUIServices() = ScriptGUIServices();
        s_GUIList.Unlink();
        s_GUIList.prev = s_GUIList.next = nullptr;
    }
};

// Joins and empties the record, so each expectation sees just the calls since the one before: two
// entries read as "beginClip;createState;".
std::string Calls()
{
    std::string text;
    for (const std::string& c : s_Calls)
        text += c + ";";
    s_Calls.clear();
    return text;
}

// Called on the class with no instance, so the mode outlasts the objects of a test; a test that
// changes it sets it back to "plain".
void SetGUIMode(const char* mode)
{
    ScriptingInvocation set(TestClass("GUIProbe"), "SetMode");
    set.arguments.AddString(mode);
    set.InvokeDefault();
}
} // namespace

TEST(ScriptModuleHooks, OnGUIScriptsJoinTheGUIListAndOneCallRunsInsideTheGUIState)
{
    RecordingGUI gui;
    TestGameObject object;
    SetGUIMode("plain");
    MonoBehaviour* probe = object.AddScript("GUIProbe");
    // Adding the script is enough to list it; no frame has run and Start is still pending.
    EXPECT_EQ(1, ListLength(s_GUIList));

    s_EventType = 12;
    EXPECT_TRUE(probe->DoGUI(1, 0));
    EXPECT_EQ("Start;OnGUI:" + std::to_string(probe->GetInstanceID()) + ":0;", TakeTrace())
        << "the pending start runs first; BeginGUI got the skin mode and the behaviour";
    // The clip encloses everything, and the state is released before the clip ends.
    EXPECT_EQ("beginClip;createState;setState;releaseState;endClip;", Calls());

    // The same script and mode now give false: the result follows the event type, 12 before and 0
    // here. The second argument, 2, comes out at the end of the trace.
    s_EventType = 0;
    EXPECT_FALSE(probe->DoGUI(0, 2)) << "an event the call did not use";
    EXPECT_EQ("OnGUI:" + std::to_string(probe->GetInstanceID()) + ":2;", TakeTrace());
    EXPECT_EQ("beginClip;setState;releaseState;endClip;", Calls()) << "the state is made once";

    probe->SetEnabled(false);
    EXPECT_EQ(0, ListLength(s_GUIList));
    EXPECT_FALSE(object.AddScript("RenderObjectProbe")->DoGUI(0, 0)) << "no OnGUI: nothing runs";
    // Not even beginClip was called, so a script without OnGUI is turned away before any GUI
    // service.
    EXPECT_EQ("", Calls());
}

TEST(ScriptModuleHooks, AnExceptionInOnGUIIsLoggedUnlessItIsTheEarlyExit)
{
    RecordingGUI gui;
    TestGameObject object;
    MonoBehaviour* probe = object.AddScript("GUIProbe");
    s_EventType = 12;
    // Empties the record so that the next comparison covers the DoGUI call alone.
    Calls();
    {
        SetGUIMode("throw");
        LogCapture log;
        EXPECT_FALSE(probe->DoGUI(0, 0));
        EXPECT_NE(std::string::npos, log.Text().find("gui failed")) << log.Text();
    }
    // After an exception clipAfterException takes the place of endClip and comes before
    // releaseState; in a normal call the release comes first. The state is released on both paths.
    EXPECT_EQ("beginClip;createState;setState;clipAfterException;releaseState;", Calls());
    {
        SetGUIMode("exit");
        LogCapture log;
        EXPECT_TRUE(probe->DoGUI(0, 0)) << "the early exit ends the call normally";
        EXPECT_EQ(std::string::npos, log.Text().find("ExitGUIException")) << log.Text();
    }
    SetGUIMode("plain");
    TakeTrace();
}

TEST(ScriptModuleHooks, OnRenderObjectReceiversAreListedWhileEnabled)
{
    MakeHead(s_RenderList);
    GetScriptRenderServices().addRenderObjectReceiver = [](BehaviourListNode& node)
    { node.InsertBefore(s_RenderList); };
    {
        TestGameObject object;
        MonoBehaviour* probe = object.AddScript("RenderObjectProbe");
        object.AddScript("GUIProbe"); // no OnRenderObject: not listed
        // Must stop the test on failure: in an empty list, next is the head itself, whose owner is
        // no behaviour.
        ASSERT_EQ(1, ListLength(s_RenderList));
        // Goes through the node's owner, as a walker of the list has to, which also checks that
        // the node points back to its behaviour.
        static_cast<MonoBehaviour*>(s_RenderList.next->owner)->RenderObject();
        EXPECT_EQ("OnRenderObject;", TakeTrace());
        probe->SetEnabled(false);
        EXPECT_EQ(0, ListLength(s_RenderList));
        probe->SetEnabled(true);
        EXPECT_EQ(1, ListLength(s_RenderList));
    }
    EXPECT_EQ(0, ListLength(s_RenderList)) << "a destroyed behaviour leaves the list";
    GetScriptRenderServices() = ScriptRenderServices();
    s_RenderList.Unlink();
    s_RenderList.prev = s_RenderList.next = nullptr;
}

namespace
{
// Parallel to s_FilterCameras: entry i of both belongs to one registration, so they are pushed and
// erased together.
std::vector<ImageFilter> s_Filters;
std::vector<Object*> s_FilterCameras;
} // namespace

TEST(ScriptModuleHooks, ImageFiltersAreRegisteredWithTheGameObjectsCameraAndRun)
{
    ScriptRenderServices& render = GetScriptRenderServices();
    render.addImageFilter = [](Object& camera, const ImageFilter& filter)
    {
        s_Filters.push_back(filter);
        s_FilterCameras.push_back(&camera);
    };
    render.removeImageFilter = [](Object& camera, const ImageFilter& filter)
    {
        // Owner, callback and camera must all match. The return follows the erase because the
        // later entries have moved down by one.
        for (size_t i = 0; i < s_Filters.size(); ++i)
            if (s_Filters[i].owner == filter.owner && s_Filters[i].callback == filter.callback &&
                s_FilterCameras[i] == &camera)
            {
                s_Filters.erase(s_Filters.begin() + i);
                s_FilterCameras.erase(s_FilterCameras.begin() + i);
                return;
            }
        ADD_FAILURE() << "removing a filter that was not registered";
    };
    {
        TestGameObject without;
        without.AddScript("PlainImageFilter");
        EXPECT_TRUE(s_Filters.empty()) << "no camera, no filter";
    }
    {
        TestGameObject object;
        // The camera is added first, since the scripts are expected to register with it as soon as
        // they are added.
        Object* camera = AddComponentByClassID(*object.go, 20, nullptr, nullptr);
        ASSERT_NE(nullptr, camera);
        MonoBehaviour* plain = object.AddScript("PlainImageFilter");
        MonoBehaviour* opaque = object.AddScript("OpaqueImageFilter");
        ASSERT_EQ(2u, s_Filters.size());
        EXPECT_EQ(camera, s_FilterCameras[0]);
        EXPECT_EQ(plain, s_Filters[0].owner);
        EXPECT_FALSE(s_Filters[0].opaque);
        EXPECT_FALSE(s_Filters[0].transformsToLDR);
        EXPECT_EQ(opaque, s_Filters[1].owner);
        EXPECT_TRUE(s_Filters[1].opaque);
        EXPECT_TRUE(s_Filters[1].transformsToLDR);

        // The stored callback and owner are all that is needed to reach the script's
        // OnRenderImage.
        s_Filters[0].callback(s_Filters[0].owner, nullptr, nullptr);
        EXPECT_EQ("OnRenderImage:True:True;", TakeTrace());

        plain->SetEnabled(false);
        // The erase moved the opaque filter from place 1 to place 0.
        ASSERT_EQ(1u, s_Filters.size());
        EXPECT_EQ(opaque, s_Filters[0].owner);
    }
    // Only the opaque filter was left to remove here; a second removal of the disabled one would
    // have hit ADD_FAILURE.
    EXPECT_TRUE(s_Filters.empty()) << "leaving the managers removes the filter";
    GetScriptRenderServices() = ScriptRenderServices();
}

namespace
{
// Up in the constructor, down in the destructor, so a leaked filter leaves it above 0.
int s_FiltersAlive = 0;
std::vector<std::string> s_Bypass;

class RecordingAudioFilter : public AudioCustomFilter
{
public:
    RecordingAudioFilter() { ++s_FiltersAlive; }
    ~RecordingAudioFilter() override { --s_FiltersAlive; }
    // Its address serves as the DSP handle. setDSPBypass reads the 7 back through it, which shows
    // that the pointer from getFilterDSP arrived unchanged.
    int dsp = 7;
};
} // namespace

TEST(ScriptModuleHooks, AudioFiltersAreMadeForOnAudioFilterReadAndBypassedWhileDisabled)
{
    {
        // No audio module: nothing is made.
        TestGameObject object;
        EXPECT_EQ(nullptr, object.AddScript("AudioFilterProbe")->GetAudioFilterDSP());
    }
    ScriptAudioServices& audio = GetScriptAudioServices();
    audio.createScriptFilter = [](MonoBehaviour&) -> AudioCustomFilter* { return new RecordingAudioFilter(); };
    audio.getFilterDSP = [](AudioCustomFilter& filter) -> void*
    { return &static_cast<RecordingAudioFilter&>(filter).dsp; };
    audio.setDSPBypass = [](void* dsp, bool bypass)
    { s_Bypass.push_back(std::to_string(*static_cast<int*>(dsp)) + (bypass ? ":on" : ":off")); };
    {
        TestGameObject object;
        MonoBehaviour* probe = object.AddScript("AudioFilterProbe");
        // The filter is there once the script is added, before anything asks for its DSP.
        EXPECT_EQ(1, s_FiltersAlive);
        MonoBehaviour* plain = object.AddScript("GUIProbe");
        EXPECT_EQ(nullptr, plain->GetAudioFilterDSP()) << "no OnAudioFilterRead, no filter";
        EXPECT_EQ(nullptr, plain->GetExistingAudioFilterDSP());
        EXPECT_EQ(1, s_FiltersAlive);
        ASSERT_NE(nullptr, probe->GetExistingAudioFilterDSP());
        probe->SetEnabled(false);
        probe->SetEnabled(true);
        // Enabling on creation gives "7:off", disabling "7:on", enabling again "7:off": bypass is
        // the opposite of enabled.
        EXPECT_EQ((std::vector<std::string>{"7:off", "7:on", "7:off"}), s_Bypass);
    }
    EXPECT_EQ(0, s_FiltersAlive) << "the behaviour destroys its filter";
    GetScriptAudioServices() = ScriptAudioServices();
    s_Bypass.clear();
    TakeTrace();
}
