/*
 * Keeps the raw key, mouse and joystick state and a list of named axes, and answers queries about
 * both. The setters record raw input, ProcessInput merges the joysticks and then updates the axes
 * from that state, and InputEndFrame drops what belongs to one frame only. A frame therefore runs
 * setters, ProcessInput, queries, InputEndFrame, in that order. The default axes find their key
 * codes by name, so the key-name tables must exist before a manager is constructed or reset.
 */
#include "Runtime/Input/InputManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"

IMPLEMENT_OBJECT_SERIALIZE(InputManager)

// ------------------------------------------------------------------ bit sets

void KeyBitSet::Resize(int bitCount, bool value)
{
    // Example: shrinking from 40 to 35 bits keeps two words and masks the second with (1 << 3) - 1
    // = 7, so only bits 32 to 34 survive in it.
    const int old = m_BitCount;
    m_Words.resize((size_t(bitCount) + 31) / 32, 0);
    m_BitCount = bitCount;
    // Bits cut off in the last kept word are cleared, so that they neither
    // count for Any() nor come back when the set grows again.
    if (bitCount < old && (bitCount & 31))
        m_Words.back() &= (1u << (bitCount & 31)) - 1u;
    // Runs only when the set grows. m_BitCount must already hold the new size, because Set ignores
    // bits beyond it.
    for (int bit = old; bit < bitCount; ++bit)
        Set(bit, value);
}

void KeyBitSet::Set(int bit, bool value)
{
    if (bit < 0 || bit >= m_BitCount)
        return;
    // Example: code 323 is bit 3 of word 10, since 323 = 10 * 32 + 3.
    const uint32_t mask = 1u << (bit & 31);
    if (value)
        m_Words[size_t(bit) >> 5] |= mask;
    else
        m_Words[size_t(bit) >> 5] &= ~mask;
}

bool KeyBitSet::Test(int bit) const
{
    if (bit < 0 || bit >= m_BitCount)
        return false;
    return (m_Words[size_t(bit) >> 5] >> (bit & 31)) & 1u;
}

void KeyBitSet::Clear()
{
    for (uint32_t& word : m_Words)
        word = 0;
}

bool KeyBitSet::Any() const
{
    for (uint32_t word : m_Words)
        if (word)
            return true;
    return false;
}

// ------------------------------------------------------------- the manager

InputManager::InputManager(MemLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // The three sets share one size, so a code accepted by one is accepted by the others. 570
    // codes take 18 words.
    m_KeysHeld.Resize(kKeyCodeCount);
    m_KeysDownThisFrame.Resize(kKeyCodeCount);
    m_KeysUpThisFrame.Resize(kKeyCodeCount);
    m_JoystickAxes.assign(kJoystickRowCount, std::vector<float>(kJoystickAxisCount, 0.0f));
    MakeDefaultAxes();
}

void InputManager::RegisterClass()
{
    RegisterClassInfo();
    // Must run before the first manager is constructed. Without the tables every name resolves to
    // kKeyCodeNone and the default axes would be bound to no key.
    BuildKeyNameTable();
}

void InputManager::CleanupClass()
{
    DestroyKeyNameTable();
}

void InputManager::CheckConsistency()
{
    // Clears live input only; the configured axes keep their settings.
    ResetInputAxes();
}

void InputManager::Reset()
{
    Super::Reset();
    // MakeDefaultAxes only appends, so without this clear a reset would leave the old axes in
    // front of the new ones.
    m_Axes.clear();
    m_CompositionString.clear();
    MakeDefaultAxes();
}

void InputManager::MakeDefaultAxes()
{
    auto key = [](const char* name) { return GetKeyCodeByName(name); };
    // The returned reference points into m_Axes and may dangle after the next add, because
    // push_back can move the elements. Finish with one axis before adding another.
    auto add = [this](const char* name) -> InputAxis&
    {
        m_Axes.push_back(InputAxis(name));
        return m_Axes.back();
    };
    add("Horizontal").SetKeys(key("right"), key("left"), key("d"), key("a"));
    add("Vertical").SetKeys(key("up"), key("down"), key("w"), key("s"));
    add("Fire1").SetButton(key("left ctrl"), key("mouse 0"));
    add("Fire2").SetButton(key("left alt"), key("mouse 1"));
    add("Fire3").SetButton(key("left cmd"), key("mouse 2"));
    add("Jump").SetButton(key("space"), kKeyCodeNone);
    add("Mouse X").SetMouseAxis(0);
    add("Mouse Y").SetMouseAxis(1);
    add("Mouse ScrollWheel").SetMouseAxis(2);
    // From here names repeat on purpose: queries go over every axis of a name, so "Horizontal"
    // answers to the keys and to the joystick alike.
    add("Horizontal").SetJoystickAxis(0);
    InputAxis& vertical = add("Vertical");
    vertical.SetJoystickAxis(1);
    vertical.invert = true;
    add("Fire1").SetButton(key("joystick button 0"), kKeyCodeNone);
    add("Fire2").SetButton(key("joystick button 1"), kKeyCodeNone);
    add("Fire3").SetButton(key("joystick button 2"), kKeyCodeNone);
    add("Jump").SetButton(key("joystick button 3"), kKeyCodeNone);
}

void InputManager::SetKeyState(int code, bool down)
{
    // The old state is read before it is overwritten, so a repeated "down" report gives no second
    // down edge. A press and release within one frame sets both edge bits and leaves the key not
    // held; GetKey still reports it for that frame through the down bit.
    const bool held = m_KeysHeld.Test(code);
    if (down && !held)
        m_KeysDownThisFrame.Set(code, true);
    if (!down && held)
        m_KeysUpThisFrame.Set(code, true);
    m_KeysHeld.Set(code, down);
}

void InputManager::SetJoystickPosition(int joystick, int axis, float value)
{
    if (joystick < 0 || joystick >= int(m_JoystickAxes.size()))
        return;
    std::vector<float>& row = m_JoystickAxes[size_t(joystick)];
    if (axis < 0 || axis >= int(row.size()))
        return;
    // A value written to row 0 lasts only until the next ProcessInput, which rebuilds that row.
    row[size_t(axis)] = value;
}

float InputManager::GetJoystickPosition(int joystick, int axis) const
{
    if (joystick < 0 || joystick >= int(m_JoystickAxes.size()))
        return 0;
    const std::vector<float>& row = m_JoystickAxes[size_t(joystick)];
    if (axis < 0 || axis >= int(row.size()))
        return 0;
    return row[size_t(axis)];
}

namespace
{
// An axis name as queries compare it: the bytes and their count, measured
// once per query and compared with each stored name in place.
struct AxisName
{
    explicit AxisName(const char* name) : text(name), length(name ? std::strlen(name) : 0) {}
    bool Matches(const InputAxis& axis) const
    {
        // The lengths are compared first, so memcmp stays within both strings. A null query name
        // matches no axis.
        return text && axis.m_Name.size() == length && std::memcmp(axis.m_Name.data(), text, length) == 0;
    }
    const char* text;
    size_t length;
};
} // namespace

bool InputManager::GetButton(const char* name) const
{
    const AxisName wanted(name);
    // Axes of any type count here, while the down and up queries take key or button axes only. A
    // button set to kKeyCodeNone tests bit 0.
    for (const InputAxis& a : m_Axes)
        if (wanted.Matches(a) && (GetKey(a.positiveButton) || GetKey(a.negativeButton) || GetKey(a.altPositiveButton) ||
                                  GetKey(a.altNegativeButton)))
            return true;
    return false;
}

bool InputManager::GetButtonDown(const char* name) const
{
    const AxisName wanted(name);
    for (const InputAxis& a : m_Axes)
        if (wanted.Matches(a) && a.type == InputAxis::kKeyOrButton &&
            (GetKeyDown(a.positiveButton) || GetKeyDown(a.negativeButton) || GetKeyDown(a.altPositiveButton) ||
             GetKeyDown(a.altNegativeButton)))
            return true;
    return false;
}

bool InputManager::GetButtonUp(const char* name) const
{
    const AxisName wanted(name);
    // One released button is enough, even while another button of the same axis is still held.
    for (const InputAxis& a : m_Axes)
        if (wanted.Matches(a) && a.type == InputAxis::kKeyOrButton &&
            (GetKeyUp(a.positiveButton) || GetKeyUp(a.negativeButton) || GetKeyUp(a.altPositiveButton) ||
             GetKeyUp(a.altNegativeButton)))
            return true;
    return false;
}

// The largest magnitude wins; equal magnitudes keep the earlier axis.
float InputManager::GetAxis(const char* name) const
{
    const AxisName wanted(name);
    float result = 0;
    // Example: values -1 and 0.4 under one name give -1; the sign is kept.
    for (const InputAxis& a : m_Axes)
        if (wanted.Matches(a) && std::fabs(a.value) > std::fabs(result))
            result = a.value;
    return result;
}

float InputManager::GetAxisRaw(const char* name) const
{
    const AxisName wanted(name);
    float result = 0;
    for (const InputAxis& a : m_Axes)
    {
        if (!wanted.Matches(a))
            continue;
        // Only key or button axes supply their rawValue; the other types take part with the same
        // value that GetAxis reads.
        const float v = a.type == InputAxis::kKeyOrButton ? a.rawValue : a.value;
        if (std::fabs(v) > std::fabs(result))
            result = v;
    }
    return result;
}

void InputManager::ProcessInput(float deltaTime)
{
    // Row 0 (any joystick) takes, per axis, the value of largest magnitude.
    std::vector<float>& any = m_JoystickAxes[0];
    // Zeroed first, or the largest deflection of earlier frames would stay in the row.
    for (float& v : any)
        v = 0;
    for (size_t row = 1; row < m_JoystickAxes.size(); ++row)
    {
        const std::vector<float>& values = m_JoystickAxes[row];
        const size_t count = std::min(any.size(), values.size());
        // Example: 0.3 on joystick 1 and -0.8 on joystick 2 give -0.8 in row 0.
        for (size_t a = 0; a < count; ++a)
            if (std::fabs(values[a]) > std::fabs(any[a]))
                any[a] = values[a];
    }
    // Comes after the merge, since the axes update from this manager and must find row 0 complete.
    for (InputAxis& a : m_Axes)
        a.Update(*this, deltaTime);
}

void InputManager::InputEndFrame()
{
    // Held keys, joystick values and the mouse position carry over into the next frame.
    m_KeysDownThisFrame.Clear();
    m_KeysUpThisFrame.Clear();
    mouseDelta[0] = mouseDelta[1] = mouseDelta[2] = 0;
    m_InputString.clear();
}

void InputManager::ResetInputAxes()
{
    for (InputAxis& a : m_Axes)
    {
        a.value = 0;
        a.rawValue = 0;
    }
    // Held keys are dropped without an up edge. If such a key is reported down again it counts as
    // a new press, and its later release alone gives no up edge.
    m_KeysHeld.Clear();
    m_KeysDownThisFrame.Clear();
    m_KeysUpThisFrame.Clear();
    for (std::vector<float>& row : m_JoystickAxes)
        for (float& v : row)
            v = 0;
    mouseDelta[0] = mouseDelta[1] = mouseDelta[2] = 0;
}

namespace
{
FocusedGUIWindowQuery s_FocusedGUIWindowQuery = nullptr;
} // namespace

void SetFocusedGUIWindowQuery(FocusedGUIWindowQuery query)
{
    s_FocusedGUIWindowQuery = query;
}

bool InputManager::GetEatKeyPressOnTextFieldFocus() const
{
    // The query is called only when the stored flag is false.
    return m_EatKeyPressOnTextFieldFocus || (s_FocusedGUIWindowQuery && s_FocusedGUIWindowQuery());
}

InputManager* GetInputManagerPtr()
{
    return static_cast<InputManager*>(GetGameManagerOrNull(kInputManager));
}

InputManager& GetInputManager()
{
    // Requires that the manager exists; callers that may run earlier or later use
    // GetInputManagerPtr and test for null.
    return *GetInputManagerPtr();
}
