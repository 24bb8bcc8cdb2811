// The permission dialog through the embedded runtime: its placement and
// texts per request mode, and its life in the GUI pass (made by class name on
// a hidden game object while a request is pending, the only GUI behaviour
// that runs meanwhile, destroyed once the request is answered).
#include <string>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/UserAuthorization/UserAuthorizationManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Tests/Mono/Scripting/InstalledGUIServices.h"

using namespace ScriptComponentFixture;

namespace
{
struct RectValue
{
    float x, y, width, height;
};

RectValue WindowRect(int width, int height)
{
    ScriptingInvocation call("KorvaEngine", "UserAuthorizationDialog", "WindowRect");
    call.arguments.AddInt(width);
    call.arguments.AddInt(height);
    ScriptingObjectPtr boxed = call.InvokeDefault();
    EXPECT_NE(nullptr, boxed);
    return boxed ? *(RectValue*)mono_object_unbox(boxed) : RectValue{-1, -1, -1, -1};
}

// The request text of a mode; "<null>" when the dialog asks nothing.
std::string RequestText(int mode)
{
    ScriptingInvocation call("KorvaEngine", "UserAuthorizationDialog", "RequestText");
    call.arguments.AddInt(mode);
    ScriptingObjectPtr text = call.InvokeDefault();
    return text ? ScriptingStringToStdString((ScriptingStringPtr)text) : "<null>";
}

} // namespace

// Centred with the halves truncated before the subtraction; a text for each
// device mode the dialog asks about and none for any other.
TEST(AuthorizationDialog, WindowPlacementAndRequestTextsFollowTheScreenAndTheMode)
{
    struct Placement
    {
        int width, height;
        RectValue rect;
    };
    const Placement placements[] = {
        {1024, 768, {320, 307, 385, 155}},
        {385, 155, {0, 0, 385, 155}},
        {640, 960, {128, 403, 385, 155}},
        {1001, 401, {308, 123, 385, 155}},
    };
    for (const Placement& p : placements)
    {
        const RectValue r = WindowRect(p.width, p.height);
        EXPECT_FLOAT_EQ(p.rect.x, r.x) << p.width << " x " << p.height;
        EXPECT_FLOAT_EQ(p.rect.y, r.y) << p.width << " x " << p.height;
        EXPECT_FLOAT_EQ(385, r.width);
        EXPECT_FLOAT_EQ(155, r.height);
    }

    const std::string webCam = RequestText(1), microphone = RequestText(2), both = RequestText(3);
    EXPECT_EQ(119u, webCam.size()) << webCam;
    EXPECT_EQ(119u, microphone.size()) << microphone;
    EXPECT_EQ(126u, both.size()) << both;
    EXPECT_NE(webCam, microphone);
    for (int mode : {0, 4, 5, 7, -1})
        EXPECT_EQ("<null>", RequestText(mode)) << mode;
}

// While a request is pending the manager's dialog is made on demand by its
// script class name, hidden, and runs alone. On a large enough screen it
// waits for the answer; on one below 385 x 155 its start-up denies the
// request with one error line. The pass after the answer removes the dialog
// and the game's GUI behaviours run again.
TEST(AuthorizationDialog, APendingRequestRunsOnlyTheDialogUntilItIsAnswered)
{
    const std::string tooSmall = "The window is too small for the permission dialog; the request is denied.";
    struct Case
    {
        int width, height;
        bool deniedAtStart;
    };
    for (const Case& c : {Case{640, 960, false}, Case{384, 600, true}, Case{600, 154, true}})
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        InstalledGUIServices installed;
        installed.screen.SetWindowSize(c.width, c.height);
        TestGameObject object;
        ScriptingInvocation set(TestClass("GUIProbe"), "SetMode");
        set.arguments.AddString("plain");
        set.InvokeDefault();
        MonoBehaviour* probe = object.AddScript("GUIProbe");
        probe->DoGUI(1, 0);
        TakeTrace();

        UserAuthorizationManager& manager = GetUserAuthorizationManager();
        AsyncOperation* request = manager.RequestUserAuthorization(16);
        ASSERT_EQ(16, manager.GetRequestedMode());
        {
            LogCapture console;
            GetPlayerFrameServices().guiRepaint();
            const std::string text = console.Text();
            const size_t at = text.find(tooSmall);
            EXPECT_EQ(c.deniedAtStart, at != std::string::npos) << text;
            if (at != std::string::npos)
                EXPECT_EQ(std::string::npos, text.find(tooSmall, at + 1)) << "one error line\n" << text;
        }
        Korva::GameObject* dialog = manager.GetDialogGameObject();
        ASSERT_NE(nullptr, dialog);
        EXPECT_EQ(1, dialog->GetHideFlags());
        MonoBehaviour* behaviour = dynamic_korva_cast<MonoBehaviour>(dialog->FindComponentDerivedFrom(114));
        ASSERT_NE(nullptr, behaviour);
        MonoScript* script = dynamic_korva_cast<MonoScript>(behaviour->GetScript());
        ASSERT_NE(nullptr, script);
        EXPECT_EQ("UserAuthorizationDialog", script->GetScriptClassName());
        EXPECT_TRUE(behaviour->IsStartCalled()) << "started before its first GUI pass";
        EXPECT_EQ("", TakeTrace()) << "the game's GUI waits while the dialog is open";
        EXPECT_EQ(c.deniedAtStart, request->IsDone());
        const int dialogID = dialog->GetInstanceID();

        if (!c.deniedAtStart)
        {
            GetPlayerFrameServices().guiRepaint();
            EXPECT_EQ(dialog, manager.GetDialogGameObject()) << "one dialog for the whole request";
            EXPECT_EQ("", TakeTrace());
            manager.ReplyToUserAuthorizationRequest(false);
            EXPECT_TRUE(request->IsDone());
        }
        EXPECT_FALSE(manager.HasUserAuthorization(16));
        EXPECT_EQ(0, manager.GetRequestedMode());
        request->Release();

        GetPlayerFrameServices().guiRepaint();
        EXPECT_EQ(nullptr, ObjectFromInstanceID(dialogID)) << "the answered request's dialog is destroyed";
        EXPECT_EQ(nullptr, manager.GetDialogGameObject());
        EXPECT_NE("", TakeTrace()) << "the game's GUI runs again";
    }
}
