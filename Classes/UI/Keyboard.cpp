#include "Classes/UI/Keyboard.h"

namespace
{
struct KeyboardState
{
    std::string initialText;
    std::string text;
    int keyboardType = 0;
    bool multiline = false;
    bool active = false;
    bool done = false;
    bool canceled = false;
};
KeyboardState s_Keyboard;
bool s_InputHidden = false;
} // namespace

void ShowKeyboard(int type, bool, bool multiline, bool, bool, const char* text, const char*)
{
    if (s_Keyboard.active)
        DismissKeyboard();
    s_Keyboard.initialText = text ? text : "";
    s_Keyboard.text = s_Keyboard.initialText;
    s_Keyboard.keyboardType = (type >= 0 && type <= 7) ? type : 0;
    s_Keyboard.multiline = multiline;
    s_Keyboard.active = true;
    s_Keyboard.done = false;
    s_Keyboard.canceled = false;
}

void DismissKeyboard()
{
    if (!s_Keyboard.active)
        return;
    s_Keyboard.active = false;
    s_Keyboard.done = true;
}

void SetKeyboardText(const char* text)
{
    s_Keyboard.text = text ? text : "";
}

std::string GetKeyboardText()
{
    return s_Keyboard.canceled ? s_Keyboard.initialText : s_Keyboard.text;
}

bool IsKeyboardActive()
{
    return s_Keyboard.active;
}

bool IsKeyboardDone()
{
    return s_Keyboard.done;
}

bool WasKeyboardCanceled()
{
    return s_Keyboard.canceled;
}

void SetKeyboardInputHidden(bool hidden)
{
    s_InputHidden = hidden;
}

bool IsKeyboardInputHidden()
{
    return s_InputHidden;
}

void GetKeyboardArea(float* x, float* y, float* width, float* height)
{
    *x = *y = *width = *height = 0.0f;
}

void TouchScreenKeyboard_InternalConstructorHelper(KeyboardRecord* record, const char* text, int type,
                                                   bool autocorrection, bool multiline, bool secure, bool alert,
                                                   const char* placeholder)
{
    record->keyboardType = type;
    record->placeholder = placeholder ? placeholder : "";
    record->autocorrection = autocorrection;
    record->multiline = multiline;
    record->secure = secure;
    record->alert = alert;
    ShowKeyboard(type, autocorrection, multiline, secure, alert, text, placeholder);
}

void TouchScreenKeyboard_Destroy(KeyboardRecord* record)
{
    record->placeholder.clear();
    record->placeholder.shrink_to_fit();
}

bool TouchScreenKeyboard_get_active()
{
    return IsKeyboardActive();
}

void TouchScreenKeyboard_set_active(KeyboardRecord* record, int active)
{
    if (active == 1)
        ShowKeyboard(record->keyboardType, record->autocorrection, record->multiline, record->secure, record->alert,
                     nullptr, record->placeholder.c_str());
    else
        DismissKeyboard();
}

bool TouchScreenKeyboard_get_visible()
{
    return IsKeyboardActive();
}

bool TouchScreenKeyboard_get_done()
{
    return IsKeyboardDone();
}

bool TouchScreenKeyboard_get_wasCanceled()
{
    return WasKeyboardCanceled();
}

bool TouchScreenKeyboard_get_hideInput()
{
    return IsKeyboardInputHidden();
}

void TouchScreenKeyboard_set_hideInput(bool hidden)
{
    SetKeyboardInputHidden(hidden);
}

std::string TouchScreenKeyboard_get_text()
{
    return GetKeyboardText();
}

void TouchScreenKeyboard_set_text(const char* text)
{
    SetKeyboardText(text);
}

void TouchScreenKeyboard_get_area(float* x, float* y, float* width, float* height)
{
    GetKeyboardArea(x, y, width, height);
}

void HideKeyboard()
{
    DismissKeyboard();
}
