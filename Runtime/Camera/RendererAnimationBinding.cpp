/*
 * Turns the text names of animated renderer attributes into compact numbers and uses them to read
 * and write materials and shader properties. A name passes through two steps: GenerateBinding
 * parses it into an attribute word, and BindValue turns that word into the bound index the get and
 * set calls decode. The slot binding's index is a plain slot number, while the property binding
 * packs property, component and kind into one word. Values are written to the renderer's custom
 * property block and read from it first, then from the materials. One shared instance of each
 * binding is registered for the Renderer class and freed at clean-up.
 */
#include "Runtime/Camera/RendererAnimationBinding.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/Math/ColorSpaceConversion.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"

namespace
{
const char kSlotPrefix[] = "m_Materials.Array.data[";
const char kPropertyPrefix[] = "material.";
// Both bindings are created and freed together, so s_SlotBinding alone tells whether they exist.
RendererAnimationBinding* s_SlotBinding = nullptr;
RendererMaterialAnimationBinding* s_PropertyBinding = nullptr;

// Gives null for a curve without a target, so each caller tests the result before using it.
Renderer* TargetRenderer(const BoundCurve& bound)
{
    return bound.targetObject ? CastToClass<Renderer>(bound.targetObject) : nullptr;
}

// The property id a bound word names; ids were stored without their top
// bits, which ordinary property ids never use.
int32_t BoundPropertyID(uint32_t word)
{
    return int32_t(RendererMaterialAnimationBinding::PropertyOf(word));
}
} // namespace

// The slot is checked against the current material count on each write, because the count can
// change after the curve was bound. A slot out of range is ignored and doesn't grow the array.
void RendererAnimationBinding::SetPPtrValue(const BoundCurve& bound, int instanceID) const
{
    Renderer* renderer = TargetRenderer(bound);
    if (renderer && bound.boundIndex >= 0 && bound.boundIndex < renderer->GetMaterialCount())
        renderer->SetMaterialID(PPtr<Korva::Material>(instanceID), bound.boundIndex);
}

// Gives 0, the id of no object, when there is no renderer or the slot is out of range.
int RendererAnimationBinding::GetPPtrValue(const BoundCurve& bound) const
{
    Renderer* renderer = TargetRenderer(bound);
    if (!renderer || bound.boundIndex < 0 || bound.boundIndex >= renderer->GetMaterialCount())
        return 0;
    return renderer->GetMaterial(bound.boundIndex).GetInstanceID();
}

// Accepts only object-reference curves, and writes to the binding only once the whole name has
// passed. "m_Materials.Array.data[2]" gives attribute 2.
bool RendererAnimationBinding::GenerateBinding(const std::string& attribute, bool isReferenceCurve,
                                               BoundCurve& binding) const
{
    const size_t prefix = sizeof(kSlotPrefix) - 1;
    if (!isReferenceCurve || attribute.find('[') == std::string::npos || attribute.find(']') == std::string::npos ||
        attribute.compare(0, prefix, kSlotPrefix) != 0)
        return false;
    const char* digits = attribute.c_str() + prefix;
    char* end = nullptr;
    // strtol sets errno on overflow but doesn't clear it on success, so an old ERANGE would make a
    // good slot fail the test below.
    errno = 0;
    const long slot = std::strtol(digits, &end, 10);
    // A slot is a non-negative index: no number, a negative one or one past
    // the int range names no slot.
    if (end == digits || errno == ERANGE || slot < 0 || slot > 0x7FFFFFFF)
        return false;
    binding.attribute = uint32_t(slot);
    return true;
}

// The slot needs no lookup, so the attribute becomes the index unchanged; whether the target has
// that slot is checked at each get and set.
int RendererAnimationBinding::BindValue(Object&, const BoundCurve& binding, int& boundIndex) const
{
    boundIndex = int(binding.attribute);
    return kMaterialValueType;
}

// A name without a dot is a whole float property; one with a dot must end in a single component
// letter. "material._Color.g" is hashed as "_Color" with kind 1 and component 1, which sets the
// top four bits of the word to 0101.
bool RendererMaterialAnimationBinding::GenerateBinding(const std::string& attribute, bool isReferenceCurve,
                                                       BoundCurve& binding) const
{
    const size_t prefix = sizeof(kPropertyPrefix) - 1;
    if (isReferenceCurve || attribute.compare(0, prefix, kPropertyPrefix) != 0)
        return false;
    const std::string rest = attribute.substr(prefix);
    const size_t dot = rest.find('.');
    if (dot == std::string::npos)
    {
        binding.attribute = Encode(ComputePropertyNameHash(rest.c_str()), kFloatProperty, 0);
        return true;
    }
    // Exactly one character may follow the first dot: in "_Color.g" the dot is at 6 and the size
    // is 8. Longer endings and a trailing dot are refused.
    if (rest.size() != dot + 2)
        return false;
    static const char kColorLetters[] = "rgba";
    static const char kVectorLetters[] = "xyzw";
    const char letter = rest[dot + 1];
    // strchr also finds the terminating zero of a string, so a zero character is kept away from
    // it; otherwise it would count as a component with index 4. The two letter sets share no
    // letter, so at most one pointer is set.
    const char* color = letter ? std::strchr(kColorLetters, letter) : nullptr;
    const char* vector = letter ? std::strchr(kVectorLetters, letter) : nullptr;
    if (!color && !vector)
        return false;
    const uint32_t hash = ComputePropertyNameHash(rest.substr(0, dot).c_str());
    binding.attribute = color ? Encode(hash, kColorComponent, int(color - kColorLetters))
                              : Encode(hash, kVectorComponent, int(vector - kVectorLetters));
    return true;
}

// Replaces the name hash in the low 28 bits with the property id and keeps the kind and component
// bits, so later gets and sets need no name lookup.
int RendererMaterialAnimationBinding::BindValue(Object&, const BoundCurve& binding, int& boundIndex) const
{
    FastPropertyName name;
    name.SetFromHash(PropertyOf(binding.attribute));
    boundIndex = int(Encode(uint32_t(name.index), KindOf(binding.attribute), ComponentOf(binding.attribute)));
    return kFloatValueType;
}

// Writes one component or a whole float into the block, which is created on the first write.
void RendererMaterialAnimationBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    Renderer* renderer = TargetRenderer(bound);
    if (!renderer)
        return;
    const uint32_t word = uint32_t(bound.boundIndex);
    const int32_t id = BoundPropertyID(word);
    MaterialPropertyBlock& block = renderer->GetOrCreateCustomProperties();
    switch (KindOf(word))
    {
    case kVectorComponent:
        block.SetComponent(id, value, 4, ComponentOf(word));
        break;
    case kColorComponent:
        block.SetColorComponent(id, value, 4, ComponentOf(word));
        break;
    default:
        block.SetFloat(id, value);
        break;
    }
    // The hash has to follow every write to the block, or it would still describe the old values.
    renderer->UpdateCustomPropertiesHash();
}

// Looks in the property block first and then in the materials in slot order; the first material
// that has the property decides. Without a renderer or a match the result is 0.
float RendererMaterialAnimationBinding::GetFloatValue(const BoundCurve& bound) const
{
    Renderer* renderer = TargetRenderer(bound);
    if (!renderer)
        return 0.0f;
    const uint32_t word = uint32_t(bound.boundIndex);
    const int32_t id = BoundPropertyID(word);
    const int kind = KindOf(word);
    const int component = ComponentOf(word);
    // The block holds what animation wrote, colours as stored (linear in a
    // linear colour space).
    if (const MaterialPropertyBlock* block = renderer->GetCustomProperties())
    {
        // A null value means the block doesn't hold this property, and the search goes on to the
        // materials.
        const float* value = kind == kFloatProperty ? block->GetFloat(id) : block->GetVector(id);
        if (value)
            return kind == kFloatProperty ? value[0] : value[component];
    }
    for (int i = 0; i < renderer->GetMaterialCount(); ++i)
    {
        Korva::Material* material = renderer->GetMaterial(i).Dereference();
        if (!material || !material->HasProperty(id))
            continue;
        if (kind == kFloatProperty)
            return material->GetFloat(id);
        // Vector and colour kinds are both read through the colour getter, so components 0 to 3
        // pick r, g, b and a.
        const ColorRGBAf c = material->GetColor(id);
        const float components[4] = {c.r, c.g, c.b, c.a};
        return components[component];
    }
    return 0.0f;
}

// A second call does nothing, so the registered instances are not replaced or leaked.
void InitializeRendererAnimationBindings()
{
    if (s_SlotBinding)
        return;
    s_SlotBinding = new RendererAnimationBinding();
    s_PropertyBinding = new RendererMaterialAnimationBinding();
    RegisterAnimationBinding(Renderer::GetClassIDStatic(), kRendererMaterialSlotBindingIndex, s_SlotBinding);
    RegisterAnimationBinding(Renderer::GetClassIDStatic(), kRendererMaterialPropertyBindingIndex, s_PropertyBinding);
}

void CleanupRendererAnimationBindings()
{
    if (!s_SlotBinding)
        return;
    // The table entries are cleared before the instances are deleted, so the table never points at
    // freed bindings.
    RegisterAnimationBinding(Renderer::GetClassIDStatic(), kRendererMaterialSlotBindingIndex, nullptr);
    RegisterAnimationBinding(Renderer::GetClassIDStatic(), kRendererMaterialPropertyBindingIndex, nullptr);
    delete s_SlotBinding;
    delete s_PropertyBinding;
    s_SlotBinding = nullptr;
    s_PropertyBinding = nullptr;
}
