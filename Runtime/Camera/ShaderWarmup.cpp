/*
 * Draws invisible geometry with the loaded shaders' variants ahead of time, and sets per-object
 * lightmap, matrix and LOD state for the render loops. The warmup fills one vertex chunk, then
 * walks shaders, sub-shaders and passes, switching the global keywords for each variant and
 * redrawing that chunk. The per-object helpers write to the same global keywords and to the
 * device's built-in values, so what they set stays in force until the next call changes it.
 */
#include "Runtime/Camera/ShaderWarmup.h"

#include <chrono>
#include <cstring>
#include <unordered_set>

#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Graphics/DynamicVBO.h"
#include "Runtime/Core/Graphics/VertexChannels.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Parser/ParserTypes.h"
#include "Runtime/Shaders/Program.h"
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
// The names are looked up on the first call and kept for the rest of the run.
const LightmapIDs& LightmapIDsOnce()
{
    static const LightmapIDs ids;
    return ids;
}

// Switches a keyword pair together, so that the on and off forms are not both enabled after an
// earlier object's choice.
void Select(int on, int off)
{
    g_ShaderKeywords.Enable(on);
    g_ShaderKeywords.Disable(off);
}
} // namespace

namespace
{
// Every vertex channel, so that any program finds the inputs it reads.
const uint32_t kWarmupChannels = 0x3F;
const uint32_t kWarmupVertices = 3;

// The program whose variants a pass is warmed with: of the vertex and
// fragment slots the one with more variants (the fragment one on a tie),
// or the only one present.
Glimweave::Program* LeadingProgram(const Glimweave::Pass& pass)
{
    Glimweave::Program* vertex = pass.m_State.GetProgram(Glimweave::kProgramVertex);
    Glimweave::Program* fragment = pass.m_State.GetProgram(Glimweave::kProgramFragment);
    // With both slots empty this returns null, which the caller takes as a pass without programs.
    if (!vertex || !fragment)
        return vertex ? vertex : fragment;
    // The other program is warmed only in the combinations this one's keywords bring up. With 4
    // vertex and 12 fragment variants the fragment program leads and the pass is set up 12 times.
    return vertex->GetSubProgramCount() > fragment->GetSubProgramCount() ? vertex : fragment;
}

// Sets the pass up with the shader's defaults and draws the degenerate
// chunk; one set-up counted.
int DrawWarmupPass(Glimweave::Pass& pass, const Glimweave::IntShader& shader, DynamicVBO& vbo)
{
    const VertexChannelMap* channels = pass.ApplyPass(0, &shader.GetDefaultProperties());
    // No channel map means nothing to draw, yet the set-up still counts in the logged total.
    if (channels)
        vbo.DrawChunk(*channels);
    return 1;
}
} // namespace

void WarmupAllShaders()
{
    if (!IsGfxDevice())
        return;
    const auto start = std::chrono::steady_clock::now();
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    // Zero indices are requested, so only the vertex pointer has to be valid. Leaving here is
    // harmless to the caller's state, as matrices and keywords have not been touched yet.
    if (!vbo.GetChunk(kWarmupChannels, kWarmupVertices, 0, DynamicVBO::kDrawTriangleStrip, &vertices, &indices) ||
        !vertices)
        return;
    // Three vertices at the origin: a triangle without area.
    std::memset(vertices, 0, size_t(VertexStrideForChannels(kWarmupChannels)) * kWarmupVertices);
    // The chunk is filled and released once, before the loop; each DrawChunk below reuses these
    // vertices.
    vbo.ReleaseChunk(kWarmupVertices, 0);

    // There is no return between here and RestoreDeviceMatrices, so the caller's matrices come
    // back on every path.
    SavedDeviceMatrices saved;
    SaveDeviceMatrices(saved);
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false);

    dynamic_array<int32_t> ids;
    FindObjectIDsOfClass(Shader::GetClassIDStatic(), &ids, false);
    std::unordered_set<const Glimweave::Pass*> warmedPasses;
    std::unordered_set<const Glimweave::Program*> warmedPrograms;
    int shaders = 0, combinations = 0;
    for (size_t i = 0; i < ids.size(); ++i)
    {
        Shader* shader = CastToClass<Shader>(ObjectFromInstanceID(ids[i]));
        Glimweave::IntShader* parsed = shader ? shader->GetIntShader() : nullptr;
        if (!parsed)
            continue;
        // A copy by value, because the variant loop overwrites the global set; it is put back
        // after each shader.
        const ShaderKeywordSet keywords = g_ShaderKeywords;
        int count = 0;
        for (int s = 0; s < parsed->GetSubShaderCount(); ++s)
        {
            const Glimweave::SubShader& sub = parsed->GetSubShader(s);
            for (int p = 0; p < sub.GetPassCount(); ++p)
            {
                Glimweave::Pass& pass = *sub.GetPass(p);
                // insert reports false for a pass already seen, so a pass reached through several
                // shaders is warmed once.
                if (pass.m_Type != Glimweave::kPassNormal || !warmedPasses.insert(&pass).second)
                    continue;
                Glimweave::Program* program = LeadingProgram(pass);
                if (!program)
                {
                    count += DrawWarmupPass(pass, *parsed, vbo);
                    continue;
                }
                // Programs are tracked apart from passes: a second pass with the same leading
                // program is skipped entirely, even if its other state differs.
                if (!warmedPrograms.insert(program).second)
                    continue;
                for (int v = 0; v < program->GetSubProgramCount(); ++v)
                {
                    // Replaces the whole keyword set rather than adding to it, so nothing from the
                    // previous variant carries over.
                    g_ShaderKeywords = program->GetKeywords(v);
                    count += DrawWarmupPass(pass, *parsed, vbo);
                }
            }
        }
        g_ShaderKeywords = keywords;
        combinations += count;
        // Counts each parsed shader, including one whose passes were all warmed through an earlier
        // shader.
        ++shaders;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ConsolePrint("Shader warmup: %i shaders %i combinations %.3fs\n", shaders, combinations, seconds);
    RestoreDeviceMatrices(saved);
}

bool SetupObjectLightmaps(const LightmapSettings* settings, int lightmapIndex, const Vector4f& st, bool setMatrix)
{
    const LightmapIDs& ids = LightmapIDsOnce();
    const std::vector<LightmapData>* maps = settings ? &settings->GetLightmaps() : nullptr;
    Texture2D* first = nullptr;
    // The sign is tested before the cast to size_t. With two entries, indices 0 and 1 are looked
    // up, while -1 and 2 leave first null and end in the unlit keywords.
    if (maps && lightmapIndex >= 0 && size_t(lightmapIndex) < maps->size())
        first = (*maps)[size_t(lightmapIndex)].m_Lightmap.Dereference();
    if (!first)
    {
        Select(ids.lightmapOff, ids.lightmapOn);
        Select(ids.dirOff, ids.dirOn);
        return false;
    }
    // A non-null first proves that settings and maps exist and the index is in range, so none of
    // it is tested again.
    const LightmapData& entry = (*maps)[size_t(lightmapIndex)];
    Select(ids.lightmapOn, ids.lightmapOff);
    if (settings->GetLightmapsMode() == 2)
        Select(ids.dirOn, ids.dirOff);
    else
        Select(ids.dirOff, ids.dirOn);
    Texture2D* black = GetBuiltinBlackTexture();
    Texture2D* second = entry.m_IndirectLightmap.Dereference();
    Texture2D* third = entry.m_ThirdLightmap.Dereference();
    SetGlobalTextureProperty("korva_Lightmap", first);
    // Global textures persist between objects; binding black keeps the previous object's map from
    // showing through an empty slot.
    SetGlobalTextureProperty("korva_LightmapInd", second ? second : black);
    SetGlobalTextureProperty("korva_LightmapThird", third ? third : black);
    SetBuiltinVector(ids.lightmapST, st.x, st.y, st.z, st.w);
    if (setMatrix)
    {
        Matrix4x4f m;
        // The same four numbers as the vector: x and y go on the diagonal, z and w into elements
        // 12 and 13.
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
    // The count is tested first, so GetCurrent is not called on an empty list of levels.
    return quality && quality->GetQualitySettingsCount() > 0 && quality->GetCurrent().softVegetation;
}

bool ShouldRenderPass(int passIndex, Korva::Material* material)
{
    Shader* shader = material ? material->GetShader() : nullptr;
    // A missing material, or a shader without parsed data, is judged by the default shader's
    // passes instead.
    if (!shader || !shader->GetIntShader())
        shader = Shader::GetDefault();
    Glimweave::IntShader* parsed = shader ? shader->GetIntShader() : nullptr;
    if (!parsed || parsed->GetSubShaderCount() == 0)
        return false;
    const Glimweave::SubShader& sub = parsed->GetActiveSubShader();
    if (passIndex < 0 || passIndex >= sub.GetPassCount())
        return false;
    // Only the low 16 bits count as requirements; higher bits are ignored.
    const uint32_t required = uint32_t(sub.GetPass(passIndex)->m_LightModeBits) & 0xFFFFu;
    // Soft vegetation removes bit 0 from the test. A pass requiring 0x1 gives 0x1 & 0xFFFE = 0 and
    // is drawn with it, but 0x1 & 0xFFFF = 1 and is refused without it. A pass requiring 0x3
    // leaves 0x2 and is refused either way.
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
    // An exact comparison, so callers must pass this very literal to switch the keyword off; 1.0
    // switches it on just as 0.5 does.
    if (fade != 0.999f)
        g_ShaderKeywords.Enable(LightmapIDsOnce().lodFade);
    else
        g_ShaderKeywords.Disable(LightmapIDsOnce().lodFade);
}
