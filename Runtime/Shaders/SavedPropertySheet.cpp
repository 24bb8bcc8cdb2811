/*
 * Moves property values between the form a material saves, keyed by property id, and a shader's
 * runtime sheet. Defaults come in through AddNewShaderProperties, which only fills gaps, and saved
 * values go out through AssignDefinedPropertiesTo, which only touches ids the runtime sheet
 * already has. Textures stay instance ids until that assignment, when the installed callbacks turn
 * them into objects.
 */
#include "Runtime/Shaders/SavedPropertySheet.h"

#include "Runtime/Core/Math/ColorSpaceConversion.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"

using Glimweave::PropertySheet;

namespace
{
SavedTextureServices s_TextureServices;
}

void SetSavedTextureServices(const SavedTextureServices& services)
{
    s_TextureServices = services;
}

Texture* TextureFromInstanceID(int32_t instanceID)
{
    // Id 0 stands for no texture and never reaches the callback.
    return instanceID && s_TextureServices.fromInstanceID ? s_TextureServices.fromInstanceID(instanceID) : nullptr;
}

int32_t TextureInstanceID(Texture* texture)
{
    return texture && s_TextureServices.toInstanceID ? s_TextureServices.toInstanceID(texture) : 0;
}

bool KorvaPropertySheet::IsTexturePlacementVector(const PropertySheet& defaults, int32_t id)
{
    auto vector = defaults.GetVectors().find(id);
    if (vector == defaults.GetVectors().end())
        return false;
    // The match is by address: a texture entry points at vectors stored inside the same sheet.
    // Passing a copy of the sheet whose pointers still lead to the first one would find nothing.
    const float* address = &vector->second.x;
    for (const auto& entry : defaults.GetTexEnvs())
        if (entry.second.stVector == address || entry.second.texelSize == address)
            return true;
    return false;
}

bool KorvaPropertySheet::AddNewShaderProperties(const PropertySheet& defaults)
{
    bool added = false;
    for (const auto& entry : defaults.GetFloats())
        added |= m_Floats.emplace(entry.first, entry.second).second;
    for (const auto& entry : defaults.GetVectors())
    {
        // These vectors are saved as the scale and offset of their texture entry, so storing them
        // as colours too would keep the same value twice.
        if (IsTexturePlacementVector(defaults, entry.first))
            continue;
        const PropertySheet::Vector4& v = entry.second;
        added |= m_Colors.emplace(entry.first, ColorRGBAf(v.x, v.y, v.z, v.w)).second;
    }
    for (const auto& entry : defaults.GetTexEnvs())
    {
        if (m_TexEnvs.count(entry.first))
            continue;
        // The default placement is the environment's texture matrix: its
        // diagonal x and y and its translation x and y.
        const float* m = entry.second.texEnv->m_Matrix;
        KorvaTexEnv saved;
        // With m[0] = 2, m[5] = 3, m[12] = 0.5 and m[13] = 0 the saved scale is (2, 3) and the
        // offset (0.5, 0). The texture id stays 0, so a new entry names no texture.
        saved.m_Scale = Vector2f(m[0], m[5]);
        saved.m_Offset = Vector2f(m[12], m[13]);
        m_TexEnvs.emplace(entry.first, saved);
        added = true;
    }
    return added;
}

void KorvaPropertySheet::AssignDefinedPropertiesTo(PropertySheet& sheet) const
{
    // Collect first: the runtime sheet's maps change while values are set.
    std::vector<std::pair<int32_t, float>> floats;
    for (const auto& entry : sheet.GetFloats())
    {
        auto saved = m_Floats.find(entry.first);
        if (saved != m_Floats.end())
            floats.emplace_back(entry.first, saved->second);
    }
    for (const auto& value : floats)
        sheet.SetFloat(value.first, value.second);

    const bool linear = IsLinearColorSpaceActive();
    std::vector<std::pair<int32_t, ColorRGBAf>> colors;
    for (const auto& entry : sheet.GetVectors())
    {
        auto saved = m_Colors.find(entry.first);
        if (saved == m_Colors.end())
            continue;
        ColorRGBAf c = saved->second;
        // Plain vectors share the map with colours but must not be converted. The conversion works
        // on a copy, which leaves the saved value in gamma space.
        if (linear && sheet.IsColorProperty(entry.first))
            c = GammaToLinearSpace(c);
        colors.emplace_back(entry.first, c);
    }
    for (const auto& value : colors)
        sheet.SetVector4(value.first, value.second.r, value.second.g, value.second.b, value.second.a);

    std::vector<std::pair<int32_t, const KorvaTexEnv*>> textures;
    for (const auto& entry : sheet.GetTexEnvs())
    {
        auto saved = m_TexEnvs.find(entry.first);
        if (saved != m_TexEnvs.end())
            textures.emplace_back(entry.first, &saved->second);
    }
    for (const auto& value : textures)
    {
        const KorvaTexEnv& env = *value.second;
        // An id that resolves to nothing still sets the placement, with a null texture.
        sheet.SetTextureWithPlacement(value.first, TextureFromInstanceID(env.m_Texture.m_InstanceID), env.m_Scale.x,
                                      env.m_Scale.y, env.m_Offset.x, env.m_Offset.y);
    }
}

void KorvaPropertySheet::AddMissingFrom(const KorvaPropertySheet& other)
{
    m_Floats.insert(other.m_Floats.begin(), other.m_Floats.end());
    m_Colors.insert(other.m_Colors.begin(), other.m_Colors.end());
    m_TexEnvs.insert(other.m_TexEnvs.begin(), other.m_TexEnvs.end());
}
