/*
 * Connects sprite renderers to the animation system through one shared binding object. Curve
 * values are instance IDs of sprites, read from and written to the renderer that the bound curve
 * targets.
 */
#include "Runtime/Geometry/Renderers/SpriteRendererAnimationBinding.h"

#include "Runtime/Geometry/Renderers/SpriteRenderer.h"
#include "Runtime/Textures/Sprite.h"

namespace
{
SpriteRendererAnimationBinding* s_Binding = nullptr;

SpriteRenderer* TargetRenderer(const BoundCurve& bound)
{
    return bound.targetObject ? CastToClass<SpriteRenderer>(bound.targetObject) : nullptr;
}
} // namespace

void SpriteRendererAnimationBinding::SetPPtrValue(const BoundCurve& bound, int instanceID) const
{
    // Going through SetSprite keeps the bounds and texture properties in step with the animated
    // sprite; a curve without a target is ignored.
    if (SpriteRenderer* renderer = TargetRenderer(bound))
        renderer->SetSprite(PPtr<Sprite>(instanceID));
}

int SpriteRendererAnimationBinding::GetPPtrValue(const BoundCurve& bound) const
{
    SpriteRenderer* renderer = TargetRenderer(bound);
    return renderer ? renderer->GetSprite().GetInstanceID() : 0;
}

bool SpriteRendererAnimationBinding::GenerateBinding(const std::string& attribute, bool isReferenceCurve,
                                                     BoundCurve& binding) const
{
    if (!isReferenceCurve || attribute != "m_Sprite")
        return false;
    // There is just one bindable attribute, so its number is fixed.
    binding.attribute = 0;
    return true;
}

void InitializeSpriteRendererAnimationBinding()
{
    if (s_Binding)
        return;
    s_Binding = new SpriteRendererAnimationBinding();
    RegisterAnimationBinding(SpriteRenderer::GetClassIDStatic(), kSpriteRendererBindingIndex, s_Binding);
}

void CleanupSpriteRendererAnimationBinding()
{
    if (!s_Binding)
        return;
    // Unregister before deleting, so the registry does not keep a pointer to a freed object.
    RegisterAnimationBinding(SpriteRenderer::GetClassIDStatic(), kSpriteRendererBindingIndex, nullptr);
    delete s_Binding;
    s_Binding = nullptr;
}
