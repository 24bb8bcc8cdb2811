#pragma once

#include <string>

#include "Runtime/Mono/ScriptPropertyBinding.h"

// Lets animation curves drive a skinned mesh renderer's blend-shape weights:
// the attribute "blendShape.<channel name>" binds to the weight of the
// channel of that name in the renderer's current mesh, matched by the
// CRC-32 of the name.
class BlendshapePropertyBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve&, int) const override {}
    int GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const std::string& attribute, bool isReferenceCurve, BoundCurve& binding) const override;
    int GetValueType(const BoundCurve&) const override { return kFloatValueType; }
    int BindValue(Object& target, const BoundCurve& binding, int& boundIndex) const override;
    std::string SerializedPropertyPathToCurveAttribute(Object& target, const char* path) const override;
    std::string CurveAttributeToSerializedPropertyPath(const BoundCurve& bound) const override;

    // The value-type code of a float property.
    static constexpr int kFloatValueType = 100002;
};

enum
{
    kBlendShapeBindingIndex = 20
};

// The one binding, registered for skinned mesh renderers while their class
// is initialised.
void InitializeBlendshapePropertyBinding();
void CleanupBlendshapePropertyBinding();
