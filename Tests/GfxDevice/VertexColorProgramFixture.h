/*
 * Prepares a GPU program and its parameter values before each test and binds them to the device,
 * so that a derived test need only supply geometry and pass output.channels to its draws. SetUp
 * builds on the base fixture's device, and TearDown undoes the work before the base class ends.
 */
#pragma once

#include <vector>

#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES20.h"
#include "Tests/GfxDevice/GfxDeviceFixture.h"

// The device with a program bound that takes clip-space positions and
// draws vertex colours, on a target cleared to opaque black.
class VertexColorProgramTest : public GfxDeviceTest
{
protected:
    void SetUp() override
    {
        GfxDeviceTest::SetUp();
        InstallPropertyNameServices();
        output.Clear();
        program = CreateGpuProgramFromText(kVertexColorProgram, output);
        // A fatal failure in SetUp makes the test framework skip the test body, so no test draws
        // without a program.
        ASSERT_TRUE(program && program->IsSupported());
        values.resize(size_t(output.params->GetValuesSize()) + 16);
        output.params->PrepareValues(nullptr, values.data());
        GpuProgram* programs[6] = {nullptr, program};
        GpuProgramParameters* tables[6] = {nullptr, output.params};
        // The vector is a member and is not resized after this, so the pointer handed to the
        // device stays valid throughout the test.
        const uint8_t* buffers[6] = {nullptr, values.data()};
        device->SetShaderProgram(programs, tables, buffers);
        ClearTo(0, 0, 0, 1);
    }
    void TearDown() override
    {
        delete program;
        output.Destroy();
        SetGpuProgramPropertyServices(GpuProgramPropertyServices());
        GfxDeviceTest::TearDown();
    }

    static constexpr const char* kVertexColorProgram =
        "!!GLES\n"
        "#ifdef VERTEX\n"
        "attribute vec4 _glesVertex;\n"
        "attribute vec4 _glesColor;\n"
        "varying lowp vec4 v_Color;\n"
        "void main() { v_Color = _glesColor; gl_Position = _glesVertex; }\n"
        "#endif\n"
        "#ifdef FRAGMENT\n"
        "varying lowp vec4 v_Color;\n"
        "void main() { gl_FragColor = v_Color; }\n"
        "#endif\n";

    GpuProgramBuildOutput output;
    GpuProgram* program = nullptr;
    std::vector<uint8_t> values;
};
