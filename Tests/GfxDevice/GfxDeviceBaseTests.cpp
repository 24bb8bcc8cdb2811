#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Tests/GfxDevice/GfxDeviceFixture.h"

TEST(VertexChannelMapTest, DirectWiringFollowsThePairRule)
{
    VertexChannelMap map;
    EXPECT_TRUE(map.isDirectlyWired);
    EXPECT_EQ(0u, map.targetMask);
    map.Bind(0, 1);
    map.Bind(2, 2);
    map.Bind(5, 7);
    EXPECT_TRUE(map.isDirectlyWired);
    EXPECT_EQ(0x86u, map.targetMask); // targets 1, 2 and 7
    EXPECT_EQ(0x25u, map.sourceMask);
    map.Bind(3, 6);
    EXPECT_FALSE(map.isDirectlyWired);
    map.Unbind(6);
    EXPECT_TRUE(map.isDirectlyWired);
    EXPECT_TRUE(map.sourceMask & (1u << 3));
}

TEST(VertexChannelMapTest, ChannelNames)
{
    EXPECT_EQ(0, GetShaderChannelFromName("vertex"));
    EXPECT_EQ(3, GetShaderChannelFromName("TexCoord"));
    EXPECT_EQ(4, GetShaderChannelFromName("TEXCOORD1"));
    EXPECT_EQ(-1, GetShaderChannelFromName("TEXCOORD0"));
    EXPECT_EQ(-1, GetShaderChannelFromName(""));
    EXPECT_EQ(-1, GetShaderChannelFromName("AVERYLONGNAMEBEYONDANYCHANNEL"));
}

TEST_F(GfxDeviceTest, TextureIdsAreIssuedOnceAndMapToNativeNames)
{
    const TextureID a = device->CreateTextureID();
    const TextureID b = device->CreateTextureID();
    EXPECT_GE(a, 11u);
    EXPECT_EQ(a + 1, b);
    device->UpdateNativeTexture(a, 5);
    EXPECT_EQ(5, device->GetNativeTextureID(a));
    // The base answers no native pointer; this device answers the GL name.
    EXPECT_EQ(0, device->GfxDevice::GetNativeTexturePointer(a));
    EXPECT_EQ(5, device->GetNativeTexturePointer(a));
    EXPECT_EQ(0, device->GetNativeTextureID(b));
    EXPECT_GE(device->CreateComputeBufferID(), 1u);
}

TEST_F(GfxDeviceTest, ObjectScaleAndRenderTargetSize)
{
    device->GetBuiltinParamValues().stateVector[0] = 7.0f;
    device->SetObjectScaleParam(2.5f);
    const float* v = device->GetBuiltinParamValues().stateVector;
    EXPECT_EQ(0.0f, v[0]);
    EXPECT_EQ(2.5f, v[3]);
    const int max = gGraphicsCaps.maxRenderTextureSize;
    EXPECT_TRUE(device->IsRenderTargetSizeSupported(max, max, 0, 0));
    EXPECT_FALSE(device->IsRenderTargetSizeSupported(max + 1, max, 0, 0));
}

TEST_F(GfxDeviceTest, RecordingSlotsLogOnceEachAndChangeNothing)
{
    static int s_Errors;
    s_Errors = 0;
    SetLogEntryObserver(
        [](const char* text, int, const char*, int, int mode, int, int)
        {
            if (std::string(text).find("does not support recording") != std::string::npos && (mode & kLogModeError))
                ++s_Errors;
        });
    ShaderPropertyValueRef ref{0.5f, -1};
    ShaderColorValueRef color{ref, ref, ref, ref, -1};
    device->RecordSetBlendState(nullptr, ref, nullptr);
    device->RecordSetColor(color, nullptr);
    device->RecordSetMaterial(color, color, color, color, ref, nullptr);
    device->RecordEnableFog(1, ref, ref, ref, color, nullptr);
    SetLogEntryObserver(nullptr);
    EXPECT_EQ(4, s_Errors);
    EXPECT_EQ(-1, device->GetFogParams().mode);
}

TEST_F(GfxDeviceTest, DeviceFlagsAfterCreation)
{
    EXPECT_EQ(8, device->GetRenderer());
    EXPECT_TRUE(device->IsThreadableDevice());
    EXPECT_TRUE(device->UsesOpenGLTextureCoords());
    EXPECT_FALSE(device->UsesHalfTexelOffset());
    EXPECT_FALSE(device->IsInsideFrame());
    device->BeginFrame();
    EXPECT_TRUE(device->IsInsideFrame());
    device->EndFrame();
    EXPECT_FALSE(device->IsInsideFrame());
    EXPECT_TRUE(Is64BitBuildTarget(19));
    EXPECT_FALSE(Is64BitBuildTarget(-19));
}

TEST(GfxDeviceStatsTest, CountersAndScreenMemory)
{
    GfxDeviceStats stats;
    EXPECT_EQ(49152, stats.GetScreenBytes());
    stats.SetScreenMemoryParams(10, 10, 4, 4, 4, -1);
    EXPECT_EQ(10 * 10 * (4 + 1 * 8), stats.GetScreenBytes());
    stats.AddDrawCall(kPrimitiveQuads, 8, 8);
    stats.AddTicks(GfxDeviceStats::kDrawTimeLow, int64_t(1) << 33);
    EXPECT_EQ(4, stats.Get(GfxDeviceStats::kTriangles));
    EXPECT_EQ(int64_t(1) << 33, stats.GetTicks(GfxDeviceStats::kDrawTimeLow));
    GfxDeviceStats copy;
    copy.CopyFrom(stats);
    EXPECT_EQ(1, copy.Get(GfxDeviceStats::kDrawCalls));
    stats.Reset();
    EXPECT_EQ(0, stats.Get(GfxDeviceStats::kDrawCalls));
    EXPECT_EQ(0, GetPrimitiveTriangleCount(9, 10));
    EXPECT_EQ(9, GetPrimitiveTriangleCount(kPrimitiveLineStrip, 10));
}

TEST_F(GfxDeviceTest, GraphicsHelperResolvesPropertyReferences)
{
    GpuProgramPropertyServices services;
    services.findValue = [](const Glimweave::PropertySheet*, int32_t id) { return float(id) * 10.0f; };
    services.findVector = [](const Glimweave::PropertySheet*, int32_t, float out[4])
    {
        out[0] = 0.25f;
        out[1] = 0.5f;
        out[2] = 0.75f;
        out[3] = 1.0f;
    };
    SetGpuProgramPropertyServices(services);
    const ShaderPropertyValueRef literal{3.0f, -1}, property{0.0f, 2};
    const ShaderColorValueRef whole{literal, literal, literal, literal, 7};
    const ShaderColorValueRef parts{literal, property, literal, literal, -1};
    GraphicsHelper::EnableFog(kFogExp, literal, property, literal, whole, nullptr);
    EXPECT_EQ(kFogExp, device->GetFogParams().mode);
    EXPECT_EQ(3.0f, device->GetFogParams().start);
    EXPECT_EQ(20.0f, device->GetFogParams().end);
    EXPECT_EQ(0.5f, device->GetFogParams().color.g);
    GraphicsHelper::SetColor(parts, nullptr);
    EXPECT_EQ(3.0f, device->GetState().currentColor[0]);
    EXPECT_EQ(20.0f, device->GetState().currentColor[1]);
    SetGpuProgramPropertyServices(GpuProgramPropertyServices());
}
