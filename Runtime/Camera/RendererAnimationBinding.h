#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Mono/ScriptPropertyBinding.h"

// Animation curves on renderers: object-reference curves on
// "m_Materials.Array.data[<slot>]" swap the material in a slot, and float
// curves on "material.<name>" or "material.<name>.<r|g|b|a|x|y|z|w>" drive
// a shader property through the renderer's custom property block (the
// materials themselves are left alone).
class RendererAnimationBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve& bound, int instanceID) const override;
    int GetPPtrValue(const BoundCurve& bound) const override;
    bool GenerateBinding(const std::string& attribute, bool isReferenceCurve, BoundCurve& binding) const override;
    int GetValueType(const BoundCurve&) const override { return kMaterialValueType; }
    // The bound index is the material slot.
    int BindValue(Object& target, const BoundCurve& binding, int& boundIndex) const override;

    // Object-reference curves of this binding hold materials.
    static constexpr int kMaterialValueType = 21;
};

class RendererMaterialAnimationBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve&, int) const override {}
    int GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const std::string& attribute, bool isReferenceCurve, BoundCurve& binding) const override;
    int GetValueType(const BoundCurve&) const override { return kFloatValueType; }
    // The bound index is the property id in the low 28 bits with the kind
    // and component bits of the generated attribute.
    int BindValue(Object& target, const BoundCurve& binding, int& boundIndex) const override;

    static constexpr int kFloatValueType = 100002;

    // Attribute words: bits 0-27 the property (name hash, then id), bits
    // 28-29 the component, bits 30-31 the kind.
    enum Kind
    {
        kVectorComponent = 0,
        kColorComponent = 1,
        kFloatProperty = 2
    };
    static uint32_t Encode(uint32_t property, int kind, int component)
    {
        return (property & 0x0FFFFFFFu) | (uint32_t(component & 3) << 28) | (uint32_t(kind & 3) << 30);
    }
    static uint32_t PropertyOf(uint32_t word) { return word & 0x0FFFFFFFu; }
    static int ComponentOf(uint32_t word) { return int((word >> 28) & 3u); }
    static int KindOf(uint32_t word) { return int(word >> 30); }
};

enum
{
    kRendererMaterialSlotBindingIndex = 21,
    kRendererMaterialPropertyBindingIndex = 22
};

// Made and registered for every renderer class at class initialisation;
// unregistered and freed at clean-up.
void InitializeRendererAnimationBindings();
void CleanupRendererAnimationBindings();
