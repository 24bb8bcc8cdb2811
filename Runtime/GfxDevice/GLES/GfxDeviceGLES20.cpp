/*
 * Drives OpenGL ES 2.0 for the renderer by keeping a record of GL's state in m_State and sending a
 * call mostly when the requested value differs from the record. State objects are built once per
 * descriptor and then compared by address. Matrices, lights, fog, material and texture stages are
 * gathered by their setters and reach the shader in BeforeDrawCall, which uses the GLSL program
 * given to SetShaderProgram or else a fixed-function program made for the current stages. GL calls
 * made outside this class leave the record stale, so InvalidateState has to follow them.
 * Render-target changes go through ForgetDepthContents as well, because what is known about stored
 * depth belongs to one target.
 */
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GLES/FixedFunctionGLES20.h"
#include "Runtime/GfxDevice/GLES/GLFunctions.h"
#include "Runtime/GfxDevice/GLES/RepeatedFrameGLES20.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES20.h"
#include "Runtime/GfxDevice/GLES/TextureUploadGLES20.h"
#include "Runtime/GfxDevice/GLES/VBOGLES20.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"

namespace
{
// Indexed directly by the engine's compare function, so the order must follow that enum. The first
// two entries are both GL_NEVER, which ApplyDepthFunc takes as a request to switch the depth test
// off.
const GLenum kCompareToGL[kFuncCount] = {GL_NEVER,   GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                         GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
// The order must follow the blend mode enum, since Translate uses the mode as the index.
const GLenum kBlendToGL[kBlendModeCount] = {GL_ZERO,
                                            GL_ONE,
                                            GL_DST_COLOR,
                                            GL_SRC_COLOR,
                                            GL_ONE_MINUS_DST_COLOR,
                                            GL_SRC_ALPHA,
                                            GL_ONE_MINUS_SRC_COLOR,
                                            GL_DST_ALPHA,
                                            GL_ONE_MINUS_DST_ALPHA,
                                            GL_SRC_ALPHA_SATURATE,
                                            GL_ONE_MINUS_SRC_ALPHA};
// The last two entries come from an extension. SetBlendState checks supportsBlendMinMax before it
// sends them.
const GLenum kBlendOpToGL[kBlendOpCount] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN_EXT,
                                            GL_MAX_EXT};
const GLenum kStencilOpToGL[kStencilOpCount] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                                GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};

// Descriptor values outside their table are clamped into it, so they can
// never index past it.
template <size_t N> GLenum Translate(const GLenum (&table)[N], int value)
{
    if (value < 0)
        value = 0;
    // With a table of five entries, a value of 7 becomes index 4 and a value of -3 has already
    // become index 0.
    if (value >= int(N))
        value = int(N) - 1;
    return table[value];
}

void SetFloats(float* out, float value, int n = 4)
{
    for (int i = 0; i < n; ++i)
        out[i] = value;
}

// Set at the end of the constructor, so the device made last is the one GetGLES20Device returns.
GfxDeviceGLES20* s_GLESDevice = nullptr;

void SetVector(BuiltinParamValues& values, int index, const float* v)
{
    // Copies 16 bytes, so v must point to at least four floats.
    std::memcpy(values.vectors[index], v, 16);
}

void SetVector(BuiltinParamValues& values, int index, float x, float y, float z, float w)
{
    const float v[4] = {x, y, z, w};
    SetVector(values, index, v);
}

const int kBuiltinMatrixV = kBuiltinMatrixView;
const int kBuiltinMatrixVP = kBuiltinMatrixViewProjection;
} // namespace

// Fills the record with values that real state does not take, such as -1 in an on/off field that
// otherwise holds 0 or 1. A later comparison with such a field then fails and the GL call is made
// again. Nothing is sent to GL from here.
void DeviceStateGLES20::Invalidate()
{
    depthFunc = -1;
    depthWrite = -1;
    depthAtFarPlane = false;
    depthTestSkipped = false;
    blendEnabled = -1;
    blendSrcRGB = blendDstRGB = blendSrcAlpha = blendDstAlpha = -1;
    blendEquationRGB = blendEquationAlpha = -1;
    alphaTestFunc = -1;
    alphaTestRef = -1.0f;
    cullMode = -1;
    flipWinding = false;
    revertBackfacing = false;
    normalizationMode = -1;
    scissorEnabled = -1;
    lightingEnabled = false;
    separateSpecular = false;
    SetFloats(materialDiffuse, -1.0f);
    SetFloats(materialAmbient, -1.0f);
    SetFloats(materialSpecular, -1.0f);
    SetFloats(materialEmission, -1.0f);
    SetFloats(ambientColor, -1.0f);
    materialShininess = -1.0f;
    colorMaterialMode = -1;
    // Zero would not do here: a raster state can ask for a zero offset, which would then match the
    // record without GL having been told.
    polygonOffsetFactor = -1000.0f;
    polygonOffsetUnits = -1000.0f;
    colorMask = -1;
    SetFloats(currentColor, -1.0f);
    for (TextureUnitStateGLES20& unit : textureUnits)
        unit = TextureUnitStateGLES20();
    // A count of zero makes SetTexture bind again whatever the units' records say, because it
    // trusts a record only for units below this count.
    activeUnitCount = 0;
    activeTextureUnit = -1;
    positionTexGenMask = 0;
    normalTexGenMask = 0;
    lightCount = 0;
    // Kind 1 is the one SetupVertexLightParams treats as a direction instead of a position.
    for (int& kind : lightKinds)
        kind = 1;
    worldMatrix.SetIdentity();
    projectionMatrix.SetIdentity();
    worldViewMatrix.SetIdentity();
    // Bit 1 stands for the world matrix, bit 2 for the view and bit 4 for the projection. Either
    // of the first two makes the world-view product stale.
    matrixDirty = 7;
    vertexColorPresent = true;
    for (int i = 0; i < 4; ++i)
        viewport[i] = scissorRect[i] = 0;
    activeGpuProgram = nullptr;
    activeProgramParameters = nullptr;
    activeProgramValues.clear();
    currentProgram = -1;
    stencilRef = -1;
}

GfxDeviceGLES20::GfxDeviceGLES20()
{
    ConsolePrint("Creating OpenGLES2.0 graphics device\n");
    std::vector<uint16_t>& quads = m_State.immediate.quadIndices;
    // Six indices per quad, for two triangles. Quad q uses vertices 4q to 4q+3, so kQuadCount
    // times 4 must not exceed 65536 or the 16-bit indices would wrap.
    quads.resize(ImmediateModeRecordGLES20::kQuadCount * 6);
    for (int q = 0; q < ImmediateModeRecordGLES20::kQuadCount; ++q)
    {
        // For q = 2, v is 8 and the six indices are 9, 10, 8 and 10, 11, 8: two triangles that
        // share the edge from 8 to 10.
        const uint16_t v = uint16_t(q * 4);
        const uint16_t six[6] = {uint16_t(v + 1), uint16_t(v + 2), v, uint16_t(v + 2), uint16_t(v + 3), v};
        std::memcpy(&quads[size_t(q) * 6], six, sizeof(six));
    }
    OnCreate();
    InvalidateState();
    m_RendererKind = 8;
    m_Threadable = true;
    m_OpenGLConventions = true;
    m_HalfTexelOffset = false;
    // Null means that no state object has been applied yet, so the first real one passes the
    // setters' comparison by address.
    m_State.currentBlendState = nullptr;
    m_State.currentDepthState = nullptr;
    m_State.currentStencilState = nullptr;
    m_State.currentRasterState = nullptr;
    // Zero means the framebuffer object has not been made; the destructor tests for it before
    // deleting.
    m_State.renderTargetFramebuffer = 0;
    m_State.resolveFramebuffer = 0;
    // BeforeDrawCall calls this hook when no GLSL program is set, to get the program that matches
    // the current texture stages.
    m_PrepareFixedFunctionDraw = GetFixedFunctionProgramGLES20;
    InitBackBufferSurfaces();
    s_GLESDevice = this;
}

// The GL context of this device must still be current, since buffers and framebuffers are deleted
// by name here.
GfxDeviceGLES20::~GfxDeviceGLES20()
{
    delete m_State.dynamicVBO;
    m_State.dynamicVBO = nullptr;
    if (m_State.immediate.quadIndexBuffer)
        g_GL.DeleteBuffers(1, &m_State.immediate.quadIndexBuffer);
    if (m_State.renderTargetFramebuffer)
        g_GL.DeleteFramebuffers(1, &m_State.renderTargetFramebuffer);
    if (m_State.resolveFramebuffer)
        g_GL.DeleteFramebuffers(1, &m_State.resolveFramebuffer);
    // The cached fixed-function programs belong to this device's context.
    ClearFixedFunctionCachesGLES20();
    // Another device may have registered itself since this one was made, and its pointer must
    // survive.
    if (s_GLESDevice == this)
        s_GLESDevice = nullptr;
}

// May be called only while a device exists, as the pointer is dereferenced without a check.
GfxDeviceGLES20& GetGLES20Device()
{
    return *s_GLESDevice;
}

void GfxDeviceGLES20::InvalidateState()
{
    // GL calls made behind the device's back: what they drew is not the
    // previous frame's.
    FlushRepeatedFrameRecording();
    PassStateChanged();
    // No real fog setting has these values, so the next EnableFog sees a difference and counts a
    // pass-state change.
    m_FogParams.mode = -1;
    m_FogParams.color = ColorRGBAf(-1.0f, -1.0f, -1.0f, -1.0f);
    m_FogParams.start = m_FogParams.end = m_FogParams.density = -1.0f;
    m_BuiltinParams.matrices[kBuiltinMatrixV].SetIdentity();
    m_BuiltinParams.matrices[kBuiltinMatrixProjection].SetIdentity();
    m_BuiltinParams.matrices[kBuiltinMatrixVP].SetIdentity();
    m_State.Invalidate();
    // Must come after m_State.Invalidate, which resets both winding flags. The winding setters
    // return early when their flag is unchanged, so GL has to be brought in line with the reset
    // flags here; both are false, which gives GL_CW.
    ApplyFrontFace();
    if (m_State.immediate.quadIndexBuffer)
        g_GL.DeleteBuffers(1, &m_State.immediate.quadIndexBuffer);
    // Zero marks the buffer as absent. The indices themselves stay in quadIndices, which this
    // function does not touch.
    m_State.immediate.quadIndexBuffer = 0;
    m_State.immediate.vertices.clear();
    m_State.immediate.current = ImmediateVertexGLES20();
    ResetVertexAttributes();
}

// The two flags cancel each other out: with both off or both on the front face is clockwise, and
// with just one of them on it is counter-clockwise.
void GfxDeviceGLES20::ApplyFrontFace()
{
    g_GL.FrontFace(m_State.flipWinding == m_State.revertBackfacing ? GL_CW : GL_CCW);
}

// Equal descriptors yield the same object, which lets SetBlendState compare states by address. The
// map owns the entry, so callers must not delete the pointer.
const DeviceBlendState* GfxDeviceGLES20::CreateBlendState(const BlendStateDesc& desc)
{
    auto it = m_State.blendStates.find(desc);
    if (it == m_State.blendStates.end())
        it = m_State.blendStates.emplace(desc, DeviceBlendState{desc}).first;
    return &it->second;
}

// Works like CreateBlendState, and translates the compare function once here so that SetDepthState
// can use the GL value directly.
const DeviceDepthState* GfxDeviceGLES20::CreateDepthState(const DepthStateDesc& desc)
{
    auto it = m_State.depthStates.find(desc);
    if (it == m_State.depthStates.end())
        it = m_State.depthStates.emplace(desc, DeviceDepthState{desc, Translate(kCompareToGL, desc.depthFunc)}).first;
    return &it->second;
}

// Both faces are translated up front even though SetStencilState may use just the front values,
// depending on the device's capabilities.
const DeviceStencilState* GfxDeviceGLES20::CreateStencilState(const StencilStateDesc& desc)
{
    auto it = m_State.stencilStates.find(desc);
    if (it == m_State.stencilStates.end())
    {
        DeviceStencilState s;
        s.desc = desc;
        s.glFuncFront = Translate(kCompareToGL, desc.stencilFuncFront);
        s.glFailFront = Translate(kStencilOpToGL, desc.stencilFailOpFront);
        s.glZFailFront = Translate(kStencilOpToGL, desc.stencilZFailOpFront);
        s.glPassFront = Translate(kStencilOpToGL, desc.stencilPassOpFront);
        s.glFuncBack = Translate(kCompareToGL, desc.stencilFuncBack);
        s.glFailBack = Translate(kStencilOpToGL, desc.stencilFailOpBack);
        s.glZFailBack = Translate(kStencilOpToGL, desc.stencilZFailOpBack);
        s.glPassBack = Translate(kStencilOpToGL, desc.stencilPassOpBack);
        it = m_State.stencilStates.emplace(desc, s).first;
    }
    return &it->second;
}

const DeviceRasterState* GfxDeviceGLES20::CreateRasterState(const RasterStateDesc& desc)
{
    auto it = m_State.rasterStates.find(desc);
    if (it == m_State.rasterStates.end())
        it = m_State.rasterStates.emplace(desc, DeviceRasterState{desc}).first;
    return &it->second;
}

// Applies colour mask, blend factors, blend equation and alpha test one after another, each
// compared with its own record. Two states that differ in the mask alone therefore cost a single
// GL call.
void GfxDeviceGLES20::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    DeviceStateGLES20& s = m_State;
    // The alpha reference is passed per call and is not part of the descriptor, so the same state
    // object with another reference still has work to do.
    if (state == s.currentBlendState && alphaRef == s.alphaTestRef)
        return;
    PassStateChanged();
    s.currentBlendState = state;
    // A null state leaves GL as it is. Since it has been recorded, the next real state is not
    // mistaken for one already applied.
    if (!state)
        return;
    const BlendStateDesc& d = state->desc;
    // Under the add operation, source times one plus target times zero is the source itself, so
    // blending can be switched off for these factors.
    const bool blendOff = d.srcBlend == kBlendOne && d.dstBlend == kBlendZero && d.srcBlendAlpha == kBlendOne &&
                          d.dstBlendAlpha == kBlendZero;

    // Bit 8 is red, 4 green, 2 blue and 1 alpha: a mask of 14 writes the colour and keeps the
    // target's alpha. A target without colour gets a mask of 0 whatever the descriptor says.
    int mask = ActiveTargetHasColor() ? int(d.renderTargetWriteMask & 15) : 0;
    // With this workaround, blending into a multisampled target cannot use a partial mask, so 14
    // becomes 15 and alpha is written too. The masks 0 and 15 need no change.
    if (mask != 0 && mask != 15 && gGraphicsCaps.needsBlendStateWorkaround && !blendOff && IsActiveTargetMultisampled())
        mask = 15;
    if (mask != s.colorMask)
    {
        g_GL.ColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
        s.colorMask = mask;
    }

    // Factors and equation are left alone when blending is switched off, and their records stay
    // true. Going back to the same blend then needs just the enable call.
    if (!blendOff)
    {
        const int src = Translate(kBlendToGL, d.srcBlend), dst = Translate(kBlendToGL, d.dstBlend);
        const int srcA = Translate(kBlendToGL, d.srcBlendAlpha), dstA = Translate(kBlendToGL, d.dstBlendAlpha);
        if (src != s.blendSrcRGB || dst != s.blendDstRGB || srcA != s.blendSrcAlpha || dstA != s.blendDstAlpha)
        {
            g_GL.BlendFuncSeparate(src, dst, srcA, dstA);
            s.blendSrcRGB = src;
            s.blendDstRGB = dst;
            s.blendSrcAlpha = srcA;
            s.blendDstAlpha = dstA;
        }
        const int op = Translate(kBlendOpToGL, d.blendOp), opA = Translate(kBlendOpToGL, d.blendOpAlpha);
        if (op != s.blendEquationRGB || opA != s.blendEquationAlpha)
        {
            const bool minMax = d.blendOp == kBlendOpMin || d.blendOp == kBlendOpMax || d.blendOpAlpha == kBlendOpMin ||
                                d.blendOpAlpha == kBlendOpMax;
            // Without min/max support the equation in GL stays as it was, and so does its record.
            // Recording the unsent value would make a later comparison go wrong.
            if (!minMax || gGraphicsCaps.supportsBlendMinMax)
            {
                g_GL.BlendEquationSeparate(op, opA);
                s.blendEquationRGB = op;
                s.blendEquationAlpha = opA;
            }
        }
        if (s.blendEnabled != 1)
        {
            g_GL.Enable(GL_BLEND);
            s.blendEnabled = 1;
        }
    }
    else if (s.blendEnabled != 0)
    {
        g_GL.Disable(GL_BLEND);
        s.blendEnabled = 0;
    }

    int alphaTest = d.alphaTest;
    // On these GPUs a "greater" test with a reference of at most 0.01 is dropped; it would reject
    // nothing but pixels whose alpha is 0.01 or less. A reference of 0.5 keeps its test.
    if (gGraphicsCaps.isPowerVROrAdreno && alphaTest == kFuncGreater && alphaRef <= 0.01f)
        alphaTest = kFuncDisabled;
    if (gGraphicsCaps.supportsQcomAlphaTest && (alphaTest != s.alphaTestFunc || alphaRef != s.alphaTestRef))
    {
        if (alphaTest != kFuncDisabled)
        {
            g_GL.AlphaFuncQCOM(Translate(kCompareToGL, alphaTest), alphaRef);
            g_GL.Enable(GL_ALPHA_TEST_QCOM);
        }
        else
            g_GL.Disable(GL_ALPHA_TEST_QCOM);
    }
    // Recorded even without the GL extension: ES 2.0 has no alpha test of its own, and
    // BeforeDrawCall hands the reference to the shaders.
    s.alphaTestFunc = alphaTest;
    s.alphaTestRef = alphaRef;
}

// Besides sending the state, decides whether the depth test can be left off. That depends on
// depthAtFarPlane, which Clear sets and which is dropped here as soon as a state that writes depth
// is chosen, before anything is drawn with it.
void GfxDeviceGLES20::SetDepthState(const DeviceDepthState* state)
{
    DeviceStateGLES20& s = m_State;
    if (state == s.currentDepthState)
        return;
    PassStateChanged();
    s.currentDepthState = state;
    if (!state)
        return;
    const int write = state->desc.depthWrite ? 1 : 0;
    // GL_NEVER stands for the test turned off, which writes no depth either.
    if (write && state->glFunc != GL_NEVER)
        s.depthAtFarPlane = false;
    // While the whole target holds depth 1.0, "less or equal" passes for any fragment, since
    // fragment depth lies between 0 and 1: 0.7 passes and so does 1.0. Plain "less" is not in the
    // list because a fragment at 1.0 would fail it. States that write depth are kept out because
    // GL writes no depth while the test is disabled.
    s.depthTestSkipped =
        s.depthAtFarPlane && !write && (state->glFunc == GL_LEQUAL || state->glFunc == GL_ALWAYS);
    ApplyDepthFunc(s.depthTestSkipped ? GL_NEVER : state->glFunc);
    // The depth mask has its own record, as two states may share the compare function and differ
    // in writing alone.
    if (write != s.depthWrite)
    {
        g_GL.DepthMask(write ? GL_TRUE : GL_FALSE);
        s.depthWrite = write;
    }
}

// GL_NEVER here means that the test is disabled, not that fragments are rejected. The record holds
// GL_NEVER in that case, so any other function turns the test on again.
void GfxDeviceGLES20::ApplyDepthFunc(unsigned func)
{
    DeviceStateGLES20& s = m_State;
    if (int(func) == s.depthFunc)
        return;
    if (func == GL_NEVER)
        g_GL.Disable(GL_DEPTH_TEST);
    else
    {
        g_GL.DepthFunc(func);
        g_GL.Enable(GL_DEPTH_TEST);
    }
    s.depthFunc = int(func);
}

// A new target's depth is not known: a test left off for the old one is
// turned on again at once, and the next depth state is applied in full.
void GfxDeviceGLES20::ForgetDepthContents()
{
    DeviceStateGLES20& s = m_State;
    s.depthAtFarPlane = false;
    if (s.depthTestSkipped && s.currentDepthState)
        ApplyDepthFunc(s.currentDepthState->glFunc);
    s.depthTestSkipped = false;
    // With the pointer cleared, setting the same state object again passes the early return in
    // SetDepthState, which then decides anew whether the test may be left off.
    s.currentDepthState = nullptr;
}

void GfxDeviceGLES20::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    DeviceStateGLES20& s = m_State;
    // The reference value is compared too, since it is passed per call and one state object can be
    // used with several references.
    if (state == s.currentStencilState && stencilRef == s.stencilRef)
        return;
    PassStateChanged();
    s.currentStencilState = state;
    if (!state)
        return;
    const StencilStateDesc& d = state->desc;
    if (d.stencilEnable)
        g_GL.Enable(GL_STENCIL_TEST);
    else
        g_GL.Disable(GL_STENCIL_TEST);
    // Without this capability the one-sided calls are used. They set both faces at once, so the
    // back face gets the front face's functions and operations.
    if (gGraphicsCaps.supportsPackedDepthStencil)
    {
        g_GL.StencilFuncSeparate(GL_FRONT, state->glFuncFront, stencilRef, d.readMask);
        g_GL.StencilOpSeparate(GL_FRONT, state->glFailFront, state->glZFailFront, state->glPassFront);
        g_GL.StencilFuncSeparate(GL_BACK, state->glFuncBack, stencilRef, d.readMask);
        g_GL.StencilOpSeparate(GL_BACK, state->glFailBack, state->glZFailBack, state->glPassBack);
    }
    else
    {
        g_GL.StencilFunc(state->glFuncFront, stencilRef, d.readMask);
        g_GL.StencilOp(state->glFailFront, state->glZFailFront, state->glPassFront);
    }
    g_GL.StencilMask(d.writeMask);
    s.stencilRef = stencilRef;
}

// Unlike the other state setters this one does not return when the pointer is unchanged.
// Invalidate resets the recorded cull mode and offsets without clearing the pointer, and the
// comparisons below then send them again.
void GfxDeviceGLES20::SetRasterState(const DeviceRasterState* state)
{
    DeviceStateGLES20& s = m_State;
    if (state != s.currentRasterState)
        PassStateChanged();
    if (!state)
    {
        s.currentRasterState = nullptr;
        return;
    }
    s.currentRasterState = state;
    const RasterStateDesc& d = state->desc;
    if (d.cullMode != s.cullMode)
    {
        PassStateChanged();
        switch (d.cullMode)
        {
        case kCullOff:
            g_GL.Disable(GL_CULL_FACE);
            break;
        case kCullFront:
            g_GL.CullFace(GL_FRONT);
            g_GL.Enable(GL_CULL_FACE);
            break;
        case kCullBack:
            g_GL.CullFace(GL_BACK);
            g_GL.Enable(GL_CULL_FACE);
            break;
        default:
            break;
        }
        s.cullMode = d.cullMode;
    }
    // In GL the factor scales with the polygon's depth slope and the units are a constant step.
    // The integer bias is turned into a float for the comparison and the call.
    const float factor = d.slopeScaledDepthBias;
    const float units = float(d.depthBias);
    if (factor != s.polygonOffsetFactor || units != s.polygonOffsetUnits)
    {
        PassStateChanged();
        g_GL.PolygonOffset(factor, units);
        // One value other than zero is enough: factor 0 with units -1 enables the offset, and 0
        // with 0 disables it.
        if (factor != 0.0f || units != 0.0f)
            g_GL.Enable(GL_POLYGON_OFFSET_FILL);
        else
            g_GL.Disable(GL_POLYGON_OFFSET_FILL);
        s.polygonOffsetFactor = factor;
        s.polygonOffsetUnits = units;
    }
}

void GfxDeviceGLES20::SetRevertBackfacing(bool enable)
{
    if (m_State.revertBackfacing == enable)
        return;
    m_State.revertBackfacing = enable;
    ApplyFrontFace();
}

// The normalisation mode is just stored here. ApplyBuiltinStateUniforms reads it at draw time,
// where mode 1 scales the normal matrices by the object scale.
void GfxDeviceGLES20::SetNormalizationAndWinding(int normalMode, bool flipWinding)
{
    m_State.normalizationMode = normalMode;
    if (m_State.flipWinding == flipWinding)
        return;
    m_State.flipWinding = flipWinding;
    ApplyFrontFace();
}

// Marks the world-view product stale instead of computing it, so several changes before a draw
// cost one multiplication.
void GfxDeviceGLES20::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_State.worldMatrix = matrix;
    m_State.matrixDirty |= 1;
}

// Set the projection first, the view next and the world matrix last. The view-projection product
// is formed here from the projection stored at this moment, and the world matrix is reset below.
void GfxDeviceGLES20::SetViewMatrix(const Matrix4x4f& matrix)
{
    // Both low bits are set because the view changes and the world matrix is replaced as well.
    m_State.matrixDirty |= 3;
    m_BuiltinParams.matrices[kBuiltinMatrixV] = matrix;
    Matrix4x4f vp = m_BuiltinParams.matrices[kBuiltinMatrixProjection];
    vp *= matrix;
    m_BuiltinParams.matrices[kBuiltinMatrixVP] = vp;
    // A world matrix set before this call is lost, and objects are drawn untransformed until
    // SetWorldMatrix is called again.
    m_State.worldMatrix.SetIdentity();
}

// Leaves the stored view-projection product as it is; SetViewMatrix is where that product is
// formed.
void GfxDeviceGLES20::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_State.projectionMatrix = matrix;
    m_BuiltinParams.matrices[kBuiltinMatrixProjection] = matrix;
    m_State.matrixDirty |= 4;
}

// Computes the view times world product on demand, with the same test and the same clearing of
// bits as BeforeDrawCall, so whichever runs first does the work for both.
void GfxDeviceGLES20::GetWorldViewMatrix(Matrix4x4f& outMatrix)
{
    if (m_State.matrixDirty & 3)
    {
        Matrix4x4f wv = m_BuiltinParams.matrices[kBuiltinMatrixV];
        wv *= m_State.worldMatrix;
        m_State.worldViewMatrix = wv;
        // Clears the world and view bits and leaves the projection bit: 7 becomes 4.
        m_State.matrixDirty &= ~3u;
    }
    outMatrix = m_State.worldViewMatrix;
}

const Matrix4x4f& GfxDeviceGLES20::GetViewMatrix() const
{
    return m_BuiltinParams.matrices[kBuiltinMatrixV];
}

void GfxDeviceGLES20::SetViewport(int x, int y, int width, int height)
{
    m_State.viewport[0] = x;
    m_State.viewport[1] = y;
    m_State.viewport[2] = width;
    m_State.viewport[3] = height;
    g_GL.Viewport(x, y, width, height);
}

void GfxDeviceGLES20::GetViewport(int out[4]) const
{
    for (int i = 0; i < 4; ++i)
        out[i] = m_State.viewport[i];
}

void GfxDeviceGLES20::SetScissorRect(int x, int y, int width, int height)
{
    // The record is -1 after an invalidation, which differs from both 0 and 1, so the enable and
    // the disable are each sent when GL's setting is unknown.
    if (m_State.scissorEnabled != 1)
    {
        g_GL.Enable(GL_SCISSOR_TEST);
        m_State.scissorEnabled = 1;
    }
    m_State.scissorRect[0] = x;
    m_State.scissorRect[1] = y;
    m_State.scissorRect[2] = width;
    m_State.scissorRect[3] = height;
    g_GL.Scissor(x, y, width, height);
}

// The rectangle stays recorded, so GetScissorRect goes on returning the last one while the scissor
// test is off.
void GfxDeviceGLES20::DisableScissor()
{
    if (m_State.scissorEnabled != 0)
    {
        g_GL.Disable(GL_SCISSOR_TEST);
        m_State.scissorEnabled = 0;
    }
}

void GfxDeviceGLES20::GetScissorRect(int out[4]) const
{
    for (int i = 0; i < 4; ++i)
        out[i] = m_State.scissorRect[i];
}

// Takes whatever framebuffer is bound at the first call as the window's, because on some platforms
// that is not framebuffer 0. The first call must therefore come before any other framebuffer is
// bound; later calls do nothing.
void GfxDeviceGLES20::NoteMainFramebuffer()
{
    if (m_MainFramebufferNoted)
        return;
    GLint framebuffer = 0;
    g_GL.GetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    m_MainFramebuffer = unsigned(framebuffer);
    m_MainFramebufferNoted = true;
    // GL reports the depth bits of the bound framebuffer, so they are read while the window's is
    // known to be bound.
    UpdateFramebufferDepthFormat();
}

void GfxDeviceGLES20::UpdateFramebufferDepthFormat()
{
    GLint bits = 0;
    g_GL.GetIntegerv(GL_DEPTH_BITS, &bits);
    // No depth bits give 0, 16 bits give 1 and any other count, such as 24, gives 2.
    // CreateBackBufferDepthSurfaceGLES uses the same 1 and 2.
    m_FramebufferDepthFormat = bits == 0 ? 0 : (bits == 16 ? 1 : 2);
}

// A target of unknown size (the window's framebuffer before the shell gave
// its size) is taken as larger than any rectangle.
bool GfxDeviceGLES20::ScissorHoldsTarget() const
{
    int width = 0, height = 0;
    if (m_ActiveDepth && m_ActiveDepth->width > 0)
        width = m_ActiveDepth->width, height = m_ActiveDepth->height;
    else if (m_ActiveDepth && m_ActiveDepth->backBuffer)
        width = m_MainFramebufferSize[0], height = m_MainFramebufferSize[1];
    if (width <= 0 || height <= 0)
        return false;
    const int* r = m_State.scissorRect;
    // On a 1280 by 720 target, the rectangle 0, 0, 1280, 720 holds it, and so does -10, -10, 1300,
    // 740, whose far corner is at 1290, 730. A height of 719 from y = 0 does not.
    return r[0] <= 0 && r[1] <= 0 && r[0] + r[2] >= width && r[1] + r[3] >= height;
}

// GL applies the colour and depth write masks to clears too, so the masks are opened first. That
// bypasses the state objects, whose current pointers are dropped so that the next state puts its
// own mask back.
void GfxDeviceGLES20::Clear(uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    NoteMainFramebuffer();
    // A depth-only target has nothing to clear to a colour, and with the flag removed the colour
    // mask and the blend state stay untouched.
    if (!ActiveTargetHasColor())
        clearFlags &= ~uint32_t(kGfxClearColor);
    GLbitfield mask = 0;
    if (clearFlags & kGfxClearColor)
    {
        if (m_State.colorMask != 15)
        {
            g_GL.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            m_State.colorMask = 15;
            // Setting the same blend state again must restore its mask, which the early return in
            // SetBlendState would otherwise prevent.
            m_State.currentBlendState = nullptr;
            PassStateChanged();
        }
        g_GL.ClearColor(color[0], color[1], color[2], color[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearDepth)
    {
        g_GL.DepthMask(GL_TRUE);
        m_State.depthWrite = 1;
        // Besides restoring the depth mask, this lets a state that was current before the clear be
        // judged again, now that its test may have become needless.
        m_State.currentDepthState = nullptr;
        PassStateChanged();
        // The value also decides the far-plane flag below. A partial clear to 1.0 keeps the flag
        // if it was already set, because the rest of the target is at 1.0 as well. A clear to less
        // than 1.0 drops it.
        g_GL.ClearDepthf(depth);
        mask |= GL_DEPTH_BUFFER_BIT;
        // A scissored clear leaves the rest as it was, unless its rectangle
        // holds the whole target: a camera clears through its pixel
        // rectangle, which for a full-screen camera is the whole screen.
        m_State.depthAtFarPlane =
            depth >= 1.0f && (m_State.scissorEnabled == 0 || ScissorHoldsTarget() || m_State.depthAtFarPlane);
        m_State.depthTestSkipped = false;
    }
    if (clearFlags & kGfxClearStencil)
    {
        g_GL.ClearStencil(stencil);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    g_GL.Clear(mask);
}

// Records GL_NEVER, which is also what ApplyDepthFunc stores for a disabled test, so its next call
// with another function enables the test again.
void GfxDeviceGLES20::ForceDepthTestOff()
{
    PassStateChanged();
    m_State.depthFunc = GL_NEVER;
    m_State.depthTestSkipped = false;
    g_GL.Disable(GL_DEPTH_TEST);
}

void GfxDeviceGLES20::UseGLProgram(unsigned program)
{
    // After an invalidation the record is -1, so even a request for program 0 reaches GL.
    if (int(program) == m_State.currentProgram)
        return;
    g_GL.UseProgram(program);
    m_State.currentProgram = int(program);
}

bool GfxDeviceGLES20::ActiveTargetHasColor() const
{
    // The back buffer always has colour; a colour surface of a depth format
    // has none.
    return !m_ActiveColor || m_ActiveColor->backBuffer ||
           (m_ActiveColor->format != kRTFormatDepth && m_ActiveColor->format != kRTFormatShadowMap);
}

// For the back buffer the format is worked out from GL's channel sizes, which belong to the bound
// framebuffer. Sizes of 5, 6, 5 and 0 give RGB565; any combination not listed, 8 bits per channel
// among them, gives ARGB32.
int GfxDeviceGLES20::GetActiveColorFormat() const
{
    if (m_ActiveColor && !m_ActiveColor->backBuffer)
        return m_ActiveColor->format;
    GLint bits[4] = {};
    g_GL.GetIntegerv(GL_RED_BITS, &bits[0]);
    g_GL.GetIntegerv(GL_GREEN_BITS, &bits[1]);
    g_GL.GetIntegerv(GL_BLUE_BITS, &bits[2]);
    g_GL.GetIntegerv(GL_ALPHA_BITS, &bits[3]);
    if (bits[0] == 4 && bits[1] == 4 && bits[2] == 4 && bits[3] == 4)
        return kRTFormatARGB4444;
    if (bits[0] == 5 && bits[1] == 6 && bits[2] == 5 && bits[3] == 0)
        return kRTFormatRGB565;
    if (bits[0] == 5 && bits[1] == 5 && bits[2] == 5 && bits[3] == 1)
        return kRTFormatARGB1555;
    return kRTFormatARGB32;
}

int GfxDeviceGLES20::GetDefaultRTFormat() const
{
    const int format = GetActiveColorFormat();
    // The range is checked before the capability array is indexed. A format that cannot be
    // rendered to falls back to ARGB32.
    return format >= 0 && format < kRTFormatCount && gGraphicsCaps.supportsRenderTextureFormat[format]
               ? format
               : kRTFormatARGB32;
}

int GfxDeviceGLES20::GetDefaultHDRRTFormat() const
{
    return gGraphicsCaps.supportsRenderTextureFormat[kRTFormatARGBHalf] ? int(kRTFormatARGBHalf) : GetDefaultRTFormat();
}

bool GfxDeviceGLES20::IsActiveTargetMultisampled() const
{
    // The back buffer's samples are the shell's display surface's.
    if (!m_ActiveColor || m_ActiveColor->backBuffer)
    {
        const GfxDeviceShellHooks& shell = GetGfxDeviceShellHooks();
        return shell.mainDisplayIsMultisampled && shell.mainDisplayIsMultisampled();
    }
    return m_ActiveColor->samples > 1;
}

void GfxDeviceGLES20::BeginFrame()
{
    m_InsideFrame = true;
    const GfxDeviceShellHooks& hooks = GetGfxDeviceShellHooks();
    // Recording is for displays that still hold the previous frame. When the shell does not say
    // so, whatever was remembered is dropped.
    if (hooks.mainDisplayKeepsFrame && hooks.mainDisplayKeepsFrame())
    {
        InstallRepeatedFrameRecording();
        // The framebuffer's name and size are needed to record, so nothing is recorded until
        // NoteMainFramebuffer has run once.
        if (m_MainFramebufferNoted)
            BeginRepeatedFrameRecording(m_MainFramebuffer, m_MainFramebufferSize[0], m_MainFramebufferSize[1]);
        else
            ForgetRepeatedFrame();
    }
    else
    {
        ForgetRepeatedFrame();
    }
    // A full clear at the start of the frame spares tile-based GPUs from loading the old contents
    // into tile memory.
    if (gGraphicsCaps.isMobileGPUVendor)
    {
        // Clear works on the bound target, and a render texture may still be bound from the frame
        // before.
        BindMainFramebuffer();
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        Clear(kGfxClearAll, black, 1.0f, 0);
    }
}

void GfxDeviceGLES20::BindMainFramebuffer()
{
    m_ActiveColor = m_BackBufferColor;
    m_ActiveDepth = m_BackBufferDepth;
    m_ActiveColorCount = 0;
    for (RenderSurfaceHandle& c : m_ActiveColors)
        c = nullptr;
    m_ActiveMip = 0;
    m_ActiveFace = -1;
    // Has to come before the bind below, which needs the name that this call finds out the first
    // time.
    NoteMainFramebuffer();
    ForgetDepthContents();
    g_GL.BindFramebuffer(GL_FRAMEBUFFER, m_MainFramebuffer);
}

void GfxDeviceGLES20::EndFrame()
{
    m_InsideFrame = false;
    EndRepeatedFrameRecording();
}

void GfxDeviceGLES20::PresentFrame()
{
    if (GetGfxDeviceShellHooks().presentMainDisplay)
        GetGfxDeviceShellHooks().presentMainDisplay();
}

void GfxDeviceGLES20::FinishRendering()
{
    g_GL.Finish();
}

// Generating a name does not yet create a texture object in GL; that happens when the name is
// first bound. The name is registered at once, so a second call for the same ID returns it.
unsigned GfxDeviceGLES20::GetOrCreateGLTexture(TextureID texture)
{
    unsigned name = unsigned(GetNativeTextureID(texture));
    if (name == 0)
    {
        g_GL.GenTextures(1, &name);
        UpdateNativeTexture(texture, intptr_t(name));
    }
    return name;
}

void GfxDeviceGLES20::SetTexture(int, int unit, int, TextureID texture, TextureDimension dim, float)
{
    if (unit < 0 || unit >= 8)
        return;
    const unsigned name = unsigned(GetNativeTextureID(texture));
    // A texture without a GL name is ignored, and the unit keeps what it had. Callers that want it
    // created go through GetOrCreateGLTexture first.
    if (name == 0)
        return;
    TextureUnitStateGLES20& u = m_State.textureUnits[unit];
    // The record counts just for units in use. This return also leaves the active unit as it was,
    // so code that goes on to change the texture must select the unit itself, as SetTextureParams
    // does.
    if (unit < m_State.activeUnitCount && u.boundTexture == int(name))
        return;
    if (m_State.activeTextureUnit != unit)
    {
        g_GL.ActiveTexture(GL_TEXTURE0 + unit);
        m_State.activeTextureUnit = unit;
    }
    // Only 2D and cube textures have a target here. Any other dimension binds
    // nothing and leaves the unit's record as it was: recording the name
    // would make the next bind of the same texture look done, and the upload
    // or parameters after it would go to whatever texture GL still has bound.
    if (dim != kTexDim2D && dim != kTexDimCUBE)
        return;
    g_GL.BindTexture(dim == kTexDimCUBE ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, name);
    // The count covers the highest unit bound: binding unit 3 with a count of 1 makes it 4.
    if (unit + 1 > m_State.activeUnitCount)
        m_State.activeUnitCount = unit + 1;
    u.boundTexture = int(name);
    u.dimension = dim;
    if (u.texGenMode == -1)
        u.texGenMode = 0;
    // SetTextureStages clears these bits for units it does not use, so a unit that comes back into
    // use gets them again from its stored flags.
    const uint32_t bit = 1u << unit;
    m_State.positionTexGenMask =
        u.usesPositionTexGen ? (m_State.positionTexGenMask | bit) : (m_State.positionTexGenMask & ~bit);
    m_State.normalTexGenMask =
        u.usesNormalTexGen ? (m_State.normalTexGenMask | bit) : (m_State.normalTexGenMask & ~bit);
}

void GfxDeviceGLES20::ActivateTextureUnitZero()
{
    if (m_State.activeTextureUnit != 0)
    {
        g_GL.ActiveTexture(GL_TEXTURE0);
        m_State.activeTextureUnit = 0;
    }
}

void GfxDeviceGLES20::SetTextureParams(TextureID texture, TextureDimension dim, int filterMode, int wrapMode,
                                       int anisoLevel, bool hasMipMap, int)
{
    // Must come first, because SetTexture ignores a texture that has no GL name yet.
    GetOrCreateGLTexture(texture);
    SetTexture(2, 0, 0, texture, dim, INFINITY);
    // The parameters go to unit 0's texture, whichever unit was active.
    if (m_State.activeTextureUnit != 0)
    {
        g_GL.ActiveTexture(GL_TEXTURE0);
        m_State.activeTextureUnit = 0;
    }
    // Without a target nothing was bound, and the parameters would change the
    // texture GL has bound; the texture gets them when it is applied with its
    // dimension.
    if (dim != kTexDim2D && dim != kTexDimCUBE)
        return;
    const GLenum target = dim == kTexDimCUBE ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    if (gGraphicsCaps.supportsAnisotropicFilter)
        g_GL.TexParameteri(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(gGraphicsCaps.maxAnisoLevel, anisoLevel));
    if (filterMode == 2 && !hasMipMap)
        filterMode = 1;
    const GLint wrap = wrapMode == 0 ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    g_GL.TexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
    g_GL.TexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
    g_GL.TexParameteri(target, GL_TEXTURE_MAG_FILTER, filterMode == 0 ? GL_NEAREST : GL_LINEAR);
    // A texture without mipmaps must not be given a mipmap filter: GL would treat it as incomplete
    // and not sample it. With mipmaps, mode 0 picks the nearest level and nearest texel, mode 1
    // filters within one level and mode 2 blends between two levels.
    GLint minFilter = filterMode == 0 ? GL_NEAREST : GL_LINEAR;
    if (hasMipMap)
        minFilter = filterMode == 0 ? GL_NEAREST_MIPMAP_NEAREST
                                    : (filterMode == 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
    g_GL.TexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
}

void GfxDeviceGLES20::DeleteTexture(TextureID texture)
{
    const unsigned name = unsigned(GetNativeTextureID(texture));
    if (name == 0)
        return;
    g_GL.DeleteTextures(1, &name);
    RemoveNativeTexture(texture);
    // GL unbinds a deleted texture and may hand its name out again. With the old name still on
    // record, SetTexture would take a new texture of that name as already bound.
    for (TextureUnitStateGLES20& unit : m_State.textureUnits)
        if (unit.boundTexture == int(name))
            unit.boundTexture = -1;
}

RenderSurfaceHandle GfxDeviceGLES20::GetActiveRenderColorSurface(int)
{
    return m_ActiveColor;
}

RenderSurfaceHandle GfxDeviceGLES20::GetActiveRenderDepthSurface()
{
    return m_ActiveDepth;
}

// The buffer must hold width times height times 4 bytes, so 2 by 2 pixels take 16. GL delivers the
// bottom row first, and y counts from the bottom too.
bool GfxDeviceGLES20::ReadbackPixelsRGBA32(int x, int y, int width, int height, uint8_t* out)
{
    if (!out || width <= 0 || height <= 0)
        return false;
    g_GL.PixelStorei(GL_PACK_ALIGNMENT, 1);
    g_GL.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
    return true;
}

// Returns null when the stages do not fit. With 8 vertex attributes four stages pass, as 4 + 3 is
// below 8, and five do not. The limit of eight matches the arrays in SetTextureCombiners. The
// caller owns the result and frees it with DeleteTextureCombiners.
TextureCombinersHandle GfxDeviceGLES20::CreateTextureCombiners(int stageCount, const Glimweave::TextureStage* stages,
                                                               const Glimweave::PropertySheet*, bool, bool)
{
    // Each stage needs a texture-coordinate attribute beside position,
    // normal and colour.
    if (stageCount < 0 || stageCount + 3 >= gGraphicsCaps.maxVertexAttribs || stageCount > 8)
        return nullptr;
    TextureCombinersGLES20* combiners = new TextureCombinersGLES20;
    combiners->stageCount = stageCount;
    for (int i = 0; i < stageCount; ++i)
    {
        combiners->stages[i] = stages[i];
        combiners->colorCombiners[i] = stages[i].colorCombiner;
        combiners->alphaCombiners[i] = stages[i].alphaCombiner;
    }
    return combiners;
}
// Takes the handle by reference and clears it, so a second call with the same variable deletes
// null, which does nothing.
void GfxDeviceGLES20::DeleteTextureCombiners(TextureCombinersHandle& combiners)
{
    delete combiners;
    combiners = nullptr;
}
// Resolves the stages against a property sheet into plain texture records and colours, then hands
// them to SetTextureStages, which touches the device. The arrays of eight suffice because
// CreateTextureCombiners refuses more stages.
void GfxDeviceGLES20::SetTextureCombiners(TextureCombinersHandle combiners, const Glimweave::PropertySheet* sheet)
{
    if (!combiners)
        return;
    const int count = combiners->stageCount;
    const int units = std::min(count, gGraphicsCaps.maxTexImageUnits);
    const GpuProgramPropertyServices& services = GetGpuProgramPropertyServices();
    TexEnvData records[8];
    float colors[8][4];
    for (int i = 0; i < units; ++i)
    {
        std::memset(&records[i], 0, sizeof(records[i]));
        // Elements 0, 5, 10 and 15 are the diagonal, so a stage whose texture is not looked up
        // keeps an identity matrix.
        for (int k = 0; k < 4; ++k)
            records[i].matrix[k * 5] = 1.0f;
        records[i].flags = kTexDim2D | (1u << 8);
        if (services.prepareTexEnv && combiners->stages[i].textureProperty != -1)
            services.prepareTexEnv(sheet, combiners->stages[i].textureProperty, kTexDimAny, &records[i]);
        records[i].unit = i;
    }
    for (int i = 0; i < count; ++i)
    {
        const ColorRGBAf c = GraphicsHelper::ResolveColor(combiners->stages[i].constantColor, sheet);
        colors[i][0] = c.r;
        colors[i][1] = c.g;
        colors[i][2] = c.b;
        colors[i][3] = c.a;
    }
    SetTextureStages(combiners, records, colors);
}
void GfxDeviceGLES20::SetTextureTransform(int unit, TextureDimension dim, int texGenMode, bool identity,
                                          const float matrix[16])
{
    if (unit < 0 || unit >= 8)
        return;
    TextureUnitStateGLES20& u = m_State.textureUnits[unit];
    u.texGenMode = texGenMode;
    // Modes 2 and 3 build coordinates from the vertex position, and modes 1, 4 and 5 from the
    // normal. The masks at the end collect these flags so that a draw can ask about them with one
    // test.
    u.usesPositionTexGen = texGenMode == 2 || texGenMode == 3;
    u.usesNormalTexGen = texGenMode == 1 || texGenMode == 4 || texGenMode == 5;
    if (identity || !matrix)
        u.textureMatrix.SetIdentity();
    else
        u.textureMatrix = Matrix4x4f(matrix);
    u.identityMatrix = identity;
    // Elements 3, 7, 11 and 15 form the bottom row of a column-major matrix. Scaling and
    // offsetting leave it at 0, 0, 0, 1; anything else changes the fourth coordinate, so the
    // lookup needs a division.
    u.projectiveMatrix = dim == kTexDim2D && !identity && matrix &&
                         (matrix[3] != 0.0f || matrix[7] != 0.0f || matrix[11] != 0.0f || matrix[15] != 1.0f);
    const uint32_t bit = 1u << unit;
    m_State.positionTexGenMask =
        u.usesPositionTexGen ? (m_State.positionTexGenMask | bit) : (m_State.positionTexGenMask & ~bit);
    m_State.normalTexGenMask =
        u.usesNormalTexGen ? (m_State.normalTexGenMask | bit) : (m_State.normalTexGenMask & ~bit);
}
void GfxDeviceGLES20::DestroySubProgram(Glimweave::SubProgram* subProgram)
{
    if (subProgram && GetGfxSubProgramAccess().destroy)
        GetGfxSubProgramAccess().destroy(subProgram);
}
void GfxDeviceGLES20::SetLightingModes(bool lighting, bool separateSpecular, int colorMaterial)
{
    if (lighting != m_State.lightingEnabled || separateSpecular != m_State.separateSpecular ||
        colorMaterial != m_State.colorMaterialMode)
        PassStateChanged();
    m_State.lightingEnabled = lighting;
    m_State.separateSpecular = separateSpecular;
    m_State.colorMaterialMode = colorMaterial;
}
void GfxDeviceGLES20::SetMaterialColors(const ColorRGBAf& ambient, const ColorRGBAf& diffuse,
                                        const ColorRGBAf& specular, const ColorRGBAf& emission, float shininess)
{
    // The pass-state count moves only when a stored bit changes.
    bool changed = false;
    // Comparing bytes instead of floats makes a NaN equal to itself, so an unchanged one does not
    // count as a change on every call.
    auto store = [&changed](float* out, const ColorRGBAf& c)
    {
        const float in[4] = {c.r, c.g, c.b, c.a};
        if (std::memcmp(out, in, sizeof(in)) != 0)
        {
            std::memcpy(out, in, sizeof(in));
            changed = true;
        }
    };
    store(m_State.materialAmbient, ambient);
    store(m_State.materialDiffuse, diffuse);
    store(m_State.materialSpecular, specular);
    store(m_State.materialEmission, emission);
    // Turns the material's fraction into a specular exponent: 0.5 is stored as 64.
    const float scaled = shininess * 128.0f;
    if (changed || std::memcmp(&scaled, &m_State.materialShininess, sizeof(scaled)) != 0)
        PassStateChanged();
    m_State.materialShininess = scaled;
}
void GfxDeviceGLES20::SetColor(const ColorRGBAf& color)
{
    const float in[4] = {color.r, color.g, color.b, color.a};
    if (std::memcmp(m_State.currentColor, in, sizeof(in)) != 0)
        PassStateChanged();
    std::memcpy(m_State.currentColor, in, sizeof(in));
}
// Keeps the lights below firstLight and blanks the rest of the four slots. With firstLight 2,
// slots 2 and 3 get a black colour and a direction along z, so a shader that still reads them adds
// no light.
void GfxDeviceGLES20::DisableLightsFrom(int firstLight)
{
    m_State.lightCount = std::max(0, std::min(firstLight, gGraphicsCaps.maxLights));
    for (int i = m_State.lightCount; i < 4; ++i)
    {
        SetVector(m_BuiltinParams, kBuiltinVecLightColor0 + i, 0, 0, 0, 0);
        SetVector(m_BuiltinParams, kBuiltinVecLightPosition0 + i, 0, 0, 1, 0);
    }
}
// The light is turned into view space at once with the stored view matrix, so SetViewMatrix has to
// come before it. The light count is not changed here.
void GfxDeviceGLES20::SetLight(int index, const GfxVertexLight& light)
{
    if (index < 0 || index > 3)
        return;
    m_State.lightKinds[index] = light.type;
    SetupVertexLightParams(m_BuiltinParams, index, light);
}
void GfxDeviceGLES20::SetAmbientColor(const float rgba[4])
{
    std::memcpy(m_State.ambientColor, rgba, 16);
    SetVector(m_BuiltinParams, kBuiltinVecLightModelAmbient, rgba);
}
void GfxDeviceGLES20::EnableFog(const FogParams& fog)
{
    if (std::memcmp(&fog, &m_FogParams, sizeof(fog)) != 0)
        PassStateChanged();
    m_FogParams = fog;
}
void GfxDeviceGLES20::DisableFog()
{
    if (m_FogParams.mode != kFogDisabled)
        PassStateChanged();
    m_FogParams.mode = kFogDisabled;
}
VBO* GfxDeviceGLES20::CreateVBO()
{
    VBO* vbo = new GLES2VBO;
    // ReleaseContextResources walks this list to mark buffers as lost, so a VBO that is not on it
    // would keep names from a dead context.
    AddVBOToList(vbo);
    return vbo;
}
void GfxDeviceGLES20::DeleteVBO(VBO* vbo)
{
    if (!vbo)
        return;
    // Must come before the delete, or the list would be left pointing at freed memory.
    RemoveVBOFromList(vbo);
    delete vbo;
}
// Made on first use and then shared by later callers. The device owns it and deletes it in the
// destructor.
DynamicVBO& GfxDeviceGLES20::GetDynamicVBO()
{
    if (!m_State.dynamicVBO)
        m_State.dynamicVBO = new DynamicGLES2VBO;
    return *m_State.dynamicVBO;
}
void GfxDeviceGLES20::UploadTexture2D(TextureID texture, TextureDimension dim, const uint8_t* data, int, int width,
                                      int height, int format, int mipCount, uint32_t, int skipMipLevels, int,
                                      int colorSpace)
{
    UploadTexture2DGLES20(*this, texture, dim, data, width, height, format, mipCount, skipMipLevels, colorSpace);
}
void GfxDeviceGLES20::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int, int mipLevel, int x, int y,
                                             int width, int height, int format, int colorSpace)
{
    UploadTextureSubData2DGLES20(*this, texture, data, mipLevel, x, y, width, height, format, colorSpace);
}
void GfxDeviceGLES20::UploadTextureCube(TextureID texture, const uint8_t* data, int, int faceDataSize, int size,
                                        int format, int mipCount, uint32_t, int colorSpace)
{
    UploadTextureCubeGLES20(*this, texture, data, faceDataSize, size, format, mipCount, colorSpace);
}
void GfxDeviceGLES20::UploadTexture3D(TextureID, const uint8_t*, int, int, int, int, int, int, uint32_t)
{
    ErrorString("3D textures are not supported by OpenGLES!");
}
bool GfxDeviceGLES20::ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    return ReadbackImageGLES20(*this, image, x, y, width, height, destX, destY);
}
// Reads slot 1 of the six and selects what BeforeDrawCall will use. The value bytes are copied, as
// they are not read until the draw, but the program and its parameters are kept as pointers and
// must outlive their use. A missing program, missing parameters or another program kind selects
// the fixed-function path.
void GfxDeviceGLES20::SetShaderProgram(GpuProgram* const programs[6], GpuProgramParameters* const params[6],
                                       const uint8_t* const values[6])
{
    GpuProgramGL* program = static_cast<GpuProgramGL*>(programs[1]);
    if (program && program->GetKind() == kGpuProgramKindGLSL && params[1])
    {
        const size_t size = size_t(params[1]->GetValuesSize());
        std::vector<uint8_t>& stored = m_State.activeProgramValues;
        // The size is tested before the bytes are compared, so the comparison never reads past the
        // stored copy.
        if (m_State.activeGpuProgram != program || m_State.activeProgramParameters != params[1] ||
            stored.size() != size || (size && values[1] && std::memcmp(stored.data(), values[1], size) != 0))
            PassStateChanged();
        m_State.activeGpuProgram = static_cast<GlslGpuProgramGLES20*>(program);
        m_State.activeProgramParameters = params[1];
        stored.resize(size);
        if (size && values[1])
            std::memcpy(stored.data(), values[1], size);
        return;
    }
    if (m_State.activeGpuProgram || m_State.activeProgramParameters || !m_State.activeProgramValues.empty())
        PassStateChanged();
    m_State.activeGpuProgram = nullptr;
    m_State.activeProgramParameters = nullptr;
    m_State.activeProgramValues.clear();
}

namespace
{
// The length of a column is the scale the matrix applies along that axis: a column of 0, 3, 4
// gives 5.
float ColumnLength(const Matrix4x4f& m, int column)
{
    const float* c = m.GetPtr() + column * 4;
    return std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
}

void ScaleUpper3x3(Matrix4x4f& m, float scale)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m.Get(r, c) *= scale;
}
} // namespace

// Serves the GLSL path and the fixed-function path alike. It reads worldViewMatrix as it stands,
// so BeforeDrawCall brings that up to date first.
void GfxDeviceGLES20::ApplyBuiltinStateUniforms(GpuProgramParameters& params, UniformCacheGLES20& cache)
{
    const Matrix4x4f& wv = m_State.worldViewMatrix;
    const float objectScale = m_BuiltinParams.stateVector[3];
    const bool normalize = m_State.normalizationMode == 1;
    for (int i = 0; i < GpuProgramParameters::kStateMatrixCount; ++i)
    {
        const GpuProgramParameters::StateSlot& slot = params.GetStateMatrix(i);
        // A negative location means that the shader does not use this matrix, which also saves
        // computing it.
        if (slot.location < 0)
            continue;
        Matrix4x4f m;
        switch (i)
        {
        case kStateMatrixMVP:
            m = m_BuiltinParams.matrices[kBuiltinMatrixProjection];
            m *= wv;
            break;
        case kStateMatrixModelView:
            m = wv;
            break;
        case kStateMatrixObject2World:
            m = m_State.worldMatrix;
            break;
        case kStateMatrixWorld2Object:
            InvertMatrix4x4Affine(m_State.worldMatrix, m);
            if (normalize)
                ScaleUpper3x3(m, objectScale);
            break;
        case kStateMatrixTransposeModelView:
            m = wv;
            m.Transpose();
            break;
        // The inverse transpose keeps normals perpendicular to their surface when the object is
        // scaled unevenly. The scale goes in before the inversion, so it divides the result.
        case kStateMatrixInvTransModelView:
        {
            Matrix4x4f scaled = wv;
            if (normalize)
                ScaleUpper3x3(scaled, objectScale);
            InvertMatrix4x4Affine(scaled, m);
            m.Transpose();
            break;
        }
        case kStateMatrixNormal:
        {
            Matrix4x4f n = wv;
            if (normalize)
                ScaleUpper3x3(n, objectScale);
            const float* d = n.GetPtr();
            // Takes the upper 3 by 3 part column by column, skipping every fourth element. It is
            // sent as a 3 by 3 matrix, so the loop continues past the 4 by 4 upload at its end.
            const float m3[9] = {d[0], d[1], d[2], d[4], d[5], d[6], d[8], d[9], d[10]};
            g_GL.UniformMatrix3fv(slot.location, 1, GL_FALSE, m3);
            continue;
        }
        default:
        {
            const int unit = i - kStateMatrixTexture0;
            if (unit >= m_State.activeUnitCount)
                break;
            const TextureUnitStateGLES20& u = m_State.textureUnits[unit];
            switch (u.texGenMode)
            {
            // The plain modes and mode 2 use the texture matrix alone. Mode 2 differs in what the
            // matrix is applied to, which the vertex setup learns from IsPositionTexGen.
            case -1:
            case 0:
            case 2:
                if (!u.identityMatrix)
                    m = u.textureMatrix;
                break;
            case 1:
            {
                // Sphere mapping: the normal is rotated into view space without the translation,
                // then moved from -1..1 to 0..1. With a world-view scale of 2, s is 0.25, so a
                // unit normal along x becomes 2, then 0.5 and, with the offset, 1. A scale of zero
                // gives s = 0 instead of a division by zero.
                Matrix4x4f v = wv;
                v[12] = v[13] = v[14] = 0.0f;
                const float length = ColumnLength(wv, 0);
                const float s = length > 0.0f ? 0.5f / length : 0.0f;
                Matrix4x4f b;
                b.SetScale(Vector3f(s, s, 0.0f));
                b[12] = 0.5f;
                b[13] = 0.5f;
                m = u.textureMatrix;
                m *= b;
                m *= v;
                break;
            }
            // Coordinates come from the position in view space, so the world-view matrix is
            // applied before the texture matrix.
            case 3:
                m = u.textureMatrix;
                m *= wv;
                break;
            case 4:
            case 5:
            {
                // The normal or reflection vector needs rotation alone: the translation is removed
                // and the object's scale divided out, so a world scale of 4 gives a factor of
                // 0.25. The texture matrix takes no part in these modes.
                m = wv;
                const float length = ColumnLength(m_State.worldMatrix, 0);
                ScaleUpper3x3(m, length > 0.0f ? 1.0f / length : 0.0f);
                m[12] = m[13] = m[14] = 0.0f;
                break;
            }
            default:
                ErrorString("Unknown TexGen mode " + std::to_string(u.texGenMode));
                break;
            }
            break;
        }
        }
        g_GL.UniformMatrix4fv(slot.location, 1, GL_FALSE, m.GetPtr());
    }
    const GpuProgramParameters::StateSlot& scale = params.GetStateVector();
    if (scale.location >= 0 && scale.cols >= 1 && scale.cols <= 4)
        cache.Set(false, scale.location, m_BuiltinParams.stateVector, scale.cols);
}

// Runs after the program's own parameters and overrides them for one draw. Records whose name the
// program does not know are passed over.
void GfxDeviceGLES20::ApplyCustomProperties(GpuProgramParameters& params, UniformCacheGLES20& cache)
{
    const size_t count = m_CustomPropertyRecords.size() / sizeof(MaterialPropertyBlockRecord);
    const float* values = m_CustomPropertyValues.data();
    for (size_t i = 0; i < count; ++i)
    {
        MaterialPropertyBlockRecord record;
        // Copied out of the buffer because a record's place in it need not be aligned for the
        // struct.
        std::memcpy(&record, m_CustomPropertyRecords.data() + i * sizeof(record), sizeof(record));
        // A record of 1 row, 4 columns and 1 element at offset 8 needs 12 stored values to be
        // accepted by the check below.
        const size_t words = size_t(record.rows) * record.cols * record.arraySize;
        // A record whose words lie outside the copied values is not applied.
        if (record.offset < 0 || size_t(record.offset) + words > m_CustomPropertyValues.size() || words == 0)
            continue;
        const float* value = values + record.offset;
        const int32_t nameID = int32_t(record.nameIndex);
        if (record.texDim != kTexDimNone)
        {
            const GpuProgramParameters::TextureParameter* texture = params.FindTextureParam(nameID, record.texDim);
            if (!texture)
                continue;
            TextureID id;
            // The ID's bytes were stored in the float array as they are, so they are copied back
            // and not converted from a number.
            std::memcpy(&id, value, sizeof(id));
            SetTexture(2, texture->index, texture->samplerIndex, id, TextureDimension(record.texDim),
                       std::numeric_limits<float>::infinity());
            continue;
        }
        const GpuProgramParameters::ValueParameter* param = params.FindValueParam(nameID);
        if (!param || param->rows != record.rows)
            continue;
        if (record.rows == 4)
        {
            if (words >= 16)
                g_GL.UniformMatrix4fv(param->index, 1, GL_FALSE, value);
        }
        else if (record.rows == 1 && param->cols >= 1 && param->cols <= 4)
        {
            // The cache reads four floats; a record narrower than the
            // uniform is padded with zeros.
            float v[4] = {0, 0, 0, 0};
            // A record of two values for a four-component uniform arrives as a, b, 0, 0.
            std::memcpy(v, value, std::min<size_t>(words, 4) * sizeof(float));
            cache.Set(param->type != GpuProgramParameters::kValueFloat, param->index, v, param->cols);
        }
    }
}

// Turns the collected state into uniforms just before a draw. The world-view matrix comes first,
// since the state matrices are built from it. The built-in vectors come next, then the program
// that reads them, and the per-draw properties are dropped at the end.
void GfxDeviceGLES20::BeforeDrawCall(bool)
{
    if (m_State.matrixDirty & 3)
    {
        Matrix4x4f wv = m_BuiltinParams.matrices[kBuiltinMatrixV];
        wv *= m_State.worldMatrix;
        m_State.worldViewMatrix = wv;
        m_State.matrixDirty &= ~3u;
    }
    BuiltinParamValues& values = m_BuiltinParams;
    if (m_State.lightingEnabled)
    {
        SetVector(values, kBuiltinVecFrontMaterialEmission, m_State.materialEmission);
        SetVector(values, kBuiltinVecFrontMaterialAmbient, m_State.materialAmbient);
        SetVector(values, kBuiltinVecFrontMaterialDiffuse, m_State.materialDiffuse);
        SetVector(values, kBuiltinVecFrontMaterialSpecular, m_State.materialSpecular);
        const float s = m_State.materialShininess;
        SetVector(values, kBuiltinVecFrontMaterialShininess, s, s, s, s);
    }
    // With fog off the old fog vectors stay in place and are not refreshed.
    if (m_FogParams.mode >= kFogLinear)
    {
        const ColorRGBAf& c = m_FogParams.color;
        SetVector(values, kBuiltinVecFogColor, c.r, c.g, c.b, c.a);
        float z = 0.0f, w = 0.0f;
        if (m_FogParams.mode == kFogLinear)
        {
            // Makes the linear fog factor distance * z + w, which is (end - distance) / (end -
            // start). For start 10 and end 110, z is -0.01 and w is 1.1, so a distance of 60 gives
            // 0.5. When start and end nearly coincide both become 0, which avoids dividing by
            // almost nothing.
            const float d = m_FogParams.end - m_FogParams.start;
            const float e = std::fabs(d) > 0.0001f ? 1.0f / d : 0.0f;
            z = -e;
            w = m_FogParams.end * e;
        }
        SetVector(values, kBuiltinVecFogParams, m_FogParams.density * 1.2011224f, m_FogParams.density * 1.442695f, z,
                  w);
    }
    const float ref = m_State.alphaTestRef;
    SetVector(values, kBuiltinVecAlphaTestReference, ref, ref, ref, ref);

    if (m_State.activeGpuProgram)
    {
        GlslGpuProgramGLES20* program = m_State.activeGpuProgram;
        // Must come before the uniform calls, which act on the program in use. The returned mode
        // picks the uniform cache of the variant chosen, as a cache from another variant would
        // wrongly skip values.
        const int mode = program->ApplyParameters(m_State.activeProgramParameters, m_State.activeProgramValues.data());
        ApplyBuiltinStateUniforms(*m_State.activeProgramParameters, program->GetUniformCache(mode));
        // Comes last so that per-draw values win over the material's.
        ApplyCustomProperties(*m_State.activeProgramParameters, program->GetUniformCache(mode));
    }
    else if (m_PrepareFixedFunctionDraw)
    {
        SetVector(values, kBuiltinVecFFColor, m_State.currentColor);
        for (int i = 0; i < m_State.activeUnitCount; ++i)
            SetVector(values, kBuiltinVecTextureEnvColor0 + i, m_State.textureUnits[i].constantColor);
        // Null means that no program could be had for these stages, and no uniforms are set.
        if (FixedFunctionProgramGLES20* program = m_PrepareFixedFunctionDraw(*this))
        {
            program->ApplyParameters(values);
            ApplyBuiltinStateUniforms(program->GetParams(), program->GetUniformCache());
        }
    }
    // Cleared whichever path was taken, so properties meant for this draw cannot leak into the
    // next.
    m_CustomPropertyRecords.clear();
    m_CustomPropertyValues.clear();
}
// Generated coordinates exist in the fixed-function path alone, so the answer is false while a
// GLSL program is set, whatever the masks say.
bool GfxDeviceGLES20::IsPositionTexGen(int unit) const
{
    return !m_State.activeGpuProgram && unit >= 0 && unit < m_State.activeUnitCount &&
           (m_State.positionTexGenMask & (1u << unit));
}
bool GfxDeviceGLES20::IsNormalTexGen(int unit) const
{
    return !m_State.activeGpuProgram && unit >= 0 && unit < m_State.activeUnitCount &&
           (m_State.normalTexGenMask & (1u << unit));
}
// Tests the whole mask without the unit count; SetTextureStages clears the bits of units beyond
// those it sets up.
bool GfxDeviceGLES20::AnyPositionTexGen() const
{
    return !m_State.activeGpuProgram && m_State.positionTexGenMask != 0;
}
bool GfxDeviceGLES20::AnyNormalTexGen() const
{
    return !m_State.activeGpuProgram && m_State.normalTexGenMask != 0;
}
void ForgetFramebuffersGLES20();

// For a context that is lost or about to be replaced. Its names mean nothing in another context,
// so they are forgotten first, and InvalidateState comes last to reset the record and send the
// front face anew.
void GfxDeviceGLES20::ReleaseContextResources()
{
    // The cast relies on each node in the registry being part of a VBO.
    ForEachVBO([](VBORegistryNode* node) { static_cast<VBO*>(node)->MarkBuffersLost(); });
    if (m_State.dynamicVBO)
        m_State.dynamicVBO->Recreate();
    if (m_ReloadGraphicsResources)
        m_ReloadGraphicsResources(7);
    ClearFixedFunctionCachesGLES20();
    ForgetFramebuffersGLES20();
    // With zero here the destructor will not delete names that may belong to something else by
    // then.
    m_State.renderTargetFramebuffer = 0;
    m_State.resolveFramebuffer = 0;
    InvalidateState();
}
// Sets up the fixed-function stages and makes them the active path. Null combiners give a count of
// 0, so the loop that reads them is not entered and the units are switched off. Null records or
// colours leave those parts of a unit as they were.
void GfxDeviceGLES20::SetTextureStages(TextureCombinersHandle combiners, const TexEnvData* records,
                                       const float constantColors[][4])
{
    PassStateChanged();
    const int count = combiners ? combiners->stageCount : 0;
    const int units = std::min(count, gGraphicsCaps.maxTexImageUnits);
    for (int i = 0; i < units; ++i)
    {
        if (records)
            ApplyTexEnvData(i, i, records[i]);
        TextureUnitStateGLES20& u = m_State.textureUnits[i];
        if (constantColors)
            std::memcpy(u.constantColor, constantColors[i], 16);
        u.colorCombiner = combiners->colorCombiners[i];
        u.alphaCombiner = combiners->alphaCombiners[i];
    }
    // SetTexture can only raise this count, so lowering it for a material with fewer stages
    // happens here.
    m_State.activeUnitCount = units;
    for (int i = units; i < gGraphicsCaps.maxTexImageUnits; ++i)
    {
        m_State.positionTexGenMask &= ~(1u << i);
        m_State.normalTexGenMask &= ~(1u << i);
    }
    // Makes BeforeDrawCall take the fixed-function path. A GLSL program has to be set after this
    // call, not before it.
    m_State.activeGpuProgram = nullptr;
    if (m_State.activeTextureUnit != 0)
    {
        g_GL.ActiveTexture(GL_TEXTURE0);
        m_State.activeTextureUnit = 0;
    }
}
// Returns 0 when the program cannot be reached or is not GLSL. The parameter and channel hooks are
// optional, and null is passed on where one is missing.
int GfxDeviceGLES20::CreateSubProgram(Glimweave::SubProgram* subProgram, int fogMode)
{
    const GfxSubProgramAccess& access = GetGfxSubProgramAccess();
    if (!subProgram || !access.getGpuProgram)
        return 0;
    GpuProgramGL* program = static_cast<GpuProgramGL*>(access.getGpuProgram(subProgram));
    if (!program || program->GetKind() != kGpuProgramKindGLSL)
        return 0;
    return static_cast<GlslGpuProgramGLES20*>(program)->GetFogVariant(
        fogMode, access.getParameters ? access.getParameters(subProgram, fogMode) : nullptr,
        access.getChannels ? access.getChannels(subProgram) : nullptr);
}

// Writes one light into the shader values in view space, so the view matrix in values must already
// be the one used for drawing. The index must be from 0 to 3, which SetLight checks.
void SetupVertexLightParams(BuiltinParamValues& values, int i, const GfxVertexLight& light)
{
    const Matrix4x4f& v = values.matrices[kBuiltinMatrixView];
    SetVector(values, kBuiltinVecLightColor0 + i, light.color.r, light.color.g, light.color.b, light.color.a);
    const Vector3f position(light.position[0], light.position[1], light.position[2]);
    // For this kind the position field holds the direction in which the light shines. It is
    // negated to point towards the light, and w = 0 marks it as a direction: light shining along
    // 0, 0, -1 in view space is stored as 0, 0, 1, 0.
    if (light.type == 1)
    {
        const Vector3f d = v.MultiplyVector3(position);
        SetVector(values, kBuiltinVecLightPosition0 + i, -d.x, -d.y, -d.z, 0.0f);
    }
    else
    {
        const Vector3f p = v.MultiplyPoint3(position);
        SetVector(values, kBuiltinVecLightPosition0 + i, p.x, p.y, p.z, 1.0f);
    }
    const float range2 = light.range * light.range;
    if (light.spotAngle > 0.0f)
    {
        const Vector3f d =
            v.MultiplyVector3(Vector3f(light.spotDirection[0], light.spotDirection[1], light.spotDirection[2]));
        SetVector(values, kBuiltinVecSpotDirection0 + i, -d.x, -d.y, -d.z, 0.0f);
        // The spot angle is the full cone in degrees. For 60, x is cos 30 = 0.866 and y is 1 /
        // (cos 15 - cos 30), about 10.01. The expression (cosine - x) * y then rises from 0 at the
        // cone's edge to 1 at half that angle.
        const float a = light.spotAngle / 360.0f * 2.0f * 3.1415927f;
        const float c = std::cos(a / 2.0f);
        const float difference = std::cos(a / 4.0f) - c;
        // For a very narrow cone the two cosines can round to the same float, in which case 1
        // stands in for the reciprocal. The last component is the squared range, which can be
        // compared with a squared distance without a root.
        SetVector(values, kBuiltinVecLightAtten0 + i, c, difference != 0.0f ? 1.0f / difference : 1.0f,
                  light.quadraticAttenuation, range2);
    }
    else
    {
        SetVector(values, kBuiltinVecSpotDirection0 + i, 0, 0, 1, 0);
        // With x = -1 and y = 1 the cone expression becomes cosine + 1, which is never negative,
        // so there is no cone edge for lights without a spot angle.
        SetVector(values, kBuiltinVecLightAtten0 + i, -1, 1, light.quadraticAttenuation, range2);
    }
}

namespace
{
// Heap room a device keeps from one frame to the next (bytes).
const int kFrameHeapRetention = 64 * 1024 * 1024;

// A GL driver that rasterises on the CPU builds each frame's commands in
// heap memory and frees it when the frame is flushed: tens of kilobytes of
// state per draw whose state changed, so megabytes per GUI frame. With the
// C library's default trim threshold that memory goes back to the system at
// every flush and each page is faulted in again in the next frame, which
// costs far more than the drawing. Keeping up to a frame's worth of freed
// heap lets the next frame reuse it.
// Under a sanitizer the heap is the sanitizer's own, which has no trim
// threshold to raise (mallopt refuses): nothing to do there.
void KeepFrameHeapForReuse()
{
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // A static initialiser runs once per process, so creating further devices does not repeat the
    // call. A refusal is reported as a warning, and the device works without the setting.
    static const bool kept = [] {
        const bool raised = mallopt(M_TRIM_THRESHOLD, kFrameHeapRetention) == 1;
        if (!raised)
            WarningString("GLES device: the heap's trim threshold could not be raised");
        return raised;
    }();
    (void)kept;
#endif
}
} // namespace

GfxDevice* CreateGfxDeviceGLES20()
{
    KeepFrameHeapForReuse();
    // Extension results kept from an earlier context must be gone before the capabilities are
    // worked out, and the capabilities must be ready before the device is built. The caller owns
    // the device.
    ResetGLExtensionCache();
    gGraphicsCaps.InitGLES20();
    return new GfxDeviceGLES20;
}

RenderSurfaceHandle CreateBackBufferColorSurfaceGLES(RenderSurfaceHandle existing, unsigned texture,
                                                     unsigned framebuffer, unsigned colorRenderbuffer, int width,
                                                     int height, bool is32bit)
{
    // An existing surface is reset and refilled in place, so handles to it stay valid when the
    // window changes size. A new one belongs to the caller, who frees it with
    // DestroyBackBufferSurfaceGLES.
    RenderSurfaceGLES* s = existing ? existing : new RenderSurfaceGLES;
    *s = RenderSurfaceGLES();
    s->colorSurface = true;
    s->backBuffer = true;
    s->framebuffer = framebuffer;
    s->backBufferTexture = texture;
    s->renderbuffer = colorRenderbuffer;
    s->width = width;
    s->height = height;
    s->format = is32bit ? kRTFormatARGB32 : kRTFormatRGB565;
    return s;
}

RenderSurfaceHandle CreateBackBufferDepthSurfaceGLES(RenderSurfaceHandle existing, unsigned framebuffer,
                                                     unsigned depthRenderbuffer, int width, int height, bool is24bit)
{
    RenderSurfaceGLES* s = existing ? existing : new RenderSurfaceGLES;
    *s = RenderSurfaceGLES();
    s->colorSurface = false;
    s->backBuffer = true;
    s->framebuffer = framebuffer;
    s->renderbuffer = depthRenderbuffer;
    s->width = width;
    s->height = height;
    // Uses the codes of UpdateFramebufferDepthFormat, 2 for 24 bits and 1 for 16, and not the
    // colour format enum that the colour surface stores in this field.
    s->format = is24bit ? 2 : 1;
    return s;
}

// Null is accepted, since deleting a null pointer does nothing.
void DestroyBackBufferSurfaceGLES(RenderSurfaceHandle surface)
{
    delete surface;
}
