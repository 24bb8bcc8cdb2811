#pragma once

#include <string>

class TextInputView;
class ToolbarView;
class PlatformView;
class PlatformNotification;
struct PlatformRect;

// The on-screen keyboard for the managed TouchScreenKeyboard, with an input
// line above it: a text field in a toolbar for single-line input, a text
// view for multi-line input. One controller owns these views, follows the
// platform keyboard's notifications and holds what scripts read each frame.
// Main thread only.
struct KeyboardShowRequest
{
    const char* text = nullptr; // may be null
    const char* placeholder = "";
    int keyboardType = 0;
    int autocorrectionType = 0; // 0 default, 1 off
    int keyboardAppearance = 0; // 0 default, 1 alert
    bool multiline = false;
    bool secure = false;
};

class KeyboardDelegate
{
public:
    // Creates the single instance at launch (an existing one is kept and an
    // assertion reported).
    static void Initialize();
    static KeyboardDelegate* Instance();
    static bool Exists();
    static void StartReorientation();
    static void FinishReorientation();

    KeyboardDelegate();
    ~KeyboardDelegate();

    void Show(const KeyboardShowRequest& request);
    void ShowUI();
    void Hide();
    void PositionInput(const PlatformRect& rect, float x, float y);
    void SetInputHidden(bool flag);
    void UpdateInputHidden();
    std::string GetText() const;
    void SetText(const char* text);
    bool IsActive() const { return m_Active; }
    bool IsMultiline() const { return m_Multiline; }
    bool IsDone() const { return m_Done; }
    bool WasCanceled() const { return m_Canceled; }

    // Return, Done and Cancel.
    bool TextFieldShouldReturn();
    void TextInputDone();
    void TextInputCancel();

    void KeyboardDidShow(const PlatformNotification& n);
    void KeyboardWillHide();
    void KeyboardDidChangeFrame(const PlatformNotification& n);

    // The views, for the shell's reorientation and for tests.
    TextInputView* TextView() const { return m_TextView; }
    TextInputView* TextField() const { return m_TextField; }
    TextInputView* InputView() const { return m_InputView; }
    ToolbarView* Toolbar() const { return m_Toolbar; }
    bool InputHidden() const { return m_InputHidden; }

private:
    TextInputView* m_TextView;
    TextInputView* m_TextField;
    TextInputView* m_InputView = nullptr;
    ToolbarView* m_Toolbar;
    std::string m_InitialText;
    int m_KeyboardType = 0;
    bool m_InputHidden = false;
    bool m_Multiline = false;
    bool m_Active = false;
    bool m_Done = false;
    // Counts requests and hidings: the deferred showing of a request runs
    // only while no later request or hiding has come.
    unsigned long m_RequestSerial = 0;
    bool m_Canceled = false;
};

// Shows the keyboard for a request: type 0 to 7, the flags, the initial text
// (null for none) and the placeholder. A keyboard that is up is first hidden.
void ShowKeyboard(int type, bool autocorrection, bool multiline, bool secure, bool alert, const char* text,
                  const char* placeholder);
// Hides the keyboard: the request is done.
void DismissKeyboard();
void SetKeyboardText(const char* text);
// The initial text when the request was cancelled, else the current text.
std::string GetKeyboardText();
bool IsKeyboardActive();
bool IsKeyboardDone();
bool WasKeyboardCanceled();
void SetKeyboardInputHidden(bool hidden);
bool IsKeyboardInputHidden();
// The keyboard's rectangle in main-view points; all 0 while none is shown.
void GetKeyboardArea(float* x, float* y, float* width, float* height);

// The engine's keyboard record behind one managed keyboard object.
struct KeyboardRecord
{
    int keyboardType = 0;
    std::string placeholder;
    bool autocorrection = true;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
};

// The native side of the managed keyboard object.
void TouchScreenKeyboard_InternalConstructorHelper(KeyboardRecord* record, const char* text, int type,
                                                   bool autocorrection, bool multiline, bool secure, bool alert,
                                                   const char* placeholder);
void TouchScreenKeyboard_Destroy(KeyboardRecord* record);
bool TouchScreenKeyboard_get_active();
void TouchScreenKeyboard_set_active(KeyboardRecord* record, int active);
bool TouchScreenKeyboard_get_visible();
bool TouchScreenKeyboard_get_done();
bool TouchScreenKeyboard_get_wasCanceled();
bool TouchScreenKeyboard_get_hideInput();
void TouchScreenKeyboard_set_hideInput(bool hidden);
std::string TouchScreenKeyboard_get_text();
void TouchScreenKeyboard_set_text(const char* text);
void TouchScreenKeyboard_get_area(float* x, float* y, float* width, float* height);
// The player calls it when the keyboard must go (a level load starts).
void HideKeyboard();
