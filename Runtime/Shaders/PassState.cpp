/*
 * Holds the render state of a pass and puts it on the device. Build turns parsed settings into
 * literals or property references and makes the state objects for key 0, SetProgram adds programs,
 * and CollectPropertyReferences finds out whether the state objects must be chosen from sheet
 * values. Apply then sends fog, programs, colours and state objects to the device in that order,
 * creating objects for new keys on demand. A record of the last application lets Apply return
 * early when nothing it read has changed, so the methods that alter what it depends on drop that
 * record with Forget.
 */
#include "Runtime/Shaders/PassState.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Parser/ParserTypes.h"
#include "Runtime/Shaders/Program.h"
#include "Runtime/Shaders/PropertySheet.h"

namespace Glimweave
{
bool g_PassStencilAllowed = true;
int g_SceneFogMode = 0;

namespace
{
ShaderPropertyValueRef Literal(float value)
{
    // A propertyID of -1 marks the value as a literal; any other id makes Resolve look the value
    // up.
    return ShaderPropertyValueRef{value, -1};
}

ShaderColorValueRef LiteralColor(float r, float g, float b, float a)
{
    return ShaderColorValueRef{Literal(r), Literal(g), Literal(b), Literal(a), -1};
}

bool IsOrdinaryID(int32_t id)
{
    // An id with any group-mask bit set is a built-in one, which is neither registered as a used
    // property nor made part of a state key.
    return id != -1 && (id & FastPropertyName::kGroupMask) == 0;
}

float Resolve(const ShaderPropertyValueRef& ref, const PropertySheet* sheet)
{
    return ref.propertyID == -1 ? ref.value : *FindPropertyValue(sheet, ref.propertyID, nullptr);
}

// Truncation toward zero, then the enumeration's range.
int ResolveClamped(const ShaderPropertyValueRef& ref, const PropertySheet* sheet, int low, int high)
{
    // Values beyond the int range are pinned first, because converting such a float to int is
    // undefined in C++. With a range of 0 to 10, 3.9 gives 3, 12.7 gives 10 and -0.5 gives 0.
    const float v = Resolve(ref, sheet);
    int i;
    if (v >= 2147483647.0f)
        i = 2147483647;
    else if (v <= -2147483648.0f)
        i = -2147483647 - 1;
    else
        i = int(v);
    return std::min(std::max(i, low), high);
}

bool IsUnset(const StencilGroupRef& g)
{
    // These are the values the constructor gives each group. Only literals match, so a group that
    // names a property is in use even if the property resolves to the same numbers, while a group
    // written out with exactly these literals is treated as absent.
    return g.pass.value == 0.0f && g.pass.propertyID == -1 && g.fail.value == 0.0f && g.fail.propertyID == -1 &&
           g.zFail.value == 0.0f && g.zFail.propertyID == -1 && g.compare.value == 8.0f && g.compare.propertyID == -1;
}
} // namespace

void RegisterPropertyUse(int32_t id, int32_t bytes, std::vector<int32_t>& subShaderUsed, ProgramPropertySizes& passUsed)
{
    if (!IsOrdinaryID(id))
        return;
    // Add runs on each use, even for an id the sub-shader already lists, because this pass needs
    // its own record of the property.
    passUsed.Add(id, bytes);
    if (std::find(subShaderUsed.begin(), subShaderUsed.end(), id) == subShaderUsed.end())
        subShaderUsed.push_back(id);
}

void RegisterColorPropertyUse(const ShaderColorValueRef& color, std::vector<int32_t>& subShaderUsed,
                              ProgramPropertySizes& passUsed)
{
    // A whole-colour id wins over the components, which ConvertColorValue has set to literal 0 in
    // that case.
    if (color.colorPropertyID != -1)
    {
        RegisterPropertyUse(color.colorPropertyID, 16, subShaderUsed, passUsed);
        return;
    }
    for (const ShaderPropertyValueRef* c : {&color.r, &color.g, &color.b, &color.a})
        RegisterPropertyUse(c->propertyID, 4, subShaderUsed, passUsed);
}

ShaderPropertyValueRef ConvertValue(const ParserValue& value)
{
    return ShaderPropertyValueRef{value.property == -1 ? value.value : 0.0f, value.property};
}

ShaderColorValueRef ConvertColorValue(const ParserColor& color)
{
    if (color.colorProperty != -1)
        return ShaderColorValueRef{Literal(0), Literal(0), Literal(0), Literal(0), color.colorProperty};
    return ShaderColorValueRef{ConvertValue(color.channels[0]), ConvertValue(color.channels[1]),
                               ConvertValue(color.channels[2]), ConvertValue(color.channels[3]), -1};
}

StencilGroupRef ConvertStencilOps(const ParserValue& pass, const ParserValue& fail, const ParserValue& zFail,
                                  const ParserValue& compare)
{
    // The parameters put compare last and the struct puts it first. All four share one type, so a
    // mistaken order would still compile.
    return StencilGroupRef{ConvertValue(compare), ConvertValue(pass), ConvertValue(fail), ConvertValue(zFail)};
}

PassState::PassState()
    : m_AlphaRef(Literal(0)), m_Shininess(Literal(0)), m_Color(LiteralColor(0, 0, 0, 1)),
      m_Diffuse(LiteralColor(0, 0, 0, 1)), m_Ambient(LiteralColor(0, 0, 0, 1)), m_Specular(LiteralColor(0, 0, 0, 1)),
      m_Emission(LiteralColor(0, 0, 0, 1)), m_StencilRef(Literal(0)), m_Lighting(false), m_SeparateSpecular(false),
      m_FogStart(Literal(0)), m_FogEnd(Literal(1)), m_FogDensity(Literal(1)), m_FogColor(LiteralColor(0, 0, 0, 0)),
      m_FogMode(0), m_ColorMaterial(0), m_Programs{}, m_Unsupported(false), m_DependsOnProperties(false),
      m_StencilReadMask(Literal(255)), m_StencilWriteMask(Literal(255))
{
    for (ShaderPropertyValueRef& b : m_Blend)
        b = Literal(0);
    for (ShaderPropertyValueRef& d : m_Depth)
        d = Literal(0);
    for (ShaderPropertyValueRef& r : m_Raster)
        r = Literal(0);
    // Comparison 8 with three zero operations is the pattern IsUnset looks for. The two must
    // change together, or untouched groups would enable the stencil test.
    for (StencilGroupRef& g : m_StencilGroups)
        g = StencilGroupRef{Literal(8), Literal(0), Literal(0), Literal(0)};
}

PassState::~PassState()
{
    ReleasePrograms();
}

void PassState::ReleasePrograms()
{
    // The record keeps a pointer to the channels of a vertex variant, so it has to be dropped
    // before the programs are released.
    Forget();
    for (Program*& p : m_Programs)
    {
        if (p)
            p->Release();
        // The cleared slot keeps a second call, such as the destructor's after an explicit
        // release, from giving up the same reference twice.
        p = nullptr;
    }
}

void PassState::Build(const ParserPassState& parsed, std::vector<int32_t>& subShaderUsed,
                      ProgramPropertySizes& passUsed)
{
    Forget();
    m_Shininess = ConvertValue(parsed.shininess);
    RegisterPropertyUse(m_Shininess.propertyID, 4, subShaderUsed, passUsed);
    m_Lighting = parsed.lighting != 0;
    ShaderColorValueRef* colors[5] = {&m_Color, &m_Diffuse, &m_Ambient, &m_Specular, &m_Emission};
    const ParserColor* parsedColors[5] = {&parsed.color, &parsed.diffuse, &parsed.ambient, &parsed.specular,
                                          &parsed.emission};
    for (int i = 0; i < 5; ++i)
    {
        *colors[i] = ConvertColorValue(*parsedColors[i]);
        RegisterColorPropertyUse(*colors[i], subShaderUsed, passUsed);
    }
    m_SeparateSpecular = parsed.separateSpecular != 0;
    m_FogStart = ConvertValue(parsed.fogStart);
    m_FogEnd = ConvertValue(parsed.fogEnd);
    m_FogDensity = ConvertValue(parsed.fogDensity);
    for (const ShaderPropertyValueRef* f : {&m_FogStart, &m_FogEnd, &m_FogDensity})
        RegisterPropertyUse(f->propertyID, 4, subShaderUsed, passUsed);
    m_FogColor = ConvertColorValue(parsed.fogColor);
    RegisterColorPropertyUse(m_FogColor, subShaderUsed, passUsed);
    m_FogMode = parsed.fogMode;
    m_ColorMaterial = parsed.colorMaterial;
    m_AlphaRef = ConvertValue(parsed.alphaTestRef);
    RegisterPropertyUse(m_AlphaRef.propertyID, 4, subShaderUsed, passUsed);
    // From here on only the stencil reference is registered as a used property. The other settings
    // are inputs of the state objects, and CollectPropertyReferences gathers their ids instead.
    m_Depth[0] = ConvertValue(parsed.zWrite);
    m_Depth[1] = ConvertValue(parsed.zTest);
    m_Raster[0] = ConvertValue(parsed.cull);
    m_Raster[1] = ConvertValue(parsed.offsetUnits);
    m_Raster[2] = ConvertValue(parsed.offsetFactor);
    m_Blend[0] = ConvertValue(parsed.blendSrc);
    m_Blend[1] = ConvertValue(parsed.blendDst);
    m_Blend[2] = ConvertValue(parsed.blendSrcAlpha);
    m_Blend[3] = ConvertValue(parsed.blendDstAlpha);
    m_Blend[4] = ConvertValue(parsed.blendOp);
    m_Blend[5] = ConvertValue(parsed.blendOpAlpha);
    m_Blend[6] = ConvertValue(parsed.colorMask);
    m_Blend[7] = ConvertValue(parsed.alphaTestFunc);
    m_Blend[8] = ConvertValue(parsed.alphaToMask);
    m_StencilRef = ConvertValue(parsed.stencilRef);
    RegisterPropertyUse(m_StencilRef.propertyID, 4, subShaderUsed, passUsed);
    m_StencilReadMask = ConvertValue(parsed.stencilReadMask);
    m_StencilWriteMask = ConvertValue(parsed.stencilWriteMask);
    m_StencilGroups[0] =
        ConvertStencilOps(parsed.stencilPass, parsed.stencilFail, parsed.stencilZFail, parsed.stencilComp);
    m_StencilGroups[1] = ConvertStencilOps(parsed.stencilPassFront, parsed.stencilFailFront, parsed.stencilZFailFront,
                                           parsed.stencilCompFront);
    m_StencilGroups[2] = ConvertStencilOps(parsed.stencilPassBack, parsed.stencilFailBack, parsed.stencilZFailBack,
                                           parsed.stencilCompBack);
    // Comes last because it resolves the fields filled above. Referenced properties take their
    // values from the global sheet here; Apply makes further objects from the sheet it is given
    // when the pass depends on properties.
    CreateStateObjects(0, &GetGlobalProperties());
}

uint32_t PassState::SetProgram(int kind, Program* program)
{
    Forget();
    if (!program || kind < 0 || kind >= kProgramKinds)
        return 0;
    if (!program->IsValid())
    {
        // Nothing below clears the flag again, so one invalid program keeps IsSupported false even
        // if a valid one follows. A null program or a kind out of range returns 0 without touching
        // it.
        m_Unsupported = true;
        return 0;
    }
    if (m_Programs[kind])
        m_Programs[kind]->Release();
    m_Programs[kind] = program;
    program->AddRef();
    return program->GetRequiredChannels();
}

void PassState::CreateStateObjects(int32_t key, const PropertySheet* sheet)
{
    // A known key returns before Forget, so repeated applications with the same key create no
    // device objects. An existing entry is not rebuilt, so the key has to stand for all the values
    // resolved below.
    for (const PassStateObjects& o : m_StateObjects)
        if (o.key == key)
            return;
    Forget();
    BlendStateDesc blend;
    blend.Clear();
    blend.srcBlend = ResolveClamped(m_Blend[0], sheet, 0, 10);
    blend.dstBlend = ResolveClamped(m_Blend[1], sheet, 0, 10);
    blend.srcBlendAlpha = ResolveClamped(m_Blend[2], sheet, 0, 10);
    blend.dstBlendAlpha = ResolveClamped(m_Blend[3], sheet, 0, 10);
    blend.blendOp = ResolveClamped(m_Blend[4], sheet, 0, 20);
    blend.blendOpAlpha = ResolveClamped(m_Blend[5], sheet, 0, 20);
    blend.renderTargetWriteMask = uint32_t(ResolveClamped(m_Blend[6], sheet, 0, 15));
    blend.alphaTest = ResolveClamped(m_Blend[7], sheet, 0, 8);
    blend.alphaToMask = Resolve(m_Blend[8], sheet) != 0.0f;

    DepthStateDesc depth;
    depth.Clear();
    depth.depthWrite = Resolve(m_Depth[0], sheet) != 0.0f;
    depth.depthFunc = ResolveClamped(m_Depth[1], sheet, 0, 8);

    RasterStateDesc raster;
    raster.Clear();
    raster.cullMode = ResolveClamped(m_Raster[0], sheet, 0, 2);
    // With the full int range the clamp changes nothing more, so this only drops the fraction:
    // -1.5 becomes -1.
    raster.depthBias = ResolveClamped(m_Raster[1], sheet, -2147483647 - 1, 2147483647);
    raster.slopeScaledDepthBias = Resolve(m_Raster[2], sheet);

    StencilStateDesc stencil;
    stencil.Clear();
    // Only the low eight bits are kept: 255 gives 0xFF, 256 gives 0 and -1 gives 0xFF.
    stencil.readMask = uint8_t(ResolveClamped(m_StencilReadMask, sheet, -2147483647 - 1, 2147483647) & 0xFF);
    stencil.writeMask = uint8_t(ResolveClamped(m_StencilWriteMask, sheet, -2147483647 - 1, 2147483647) & 0xFF);
    const StencilGroupRef* front = &m_StencilGroups[1];
    const StencilGroupRef* back = &m_StencilGroups[2];
    if (!IsUnset(m_StencilGroups[0]))
    {
        // With front faces culled only back faces are left to draw, so the general group takes the
        // place of the back group there.
        if (raster.cullMode == kCullFront)
            back = &m_StencilGroups[0];
        else
            front = &m_StencilGroups[0];
    }
    auto resolveFace = [&](const StencilGroupRef& group, int32_t& compare, int32_t& pass, int32_t& fail, int32_t& zFail)
    {
        // An unset group leaves the cleared values of its face alone. One face in use is enough to
        // enable the stencil test for the whole descriptor.
        if (IsUnset(group))
            return;
        compare = ResolveClamped(group.compare, sheet, 0, 8);
        pass = ResolveClamped(group.pass, sheet, 0, 7);
        fail = ResolveClamped(group.fail, sheet, 0, 7);
        zFail = ResolveClamped(group.zFail, sheet, 0, 7);
        stencil.stencilEnable = 1;
    };
    resolveFace(*front, stencil.stencilFuncFront, stencil.stencilPassOpFront, stencil.stencilFailOpFront,
                stencil.stencilZFailOpFront);
    resolveFace(*back, stencil.stencilFuncBack, stencil.stencilPassOpBack, stencil.stencilFailOpBack,
                stencil.stencilZFailOpBack);

    // IsSupported judges the pass by its first entry, so this test has to come before the
    // push_back below. The description is kept even without a device, since it does not depend on
    // one.
    if (m_StateObjects.empty())
        m_FirstBlendDesc = blend;
    PassStateObjects entry{key, nullptr, nullptr, nullptr, nullptr};
    if (GfxDevice* device = GetGfxDevicePtr())
    {
        entry.blend = device->CreateBlendState(blend);
        entry.depth = device->CreateDepthState(depth);
        entry.raster = device->CreateRasterState(raster);
        entry.stencil = device->CreateStencilState(stencil);
    }
    m_StateObjects.push_back(entry);
}

void PassState::CollectPropertyReferences(const PropertySheet& defaults, std::vector<int32_t>& shaderReferences)
{
    Forget();
    m_PropertyRefs.clear();
    m_DependsOnProperties = false;
    // The alpha and stencil references are not in this list: Apply passes them beside the state
    // objects, so a change in either needs no new object and no new key.
    const ShaderPropertyValueRef* refs[] = {&m_Blend[7],  &m_Blend[0],  &m_Blend[1],        &m_Blend[2],
                                            &m_Blend[3],  &m_Blend[6],  &m_Blend[8],        &m_Blend[4],
                                            &m_Blend[5],  &m_Depth[0],  &m_Depth[1],        &m_Raster[0],
                                            &m_Raster[1], &m_Raster[2], &m_StencilReadMask, &m_StencilWriteMask};
    std::vector<const ShaderPropertyValueRef*> all(std::begin(refs), std::end(refs));
    for (const StencilGroupRef& g : m_StencilGroups)
        for (const ShaderPropertyValueRef* r : {&g.compare, &g.pass, &g.fail, &g.zFail})
            all.push_back(r);
    for (const ShaderPropertyValueRef* r : all)
    {
        const int32_t id = r->propertyID;
        if (!IsOrdinaryID(id))
            continue;
        if (std::find(m_PropertyRefs.begin(), m_PropertyRefs.end(), id) == m_PropertyRefs.end())
            m_PropertyRefs.push_back(id);
        // A single id for which the given defaults hold no float is enough to make Apply derive
        // the state key from the sheet instead of using the caller's.
        if (!defaults.GetFloats().count(id))
            m_DependsOnProperties = true;
    }
    for (int32_t id : m_PropertyRefs)
        if (std::find(shaderReferences.begin(), shaderReferences.end(), id) == shaderReferences.end())
            shaderReferences.push_back(id);
}

bool PassState::IsSupported() const
{
    if (m_Unsupported)
        return false;
    // Until state objects have been made there is no blend description to judge, so only an
    // invalid program can rule the pass out.
    if (m_StateObjects.empty())
        return true;
    const BlendStateDesc& d = m_FirstBlendDesc;
    const GfxDeviceCaps& caps = gGraphicsCaps;
    // These factors multiply a colour by itself: kBlendSrcColor as the source factor, for
    // instance, yields source times source.
    const bool squared = d.srcBlend == kBlendSrcColor || d.srcBlend == kBlendOneMinusSrcColor ||
                         d.dstBlend == kBlendDstColor || d.dstBlend == kBlendOneMinusDstColor;
    if (squared && !caps.supportsSquaredBlendFactors)
        return false;
    // Without separate alpha blending the alpha settings must repeat the colour ones. Source and
    // destination factors 1 and 0 for colour with 1 and 1 for alpha are refused, because the
    // destination factors differ.
    if (!caps.supportsSeparateAlphaBlend &&
        (d.srcBlendAlpha != d.srcBlend || d.dstBlendAlpha != d.dstBlend || d.blendOpAlpha != d.blendOp))
        return false;
    for (int op : {d.blendOp, d.blendOpAlpha})
    {
        if ((op == kBlendOpSub || op == kBlendOpRevSub) && !caps.supportsBlendSubtract)
            return false;
        if ((op == kBlendOpMin || op == kBlendOpMax) && !caps.supportsBlendMinMax)
            return false;
    }
    if (d.blendOp >= 5 && d.blendOp <= 20)
        return caps.supportsBlendLogicOps;
    return true;
}

bool PassState::UsesShadowKeywords() const
{
    for (Program* p : m_Programs)
        if (p && p->UsesShadowKeywords())
            return true;
    return false;
}

namespace
{
bool IsConstant(const ShaderColorValueRef& c)
{
    // The whole-colour id and the ids of all four components have to be -1; one component named by
    // a property is enough to need the sheet.
    return c.colorPropertyID == -1 && c.r.propertyID == -1 && c.g.propertyID == -1 && c.b.propertyID == -1 &&
           c.a.propertyID == -1;
}

ColorRGBAf ConstantColor(const ShaderColorValueRef& c)
{
    // Meaningful only after IsConstant: the conversions store 0 for whatever a property names, and
    // that 0 would be taken for the colour.
    return ColorRGBAf(c.r.value, c.g.value, c.b.value, c.a.value);
}

bool IsBuiltinRef(const ShaderPropertyValueRef& ref)
{
    // -1 has every bit set and would pass the mask test, so it is ruled out first.
    return ref.propertyID != -1 && (ref.propertyID & FastPropertyName::kGroupMask) != 0;
}

bool IsBuiltinColorRef(const ShaderColorValueRef& c)
{
    return IsBuiltinRef(ShaderPropertyValueRef{0, c.colorPropertyID}) || IsBuiltinRef(c.r) || IsBuiltinRef(c.g) ||
           IsBuiltinRef(c.b) || IsBuiltinRef(c.a);
}
} // namespace

bool PassState::IsUnchangedApplication(const GfxDevice& device, int32_t key, const PropertySheet* sheet) const
{
    const AppliedRecord& r = m_Applied;
    // Looking at the scene's fog mode is enough here. An application is recorded only when its fog
    // mode was 0, so a pass that follows the scene goes stale as soon as the scene has fog.
    if (r.device != device.GetDeviceIdentity() || r.deviceSerial != device.GetPassStateSerial() ||
        device.IsRecording() || r.key != key || r.sheet != sheet || r.stencilAllowed != g_PassStencilAllowed ||
        !(r.keywords == g_ShaderKeywords) || (m_FogMode == -1 && g_SceneFogMode != 0))
        return false;
    // The recorded pointer is compared but not dereferenced, so it may outlive its sheet. The
    // identity tells a new sheet at the same address from the old one, and the change count
    // reveals edits to the same sheet.
    if (sheet && (r.sheetIdentity != sheet->GetIdentity() || r.sheetChanges != sheet->GetValueChanges()))
        return false;
    const PropertySheet& global = GetGlobalProperties();
    return r.globalIdentity == global.GetIdentity() && r.globalChanges == global.GetValueChanges();
}

bool PassState::IsRememberable(const GfxDevice& device, SubProgram* const subPrograms[], int setIndex) const
{
    const int fogMode = m_FogMode == -1 ? g_SceneFogMode : m_FogMode;
    // Without a vertex program the pass binds texture combiners afterwards,
    // which reads textures no count follows.
    if (!device.IsThreadableDevice() || device.IsRecording() || fogMode != 0 || m_DependsOnProperties ||
        m_StateObjects.empty() || !subPrograms[kProgramVertex])
        return false;
    // Built-in values change with every draw and no count follows them.
    if (IsBuiltinColorRef(m_Color) || IsBuiltinColorRef(m_Ambient) || IsBuiltinColorRef(m_Diffuse) ||
        IsBuiltinColorRef(m_Specular) || IsBuiltinColorRef(m_Emission) || IsBuiltinRef(m_Shininess) ||
        IsBuiltinRef(m_AlphaRef) || IsBuiltinRef(m_StencilRef))
        return false;
    for (int k = 0; k < kProgramKinds; ++k)
    {
        SubProgram* sp = subPrograms[k];
        if (!sp)
            continue;
        GpuProgramParameters* set = sp->GetParameters(setIndex);
        // Repeats the fallback made in Apply, so that the table examined is the one whose values
        // were sent.
        if (set->GetStatus() != 2)
            set = sp->GetParameters(0);
        // Textures and buffers change behind the sheets (uploads, resizes).
        if (set->GetStatus() != 2 || !set->GetTextureParams().empty() || !set->GetBufferParams().empty())
            return false;
        for (const GpuProgramParameters::ValueParameter& p : set->GetValueParams())
            if (p.nameID != -1 && (p.nameID & FastPropertyName::kGroupMask) != 0)
                return false;
    }
    return true;
}

void PassState::Remember(const GfxDevice& device, int32_t key, const PropertySheet* sheet,
                         const VertexChannelMap* channels)
{
    AppliedRecord& r = m_Applied;
    r.device = device.GetDeviceIdentity();
    // Has to be read after the last device call of Apply. Taken earlier, those calls would move
    // the count on and the record would not match next time.
    r.deviceSerial = device.GetPassStateSerial();
    r.sheet = sheet;
    r.sheetIdentity = sheet ? sheet->GetIdentity() : 0;
    r.sheetChanges = sheet ? sheet->GetValueChanges() : 0;
    const PropertySheet& global = GetGlobalProperties();
    r.globalIdentity = global.GetIdentity();
    r.globalChanges = global.GetValueChanges();
    r.keywords = g_ShaderKeywords;
    r.key = key;
    r.stencilAllowed = g_PassStencilAllowed;
    r.channels = channels;
}

const VertexChannelMap* PassState::Apply(int32_t key, const PropertySheet* sheet)
{
    GfxDevice& device = GetGfxDevice();
    // Nothing this application reads has changed since the last one and the
    // device still holds what it set: every call below would find its value
    // in place.
    if (m_Applied.device != 0 && IsUnchangedApplication(device, key, sheet))
        return m_Applied.channels;
    // From here on the device state changes, so the old record must not survive. A new one is
    // written at the end only if this application proves rememberable.
    Forget();
    // The key may be replaced by a computed one below, while the record has to hold what the
    // caller passed, since that is what the next call is compared with.
    const int32_t givenKey = key;
    int setIndex = 0;
    const int fogMode = m_FogMode == -1 ? g_SceneFogMode : m_FogMode;
    // Fog is settled before the programs because the device's fog mode is read back below to
    // choose the parameter table. A pass mode of -1 has already been replaced by the scene's.
    if (fogMode != 0)
        GraphicsHelper::EnableFog(fogMode, m_FogStart, m_FogEnd, m_FogDensity, m_FogColor, sheet);
    else
        device.DisableFog();

    SubProgram* subPrograms[kProgramKinds] = {};
    for (int k = 0; k < kProgramKinds; ++k)
        subPrograms[k] = m_Programs[k] ? m_Programs[k]->GetMatchingSubProgram() : nullptr;
    if (!device.IsThreadableDevice())
        device.SetShadersMainThread(subPrograms, sheet);
    else
    {
        GfxThreadableDevice& threadable = static_cast<GfxThreadableDevice&>(device);
        const int renderer = device.GetRenderer();
        // A mode outside the fog table has no variant: the device draws it
        // with the mode-0 program, which only the mode-0 table matches.
        int deviceFog = device.GetFogParams().mode;
        if (deviceFog < 0 || deviceFog >= kFogModeCount)
            deviceFog = 0;
        // Only for these renderer values does the fog mode choose the parameter table; all others
        // use table 0.
        setIndex = (renderer == 0 || renderer == 8 || renderer == 10 || renderer == 11) ? deviceFog : 0;
        GpuProgram* gpuPrograms[kProgramKinds] = {};
        GpuProgramParameters* params[kProgramKinds] = {};
        uint8_t* values[kProgramKinds] = {};
        bool onHeap[kProgramKinds] = {};
        // The device copies the values, so they live only for this call: small
        // buffers are carved from the stack and only larger ones go to the heap,
        // which keeps the allocator's lock out of every pass set-up.
        alignas(16) uint8_t stackValues[1024];
        size_t stackUsed = 0;
        for (int k = 0; k < kProgramKinds; ++k)
        {
            SubProgram* sp = subPrograms[k];
            if (!sp)
                continue;
            GpuProgramParameters* set = sp->GetParameters(setIndex);
            // A fog variant the device could not build draws without fog,
            // with the table of fog mode 0.
            if (set->GetStatus() != 2 && threadable.CreateSubProgram(sp, setIndex) != setIndex)
                set = sp->GetParameters(0);
            gpuPrograms[k] = sp->GetGpuProgram();
            params[k] = set;
            const int size = set->GetValuesSize();
            if (size >= 1)
            {
                // Rounding up to 16 keeps the next slice aligned. Sizes 20 and 1000 round to 32
                // and 1008: the first is taken from the stack, but 32 + 1008 = 1040 exceeds 1024,
                // so the second goes to the heap.
                const size_t rounded = (size_t(size) + 15) & ~size_t(15);
                if (stackUsed + rounded <= sizeof(stackValues))
                {
                    values[k] = stackValues + stackUsed;
                    stackUsed += rounded;
                }
                else
                {
                    values[k] = static_cast<uint8_t*>(KORVA_MALLOC_ALIGNED(kMemShader, size_t(size), 16));
                    onHeap[k] = true;
                }
                set->PrepareValues(sheet, values[k]);
            }
        }
        // Heap buffers may be freed only after this call has taken the values. A program whose
        // table has no values passes a null pointer.
        threadable.SetShaderProgram(gpuPrograms, params, values);
        for (int k = 0; k < kProgramKinds; ++k)
            if (onHeap[k])
                KORVA_FREE(kMemShader, values[k]);
    }

    device.SetLightingModes(m_Lighting, m_SeparateSpecular, m_ColorMaterial);
    // Colours that name no property are the pass's own numbers: they go to
    // the device as they stand, without resolving each component.
    const bool direct = !device.IsRecording();
    if (m_Lighting || m_Programs[kProgramVertex])
    {
        // One call sets all five values, so a single property among them sends the whole group
        // through GraphicsHelper with the sheet. The same happens while the device is recording,
        // even if everything is constant.
        if (direct && IsConstant(m_Ambient) && IsConstant(m_Diffuse) && IsConstant(m_Specular) &&
            IsConstant(m_Emission) && m_Shininess.propertyID == -1)
            device.SetMaterialColors(ConstantColor(m_Ambient), ConstantColor(m_Diffuse), ConstantColor(m_Specular),
                                     ConstantColor(m_Emission), m_Shininess.value);
        else
            GraphicsHelper::SetMaterialColors(m_Ambient, m_Diffuse, m_Specular, m_Emission, m_Shininess, sheet);
    }
    if (direct && IsConstant(m_Color))
        device.SetColor(ConstantColor(m_Color));
    else
        GraphicsHelper::SetColor(m_Color, sheet);

    if (m_DependsOnProperties)
    {
        // CreateStateObjects returns at once if the computed key is known. The entry is looked up
        // only afterwards, because adding one can move the vector's storage and would leave an
        // earlier pointer dangling.
        key = int32_t(ComputeStateKey(m_PropertyRefs, sheet));
        CreateStateObjects(key, sheet);
    }
    const PassStateObjects* entry = nullptr;
    for (const PassStateObjects& o : m_StateObjects)
        if (o.key == key)
        {
            entry = &o;
            break;
        }
    // A key without an entry falls back to the first one, which is the key-0 entry when Build made
    // it.
    if (!entry && !m_StateObjects.empty())
        entry = &m_StateObjects[0];
    if (entry)
    {
        if (direct && m_AlphaRef.propertyID == -1)
            device.SetBlendState(entry->blend, m_AlphaRef.value);
        else
            GraphicsHelper::SetBlendState(entry->blend, m_AlphaRef, sheet);
        device.SetDepthState(entry->depth);
        device.SetRasterState(entry->raster);
        // With the switch off the device keeps the stencil state it already had, so the result
        // depends on the switch and the record has to include it. The reference is resolved on
        // each application because it is not part of the state object.
        if (g_PassStencilAllowed)
            device.SetStencilState(entry->stencil, ResolveClamped(m_StencilRef, sheet, -2147483647 - 1, 2147483647));
    }
    SubProgram* vertex = subPrograms[kProgramVertex];
    // Null tells Pass::ApplyPass to use the pass's own channel map.
    const VertexChannelMap* channels = vertex ? &vertex->GetChannels() : nullptr;
    if (IsRememberable(device, subPrograms, setIndex))
        Remember(device, givenKey, sheet, channels);
    return channels;
}
} // namespace Glimweave
