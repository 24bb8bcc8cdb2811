#pragma once

#include <string>

// The on-screen keyboard's entry points. This platform has no on-screen
// keyboard yet: the entry points keep the state a shown keyboard would have
// (its text, whether it is up, done or cancelled, the hide-input setting),
// so scripts that open one read consistent answers; its area stays empty
// because nothing is drawn.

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
