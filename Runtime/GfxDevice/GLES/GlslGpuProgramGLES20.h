#pragma once

#include <string>

#include "Runtime/GfxDevice/GpuProgram.h"

struct BuiltinParamValues;

// The last value sent to each uniform location of one GL program: a value
// equal to the last one sent makes no GL call.
class UniformCacheGLES20
{
public:
    UniformCacheGLES20() {}
    ~UniformCacheGLES20() { Free(); }
    UniformCacheGLES20(const UniformCacheGLES20&) = delete;
    UniformCacheGLES20& operator=(const UniformCacheGLES20&) = delete;

    void Init(GpuProgramParameters* params, int locationA, int locationB);
    void Free();
    int GetSlotCount() const { return m_Count; }
    // value: four floats; isInt sends them truncated to integers.
    void Set1(bool isInt, int location, const float* value) { Set(isInt, location, value, 1); }
    void Set2(bool isInt, int location, const float* value) { Set(isInt, location, value, 2); }
    void Set3(bool isInt, int location, const float* value) { Set(isInt, location, value, 3); }
    void Set4(bool isInt, int location, const float* value) { Set(isInt, location, value, 4); }
    void Set(bool isInt, int location, const float* value, int components);

private:
    uint32_t* m_Slots = nullptr; // four words per location
    int m_Count = 0;
};

// A GLSL program pair from the GLES program text, with one variant per fog
// mode built on demand.
class GlslGpuProgramGLES20 : public GpuProgramGL
{
public:
    GlslGpuProgramGLES20(const std::string& text, GpuProgramBuildOutput& output);
    ~GlslGpuProgramGLES20() override;
    // Forgets the shader and program names without deleting them: their
    // context is gone or another one's (a name there may be another
    // program's), so the program can then be freed without a GL call.
    void ForgetContextObjects();

    // The fog mode whose program is ready (building it the first time), or 0.
    int GetFogVariant(int fogMode, GpuProgramParameters* params, VertexChannelMap* channelMap);
    // Sets the uniforms from the value buffer PrepareValues filled for the
    // table; returns the fog mode whose program and cache were used.
    int ApplyParameters(GpuProgramParameters* params, const uint8_t* values);

    UniformCacheGLES20& GetUniformCache(int fogMode) { return m_Caches[fogMode]; }
    const std::string& GetVertexText() const { return m_VertexText; }

private:
    bool BuildBaseProgram(VertexChannelMap* channelMap);
    bool CompileAndLink(int mode, const std::string& vertexText, const std::string& fragmentText,
                        VertexChannelMap* channelMap);
    void DeleteMode(int mode);

    UniformCacheGLES20 m_Caches[kFogModeCount];
    std::string m_VertexText;
    unsigned m_VertexShaders[kFogModeCount] = {0, 0, 0, 0};
    unsigned m_FragmentShaders[kFogModeCount] = {0, 0, 0, 0};
    int m_FogColorLocations[kFogModeCount] = {-1, -1, -1, -1};
    int m_FogParamsLocations[kFogModeCount] = {-1, -1, -1, -1};
    bool m_VariantFailed[kFogModeCount] = {false, false, false, false};
};

// A linked program for one fixed-function state (its shaders belong to the
// device's shader caches).
class FixedFunctionProgramGLES20
{
public:
    FixedFunctionProgramGLES20(unsigned vertexShader, unsigned fragmentShader);
    ~FixedFunctionProgramGLES20();
    void ApplyParameters(const BuiltinParamValues& values);
    unsigned GetGLProgram() const { return m_Program; }
    GpuProgramParameters& GetParams() { return m_Params; }
    UniformCacheGLES20& GetUniformCache() { return m_Cache; }

private:
    // Links the two shaders with the engine's attribute locations, binds the
    // samplers to their units and records the program's uniforms; a failed
    // link logs the program's errors and leaves no program.
    void Link();

    UniformCacheGLES20 m_Cache;
    unsigned m_Program = 0;
    unsigned m_VertexShader = 0;
    unsigned m_FragmentShader = 0;
    GpuProgramParameters m_Params;
};

// The engine name of a GL state uniform name, or null.
const char* MapGLSLStateUniformName(const char* name);
// Cuts the section "#ifdef <name> ... #endif" out of `text` into `section`;
// `shared` gets the text without it.
void ExtractGLSLSection(const char* name, const std::string& text, std::string& section, std::string& shared);
// Adds fog of the mode to both texts; true when both were patched.
bool PatchGLSLFog(std::string& vertexText, std::string& fragmentText, int fogMode, bool premultiplied);
// Reads a program's or a shader's info log and logs it (kind 0 vertex, 1
// fragment, 2 program); text, when given, is printed after the header line.
void LogGLSLErrors(unsigned object, int kind, const char* text);
