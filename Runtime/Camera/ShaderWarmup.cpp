#include "Runtime/Camera/ShaderWarmup.h"

#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/GlobalTextureProperties.h"
#include "Runtime/Textures/LightmapSettings.h"

namespace
{
struct LightmapIDs
{
    int lightmapOff, lightmapOn, dirOff, dirOn, lodFade;
    int lightmapST, lightmapMatrix;
    LightmapIDs()
    {
        lightmapOff = ShaderKeywordFromName("LIGHTMAP_OFF");
        lightmapOn = ShaderKeywordFromName("LIGHTMAP_ON");
        dirOff = ShaderKeywordFromName("DIRLIGHTMAP_OFF");
        dirOn = ShaderKeywordFromName("DIRLIGHTMAP_ON");
        lodFade = ShaderKeywordFromName("ENABLE_LOD_FADE");
        lightmapST = CameraBuiltinVector("korva_LightmapST");
        lightmapMatrix = CameraBuiltinMatrix("korva_LightmapMatrix");
    }
};
const LightmapIDs& IDs()
{
    static const LightmapIDs ids;
    return ids;
}

void Select(int on, int off)
{
    g_ShaderKeywords.Enable(on);
    g_ShaderKeywords.Disable(off);
}
} // namespace

bool SetupObjectLightmaps(const LightmapSettings* settings, int lightmapIndex, const Vector4f& st, bool setMatrix)
{
    const LightmapIDs& ids = IDs();
    const std::vector<LightmapData>* maps = settings ? &settings->GetLightmaps() : nullptr;
    Texture2D* first = nullptr;
    if (maps && lightmapIndex >= 0 && size_t(lightmapIndex) < maps->size())
        first = (*maps)[size_t(lightmapIndex)].m_Lightmap.Get();
    if (!first)
    {
        Select(ids.lightmapOff, ids.lightmapOn);
        Select(ids.dirOff, ids.dirOn);
        return false;
    }
    const LightmapData& entry = (*maps)[size_t(lightmapIndex)];
    Select(ids.lightmapOn, ids.lightmapOff);
    if (settings->GetLightmapsMode() == 2)
        Select(ids.dirOn, ids.dirOff);
    else
        Select(ids.dirOff, ids.dirOn);
    Texture2D* black = GetBuiltinBlackTexture();
    Texture2D* second = entry.m_IndirectLightmap.Get();
    Texture2D* third = entry.m_ThirdLightmap.Get();
    SetGlobalTextureProperty("korva_Lightmap", first);
    SetGlobalTextureProperty("korva_LightmapInd", second ? second : black);
    SetGlobalTextureProperty("korva_LightmapThird", third ? third : black);
    SetBuiltinVector(ids.lightmapST, st.x, st.y, st.z, st.w);
    if (setMatrix)
    {
        Matrix4x4f m;
        m.m_Data[0] = st.x;
        m.m_Data[5] = st.y;
        m.m_Data[12] = st.z;
        m.m_Data[13] = st.w;
        SetBuiltinMatrix(ids.lightmapMatrix, m);
    }
    return true;
}

void SetWorldMatrixAndTransformType(const Matrix4x4f& matrix, int transformType)
{
    if (IsGfxDevice())
        GetGfxDevice().SetWorldMatrixAndType(matrix, transformType);
}

bool QualityUsesSoftVegetation()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality && quality->GetQualitySettingsCount() > 0 && quality->GetCurrent().softVegetation;
}

bool ShouldRenderPass(int passIndex, Korva::Material* material)
{
    Shader* shader = material ? material->GetShader() : nullptr;
    if (!shader || !shader->GetIntShader())
        shader = Shader::GetDefault();
    Glimweave::IntShader* parsed = shader ? shader->GetIntShader() : nullptr;
    if (!parsed || parsed->GetSubShaderCount() == 0)
        return false;
    const Glimweave::SubShader& sub = parsed->GetActiveSubShader();
    if (passIndex < 0 || passIndex >= sub.GetPassCount())
        return false;
    const uint32_t required = uint32_t(sub.GetPass(passIndex)->m_LightModeBits) & 0xFFFFu;
    const uint32_t mask = QualityUsesSoftVegetation() ? 0xFFFEu : 0xFFFFu;
    return (required & mask) == 0;
}

void SetLODFadeAndScale(float fade, float invScale)
{
    if (!IsGfxDevice())
        return;
    float* v = GetGfxDevice().GetBuiltinParamValues().stateVector;
    v[0] = 0.0f;
    v[1] = 0.0f;
    v[2] = fade;
    v[3] = invScale;
    if (fade != 0.999f)
        g_ShaderKeywords.Enable(IDs().lodFade);
    else
        g_ShaderKeywords.Disable(IDs().lodFade);
}
