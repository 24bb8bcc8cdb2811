/*
 * Connects animation curves to blend-shape weights in stages. GenerateBinding turns the attribute
 * text into a name hash without needing a renderer, and BindValue looks that hash up in the
 * target's current mesh to get a channel index. Reading and writing values then use that index
 * alone, with no text or hashing. Two further conversions translate between curve attributes and
 * serialized array paths, and one shared instance is registered and removed by the functions at
 * the end.
 */
#include "Runtime/Geometry/Mesh/BlendshapePropertyBinding.h"

#include <cstring>

#include "Runtime/Geometry/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Player/Streams/StreamDigests.h"

namespace
{
const char kAttributePrefix[] = "blendShape.";
const char kPathPrefix[] = "m_BlendShapeWeights.Array.data[";
BlendshapePropertyBinding* s_Binding = nullptr;

// Null when the curve has no target object; callers test the result, so an unbound curve reads as
// 0 and ignores writes.
SkinnedMeshRenderer* TargetRenderer(const BoundCurve& bound)
{
    return bound.targetObject ? CastToClass<SkinnedMeshRenderer>(bound.targetObject) : nullptr;
}
} // namespace

float BlendshapePropertyBinding::GetFloatValue(const BoundCurve& bound) const
{
    SkinnedMeshRenderer* renderer = TargetRenderer(bound);
    return renderer ? renderer->GetBlendShapeWeight(bound.boundIndex) : 0.0f;
}

void BlendshapePropertyBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    if (SkinnedMeshRenderer* renderer = TargetRenderer(bound))
        renderer->SetBlendShapeWeight(bound.boundIndex, value);
}

bool BlendshapePropertyBinding::GenerateBinding(const std::string& attribute, bool isReferenceCurve,
                                                BoundCurve& binding) const
{
    // sizeof counts the terminating NUL, so one is taken off: the prefix is 11 characters.
    const size_t prefix = sizeof(kAttributePrefix) - 1;
    if (isReferenceCurve || attribute.compare(0, prefix, kAttributePrefix) != 0)
        return false;
    // The name ends at the first zero byte, as a C string would.
    const char* name = attribute.c_str() + prefix;
    binding.attribute = ComputeCrc32(0, name, std::strlen(name));
    return true;
}

int BlendshapePropertyBinding::BindValue(Object& target, const BoundCurve& binding, int& boundIndex) const
{
    SkinnedMeshRenderer* renderer = CastToClass<SkinnedMeshRenderer>(&target);
    Mesh* mesh = renderer ? renderer->GetMesh() : nullptr;
    if (!mesh)
        return -1;
    const int channel = mesh->FindBlendShapeChannelByHash(binding.attribute);
    if (channel < 0)
        return -1;
    // Written on success only; on the -1 paths the caller's index keeps its old value.
    boundIndex = channel;
    return kFloatValueType;
}

std::string BlendshapePropertyBinding::SerializedPropertyPathToCurveAttribute(Object& target, const char* path) const
{
    const size_t prefix = sizeof(kPathPrefix) - 1;
    if (!path || std::strncmp(path, kPathPrefix, prefix) != 0)
        return {};
    // Digits after the bracket; the first other character ends the number.
    long long index = 0;
    // For "m_BlendShapeWeights.Array.data[12]" the index goes 1, then 1 * 10 + 2 = 12, and the
    // bracket ends the loop.
    for (const char* p = path + prefix; *p >= '0' && *p <= '9'; ++p)
    {
        index = index * 10 + (*p - '0');
        // Tested after each digit, so long digit runs cannot overflow index and the later cast to
        // int keeps its value.
        if (index > 0x7FFFFFFF)
            return {};
    }
    SkinnedMeshRenderer* renderer = CastToClass<SkinnedMeshRenderer>(&target);
    Mesh* mesh = renderer ? renderer->GetMesh() : nullptr;
    if (!mesh || index >= (long long)mesh->GetBlendShapeData().channels.size())
        return {};
    return std::string(kAttributePrefix) + mesh->GetBlendShapeChannelName(int(index));
}

std::string BlendshapePropertyBinding::CurveAttributeToSerializedPropertyPath(const BoundCurve& bound) const
{
    return std::string(kPathPrefix) + std::to_string(bound.boundIndex) + "]";
}

void InitializeBlendshapePropertyBinding()
{
    if (s_Binding)
        return;
    s_Binding = new BlendshapePropertyBinding();
    RegisterAnimationBinding(SkinnedMeshRenderer::GetClassIDStatic(), kBlendShapeBindingIndex, s_Binding);
}

void CleanupBlendshapePropertyBinding()
{
    if (!s_Binding)
        return;
    // The registration is replaced with null before the delete, so the registry is not left
    // holding a freed binding.
    RegisterAnimationBinding(SkinnedMeshRenderer::GetClassIDStatic(), kBlendShapeBindingIndex, nullptr);
    delete s_Binding;
    s_Binding = nullptr;
}
