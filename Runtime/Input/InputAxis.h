#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Input/KeyNames.h"

class InputManager;

// Meta flag of the stored axis list and of the axis fields that carry it.
enum
{
    kInputAxisMetaFlag = 0x800
};

// One configured virtual axis: turns keys, mouse movement or a joystick axis
// into one smoothed value. Several axes may share a name.
class InputAxis
{
public:
    enum Type
    {
        kKeyOrButton = 0,
        kMouseMovement = 1,
        kJoystickAxis = 2
    };

    InputAxis() = default;
    explicit InputAxis(const char* name) : m_Name(name) {}
    virtual ~InputAxis() = default;
    InputAxis(const InputAxis&) = default;
    InputAxis& operator=(const InputAxis&) = default;

    // Presets used to build the default axes; each sets only its fields.
    void SetKeys(int positive, int negative, int altPositive, int altNegative);
    void SetButton(int positive, int altPositive);
    void SetMouseAxis(int mouseAxis);
    void SetJoystickAxis(int joystickAxis);

    // The per-frame update from the manager's key, mouse and joystick state.
    virtual void Update(const InputManager& input, float deltaTime);

    static const char* GetTypeString() { return "InputAxis"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    EngineString m_Name;
    EngineString descriptiveName;
    EngineString descriptiveNegativeName;
    int32_t positiveButton = 0;
    int32_t negativeButton = 0;
    int32_t altPositiveButton = 0;
    int32_t altNegativeButton = 0;
    int32_t joyNum = 0;
    int32_t type = kKeyOrButton;
    float value = 0;
    float rawValue = 0;
    int32_t axis = 0;
    float gravity = 0;
    float dead = 0.001f;
    float sensitivity = 0.1f;
    bool snap = false;
    bool invert = false;

private:
    void ApplyGravity(float deltaTime);
};

// A button is stored as its key name: writing turns the code into its name
// (an unnamed code gives the empty string), reading turns the name back into
// its code (an unknown name gives 0).
template <class TransferFunction>
void TransferKeyCodeAsName(TransferFunction& transfer, int32_t& code, const char* fieldName, uint32_t metaFlags)
{
    EngineString name;
    if (!transfer.IsReading())
        name = KeyCodeToName(code);
    transfer.Transfer(name, fieldName, metaFlags);
    if (transfer.IsReading())
        code = KeyNameToCode(name.c_str());
}

template <class TransferFunction> void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(descriptiveName, "descriptiveName");
    transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName");
    TransferKeyCodeAsName(transfer, negativeButton, "negativeButton", kInputAxisMetaFlag);
    TransferKeyCodeAsName(transfer, positiveButton, "positiveButton", kInputAxisMetaFlag);
    TransferKeyCodeAsName(transfer, altNegativeButton, "altNegativeButton", kInputAxisMetaFlag);
    TransferKeyCodeAsName(transfer, altPositiveButton, "altPositiveButton", kInputAxisMetaFlag);
    transfer.Transfer(gravity, "gravity");
    transfer.Transfer(dead, "dead");
    transfer.Transfer(sensitivity, "sensitivity", kInputAxisMetaFlag);
    transfer.Transfer(snap, "snap");
    transfer.Transfer(invert, "invert");
    transfer.Align();
    transfer.Transfer(type, "type", kInputAxisMetaFlag);
    transfer.Transfer(axis, "axis");
    transfer.Transfer(joyNum, "joyNum");
}
