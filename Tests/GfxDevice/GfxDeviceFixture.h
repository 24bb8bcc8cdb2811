#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/OpenGLES/GLESContext.h"
#include "Runtime/GfxDevice/GLES/GLFunctions.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tests/GfxDevice/OffscreenTarget.h"

// A true ES 2.0 context (surfaceless), a small framebuffer with colour,
// depth and stencil bound as the window's, and the device on it, installed
// as the global device.
// Programs find their property and built-in values through the shader
// system's name registry, as the running player installs it.
inline void InstallPropertyNameServices()
{
    GpuProgramPropertyServices services;
    services.propertyNameToID = [](const char* name)
    {
        FastPropertyName id;
        return id.SetFromString(name);
    };
    services.findStateMatrixParam = FindStateMatrixParam;
    services.findStateVectorParam = FindStateVectorParam;
    SetGpuProgramPropertyServices(services);
}

class GfxDeviceTest : public ::testing::Test
{
protected:
    static constexpr int kWidth = 16;
    static constexpr int kHeight = 16;

    // A fixture that needs more pixels than the usual 16 x 16 (artefacts
    // a few pixels wide) passes its own size.
    explicit GfxDeviceTest(int w = kWidth, int h = kHeight) : width(w), height(h) {}

    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(CreateOffscreenTarget(width, height, OffscreenDepth::kDepthStencil, &target, &error)) << error;
        gGraphicsCaps.ResetToDefaults();
        device = static_cast<GfxDeviceGLES20*>(CreateGfxDeviceGLES20());
        SetGfxDevice(device);
        device->SetMainFramebuffer(framebuffer);
        device->SetViewport(0, 0, width, height);
    }

    void TearDown() override
    {
        SetGfxDevice(nullptr);
        delete device;
        DestroyOffscreenTarget(&target);
        gGraphicsCaps.ResetToDefaults();
    }

    // The pixel at (x, y) from the bottom left, as 0xRRGGBBAA.
    uint32_t Pixel(int x, int y)
    {
        uint8_t p[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    }

    // A full-viewport quad through the device's immediate drawing.
    void DrawImmediateQuad()
    {
        device->ImmediateBegin(kPrimitiveQuads);
        device->ImmediateVertex(-1, -1, 0);
        device->ImmediateVertex(1, -1, 0);
        device->ImmediateVertex(1, 1, 0);
        device->ImmediateVertex(-1, 1, 0);
        device->ImmediateEnd();
    }

    // A full-viewport quad from client memory at attribute 0, drawn with
    // whatever program and state the device has set.
    void DrawQuad()
    {
        static const float quad[] = {-1, -1, 0, 1, 1, -1, 0, 1, -1, 1, 0, 1, 1, 1, 0, 1};
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, quad);
        glEnableVertexAttribArray(0);
        device->BeforeDrawCall(false);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
    }

    void ClearTo(float r, float g, float b, float a)
    {
        const float color[4] = {r, g, b, a};
        device->Clear(kGfxClearAll, color, 1.0f, 0);
    }

    const int width, height;
    OffscreenTarget target;
    GLESContext*& context = target.context;
    GLuint& framebuffer = target.framebuffer;
    GLuint (&renderbuffers)[2] = target.renderbuffers;
    GfxDeviceGLES20* device = nullptr;
};
