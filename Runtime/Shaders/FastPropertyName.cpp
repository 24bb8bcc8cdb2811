#include "Runtime/Shaders/FastPropertyName.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
const char* const kBuiltinVectorNames[kBuiltinVectorParamCount] = {
    "korva_LightColor0", "korva_LightColor1", "korva_LightColor2", "korva_LightColor3",
    "korva_LightColor4", "korva_LightColor5", "korva_LightColor6", "korva_LightColor7",
    "korva_LightPosition0", "korva_LightPosition1", "korva_LightPosition2", "korva_LightPosition3",
    "korva_LightPosition4", "korva_LightPosition5", "korva_LightPosition6", "korva_LightPosition7",
    "korva_SpotDirection0", "korva_SpotDirection1", "korva_SpotDirection2", "korva_SpotDirection3",
    "korva_SpotDirection4", "korva_SpotDirection5", "korva_SpotDirection6", "korva_SpotDirection7",
    "korva_LightAtten0", "korva_LightAtten1", "korva_LightAtten2", "korva_LightAtten3",
    "korva_LightAtten4", "korva_LightAtten5", "korva_LightAtten6", "korva_LightAtten7",
    "glstate_lightmodel_ambient", // 32
    "_WorldSpaceLightPos0", "_LightColor0", "_WorldSpaceCameraPos", "_ProjectionParams", "_ScreenParams",
    "_ZBufferParams", "_LightPositionRange", // 39
    "korva_Ambient", "korva_LightmapFade", // 41
    "_ShadowOffsets0", "_ShadowOffsets1", "_ShadowOffsets2", "_ShadowOffsets3", // 45
    "_LightShadowData", "korva_LightShadowBias", "_LightSplitsNear", "_LightSplitsFar", // 49
    "korva_ShadowSplitSpheres0", "korva_ShadowSplitSpheres1", "korva_ShadowSplitSpheres2",
    "korva_ShadowSplitSpheres3", // 53
    "korva_ShadowSplitSqRadii", "korva_ShadowFadeCenterAndType", // 55
    "korva_SHAr", "korva_SHAg", "korva_SHAb", "korva_SHBr", "korva_SHBg", "korva_SHBb", "korva_SHC", // 62
    "_Time", "_SinTime", "_CosTime", "_PiTime", "korva_DeltaTime", // 67
    "korva_4LightPosX0", "korva_4LightPosY0", "korva_4LightPosZ0", "korva_4LightAtten0", // 71
    "korva_LightmapST", // 72
    "korva_FogStart", "korva_FogEnd", "korva_FogDensity", "korva_FogColor", // 76
    "korva_ColorSpaceGrey", "korva_NPOTScale", // 78
    "korva_CameraWorldClipPlanes0", "korva_CameraWorldClipPlanes1", "korva_CameraWorldClipPlanes2",
    "korva_CameraWorldClipPlanes3", "korva_CameraWorldClipPlanes4", "korva_CameraWorldClipPlanes5", // 84
    "white_TexelSize", "black_TexelSize", "red_TexelSize", "gray_TexelSize", "grey_TexelSize",
    "grayscaleRamp_TexelSize", "greyscaleRamp_TexelSize", "bump_TexelSize", "lightmap_TexelSize",
    "korva_Lightmap_TexelSize", "korva_LightmapInd_TexelSize", "korva_LightmapThird_TexelSize", // 96
    "_LightTextureB0_TexelSize", "_GUIClipTexture_TexelSize", "_DitherMaskLOD_TexelSize",
    "korva_RandomRotation16_TexelSize", // 100
    "_glesFFColor", // 101
    "_glesTextureEnvColor0", "_glesTextureEnvColor1", "_glesTextureEnvColor2", "_glesTextureEnvColor3",
    "_glesTextureEnvColor4", "_glesTextureEnvColor5", "_glesTextureEnvColor6", "_glesTextureEnvColor7", // 109
    "_glesFrontMaterial.emission", "_glesFrontMaterial.ambient", "_glesFrontMaterial.diffuse",
    "_glesFrontMaterial.specular", "_glesFrontMaterial.shininess", // 114
    "_glesAlphaTestReference", "_glesFogColor", "_glesFogParams", // 117
};

const char* const kBuiltinMatrixNames[kBuiltinMatrixParamCount] = {
    "korva_MatrixV",        "glstate_matrix_projection", "korva_MatrixVP",   "_WorldToCamera",
    "_CameraToWorld",       "_World2Shadow",             "_World2Shadow1",   "_World2Shadow2",
    "_World2Shadow3",       "korva_LightmapMatrix",      "_Projector",       "_ProjectorDistance",
    "_ProjectorClip",       "_GUIClipTextureMatrix",     "_LightMatrix0",
};

const char* const kBuiltinTextureNames[kBuiltinTextureParamCount] = {
    "white",         "black",          "red",          "gray",
    "grey",          "grayscaleRamp",  "greyscaleRamp", "bump",
    "lightmap",      "korva_Lightmap", "korva_LightmapInd", "korva_LightmapThird",
    "_DitherMaskLOD", "korva_RandomRotation16",
};

const char* const kStateMatrixNames[kStateMatrixParamCount] = {
    "glstate_matrix_mvp",
    "glstate_matrix_modelview0",
    "_Object2World",
    "_World2Object",
    "glstate_matrix_transpose_modelview0",
    "glstate_matrix_invtrans_modelview0",
    "glstate_matrix_texture0",
    "glstate_matrix_texture1",
    "glstate_matrix_texture2",
    "glstate_matrix_texture3",
    "glstate_matrix_texture4",
    "glstate_matrix_texture5",
    "glstate_matrix_texture6",
    "glstate_matrix_texture7",
    "_glesNormalMatrix",
};

const char* const kStateVectorNames[kStateVectorParamCount] = {"korva_Scale"};

struct NameAndIndex
{
    const char* name;
    int index;
};

const NameAndIndex kVectorAliases[] = {
    {"glstate_light0_diffuse", 0},       {"glstate_light1_diffuse", 1},
    {"glstate_light2_diffuse", 2},       {"glstate_light3_diffuse", 3},
    {"glstate_light0_position", 8},      {"glstate_light1_position", 9},
    {"glstate_light2_position", 10},     {"glstate_light3_position", 11},
    {"glstate_light0_attenuation", 24},  {"glstate_light1_attenuation", 25},
    {"glstate_light2_attenuation", 26},  {"glstate_light3_attenuation", 27},
    {"glstate_light0_spotDirection", 16}, {"glstate_light1_spotDirection", 17},
    {"glstate_light2_spotDirection", 18}, {"glstate_light3_spotDirection", 19},
};

const NameAndIndex kMatrixAliases[] = {
    {"korva_World2Shadow", 5},  {"korva_World2Shadow0", 5}, {"korva_World2Shadow1", 6},
    {"korva_World2Shadow2", 7}, {"korva_World2Shadow3", 8},
};

bool NameLess(const NameAndIndex& a, const NameAndIndex& b)
{
    return std::strcmp(a.name, b.name) < 0;
}

// One built-in list: the primary names with their positions and the aliases,
// sorted by name. Names are unique in each list, so a binary search finds the
// same entry a scan would.
class BuiltinNameList
{
public:
    void Build(const char* const* names, int count, const NameAndIndex* aliases, int aliasCount)
    {
        m_Entries.clear();
        m_Entries.reserve(count + aliasCount);
        for (int i = 0; i < count; ++i)
            m_Entries.push_back({names[i], i});
        for (int i = 0; i < aliasCount; ++i)
            m_Entries.push_back(aliases[i]);
        std::sort(m_Entries.begin(), m_Entries.end(), NameLess);
    }
    void Clear() { std::vector<NameAndIndex>().swap(m_Entries); }
    bool Find(const char* name, int& index) const
    {
        NameAndIndex key = {name, 0};
        auto it = std::lower_bound(m_Entries.begin(), m_Entries.end(), key, NameLess);
        if (it == m_Entries.end() || std::strcmp(it->name, name) != 0)
            return false;
        index = it->index;
        return true;
    }

private:
    std::vector<NameAndIndex> m_Entries;
};

struct PropertyNameRegistry
{
    // Keys are private copies; std::string orders byte-wise like strcmp.
    std::map<std::string, int32_t> names;
    BuiltinNameList vectors, matrices, textures, stateMatrices, stateVectors;
};

PropertyNameRegistry* s_Registry = nullptr;
// Numbers ordinary names; never reset, so ids are never reused.
int32_t s_NextOrdinaryID = 0;

// The lists are built with the registry and live as long as it does; the
// lookups below build them on demand too, so they answer before any name was
// registered.
PropertyNameRegistry& Registry()
{
    if (!s_Registry)
    {
        s_Registry = new PropertyNameRegistry();
        s_Registry->vectors.Build(kBuiltinVectorNames, kBuiltinVectorParamCount, kVectorAliases,
                                  int(sizeof(kVectorAliases) / sizeof(kVectorAliases[0])));
        s_Registry->matrices.Build(kBuiltinMatrixNames, kBuiltinMatrixParamCount, kMatrixAliases,
                                   int(sizeof(kMatrixAliases) / sizeof(kMatrixAliases[0])));
        s_Registry->textures.Build(kBuiltinTextureNames, kBuiltinTextureParamCount, nullptr, 0);
        s_Registry->stateMatrices.Build(kStateMatrixNames, kStateMatrixParamCount, nullptr, 0);
        s_Registry->stateVectors.Build(kStateVectorNames, kStateVectorParamCount, nullptr, 0);
    }
    return *s_Registry;
}

uint32_t s_CrcTable[256];
bool s_CrcTableReady = false;

void BuildCrcTable()
{
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        s_CrcTable[i] = c;
    }
    s_CrcTableReady = true;
}
} // namespace

int32_t FastPropertyName::SetFromString(const char* name)
{
    PropertyNameRegistry& registry = Registry();
    auto found = registry.names.find(name);
    if (found != registry.names.end())
        return index = found->second;

    int builtin = 0;
    if (registry.vectors.Find(name, builtin))
        index = kBuiltinVectorGroup + builtin;
    else if (registry.matrices.Find(name, builtin))
        index = kBuiltinMatrixGroup + builtin;
    else if (registry.textures.Find(name, builtin))
        index = kBuiltinTextureGroup + builtin;
    else
        index = s_NextOrdinaryID++;
    registry.names.emplace(name, index);
    return index;
}

const char* FastPropertyName::GetName() const
{
    if (index == -1)
        return "<noninit>";
    const int within = index & ~kGroupMask;
    switch (index & kGroupMask)
    {
    case kBuiltinMatrixGroup:
        return within < kBuiltinMatrixParamCount ? kBuiltinMatrixNames[within] : "<noninit>";
    case kBuiltinTextureGroup:
        return within < kBuiltinTextureParamCount ? kBuiltinTextureNames[within] : "<noninit>";
    case kBuiltinVectorGroup:
        return within < kBuiltinVectorParamCount ? kBuiltinVectorNames[within] : "<noninit>";
    default:
        break;
    }
    if (s_Registry)
        for (const auto& entry : s_Registry->names)
            if (entry.second == index)
                return entry.first.c_str();
    return "<noninit>";
}

void FastPropertyName::SetFromHash(uint32_t hash)
{
    index = -1;
    if (!s_Registry)
        return;
    for (const auto& entry : s_Registry->names)
        if (ComputePropertyNameHash(entry.first.c_str()) == hash)
            index = entry.second;
}

uint32_t ComputePropertyNameHash(const char* name)
{
    if (!s_CrcTableReady)
        BuildCrcTable();
    uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        crc = s_CrcTable[(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return (crc ^ 0xFFFFFFFFu) & 0x0FFFFFFFu;
}

void CleanupFastPropertyNames()
{
    delete s_Registry;
    s_Registry = nullptr;
}

int FindBuiltinVectorParam(const char* name, int& index)
{
    return Registry().vectors.Find(name, index) ? 1 : 0;
}
int FindBuiltinMatrixParam(const char* name, int& index)
{
    return Registry().matrices.Find(name, index) ? 1 : 0;
}
int FindBuiltinTextureParam(const char* name, int& index)
{
    return Registry().textures.Find(name, index) ? 1 : 0;
}
int FindStateMatrixParam(const char* name, int& index)
{
    return Registry().stateMatrices.Find(name, index) ? 1 : 0;
}
int FindStateVectorParam(const char* name, int& index)
{
    return Registry().stateVectors.Find(name, index) ? 1 : 0;
}

const char* GetBuiltinVectorParamName(int index)
{
    return kBuiltinVectorNames[index];
}
const char* GetBuiltinMatrixParamName(int index)
{
    return kBuiltinMatrixNames[index];
}
const char* GetBuiltinTextureParamName(int index)
{
    return kBuiltinTextureNames[index];
}
const char* GetStateMatrixParamName(int index)
{
    return kStateMatrixNames[index];
}
