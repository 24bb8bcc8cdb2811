/*
 * Exercises GLSL programs from their text to the pixels they draw on a real ES 2.0 context. The
 * drawing tests put property values in s_Vectors, build a program, and call Bind, which packs the
 * values into a buffer and hands program, table and buffer to the device; DrawQuad then draws and
 * Pixel reads the result. The property services installed by SetUp read s_Vectors, so values must
 * be in place before Bind. Tests needing another lookup copy the installed services and replace
 * one function. Each test deletes its program itself, while the device and context still exist.
 */
#include <algorithm>
#include <map>

#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES20.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tests/GfxDevice/GLCallRecorder.h"
#include "Tests/GfxDevice/GfxDeviceFixture.h"

namespace
{
// Property values of the test's one "sheet", by property id.
std::map<int32_t, std::array<float, 4>> s_Vectors;

// Goes further than the fixture's InstallPropertyNameServices by also answering vector and scalar
// lookups from s_Vectors. The sheet argument is ignored, which is why Bind can pass null for it.
void InstallPropertyServices()
{
    GpuProgramPropertyServices services;
    services.propertyNameToID = [](const char* name)
    {
        FastPropertyName id;
        return id.SetFromString(name);
    };
    services.findStateMatrixParam = FindStateMatrixParam;
    services.findStateVectorParam = FindStateVectorParam;
    services.findVector = [](const Glimweave::PropertySheet*, int32_t id, float out[4])
    {
        // An id that is not in the map reads as four zeros, so a test that forgets to set a
        // property draws with zeros instead of failing here.
        auto it = s_Vectors.find(id);
        for (int i = 0; i < 4; ++i)
            out[i] = it == s_Vectors.end() ? 0.0f : it->second[i];
    };
    services.findValue = [](const Glimweave::PropertySheet*, int32_t id)
    {
        auto it = s_Vectors.find(id);
        // A scalar is the first component of the stored vector.
        return it == s_Vectors.end() ? 0.0f : it->second[0];
    };
    SetGpuProgramPropertyServices(services);
}

// Uses the same registry as the propertyNameToID service, so a key made here equals the id a
// program parameter gets for that name.
int32_t ID(const char* name)
{
    FastPropertyName id;
    return id.SetFromString(name);
}

const char* const kColorProgram = kFlatColorProgram;

class GlslProgramTest : public GfxDeviceTest
{
protected:
    void SetUp() override
    {
        GfxDeviceTest::SetUp();
        InstallPropertyServices();
    }
    void TearDown() override
    {
        // Default services replace the functions that read s_Vectors, so no lookup from this
        // fixture outlives the test.
        SetGpuProgramPropertyServices(GpuProgramPropertyServices());
        s_Vectors.clear();
        GfxDeviceTest::TearDown();
    }

    // Packs the current property values and sets the program on the device. The caller owns the
    // buffer and keeps it until after the draw, because the device is handed a raw pointer into
    // it.
    void Bind(GpuProgram* program, GpuProgramParameters* params, std::vector<uint8_t>& values)
    {
        // PrepareValues writes through a bare pointer, so the buffer has to reach the table's full
        // size first.
        values.resize(size_t(params->GetValuesSize()));
        params->PrepareValues(nullptr, values.data());
        // Program, table and buffer must sit at the same index in the three arrays; the remaining
        // entries are null.
        GpuProgram* programs[6] = {nullptr, program};
        GpuProgramParameters* tables[6] = {nullptr, params};
        const uint8_t* buffers[6] = {nullptr, values.data()};
        device->SetShaderProgram(programs, tables, buffers);
    }
};
} // namespace

TEST_F(GlslProgramTest, ProgramKindsByPrefix)
{
    GpuProgramBuildOutput out;
    EXPECT_EQ(nullptr, CreateGpuProgramFromText("!!GLES3#version 300 es", out));
    EXPECT_FALSE(IsGpuProgramTextSupported("!!GLES3 anything"));
    EXPECT_TRUE(IsGpuProgramTextSupported("!!GLESx"));
    EXPECT_FALSE(IsGpuProgramTextSupported("vs_2_0 foo"));
    // This kind is refused without a message, so errors is still null afterwards. Of the three
    // texts that follow, the empty and the unknown one add an error each, while "!!error" adds
    // none.
    EXPECT_EQ(nullptr, CreateGpuProgramFromText("vs_2_0 mov", out));
    EXPECT_EQ(nullptr, out.errors);
    EXPECT_EQ(nullptr, CreateGpuProgramFromText("", out));
    EXPECT_EQ(nullptr, CreateGpuProgramFromText("something else entirely", out));
    EXPECT_EQ(nullptr, CreateGpuProgramFromText("!!error", out));
    ASSERT_NE(nullptr, out.errors);
    ASSERT_EQ(2u, out.errors->size());
    EXPECT_EQ("Empty program string", (*out.errors)[0].message);
    // The message quotes the first ten characters, "something " with its space, and then appends "
    // ...", hence the two spaces.
    EXPECT_EQ("Unrecognized program string: something  ...", (*out.errors)[1].message);
    for (const GpuProgramError& error : *out.errors)
    {
        // Line -1 marks an error that concerns the whole text and not one line of it.
        EXPECT_EQ(-1, error.line) << error.message;
        EXPECT_FALSE(error.warning) << error.message;
    }
    out.Destroy();
}

TEST_F(GlslProgramTest, ParameterTableSizesOrderAndStateSlots)
{
    GpuProgramParameters p;
    p.AddVectorParam(0, 0, 4, "_TestVecA", nullptr);
    p.AddMatrixParam(1, "_TestMatrix", 4, 4, nullptr);
    p.AddTextureParam(0, -1, "_TestTex", 2, nullptr);
    p.AddBufferParam(0, "_TestBuffer", nullptr);
    // This name and korva_Scale are recognised as built-in state and go to their own slots, which
    // leaves _TestVecA and _TestMatrix as the two value parameters.
    p.AddMatrixParam(5, "glstate_matrix_mvp", 4, 4, nullptr);
    p.AddVectorParam(6, 0, 4, "korva_Scale", nullptr);
    // The vector takes 16 bytes and the matrix 68, a 4-byte count plus 64 bytes of floats; that
    // leaves 84 for the rest of the table.
    EXPECT_EQ(168, p.GetValuesSize());
    EXPECT_EQ(5, p.GetStateMatrix(kStateMatrixMVP).location);
    EXPECT_EQ(6, p.GetStateVector().location);
    EXPECT_EQ(2u, p.GetValueParams().size());
    // The 0xCD filling makes bytes that were never written differ from the zeros and ones expected
    // below.
    std::vector<uint8_t> buffer(256, 0xCD);
    // The returned pointer is the end of the packed data, so it has to agree with GetValuesSize.
    EXPECT_EQ(buffer.data() + 168, p.PrepareValues(nullptr, buffer.data()));
    // The matrix nobody supplies is the identity with its count 16.
    const auto& params = p.GetValueParams();
    // The table may reorder its parameters, so the matrix is either first or right after the
    // 16-byte vector.
    const size_t matrixAt = params[0].rows == 4 ? 0 : 16;
    int32_t count = 0;
    std::memcpy(&count, buffer.data() + matrixAt, 4);
    EXPECT_EQ(16, count);
    float m[16];
    std::memcpy(m, buffer.data() + matrixAt + 4, 64);
    EXPECT_EQ(1.0f, m[0]);
    EXPECT_EQ(0.0f, m[1]);
    EXPECT_EQ(1.0f, m[15]);
}

// A matrix slot holds a count and sixteen floats. A parameter line asking
// more rows (or none, or more columns) than that is refused, so a sheet with
// a long array cannot write past the slot.
TEST_F(GlslProgramTest, AMatrixLineLargerThanItsSlotIsRefused)
{
    GpuProgramPropertyServices services = GetGpuProgramPropertyServices();
    services.findValueArray = [](const Glimweave::PropertySheet*, int32_t, int count, float* out)
    {
        // Supplies at least 16 floats and more when asked, so a table that accepted 8 x 4 and
        // requested all 32 would be written past its slot.
        for (int i = 0; i < std::max(count, 16); ++i)
            out[i] = float(i);
        return std::max(count, 16);
    };
    SetGpuProgramPropertyServices(services);

    const struct
    {
        int rows, cols;
        bool kept;
    } cases[] = {{4, 4, true}, {3, 3, true}, {8, 4, false}, {4, 9, false}, {0, 4, false}, {-2, 4, false},
                 {300, 4, false}};
    for (const auto& c : cases)
    {
        GpuProgramParameters p;
        p.AddMatrixParam(0, "_TestTallMatrix", c.rows, c.cols, nullptr);
        // A parameter added after the matrix shows that a refused line leaves the next one intact.
        p.AddVectorParam(1, 0, 4, "_TestVecAfter", nullptr);
        // A kept matrix takes the full 68 bytes even at 3 x 3, which makes 84 with the vector's
        // 16; a refused one leaves just those 16.
        EXPECT_EQ(c.kept ? 84 : 16, p.GetValuesSize()) << c.rows << "x" << c.cols;
        EXPECT_EQ(c.kept ? 2u : 1u, p.GetValueParams().size()) << c.rows << "x" << c.cols;
        // The spare 512 bytes keep a moderate overrun inside the allocation, so it shows up as a
        // wrong end pointer instead of a corrupted heap.
        std::vector<uint8_t> buffer(size_t(p.GetValuesSize()) + 512, 0xCD);
        EXPECT_EQ(buffer.data() + p.GetValuesSize(), p.PrepareValues(nullptr, buffer.data()))
            << c.rows << "x" << c.cols;
    }
}

TEST_F(GlslProgramTest, SectionsShareTheTextOutsideThem)
{
    std::string section, shared;
    // The inner #if has its own #endif, so the search must count nesting to find the one that
    // closes the section. The section keeps the newline after its #ifdef line, while the newline
    // after the closing #endif is dropped, joining "A\n" and "B".
    ExtractGLSLSection("VERTEX", "A\n#ifdef VERTEX\nv\n#if X\nn\n#endif\nw\n#endif\nB", section, shared);
    EXPECT_EQ("\nv\n#if X\nn\n#endif\nw\n", section);
    EXPECT_EQ("A\nB", shared);
    // Without a closing #endif there is no section: the whole text is shared, and the vertex
    // section left in the string from the call above is cleared.
    ExtractGLSLSection("FRAGMENT", "A\n#ifdef FRAGMENT\nf\n", section, shared);
    EXPECT_EQ("", section);
    EXPECT_EQ("A\n#ifdef FRAGMENT\nf\n", shared);
}

TEST_F(GlslProgramTest, ColorUniformDrawsAndRepeatedValuesMakeOneCall)
{
    GpuProgramBuildOutput out;
    out.Clear();
    GpuProgram* program = CreateGpuProgramFromText(kColorProgram, out);
    ASSERT_NE(nullptr, program);
    ASSERT_TRUE(program->IsSupported());
    ASSERT_NE(nullptr, out.params);
    EXPECT_TRUE(out.perFogModeParams);
    EXPECT_TRUE(out.channels->targetMask & (1u << 1));
    s_Vectors[ID("_Color")] = {1.0f, 0.0f, 1.0f, 1.0f};
    std::vector<uint8_t> values;
    ClearTo(0, 0, 0, 1);
    Bind(program, out.params, values);
    {
        // Recording starts after Bind, so the single upload counted here is made during the draw
        // and not when the program is set.
        GLCallRecorder gl;
        DrawQuad();
        EXPECT_EQ(1, gl.Count("glUniform4fv")) << gl.Text();
        gl.Clear();
        // Binding the same program with equal values must reach GL neither as a uniform upload nor
        // as a program switch.
        Bind(program, out.params, values);
        DrawQuad();
        EXPECT_EQ(0, gl.Count("glUniform4fv")) << gl.Text();
        EXPECT_EQ(0, gl.Count("glUseProgram"));
    }
    // Pixel packs red into the top byte, so the colour (1, 0, 1, 1) reads as 0xFF00FFFF.
    EXPECT_EQ(0xFF00FFFFu, Pixel(8, 8));
    delete program;
    out.Destroy();
}

TEST_F(GlslProgramTest, IntegerUniformsAreTruncatedTowardZero)
{
    // Both components feed gl_Position, because a linker may drop an unused uniform and then it
    // has no location.
    const char* text = "!!GLES\n#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform ivec2 _Steps;\n"
                       "void main() { gl_Position = _glesVertex * float(_Steps.x + _Steps.y); }\n#endif\n"
                       "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n";
    GpuProgramBuildOutput out;
    out.Clear();
    GlslGpuProgramGLES20* program = static_cast<GlslGpuProgramGLES20*>(CreateGpuProgramFromText(text, out));
    ASSERT_TRUE(program && program->IsSupported());
    const GLint location = glGetUniformLocation(program->GetGLProgram(0), "_Steps");
    // glUniform calls act on the program in use, so it has to be current before the cache uploads.
    device->UseGLProgram(program->GetGLProgram(0));
    const float v[4] = {2.7f, -2.7f, 0, 0};
    // Goes to the uniform cache directly, with no parameter table. -2.7 must become -2, where
    // rounding down would give -3.
    program->GetUniformCache(0).Set2(true, location, v);
    GLint read[2] = {};
    glGetUniformiv(program->GetGLProgram(0), location, read);
    EXPECT_EQ(2, read[0]);
    EXPECT_EQ(-2, read[1]);
    delete program;
    out.Destroy();
}

TEST_F(GlslProgramTest, FogVariantNeedsGlPositionAndFailsOnce)
{
    // The vertex shader writes only a varying and never gl_Position, so no fog variant can be made
    // from it.
    const char* noPosition = "!!GLES\n#ifdef VERTEX\nattribute vec4 _glesVertex;\nvarying vec4 v;\n"
                             "void main() { v = _glesVertex; }\n#endif\n"
                             "#ifdef FRAGMENT\nvarying vec4 v;\nvoid main() { gl_FragColor = v; }\n#endif\n";
    GpuProgramBuildOutput out;
    out.Clear();
    GlslGpuProgramGLES20* program = static_cast<GlslGpuProgramGLES20*>(CreateGpuProgramFromText(noPosition, out));
    ASSERT_NE(nullptr, program);
    GpuProgramParameters fogParams;
    EXPECT_EQ(0, program->GetFogVariant(kFogLinear, &fogParams, out.channels));
    // Created after the first failed attempt, so a total of zero shows the failure is remembered
    // and nothing is compiled again.
    GLCallRecorder gl;
    EXPECT_EQ(0, program->GetFogVariant(kFogLinear, &fogParams, out.channels));
    EXPECT_EQ(0u, gl.Total());
    delete program;
    out.Destroy();
}

TEST_F(GlslProgramTest, LinearFogVariantCompilesAndFogsTheQuad)
{
    GpuProgramBuildOutput out;
    out.Clear();
    GlslGpuProgramGLES20* program = static_cast<GlslGpuProgramGLES20*>(CreateGpuProgramFromText(kColorProgram, out));
    ASSERT_NE(nullptr, program);
    GpuProgramParameters fogParams;
    // Returning the requested mode means the variant exists; 0 means it does not. The call also
    // fills fogParams, the variant's own parameter table.
    ASSERT_EQ(kFogLinear, program->GetFogVariant(kFogLinear, &fogParams, out.channels));
    s_Vectors[ID("_Color")] = {1.0f, 0.0f, 0.0f, 1.0f};
    FogParams fog;
    fog.mode = kFogLinear;
    fog.color = ColorRGBAf(0, 0, 1, 1);
    fog.start = fog.end = 5.0f; // start equal to end: full fog colour
    fog.density = 0.0f;
    device->EnableFog(fog);
    ClearTo(0, 0, 0, 1);
    std::vector<uint8_t> values;
    // Uses the variant's table instead of out.params, since the two belong to different GL
    // programs.
    Bind(program, &fogParams, values);
    DrawQuad();
    // The quad is red and the fog blue, so pure blue means the fog replaced the colour completely.
    EXPECT_EQ(0x0000FFFFu, Pixel(8, 8));
    device->DisableFog();
    delete program;
    out.Destroy();
}

// Fog modes past the device's table (and negative ones) have no variant: the
// program draws unfogged with its mode-0 program and table.
TEST_F(GlslProgramTest, FogModesOutsideTheTableDrawWithoutFog)
{
    GpuProgramBuildOutput out;
    out.Clear();
    GlslGpuProgramGLES20* program = static_cast<GlslGpuProgramGLES20*>(CreateGpuProgramFromText(kColorProgram, out));
    ASSERT_NE(nullptr, program);
    s_Vectors[ID("_Color")] = {1.0f, 0.0f, 0.0f, 1.0f};
    // kFogModeCount is the first value past the table, and -2 covers the negative side.
    for (int mode : {int(kFogModeCount), 7, 1000, -2})
    {
        GpuProgramParameters fogParams;
        {
            GLCallRecorder gl;
            // The mode is turned down before any GL work, so no shader is created for it.
            EXPECT_EQ(0, program->GetFogVariant(mode, &fogParams, out.channels)) << mode;
            EXPECT_EQ(0u, gl.Total()) << mode;
        }
        FogParams fog;
        // The device receives the bad mode as well, so its own draw path has to fall back, not
        // just GetFogVariant.
        fog.mode = mode;
        fog.color = ColorRGBAf(0, 0, 1, 1);
        fog.start = fog.end = 5.0f; // a real fog here would give the full fog colour
        fog.density = 1.0f;
        device->EnableFog(fog);
        ClearTo(0, 0, 0, 1);
        std::vector<uint8_t> values;
        Bind(program, out.params, values);
        DrawQuad();
        EXPECT_EQ(0xFF0000FFu, Pixel(8, 8)) << mode;
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError()) << mode;
    }
    device->DisableFog();
    delete program;
    out.Destroy();
}

namespace
{
// The prepareTexEnv function below captures nothing, so the texture it hands out is kept at file
// scope.
TextureID s_ParameterTexture = 0;
}

// A program's parameter lines may name texture units the device does not
// have (eight): those textures are bound nowhere, the draw still happens and
// unit 0 keeps its texture.
TEST_F(GlslProgramTest, TextureParametersOnUnitsOutsideTheDeviceBindNothing)
{
    const uint8_t red[4] = {0xFF, 0, 0, 0xFF};
    s_ParameterTexture = device->CreateTextureID();
    device->UploadTexture2D(s_ParameterTexture, kTexDim2D, red, 4, 1, 1, kTexFormatRGBA32, 1, 0, 0, 0, 0);
    const GLuint name = GLuint(device->GetNativeTextureID(s_ParameterTexture));
    GpuProgramPropertyServices services = GetGpuProgramPropertyServices();
    services.prepareTexEnv = [](const Glimweave::PropertySheet*, int32_t, int dimension, TexEnvData* data)
    {
        *data = TexEnvData{};
        // Every property gets the same real texture, so a bind on a wrong unit would leave a
        // non-zero name there for the loop at the end to find.
        data->textureID = s_ParameterTexture;
        data->flags = uint32_t(dimension) | 0x100u;
    };
    SetGpuProgramPropertyServices(services);

    GpuProgramBuildOutput out;
    out.Clear();
    GpuProgram* program = CreateGpuProgramFromText(kColorProgram, out);
    ASSERT_NE(nullptr, program);
    s_Vectors[ID("_Color")] = {0.0f, 1.0f, 0.0f, 1.0f};
    // 8 is the first unit past the device's eight; the others are farther out or negative.
    const int units[] = {8, 9, 31, 1000, -1, -1000};
    for (int unit : units)
        out.params->AddTextureParam(unit, -1, ("_TestFarTex" + std::to_string(unit)).c_str(), kTexDim2D, nullptr);

    // GL may offer more units than the device uses. Binding on unit 8 could then succeed without a
    // GL error, so the error check alone is not enough and each such unit is queried.
    GLint unitCount = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &unitCount);
    ClearTo(0, 0, 0, 1);
    std::vector<uint8_t> values;
    Bind(program, out.params, values);
    DrawQuad();
    EXPECT_EQ(0x00FF00FFu, Pixel(8, 8));
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_LT(active - GL_TEXTURE0, 8);
    for (int unit : units)
    {
        // Units GL does not have cannot be selected, so there is nothing to query for them.
        if (unit < 0 || unit >= unitCount)
            continue;
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        // Starts at -1 so that a query that writes nothing is not mistaken for an unbound unit.
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(0, bound) << "unit " << unit;
    }
    // Returns to the unit that was active before the loop selected others with direct GL calls.
    glActiveTexture(GLenum(active));
    // The upload left the texture on unit 0, and nothing moved it.
    EXPECT_EQ(int(name), device->GetState().textureUnits[0].boundTexture);

    delete program;
    out.Destroy();
    device->DeleteTexture(s_ParameterTexture);
    s_ParameterTexture = 0;
}
