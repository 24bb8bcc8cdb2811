// The text editor and the GUI's text fields on the real runtime: editing
// operations and key bindings as a table of cases, and OnGUI text fields
// fed by queued key events and by the shell's on-screen keyboard.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "Classes/ScreenManagerIPhone.h"
#include "Classes/UI/Keyboard.h"
#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Geometry/Text/Font.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows/GUIWindow.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/ScriptBehaviourModules.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Mono/Scripting/ScriptComponentFixture.h"

using namespace ScriptComponentFixture;

namespace
{
struct EditCase
{
    const char* text;
    int cursor;
    int anchor;
    const char* steps;
    // "text|cursor,anchor|returns|clipboard"
    const char* expected;
};

std::string Apply(const EditCase& c)
{
    ScriptingArgumentList arguments;
    arguments.AddString(c.text);
    arguments.AddInt(c.cursor);
    arguments.AddInt(c.anchor);
    arguments.AddString(c.steps);
    return CallStaticString("TextEditorProbes", "Apply", &arguments);
}
} // namespace

TEST(TextEditorOperations, EditsMovesAndSelections)
{
    const EditCase cases[] = {
        // The apostrophe is a word character.
        {"it's a", 0, 0, "clip:;MoveWordRight", "it's a|4,4|F|"},
        {"abc", 0, 0, "clip:;Backspace", "abc|0,0|F|"},
        {"abc", 2, 2, "clip:;Backspace", "ac|1,1|T|"},
        // A word and the spaces after it go in one step.
        {"abc   ", 6, 6, "clip:;DeleteWordBack", "|0,0|T|"},
        {"ab, cd", 0, 0, "clip:;DeleteWordForward;DeleteWordForward", "cd|0,0|TT|"},
        {"one\ntwo", 7, 7, "clip:;DeleteLineBack", "one\n|4,4|T|"},
        {"ab", 2, 2, "clip:;Delete;MoveTextStart;Delete", "b|0,0|FFT|"},
        // A selection collapses to its lower or higher end.
        {"abcdefg", 5, 2, "clip:;MoveLeft", "abcdefg|2,2|F|"},
        {"abcdefg", 2, 5, "clip:;MoveRight", "abcdefg|5,5|F|"},
        {"ab", 2, 2, "clip:;MoveRight", "ab|2,2|F|"},
        {"one\ntwo\nsix", 5, 5, "clip:;MoveLineEnd", "one\ntwo\nsix|7,7|F|"},
        {"one\ntwo\nsix", 5, 5, "clip:;MoveLineStart", "one\ntwo\nsix|4,4|F|"},
        {"one\ntwo\nsix", 1, 1, "clip:;MoveParagraphForward;MoveParagraphForward", "one\ntwo\nsix|7,7|FF|"},
        {"one\ntwo\nsix", 9, 9, "clip:;MoveParagraphBackward;MoveParagraphBackward", "one\ntwo\nsix|4,4|FF|"},
        {"a   b", 0, 0, "clip:;MoveToStartOfNextWord", "a   b|4,4|F|"},
        {"ab cd", 5, 5, "clip:;MoveToEndOfPreviousWord", "ab cd|3,3|F|"},
        // A word selection towards the anchor stops on it.
        {"abcd", 3, 1, "clip:;SelectWordLeft", "abcd|1,1|F|"},
        {"ab\ncd", 0, 1, "clip:;SelectParagraphForward", "ab\ncd|1,1|F|"},
        {"abc", 1, 1, "clip:;SelectTextEnd", "abc|3,1|F|"},
        {"abc", 2, 2, "clip:;SelectAll;SelectNone", "abc|0,0|FF|"},
        // A double click selects the word; the next select-left first turns
        // the selection round.
        {"foo bar baz", 5, 5, "clip:;word;selected;SelectLeft", "foo bar baz|3,7|[bar]F|"},
        {"ab\ncd\nef", 4, 4, "clip:;paragraph", "ab\ncd\nef|6,3||"},
        {"abc", 3, 3, "clip:;backup;Backspace;undo", "abc|3,3|T|"},
        // Operations without an implementation change nothing.
        {"abc", 1, 1, "clip:;MovePageUp;ScrollPageDown", "abc|1,1|FF|"},
    };
    for (const EditCase& c : cases)
        EXPECT_EQ(c.expected, Apply(c)) << c.text << " / " << c.steps;
}

// A script may leave the cursor or the anchor outside the text (negative, or
// past its end after the text got shorter). The operations work on the
// indices clamped to the text and never raise.
TEST(TextEditorOperations, IndicesOutsideTheTextAreClamped)
{
    const EditCase cases[] = {
        {"abc def", 100, 100, "clip:;DeleteWordBack", "abc |4,4|T|"},
        {"abc def", -1, -1, "clip:;DeleteWordBack", "abc def|0,0|F|"},
        {"abc def", 100, 2, "clip:;DeleteWordBack", "ab|2,2|T|"},
        {"one\ntwo", 100, 100, "clip:;DeleteLineBack", "one\n|4,4|T|"},
        {"one\ntwo", 8, 8, "clip:;DeleteLineBack", "one\n|4,4|T|"},
        {"one\ntwo", -1, -1, "clip:;DeleteLineBack", "one\ntwo|0,0|F|"},
        {"one\ntwo", -5, 2, "clip:;DeleteLineBack", "e\ntwo|0,0|T|"},
        {"abc", -1, -1, "clip:;Delete", "bc|0,0|T|"},
        {"abc", 100, 100, "clip:;Backspace", "ab|2,2|T|"},
        {"abc", 100, 100, "clip:;MoveLeft", "abc|2,2|F|"},
        {"abc", -1, 100, "clip:;Copy", "abc|0,3|F|abc"},
    };
    for (const EditCase& c : cases)
        EXPECT_EQ(c.expected, Apply(c)) << c.text << " " << c.cursor << "," << c.anchor << " / " << c.steps;
    for (const char* text : {"ab cd\nef", "", "x"})
    {
        ScriptingArgumentList arguments;
        arguments.AddString(text);
        EXPECT_EQ("", CallStaticString("TextEditorProbes", "OutOfRangeIndices", &arguments)) << '"' << text << '"';
    }
}

// Copy, cut and paste go through the shell's system clipboard.
TEST(TextEditorOperations, ClipboardThroughTheShell)
{
    const EditCase cases[] = {
        {"hello world", 0, 5, "clip:;Copy;MoveTextEnd;Paste", "hello worldhello|16,16|FFT|hello"},
        {"hello world", 5, 11, "clip:;Cut", "hello|5,5|T| world"},
        // An empty clipboard pastes nothing and keeps the selection.
        {"abcdef", 1, 4, "clip:;Paste", "abcdef|1,4|F|"},
        // A password field neither copies nor cuts.
        {"secret", 0, 6, "clip:old;password;Copy;Cut", "secret|0,6|FF|old"},
    };
    for (const EditCase& c : cases)
        EXPECT_EQ(c.expected, Apply(c)) << c.text << " / " << c.steps;
    SetSystemCopyBuffer("from the shell");
    EXPECT_EQ("xfrom the shell|15,15|T|from the shell", Apply({"x", 1, 1, "Paste", ""}));
}

TEST(TextEditorKeys, TheKeyTableOfThisPlayer)
{
    const EditCase cases[] = {
        {"abc def", 7, 7, "clip:;key:^left;key:#left;key:backspace", "abcdef|3,3|TTT|"},
        {"abc def", 0, 0, "clip:;key:^right;key:#right;key:#right", "abc def|5,3|TTT|"},
        {"abc", 1, 1, "clip:;key:^a;key:^c", "abc|0,3|TT|abc"},
        {"abc", 0, 3, "clip:;key:#delete;key:#insert;key:#insert", "abcabc|6,6|TTT|abc"},
        {"abc def", 7, 7, "clip:;key:^backspace;key:delete", "abc |4,4|TT|"},
        {"one\ntwo", 7, 7, "clip:;key:%backspace", "one\n|4,4|T|"},
        // Keys without a binding are not handled.
        {"abc", 1, 1, "clip:;key:f5;key:a", "abc|1,1|FF|"},
    };
    for (const EditCase& c : cases)
        EXPECT_EQ(c.expected, Apply(c)) << c.text << " / " << c.steps;
    EXPECT_EQ("True,2,True", CallStaticString("TextEditorProbes", "CapsLockKey")) << "caps lock is ignored and kept";
    EXPECT_EQ("True,True,-1,0,0", CallStaticString("TextEditorProbes", "Defaults"));
}

// Vertical moves keep the cursor's column (in a field away from the left
// edge, also after the field was drawn); graphical line moves find the
// line's ends. The text is measured with a real font.
TEST(TextEditorOperations, VerticalAndGraphicalLineMovesMeasureTheText)
{
    const int savedMaxTextureSize = gGraphicsCaps.maxTextureSize;
    gGraphicsCaps.maxTextureSize = 8192;
    std::ifstream in("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", std::ios::binary);
    Font* font = static_cast<Font*>(NewObject(Font::GetClassIDStatic()));
    Texture2D* texture = static_cast<Texture2D*>(NewObject(Texture2D::GetClassIDStatic()));
    font->SetConvertCase(Font::kDynamicFont);
    font->SetFontSize(16);
    font->SetLineSpacing(19.0f);
    font->GetFontData().assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    font->SetTexture(PPtr<Texture>(texture->GetInstanceID()));
    font->PostLoad(1);

    ScriptingArgumentList arguments;
    arguments.AddObject(GetOrCreateManagedWrapper(font));
    EXPECT_EQ("MoveDown=6,6 MoveDown=10,10 MoveUp=6,6 SelectUp=2,6 MoveGraphicalLineEnd=7,7 "
              "MoveGraphicalLineStart=4,4",
              CallStaticString("TextEditorLayoutProbes", "VerticalMoves", &arguments));

    DestroyTestObject(texture);
    DestroyTestObject(font);
    gGraphicsCaps.maxTextureSize = savedMaxTextureSize;
}

namespace
{
// The GUI module and a screen for the test's lifetime, as the player
// installs them at start-up.
struct TextFieldGUI
{
    TextFieldGUI() : gui(GetScriptGUIServices()), frame(GetPlayerFrameServices())
    {
        static MonoScript* skinScript = CreateMonoScriptForClass(TestClass("GUISkin", "KorvaEngine"));
        (void)skinScript;
        if (!KeyboardDelegate::Exists())
            KeyboardDelegate::Initialize();
        if (!GetGameManagerOrNull(kInputManager))
        {
            ownedInput = static_cast<InputManager*>(
                CreateObjectFromClassID(InputManager::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
            ownedInput->Reset();
            SetGameManagerAtIndex(kInputManager, ownedInput);
        }
        InstallIMGUIServices();
        TakeTrace();
    }
    ~TextFieldGUI()
    {
        DismissKeyboard();
        GetGUIState().keyboardControl = 0;
        GetScriptGUIServices() = gui;
        GetPlayerFrameServices() = frame;
        if (ownedInput)
        {
            SetGameManagerAtIndex(kInputManager, nullptr);
            DeleteObject(ownedInput);
        }
    }
    InputManager* ownedInput = nullptr;
    ScriptGUIServices gui;
    PlayerFrameServices frame;
    struct Screen : ScreenManager
    {
        Screen() { SetWindowSize(640, 960); }
    } screen;
};

InputEventRecord Mouse(int type, float x, float y)
{
    InputEventRecord e;
    e.type = type;
    e.mousePosition[0] = x;
    e.mousePosition[1] = y;
    return e;
}

// A key press as the shell reports it: editing keys carry the function-key
// modifier, typed characters their character.
InputEventRecord Key(int keycode, uint16_t character, int modifiers = 0)
{
    InputEventRecord e;
    e.type = kGUIKeyDown;
    e.keycode = static_cast<uint16_t>(keycode);
    e.character = character;
    e.modifiers = modifiers;
    return e;
}

const int kFunctionKey = 64;
const int kLeftArrow = 276;
const int kRightArrow = 275;
const int kBackspace = 8;

void Reset(const char* text, const char* password, int maxLength)
{
    ScriptingInvocation reset(TestClass("TextFieldScript"), "Reset");
    reset.arguments.AddString(text);
    reset.arguments.AddString(password);
    reset.arguments.AddInt(maxLength);
    reset.InvokeDefault();
}

std::string Send(const InputEventRecord& e)
{
    GetGUIManager().QueueEvent(e);
    GetGUIManager().ProcessQueuedEvents();
    return TakeTrace();
}

std::string Repaint()
{
    GetPlayerFrameServices().guiRepaint();
    return TakeTrace();
}
} // namespace

// A press focuses the field; key presses leave it alone (no edit, no
// changed, the event stays unused for the controls after it): its text comes
// from the on-screen keyboard only, cut to the maximum length.
TEST(GUITextField, KeyPressesLeaveTheFocusedFieldToTheOnScreenKeyboard)
{
    TextFieldGUI installed;
    TestGameObject object;
    Reset("hello", "pw", 7);
    MonoBehaviour* script = object.AddScript("TextFieldScript");
    script->DoGUI(1, 0);
    TakeTrace();

    EXPECT_EQ("", Send(Mouse(kGUIMouseDown, 10, 10)));
    EXPECT_EQ("", Send(Mouse(kGUIMouseUp, 10, 10)));
    EXPECT_EQ(0, GetGUIState().GetHotControl()) << "the release gives the mouse back";
    for (const InputEventRecord& key :
         {Key(kRightArrow, 0, kFunctionKey), Key('!', '!'), Key(kBackspace, 0, kFunctionKey), Key('\n', '\n')})
        EXPECT_EQ("KeyDown:hello:pw:False:unused;", Send(key)) << key.keycode;
    EXPECT_EQ("Repaint:hello:pw:False:unused;", Repaint());
    SetKeyboardText("hello!?x");
    EXPECT_EQ("Repaint:hello!?:pw:False:unused;", Repaint()) << "seven characters at most";
    ASSERT_NE(nullptr, GetInputManagerPtr());
    EXPECT_TRUE(GetInputManagerPtr()->GetTextFieldInput()) << "a focused field repaints as text input";
    script->SetEnabled(false);
}

// The press opens the on-screen keyboard; each repaint shows its text, and
// changed comes only with the repaint that sees it done.
TEST(GUITextField, TheOnScreenKeyboardHandsItsTextBackWhenDone)
{
    TextFieldGUI installed;
    TestGameObject object;
    Reset("hello", "pw", -1);
    MonoBehaviour* script = object.AddScript("TextFieldScript");
    script->DoGUI(1, 0);
    TakeTrace();

    Send(Mouse(kGUIMouseDown, 10, 10));
    Send(Mouse(kGUIMouseUp, 10, 10));
    ASSERT_TRUE(IsKeyboardActive());
    EXPECT_EQ("hello", GetKeyboardText());
    SetKeyboardText("typed");
    EXPECT_EQ("Repaint:typed:pw:False:unused;", Repaint());
    SetKeyboardText("typed on screen");
    EXPECT_EQ("Repaint:typed on screen:pw:False:unused;", Repaint());
    DismissKeyboard();
    EXPECT_EQ("Repaint:typed on screen:pw:True:unused;", Repaint());
    // The keyboard is dropped: later keyboard text no longer reaches the field.
    SetKeyboardText("ignored");
    EXPECT_EQ("Repaint:typed on screen:pw:False:unused;", Repaint());
    script->SetEnabled(false);
}

// The password field opens the keyboard on the clear password as secure
// text and takes the keyboard's text when it is done.
TEST(GUITextField, PasswordFieldTakesTheKeyboardsTextWhenDone)
{
    TextFieldGUI installed;
    TestGameObject object;
    Reset("", "pw", -1);
    MonoBehaviour* script = object.AddScript("TextFieldScript");
    script->DoGUI(1, 0);
    TakeTrace();

    Send(Mouse(kGUIMouseDown, 10, 50));
    Send(Mouse(kGUIMouseUp, 10, 50));
    EXPECT_EQ("pw", GetKeyboardText()) << "the keyboard gets the password, not the mask";
    EXPECT_EQ("KeyDown::pw:False:unused;", Send(Key('1', '1')));
    SetKeyboardText("pw1");
    EXPECT_EQ("Repaint::pw:False:unused;", Repaint()) << "the password changes when the keyboard is done";
    DismissKeyboard();
    EXPECT_EQ("Repaint::pw1:True:unused;", Repaint());
    script->SetEnabled(false);
}

// A focused GUI window makes key presses count as typed into a text field.
TEST(GUITextField, AFocusedWindowEatsKeyPresses)
{
    TextFieldGUI installed;
    InputManager* input = GetInputManagerPtr();
    ASSERT_NE(nullptr, input);
    const bool saved = input->GetEatKeyPressOnTextFieldFocus();
    input->SetEatKeyPressOnTextFieldFocus(false);
    GUIWindowCallbacks callbacks = GetGUIWindowCallbacks();
    GetGUIWindowCallbacks().callWindow = [](GUIState&, GUIWindow&) {};
    GetGUIWindowCallbacks().releaseReferences = nullptr;

    GUIState& state = GetGUIState();
    EXPECT_FALSE(input->GetEatKeyPressOnTextFieldFocus()) << "no window has the focus";
    state.Event().type = kGUILayout;
    BeginWindows(state, true, true);
    GUIWindowReferences refs;
    refs.callback = 1;
    DoWindow(state, 7, Rectf(0, 0, 100, 100), refs, GUIContent(), nullptr, false, false);
    GUIClip::BeginOnGUI(state.clipState, state.Event());
    EndWindows(state, true);
    GUIClip::EndOnGUI(state.clipState, state.Event());
    EXPECT_FALSE(input->GetEatKeyPressOnTextFieldFocus()) << "a window without the focus";
    FocusWindow(state, 7);
    EXPECT_TRUE(input->GetEatKeyPressOnTextFieldFocus()) << "the focused window";

    state.windows.reset();
    GetGUIWindowCallbacks() = callbacks;
    input->SetEatKeyPressOnTextFieldFocus(saved);
}

// One of the four single-line layout forms edits several lines, as the GUI
// text field of the same shape does; the text blocks all do; the masked
// entry is a password field and returns the password.
TEST(GUITextField, LayoutFormsChooseSingleOrMultipleLines)
{
    TextFieldGUI installed;
    TestGameObject object;
    MonoBehaviour* script = object.AddScript("LayoutTextEntries");
    script->DoGUI(1, 0);
    TakeTrace();
    EXPECT_EQ("pw;", Repaint());
    EXPECT_EQ("SSSMMMMMP", CallStaticString("LayoutTextEntries", "Flags"));
    script->SetEnabled(false);
}
