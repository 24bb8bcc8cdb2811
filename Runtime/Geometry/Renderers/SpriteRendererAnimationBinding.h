#pragma once

#include <string>

#include "Runtime/Mono/ScriptPropertyBinding.h"

// Lets object-reference animation curves on "m_Sprite" swap a sprite
// renderer's sprite (sprite-swap animation). Float curves on a sprite
// renderer read 0 and are ignored.
class SpriteRendererAnimationBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve& bound, int instanceID) const override;
    int GetPPtrValue(const BoundCurve& bound) const override;
    bool GenerateBinding(const std::string& attribute, bool isReferenceCurve, BoundCurve& binding) const override;
    int GetValueType(const BoundCurve&) const override { return kSpriteValueType; }
    int BindValue(Object&, const BoundCurve&, int&) const override { return kSpriteValueType; }

    // The curve's values are sprite references: the class id of Sprite.
    static constexpr int kSpriteValueType = 213;
};

enum
{
    kSpriteRendererBindingIndex = 23
};

// The one binding, registered for sprite renderers while their class is
// initialised.
void InitializeSpriteRendererAnimationBinding();
void CleanupSpriteRendererAnimationBinding();
