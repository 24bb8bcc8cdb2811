/*
 * Drives the render manager through its public calls and checks camera order, the current camera,
 * changes made inside a pass, object callbacks and the renderable list. The fixture turns the
 * onscreen list into instance ids, so an expected order can be written as a list of cameras. Tests
 * that must act in the middle of a pass save the camera hooks, install their own render loop, run
 * the pass and put the saved hooks back. Those loops are lambdas without captures, so they share
 * data with their test through function-local statics.
 */
#include "Runtime/Camera/CallbackArray.h"
#include "Runtime/Player/Startup/PlayerRuntimeServices.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tests/Camera/CameraTestSupport.h"

namespace
{
class RenderManagerTest : public CameraObjectTest
{
protected:
    std::vector<int32_t> Onscreen() { return GetRenderManager().GetOnscreenCameras(); }
    // Keeps the order given, so comparing with Onscreen() checks order as well as membership. The
    // pointers must not be null.
    static std::vector<int32_t> Ids(std::initializer_list<Camera*> cameras)
    {
        std::vector<int32_t> ids;
        for (Camera* c : cameras)
            ids.push_back(c->GetInstanceID());
        return ids;
    }
};

// A script-like receiver of "OnRenderObject" that may unlink others.
struct Receiver
{
    // Must stay the first member: Invoke receives just the node and casts its address back to the
    // receiver.
    RenderObjectNode node;
    std::vector<std::string>* trace = nullptr;
    std::string name;
    // Null means this receiver unlinks nobody.
    Receiver* unlinkOnCall = nullptr;
    static void Invoke(RenderObjectNode& node)
    {
        Receiver* self = reinterpret_cast<Receiver*>(&node);
        // Recorded before the unlink, so a receiver that removes another still appears in the
        // trace.
        self->trace->push_back(self->name);
        if (self->unlinkOnCall)
            RenderManager::RemoveOnRenderObject(self->unlinkOnCall->node);
    }
};
} // namespace

TEST_F(RenderManagerTest, CamerasKeepDepthOrderAndEqualDepthsKeepTheOrderOfEnabling)
{
    Camera* a = MakeCamera("a", Vector3f(0, 0, 0), 0);
    Camera* b = MakeCamera("b", Vector3f(0, 0, 0), 0);
    Camera* front = MakeCamera("front", Vector3f(0, 0, 0), -1);
    Camera* back = MakeCamera("back", Vector3f(0, 0, 0), 5);
    EXPECT_EQ(Onscreen(), Ids({front, a, b, back}));
    // Disabling and enabling the first of two equal cameras puts it behind.
    a->SetEnabled(false);
    EXPECT_EQ(Onscreen(), Ids({front, b, back}));
    a->SetEnabled(true);
    EXPECT_EQ(Onscreen(), Ids({front, b, a, back}));
    // A new depth re-sorts an enabled camera at once.
    back->SetDepth(-2);
    // The depths are now -2, -1, 0, 0, and b stays ahead of a because a was enabled again later.
    EXPECT_EQ(Onscreen(), Ids({back, front, b, a}));
}

TEST_F(RenderManagerTest, RemovingTheCurrentCameraMakesTheFirstOnscreenCameraCurrent)
{
    Camera* a = MakeCamera("a", Vector3f(0, 0, 0), 0);
    Camera* b = MakeCamera("b", Vector3f(0, 0, 0), 1);
    // Made current by hand, so the change to a below can come only from disabling b.
    GetRenderManager().SetCurrentCamera(b);
    b->SetEnabled(false);
    EXPECT_EQ(GetRenderManager().GetCurrentCamera(), a);
    GetRenderManager().SetCurrentCamera(a);
    a->SetEnabled(false);
    // b is already disabled, so no onscreen camera is left to take over.
    EXPECT_EQ(GetRenderManager().GetCurrentCamera(), nullptr);
}

TEST_F(RenderManagerTest, ChangesDuringAPassWaitUntilItEnds)
{
    // A camera disabled from "OnPreCull" of its own pass is culled but not
    // rendered and leaves the list afterwards; one enabled during the pass
    // is not rendered in it and joins in depth order after it.
    Camera* a = MakeCamera("a", Vector3f(0, 0, 0), 0);
    Camera* late = MakeCamera("late", Vector3f(0, 0, 0), -3);
    // Starts outside the list. Its depth of -3 would put it ahead of a.
    late->SetEnabled(false);
    static Camera* s_ToDisable;
    static Camera* s_ToEnable;
    static std::vector<int32_t> s_DuringPass;
    s_ToDisable = a;
    s_ToEnable = late;
    const CameraRenderHooks saved = GetCameraRenderHooks();
    CameraRenderHooks hooks = saved;
    hooks.renderLoop = [](Camera& camera, CameraCullOutput&)
    {
        // Copied before the two changes below, so it holds just the camera the pass began with.
        s_DuringPass = GetRenderManager().GetOnscreenCameras();
        s_ToEnable->SetEnabled(true);
        s_ToDisable->SetEnabled(false);
        // Runs for whichever camera reaches the loop, so rendering the newly enabled one in this
        // pass would fail here.
        EXPECT_EQ(&camera, s_ToDisable);
    };
    SetCameraRenderHooks(hooks);
    GetRenderManager().RenderCameras();
    SetCameraRenderHooks(saved);
    EXPECT_EQ(s_DuringPass, Ids({a}));
    EXPECT_EQ(Onscreen(), Ids({late}));
    EXPECT_FALSE(GetRenderManager().IsInsideRender());
}

TEST_F(RenderManagerTest, OnRenderObjectReachesEveryReceiverOnceEvenWhenOneUnlinksAnother)
{
    std::vector<std::string> trace;
    Receiver r[3];
    const char* names[] = {"first", "second", "third"};
    for (int i = 0; i < 3; ++i)
    {
        r[i].node.invoke = &Receiver::Invoke;
        r[i].trace = &trace;
        r[i].name = names[i];
        GetRenderManager().AddOnRenderObject(r[i].node);
    }
    // The first receiver removes the third while the walk is still at the first, so the walk must
    // not go on to a node that has gone.
    r[0].unlinkOnCall = &r[2];
    GetRenderManager().InvokeOnRenderObjectCallbacks();
    EXPECT_EQ(trace, (std::vector<std::string>{"first", "second"}));
    trace.clear();
    // The first receiver unlinks the third again here, and the loop below does so once more, so
    // removing an unlinked node has to be harmless.
    GetRenderManager().InvokeOnRenderObjectCallbacks();
    EXPECT_EQ(trace, (std::vector<std::string>{"first", "second"})) << "the walk keeps the list intact";
    // The nodes live on this stack frame and must leave the manager's list before it ends.
    for (Receiver& receiver : r)
        RenderManager::RemoveOnRenderObject(receiver.node);
}

TEST_F(RenderManagerTest, CameraRenderablesKeepKeyThenInsertionOrder)
{
    struct R : Renderable
    {
        void RenderRenderable(const CameraCullOutput&) override {}
    } x, y, z;
    RenderManager& m = GetRenderManager();
    m.AddCameraRenderable(&x, 3000);
    m.AddCameraRenderable(&y, 2000);
    m.AddCameraRenderable(&z, 3000);
    // The same renderable under another key is a second entry, so x comes both first (1000) and
    // ahead of z (3000).
    m.AddCameraRenderable(&x, 1000);
    std::vector<Renderable*> order;
    for (const auto& entry : m.GetRenderables())
        order.push_back(entry.second);
    EXPECT_EQ(order, (std::vector<Renderable*>{&x, &y, &x, &z}));
    m.RemoveCameraRenderable(&x);
    // Removing x drops both of its entries: 4 - 2 leaves y and z.
    EXPECT_EQ(m.GetRenderables().size(), 2u);
    m.RemoveCameraRenderable(&y);
    m.RemoveCameraRenderable(&z);
}

TEST_F(RenderManagerTest, ACameraThatIsRenderingRefusesToRenderAgain)
{
    Camera* a = MakeCamera("a");
    static Camera* s_Camera;
    static int s_Loops;
    s_Camera = a;
    // Statics outlive the test body, so the count is reset for a repeated run.
    s_Loops = 0;
    const CameraRenderHooks saved = GetCameraRenderHooks();
    CameraRenderHooks hooks = saved;
    hooks.renderLoop = [](Camera&, CameraCullOutput&)
    {
        ++s_Loops;
        CameraCullOutput inner;
        // Renders the same camera from inside its own loop. If the call got through to the loop it
        // would recurse; the refusal keeps s_Loops at 1.
        s_Camera->RenderFromCullResults(inner, kRenderSetTarget);
    };
    SetCameraRenderHooks(hooks);
    LogCapture log;
    GetRenderManager().RenderCameras();
    SetCameraRenderHooks(saved);
    EXPECT_EQ(s_Loops, 1);
    EXPECT_TRUE(log.Contains("Attempting to render from a camera that is currently rendering"));
    EXPECT_FALSE(a->IsRendering());
}

TEST_F(RenderManagerTest, ATargetTextureMovesTheCameraToTheOffscreenListWhichRendersFirst)
{
    Camera* screen = MakeCamera("screen", Vector3f(0, 0, 0), -5);
    Camera* toTexture = MakeCamera("to texture", Vector3f(0, 0, 0), 10);
    RenderTexture* target = static_cast<RenderTexture*>(
        CreateObjectFromClassID(RenderTexture::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    target->Reset();
    target->SetWidth(64);
    target->SetHeight(32);
    toTexture->SetTargetTexture(target);
    EXPECT_EQ(Onscreen(), Ids({screen}));
    EXPECT_EQ(GetRenderManager().GetOffscreenCameras(), Ids({toTexture}));
    EXPECT_EQ(toTexture->GetPixelRect(), Rectf(0, 0, 64, 32)) << "the texture is the target rectangle";
    static std::vector<std::string> s_Order;
    s_Order.clear();
    const CameraRenderHooks saved = GetCameraRenderHooks();
    CameraRenderHooks hooks = saved;
    hooks.renderLoop = [](Camera& camera, CameraCullOutput&) { s_Order.push_back(camera.GetGameObject().GetName()); };
    SetCameraRenderHooks(hooks);
    // Each call draws its own list, so the texture camera at depth 10 comes before the screen
    // camera at depth -5.
    GetRenderManager().RenderOffscreenCameras();
    GetRenderManager().RenderCameras();
    SetCameraRenderHooks(saved);
    EXPECT_EQ(s_Order, (std::vector<std::string>{"to texture", "screen"})) << "whatever their depths";
    toTexture->SetTargetTexture(nullptr);
    EXPECT_EQ(Onscreen(), Ids({screen, toTexture}));
}

TEST_F(RenderManagerTest, TheGraphicsStartedCallbacksRunAtTheEndOfGraphicsStartUp)
{
    static int s_Calls;
    s_Calls = 0;
    // Kept in a variable so that Unregister gets the same pointer as Register.
    void (*callback)() = [] { ++s_Calls; };
    GetGlobalCallbacks().graphicsInitialized.Register(callback);
    InstallCameraFrameServices();
    ASSERT_NE(GetPlayerRuntimeServices().runGraphicsCallbacks, nullptr);
    GetPlayerRuntimeServices().runGraphicsCallbacks();
    // The callback list is global; an entry left behind would run again in later tests.
    GetGlobalCallbacks().graphicsInitialized.Unregister(callback);
    EXPECT_EQ(s_Calls, 1);
}
