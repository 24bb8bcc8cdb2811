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
// request with one error line, and so does its first pass for a mode it has
// no question for (which nobody could answer). The pass after the answer
// removes the dialog and the game's GUI behaviours run again.
TEST(AuthorizationDialog, APendingRequestRunsOnlyTheDialogUntilItIsAnswered)
{
    const std::string tooSmall = "The window is too small for the permission dialog; the request is denied.";
    const std::string unknownMode = "The permission dialog asks only for the web cam, the microphone or both; the "
                                    "request for mode 16 is denied.";
    struct Case
    {
        int width, height, mode;
        const std::string* deniedWith;
    };
    UserAuthorizationManager& manager = GetUserAuthorizationManager();
    manager.SetGrantedMode(0);
    for (const Case& c : {Case{640, 960, 1, nullptr}, Case{384, 600, 1, &tooSmall}, Case{600, 154, 2, &tooSmall},
                          Case{640, 960, 16, &unknownMode}})
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", mode " + std::to_string(c.mode));
        const bool deniedAtStart = c.deniedWith != nullptr;
        InstalledGUIServices installed;
        installed.screen.SetWindowSize(c.width, c.height);
        TestGameObject object;
        ScriptingInvocation set(TestClass("GUIProbe"), "SetMode");
        set.arguments.AddString("plain");
        set.InvokeDefault();
        MonoBehaviour* probe = object.AddScript("GUIProbe");
        probe->DoGUI(1, 0);
        TakeTrace();

        AsyncOperation* request = manager.RequestUserAuthorization(c.mode);
        ASSERT_EQ(c.mode, manager.GetRequestedMode());
        {
            LogCapture console;
            GetPlayerFrameServices().guiRepaint();
            const std::string text = console.Text();
            for (const std::string* line : {&tooSmall, &unknownMode})
            {
                const size_t at = text.find(*line);
                EXPECT_EQ(line == c.deniedWith, at != std::string::npos) << text;
                if (at != std::string::npos)
                    EXPECT_EQ(std::string::npos, text.find(*line, at + 1)) << "one error line\n" << text;
            }
        }
        Korva::GameObject* dialog = manager.GetDialogGameObject();
        ASSERT_NE(nullptr, dialog);
        EXPECT_EQ(1, dialog->GetHideFlags());
        MonoBehaviour* behaviour = CastToClass<MonoBehaviour>(dialog->FindComponentDerivedFrom(114));
        ASSERT_NE(nullptr, behaviour);
        MonoScript* script = CastToClass<MonoScript>(behaviour->GetScript());
        ASSERT_NE(nullptr, script);
        EXPECT_EQ("UserAuthorizationDialog", script->GetScriptClassName());
        EXPECT_TRUE(behaviour->IsStartCalled()) << "started before its first GUI pass";
        EXPECT_EQ("", TakeTrace()) << "the game's GUI waits while the dialog is open";
        EXPECT_EQ(deniedAtStart, request->IsDone());
        const int dialogID = dialog->GetInstanceID();

        if (!deniedAtStart)
        {
            GetPlayerFrameServices().guiRepaint();
            EXPECT_EQ(dialog, manager.GetDialogGameObject()) << "one dialog for the whole request";
            EXPECT_EQ("", TakeTrace());
            manager.ReplyToUserAuthorizationRequest(false);
            EXPECT_TRUE(request->IsDone());
        }
        EXPECT_FALSE(manager.HasUserAuthorization(c.mode));
        EXPECT_EQ(0, manager.GetRequestedMode());
        request->Release();

        GetPlayerFrameServices().guiRepaint();
        EXPECT_EQ(nullptr, ObjectFromInstanceID(dialogID)) << "the answered request's dialog is destroyed";
        EXPECT_EQ(nullptr, manager.GetDialogGameObject());
        EXPECT_NE("", TakeTrace()) << "the game's GUI runs again";
    }
    manager.SetGrantedMode(3);
}
