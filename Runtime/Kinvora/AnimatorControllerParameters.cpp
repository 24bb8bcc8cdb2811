/*
 * Looks up a controller parameter by name hash and reads or writes its value in the animator's
 * value arrays. The public getters and setters fix the C++ type and the accepted parameter types,
 * and one shared path then does the lookup, the curve check for writes, the type check and the
 * bounds check, in that order. The first check that fails decides the result code. Nothing is
 * cached between calls, so each call works on the pointers in the access struct it is given.
 */
#include "Runtime/Kinvora/AnimatorControllerParameters.h"

#include <type_traits>

#include "Runtime/Kinvora/ValueArray.h"

using namespace kinvora;

namespace
{
// The parameter's entry, or a result code other than kParameterDone.
int AcpFind(const ControllerParameterAccess& access, uint32_t id, const ValueConstant*& out)
{
    // A missing clip set is no error here; it only means that no parameter counts as curve-driven.
    if (!access.constant || !access.values)
        return kParameterAnimatorNotInitialized;
    const int32_t index = FindValueIndex(access.constant, id);
    if (index < 0)
        return kParameterDoesNotExist;
    // Set only on success, so callers must test the result before they use the entry.
    out = &access.constant->m_ValueArray[uint32_t(index)];
    return kParameterDone;
}

// Call only after AcpFind has succeeded, as the constant is not checked for null here. The clip
// set's index array runs parallel to the constant's entries: with m_ValueCount 4, entry 2 holding
// 7 is driven, entry 2 holding -1 is not, and entry 5 counts as undriven.
bool AcpDrivenByCurve(const ControllerParameterAccess& access, uint32_t id)
{
    const int32_t index = FindValueIndex(access.constant, id);
    const ControllerClipSet* set = access.clipSet;
    return set && index >= 0 && uint32_t(index) < set->m_ValueCount && set->m_ValueIndexArray[index] != -1;
}

// The slot of a parameter of one of the given types; slots outside the
// value array (a constant that does not fit its values) read as missing.
template <class T>
int AcpSlot(const ControllerParameterAccess& access, uint32_t id, uint32_t typeA, uint32_t typeB, bool writing,
            T*& slot)
{
    const ValueConstant* parameter = nullptr;
    int result = AcpFind(access, id, parameter);
    if (result != kParameterDone)
        return result;
    // A write to a curve-driven parameter is refused as such before its
    // type is looked at.
    if (writing && AcpDrivenByCurve(access, id))
        return kParameterControlledByCurve;
    if (parameter->m_Type != typeA && parameter->m_Type != typeB)
        return kParameterTypeMismatch;
    ValueArray& v = *access.values;
    // m_Index counts within the array of the parameter's own type, not within m_ValueArray: the
    // third entry can be the first float and then has m_Index 0.
    if constexpr (sizeof(T) == 1)
        slot = parameter->m_Index < v.m_BoolCount ? v.m_BoolValues.Get() + parameter->m_Index : nullptr;
    else if constexpr (std::is_same<T, float>::value)
        slot = parameter->m_Index < v.m_FloatCount ? v.m_FloatValues.Get() + parameter->m_Index : nullptr;
    else
        slot = parameter->m_Index < v.m_IntCount ? v.m_IntValues.Get() + parameter->m_Index : nullptr;
    return slot ? kParameterDone : kParameterDoesNotExist;
}

template <class T> int AcpGet(const ControllerParameterAccess& a, uint32_t id, uint32_t t1, uint32_t t2, T& value)
{
    T* slot = nullptr;
    const int result = AcpSlot(a, id, t1, t2, false, slot);
    // A failed read still overwrites the caller's variable, with 0 or false.
    value = result == kParameterDone ? *slot : T();
    return result;
}

template <class T> int AcpSet(const ControllerParameterAccess& a, uint32_t id, uint32_t t1, uint32_t t2, T value)
{
    T* slot = nullptr;
    const int result = AcpSlot(a, id, t1, t2, true, slot);
    if (result == kParameterDone)
        *slot = value;
    return result;
}
} // namespace

std::string ParameterHashName(int32_t hash)
{
    // The hash prints as signed, so 0xFFFFFFFF becomes "Hash -1".
    return "Hash " + std::to_string(hash);
}

std::string ParameterResultMessage(int result, const std::string& parameter)
{
    switch (result)
    {
    case kParameterTypeMismatch:
        return "Parameter type '" + parameter + "' does not match.";
    case kParameterDoesNotExist:
        return "Parameter '" + parameter + "' does not exist.";
    case kParameterAnimatorNotInitialized:
        return "Animator has not been initialized.";
    case kParameterControlledByCurve:
        return "Parameter '" + parameter + "' is controlled by a curve.";
    default:
        // kParameterDone and kParameterInPlayback both end here.
        return std::string();
    }
}

int GetFloatParameter(const ControllerParameterAccess& a, uint32_t id, float& value)
{
    return AcpGet(a, id, kFloatType, kFloatType, value);
}
int SetFloatParameter(const ControllerParameterAccess& a, uint32_t id, float value)
{
    return AcpSet(a, id, kFloatType, kFloatType, value);
}
int GetIntegerParameter(const ControllerParameterAccess& a, uint32_t id, int32_t& value)
{
    return AcpGet(a, id, kIntType, kIntType, value);
}
int SetIntegerParameter(const ControllerParameterAccess& a, uint32_t id, int32_t value)
{
    return AcpSet(a, id, kIntType, kIntType, value);
}
int GetBoolParameter(const ControllerParameterAccess& a, uint32_t id, bool& value)
{
    return AcpGet(a, id, kBoolType, kTriggerType, value);
}
int SetBoolParameter(const ControllerParameterAccess& a, uint32_t id, bool value)
{
    return AcpSet(a, id, kBoolType, kTriggerType, value);
}

int ParameterCurveControl(const ControllerParameterAccess& a, uint32_t id)
{
    const ValueConstant* parameter = nullptr;
    const int result = AcpFind(a, id, parameter);
    if (result != kParameterDone)
        return result;
    // This applies the same test that makes the setters refuse; the getters still read a driven
    // parameter.
    return AcpDrivenByCurve(a, id) ? kParameterControlledByCurve : kParameterDone;
}
