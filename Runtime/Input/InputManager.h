#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Input/InputAxis.h"
#include "Runtime/Input/KeyNames.h"

// A fixed set of key bits in 32-bit words: code c is bit (c mod 32) of word
// (c div 32).
class KeyBitSet
{
public:
    // Keeps the existing bits; new bits take `value`.
    void Resize(int bitCount, bool value = false);
    int GetBitCount() const { return m_BitCount; }
    // Bits outside the set read as clear and are not written.
    bool Test(int bit) const;
    void Set(int bit, bool value);
    void Clear();
    bool Any() const;

private:
    std::vector<uint32_t> m_Words;
    int m_BitCount = 0;
};

// The engine's input state for one frame (keys, mouse, joysticks) and the
// configured virtual axes. The shell writes raw input into it, the player
// loop updates the axes once a frame and clears the per-frame state at the
// frame's end, and scripts read it.
class InputManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(InputManager, GlobalGameManager, 13, "InputManager", false)
public:
    enum
    {
        kJoystickRowCount = 12,
        kJoystickAxisCount = 20
    };

    InputManager(MemLabel label, ObjectCreationMode mode);

    // Class set-up: the key-name tables live from registration to clean-up.
    static void RegisterClass();
    static void CleanupClass();

    void CheckConsistency() override;
    // Back to the 15 default axes.
    void Reset() override;
    DECLARE_OBJECT_SERIALIZE()

    // Appends the default axes (keys, buttons, mouse and joystick axes).
    void MakeDefaultAxes();

    static int GetKeyCodeByName(const char* name) { return KeyNameToCode(name); }
    static EngineString GetKeyName(int code) { return KeyCodeToName(code); }

    // Raw input, reported by the shell for every transition. Codes must be
    // valid (0 to 569); the script-facing calls check them first.
    void SetKeyState(int code, bool down);
    // Held now, or went down during this frame.
    bool GetKey(int code) const { return m_KeysHeld.Test(code) || m_KeysDownThisFrame.Test(code); }
    bool GetKeyDown(int code) const { return m_KeysDownThisFrame.Test(code); }
    bool GetKeyUp(int code) const { return m_KeysUpThisFrame.Test(code); }
    bool GetAnyKey() const { return m_KeysHeld.Any() || m_KeysDownThisFrame.Any(); }
    bool GetAnyKeyDown() const { return m_KeysDownThisFrame.Any(); }

    // Joystick values; out-of-range indices are ignored (read as 0). Row 0
    // is any joystick, rebuilt every frame from the others.
    void SetJoystickPosition(int joystick, int axis, float value);
    float GetJoystickPosition(int joystick, int axis) const;

    // Queries over every axis with the name; an unknown name gives 0 / false.
    bool GetButton(const char* name) const;
    bool GetButtonDown(const char* name) const;
    bool GetButtonUp(const char* name) const;
    float GetAxis(const char* name) const;
    float GetAxisRaw(const char* name) const;

    // The frame: the axes are updated with the time manager's frame delta
    // time, then the per-frame state is cleared at the frame's end.
    void ProcessInput(float deltaTime);
    void InputEndFrame();
    // Releases every axis, key and joystick value (the mouse position stays).
    void ResetInputAxes();

    std::vector<InputAxis>& GetAxes() { return m_Axes; }
    const std::vector<InputAxis>& GetAxes() const { return m_Axes; }

    // Mouse movement (x, y, scroll wheel) of this frame and position in
    // screen pixels; the shell writes them directly.
    float mouseDelta[3] = {0, 0, 0};
    float mousePosition[2] = {0, 0};

    const EngineString& GetInputString() const { return m_InputString; }
    const EngineString& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionString(const EngineString& text) { m_CompositionString = text; }
    const float* GetCompositionCursorPos() const { return m_CompositionCursorPos; }
    void SetCompositionCursorPos(float x, float y)
    {
        m_CompositionCursorPos[0] = x;
        m_CompositionCursorPos[1] = y;
    }
    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool input) { m_TextFieldInput = input; }
    // The stored flag, or true while the GUI has a window list with a focused
    // window (asked through the GUI's query, once it is installed).
    bool GetEatKeyPressOnTextFieldFocus() const;
    void SetEatKeyPressOnTextFieldFocus(bool eat) { m_EatKeyPressOnTextFieldFocus = eat; }
    int GetIMECompositionMode() const { return m_IMECompositionMode; }
    void SetIMECompositionMode(int mode) { m_IMECompositionMode = mode; }
    bool GetIMEIsSelected() const { return m_IMEIsSelected; }
    // Set by the scripts' quit request, cleared by its cancel; the frame
    // driver quits when it is set after a frame.
    bool GetQuitRequested() const { return m_QuitRequested; }
    void SetQuitRequested(bool quit) { m_QuitRequested = quit; }
    bool GetSimulateMouseWithTouches() const { return m_SimulateMouseWithTouches; }
    void SetSimulateMouseWithTouches(bool simulate) { m_SimulateMouseWithTouches = simulate; }

private:
    std::vector<InputAxis> m_Axes;
    KeyBitSet m_KeysHeld;
    KeyBitSet m_KeysDownThisFrame;
    KeyBitSet m_KeysUpThisFrame;
    std::vector<std::vector<float>> m_JoystickAxes;
    EngineString m_InputString;
    EngineString m_CompositionString;
    float m_CompositionCursorPos[2] = {0, 0};
    bool m_TextFieldInput = false;
    bool m_EatKeyPressOnTextFieldFocus = true;
    int32_t m_IMECompositionMode = 0;
    bool m_IMEIsSelected = false;
    bool m_QuitRequested = false;
    bool m_SimulateMouseWithTouches = true;
};

template <class TransferFunction> void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Axes, "m_Axes", kInputAxisMetaFlag);
}

// The GUI's answer to "the current GUI state holds a window list and one of
// its windows has the focus"; installed by the GUI at start-up (null: no GUI
// windows, so the answer is false).
typedef bool (*FocusedGUIWindowQuery)();
void SetFocusedGUIWindowQuery(FocusedGUIWindowQuery query);

// The global input manager (manager index 1); GetInputManagerPtr is null
// while it does not exist.
InputManager* GetInputManagerPtr();
InputManager& GetInputManager();
