/*
 * Uploads small textures through the device on a live GL context and checks them from two sides.
 * One side draws the texture on a full-screen quad and reads the screen back; the other swaps two
 * entries of the GL function table to note the arguments of each texture-image call before passing
 * it on. Tests edit the global capability record before uploading, to steer the code into
 * conversion, level skipping or software decoding. The frame buffer handle, the recording pointers
 * and the decoder hook are static or global state, so the fixture and the recorder set them up and
 * undo them in a fixed order. Readback from the frame buffer into images is checked against the
 * same reference conversions as the blitter.
 */
#include "Runtime/Core/Memory/ExternalAllocationRegistry.h"
#include "Runtime/GfxDevice/Formats/ImageReference.h"
#include "Runtime/GfxDevice/Formats/TextureFormatNumbers.h"
#include "Runtime/GfxDevice/GLES/TextureUploadGLES20.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Tests/Core/Logging/ConsoleCapture.h"
#include "Tests/GfxDevice/Formats/BlitReference.h"
#include "Tests/GfxDevice/GLCallRecorder.h"
#include "Tests/GfxDevice/GfxDeviceFixture.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
// A test-only program drawing a full-screen quad that samples unit 0, a 2D
// texture or (with a direction uniform) a cube map.
class SamplingQuad
{
public:
    // Needs a current GL context. Compile and link failures are reported as expectations, so the
    // test goes on and its drawing then fails as well.
    explicit SamplingQuad(bool cube)
    {
        // The mapping turns positions -1..1 into coordinates 0..1, so texture row 0 lands at the
        // bottom of the viewport, the same end from which glReadPixels counts rows.
        const char* vs = "attribute vec2 pos; varying vec2 uv;\n"
                         "void main() { uv = pos * 0.5 + 0.5; gl_Position = vec4(pos, 0.0, 1.0); }\n";
        const char* fs2D = "precision mediump float; uniform sampler2D tex; varying vec2 uv;\n"
                           "void main() { gl_FragColor = texture2D(tex, uv); }\n";
        const char* fsCube = "precision mediump float; uniform samplerCube tex; uniform vec3 dir; varying vec2 uv;\n"
                             "void main() { gl_FragColor = textureCube(tex, dir); }\n";
        m_Program = glCreateProgram();
        glAttachShader(m_Program, Compile(GL_VERTEX_SHADER, vs));
        glAttachShader(m_Program, Compile(GL_FRAGMENT_SHADER, cube ? fsCube : fs2D));
        // Must come before linking, since a binding only takes effect at the next link; Draw feeds
        // attribute 0 without looking it up.
        glBindAttribLocation(m_Program, 0, "pos");
        glLinkProgram(m_Program);
        GLint linked = 0;
        glGetProgramiv(m_Program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(GL_TRUE, linked);
    }
    ~SamplingQuad() { glDeleteProgram(m_Program); }

    // Sets all the state it relies on, because the device may have left its own behind. Depth,
    // blend, cull, scissor and colour mask could each drop or alter fragments and make a correct
    // upload look wrong.
    void Draw(GLenum target, GLuint texture, const float* direction = nullptr)
    {
        static const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glBindFramebuffer(GL_FRAMEBUFFER, s_Framebuffer);
        glViewport(0, 0, 16, 16);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Mid grey in all four channels makes a quad that was not drawn differ from black, white
        // and transparent texels.
        glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(m_Program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(target, texture);
        // The default minifying filter expects mipmaps, and a texture with a single level would
        // then be incomplete and sample as black. Nearest filtering also keeps neighbouring texels
        // from mixing, so colours can be compared exactly.
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glUniform1i(glGetUniformLocation(m_Program, "tex"), 0);
        if (direction)
            glUniform3fv(glGetUniformLocation(m_Program, "dir"), 1, direction);
        // With a buffer bound, the pointer given to glVertexAttribPointer would be taken as an
        // offset into that buffer instead of the address of the array.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        glUseProgram(0);
        // GL errors stay pending until they are fetched, so this can also report one raised
        // earlier, for example by the upload.
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    }

    // Set by the fixture's SetUp before each test; Draw renders into it, and 0 would mean the
    // default frame buffer.
    static GLuint s_Framebuffer;

private:
    static GLuint Compile(GLenum type, const char* text)
    {
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        EXPECT_EQ(GL_TRUE, ok);
        return shader;
    }
    GLuint m_Program = 0;
};
GLuint SamplingQuad::s_Framebuffer = 0;

// The channels are signed ints, so that ExpectNear can subtract two of them without wrapping.
struct RGBA
{
    int r, g, b, a;
};

// The arguments of the texture-image calls the upload makes.
struct ImageCall
{
    GLenum target;
    GLint level;
    GLint internalFormat;
    GLsizei width, height;
    GLenum format, type;
    GLsizei size; // compressed calls
    bool compressed;
    // Filled only for uncompressed calls that pass data; it stays empty otherwise.
    std::vector<uint8_t> bytes; // the first bytes of the data
};

// The GL table holds plain function pointers with no room for a context, so the replacements reach
// the live recorder through these two statics. s_Calls is null while no recorder lives.
std::vector<ImageCall>* s_Calls = nullptr;
GLFunctions s_Saved;

// Notes the call and then forwards it, so the texture really exists and can still be sampled
// afterwards.
void GL_APIENTRY RecordTexImage(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                                GLint border, GLenum format, GLenum type, const void* data)
{
    ImageCall c{target, level, internalFormat, width, height, format, type, 0, false, {}};
    // Null data is legal and only reserves storage. Otherwise four bytes are read, so a recorded
    // level must hold at least that many.
    if (data)
        c.bytes.assign((const uint8_t*)data, (const uint8_t*)data + 4);
    s_Calls->push_back(c);
    s_Saved.TexImage2D(target, level, internalFormat, width, height, border, format, type, data);
}

void GL_APIENTRY RecordCompressedTexImage(GLenum target, GLint level, GLenum internalFormat, GLsizei width,
                                          GLsizei height, GLint border, GLsizei size, const void* data)
{
    // A compressed call has no pixel format or type, so both are noted as 0 and the byte size
    // takes their place.
    s_Calls->push_back(ImageCall{target, level, (GLint)internalFormat, width, height, 0, 0, size, true, {}});
    s_Saved.CompressedTexImage2D(target, level, internalFormat, width, height, border, size, data);
}

// Notes the texture-image calls while it lives.
class ImageCallRecorder
{
public:
    // The table is saved before it is changed, otherwise forwarding would call the recording
    // function itself. For the same reason only one recorder may live at a time: a second would
    // save the first one's functions as the real ones and recurse without end.
    ImageCallRecorder()
    {
        s_Saved = g_GL;
        s_Calls = &calls;
        g_GL.TexImage2D = &RecordTexImage;
        g_GL.CompressedTexImage2D = &RecordCompressedTexImage;
    }
    // Puts back only the two entries it replaced, so other changes made to the table in the
    // meantime survive.
    ~ImageCallRecorder()
    {
        g_GL.TexImage2D = s_Saved.TexImage2D;
        g_GL.CompressedTexImage2D = s_Saved.CompressedTexImage2D;
        s_Calls = nullptr;
    }
    std::vector<ImageCall> calls;
};

class TextureUploadTest : public GfxDeviceTest
{
protected:
    void SetUp() override
    {
        GfxDeviceTest::SetUp();
        SamplingQuad::s_Framebuffer = framebuffer;
    }
    // The decoder hook outlives the device object of one test, so it is reset here; otherwise the
    // fake decoder would serve the tests that follow.
    void TearDown() override
    {
        SetDecompressTextureBlocksFunction(nullptr);
        GfxDeviceTest::TearDown();
    }

    // Uploads a 4x4 level and samples it on a full-screen quad: texel (i, j)
    // covers the 4x4 screen pixels from (4i, 4j).
    std::vector<RGBA> UploadAndSample(int format, const void* data, int colorSpace = 0)
    {
        // A new ID for each call keeps the format and size of one upload from influencing the
        // next.
        const TextureID tex = device->CreateTextureID();
        device->UploadTexture2D(tex, kTexDim2D, (const uint8_t*)data, 0, 4, 4, format, 1, 0, 0, 0, colorSpace);
        return Sample(GL_TEXTURE_2D, (GLuint)device->GetNativeTextureID(tex));
    }

    // The quad is built for 2D sampling, so target has to be GL_TEXTURE_2D; the cube test draws
    // its own quad. Texels come back row by row, texel (i, j) at index 4 * j + i.
    std::vector<RGBA> Sample(GLenum target, GLuint name)
    {
        SamplingQuad quad(false);
        quad.Draw(target, name);
        std::vector<RGBA> out;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
            {
                // Reads near the middle of each 4x4 screen cell, away from its edges: texel (1, 2)
                // is read at (6, 10). Pixel returns red in the top byte and alpha in the lowest.
                const uint32_t p = Pixel(4 * i + 2, 4 * j + 2);
                out.push_back(RGBA{int(p >> 24), int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)});
            }
        return out;
    }

    static void ExpectNear(const std::vector<RGBA>& expected, const std::vector<RGBA>& got, int tolerance,
                           const char* what)
    {
        // Stops before the loop when the counts differ, since the loop indexes both vectors by the
        // size of one.
        ASSERT_EQ(expected.size(), got.size());
        for (size_t i = 0; i < got.size(); ++i)
        {
            const RGBA& e = expected[i];
            const RGBA& g = got[i];
            EXPECT_TRUE(std::abs(e.r - g.r) <= tolerance && std::abs(e.g - g.g) <= tolerance &&
                        std::abs(e.b - g.b) <= tolerance && std::abs(e.a - g.a) <= tolerance)
                << what << " texel " << i << ": expected " << e.r << "," << e.g << "," << e.b << "," << e.a << " got "
                << g.r << "," << g.g << "," << g.b << "," << g.a;
        }
    }
};

// Gives the 8-bit value GL shows for a channel of fewer bits, scaling so that all ones becomes
// 255. The 4-bit value 8 gives 8 * 255 / 15 = 136, the 5-bit value 16 gives 131.6, rounded to 132.
int Unorm(uint32_t v, int bits)
{
    return (int)std::lround(v * 255.0 / ((1 << bits) - 1));
}

// Sixteen texels of edge and mixed values, as 8-bit R, G, B, A.
std::vector<RGBA> TexelValues()
{
    std::vector<RGBA> v = {{0, 0, 0, 0},         {255, 255, 255, 255}, {255, 0, 0, 255},   {0, 255, 0, 255},
                           {0, 0, 255, 255},     {0, 0, 0, 255},       {255, 255, 255, 0}, {128, 64, 32, 16},
                           {1, 2, 3, 4},         {254, 253, 252, 251}, {17, 34, 51, 68},   {200, 100, 50, 25},
                           {127, 128, 129, 130}, {8, 16, 248, 240},    {90, 180, 45, 135}, {60, 120, 240, 30}};
    return v;
}
} // namespace

// Every uncompressed format, packed by hand from the same texel values: the
// quad samples each texel's colour as GL sees it (narrow channels within one
// step of rounding).
TEST_F(TextureUploadTest, EveryUncompressedFormatSamplesItsColours)
{
    // Each case pairs a packer, which writes one texel in the format's memory layout, with the
    // colour GL should then return. Adding a format means adding both, plus a tolerance for
    // channels that lose bits.
    const std::vector<RGBA> t = TexelValues();
    struct Case
    {
        int format;
        int bytes;
        std::function<void(uint8_t*, const RGBA&)> pack;
        std::function<RGBA(const RGBA&)> expect;
        int tolerance;
    };
    // Keeps the top four bits, as the blitter does when narrowing: 128 becomes 8.
    auto q4 = [](int v) { return (uint32_t)v >> 4; };
    const Case cases[] = {
        {1, 1, [](uint8_t* p, const RGBA& c) { p[0] = (uint8_t)c.a; },
         [](const RGBA& c) {
             // An alpha-only texture samples with red, green and blue at 0, so only alpha
             // survives.
             return RGBA{0, 0, 0, c.a};
         },
         0},
        {2, 2,
         [&](uint8_t* p, const RGBA& c)
         { blitref::Store(p, 2, q4(c.a) << 12 | q4(c.r) << 8 | q4(c.g) << 4 | q4(c.b)); },
         [&](const RGBA& c) {
             // The texel (128, 64, 32, 16) is stored as nibbles 8, 4, 2, 1 and expected back as
             // (136, 68, 34, 17).
             return RGBA{Unorm(q4(c.r), 4), Unorm(q4(c.g), 4), Unorm(q4(c.b), 4), Unorm(q4(c.a), 4)};
         },
         1},
        {3, 3,
         [](uint8_t* p, const RGBA& c)
         {
             p[0] = (uint8_t)c.r;
             p[1] = (uint8_t)c.g;
             p[2] = (uint8_t)c.b;
         },
         [](const RGBA& c) {
             return RGBA{c.r, c.g, c.b, 255};
         },
         0},
        {4, 4,
         [](uint8_t* p, const RGBA& c)
         {
             p[0] = (uint8_t)c.r;
             p[1] = (uint8_t)c.g;
             p[2] = (uint8_t)c.b;
             p[3] = (uint8_t)c.a;
         },
         [](const RGBA& c) { return c; }, 0},
        {5, 4,
         [](uint8_t* p, const RGBA& c)
         {
             p[0] = (uint8_t)c.a;
             p[1] = (uint8_t)c.r;
             p[2] = (uint8_t)c.g;
             p[3] = (uint8_t)c.b;
         },
         [](const RGBA& c) { return c; }, 0},
        {6, 16,
         [](uint8_t* p, const RGBA& c)
         {
             // The float layout starts with alpha, then red, green and blue, in the range 0 to 1.
             // The tolerance of 1 allows for rounding back to 8 bits.
             const float f[4] = {c.a / 255.0f, c.r / 255.0f, c.g / 255.0f, c.b / 255.0f};
             std::memcpy(p, f, 16);
         },
         [](const RGBA& c) { return c; }, 1},
        {7, 2,
         [](uint8_t* p, const RGBA& c)
         { blitref::Store(p, 2, ((uint32_t)c.r >> 3) << 11 | ((uint32_t)c.g >> 2) << 5 | ((uint32_t)c.b >> 3)); },
         [](const RGBA& c) {
             // Green has one bit more than red and blue: (128, 64, 32) is stored as 16, 16, 4 and
             // expected as (132, 65, 33), with alpha 255 because the format has none.
             return RGBA{Unorm((uint32_t)c.r >> 3, 5), Unorm((uint32_t)c.g >> 2, 6), Unorm((uint32_t)c.b >> 3, 5), 255};
         },
         1},
        {8, 3,
         [](uint8_t* p, const RGBA& c)
         {
             // Red is written first, just as for format 3.
             p[0] = (uint8_t)c.r;
             p[1] = (uint8_t)c.g;
             p[2] = (uint8_t)c.b;
         },
         [](const RGBA& c) {
             return RGBA{c.r, c.g, c.b, 255};
         },
         0},
        {13, 2,
         [&](uint8_t* p, const RGBA& c)
         { blitref::Store(p, 2, q4(c.r) << 12 | q4(c.g) << 8 | q4(c.b) << 4 | q4(c.a)); },
         [&](const RGBA& c) {
             return RGBA{Unorm(q4(c.r), 4), Unorm(q4(c.g), 4), Unorm(q4(c.b), 4), Unorm(q4(c.a), 4)};
         },
         1},
        {37, 4,
         [](uint8_t* p, const RGBA& c)
         {
             p[0] = (uint8_t)c.b;
             p[1] = (uint8_t)c.g;
             p[2] = (uint8_t)c.r;
             p[3] = (uint8_t)c.a;
         },
         [](const RGBA& c) { return c; }, 0},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> data(16 * c.bytes);
        std::vector<RGBA> expected;
        for (int i = 0; i < 16; ++i)
        {
            c.pack(&data[i * c.bytes], t[i]);
            expected.push_back(c.expect(t[i]));
        }
        const std::string what = "format " + std::to_string(c.format);
        // The string is named so that it outlives the call, which only takes a character pointer.
        ExpectNear(expected, UploadAndSample(c.format, data.data()), c.tolerance, what.c_str());
    }
}

// Hand-made blocks whose decoded colours are exact: DXT1 and DXT5 with their
// end-point colours only, ETC1 in individual mode with modifier +2.
TEST_F(TextureUploadTest, CompressedFormatsMesaDecodesSampleTheirColours)
{
    // Without these a device lacking a format would decode it in software, and the test would no
    // longer show how GL itself reads the blocks.
    ASSERT_TRUE(gGraphicsCaps.supportsTextureFormat[kTexFormatDXT1]);
    ASSERT_TRUE(gGraphicsCaps.supportsTextureFormat[kTexFormatDXT5]);
    ASSERT_TRUE(gGraphicsCaps.supportsTextureFormat[kTexFormatETC_RGB4]);
    const RGBA red = {255, 0, 0, 255}, blue = {0, 0, 255, 255};

    // Colour 0 red, colour 1 blue (colour 0 > colour 1: four-colour mode);
    // texel k takes index k & 1 in row 0 and 2, the other index in rows 1, 3.
    const uint32_t indices = 0x44441111u; // rows: 01 00 01 00 | 00 01 ... (two bits per texel, row 0 lowest)
    // The end points are 5-6-5 words stored low byte first: 0xF800 is red and 0x001F is blue.
    uint8_t dxt1[8] = {0x00, 0xF8, 0x1F, 0x00};
    std::memcpy(dxt1 + 4, &indices, 4);
    std::vector<RGBA> expected;
    // The expected colours are derived from the same index word. Its two low bytes are 0x11, so
    // rows 0 and 1 read blue, red, blue, red; the two high bytes are 0x44, so rows 2 and 3 read
    // red, blue, red, blue.
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            expected.push_back(((indices >> (2 * (4 * j + i))) & 3) ? blue : red);
    ExpectNear(expected, UploadAndSample(kTexFormatDXT1, dxt1), 0, "DXT1");

    // DXT5: alpha end points 255 and 0, alpha index 1 on the left half.
    uint8_t dxt5[16] = {255, 0};
    // Sixteen 3-bit indices fill 48 bits, the six bytes after the two alpha end points. Index 0
    // picks the first end point, 255, and index 1 the second, 0.
    uint64_t alphaBits = 0;
    for (int k = 0; k < 16; ++k)
        if ((k & 3) < 2)
            alphaBits |= uint64_t(1) << (3 * k);
    for (int b = 0; b < 6; ++b)
        dxt5[2 + b] = (uint8_t)(alphaBits >> (8 * b));
    // The second half of a DXT5 block is a colour block, so the DXT1 bytes are used again and only
    // the alpha of the expected list has to change.
    std::memcpy(dxt5 + 8, dxt1, 8);
    for (int k = 0; k < 16; ++k)
        expected[k].a = (k & 3) < 2 ? 0 : 255;
    ExpectNear(expected, UploadAndSample(kTexFormatDXT5, dxt5), 0, "DXT5");

    // ETC1 individual mode: sub-block 1 (columns 0-1) base (F, 0, 8), sub-block
    // 2 (columns 2-3) base (0, F, 4), table 0, every pixel index 0 (+2).
    const uint8_t etc1[8] = {0xF0, 0x0F, 0x84, 0x00, 0, 0, 0, 0};
    // A 4-bit base value n widens to n * 17, then 2 is added and the sum is clamped: F gives 255,
    // 0 gives 2, 8 gives 136 + 2 = 138 and 4 gives 68 + 2 = 70.
    expected.clear();
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            expected.push_back(i < 2 ? RGBA{255, 2, 138, 255} : RGBA{2, 255, 70, 255});
    ExpectNear(expected, UploadAndSample(kTexFormatETC_RGB4, etc1), 0, "ETC1");
}

TEST_F(TextureUploadTest, FormatChoiceAndPixelFormats)
{
    ImageCallRecorder rec;
    // 256 bytes are enough for 4x4 texels of the widest format used here, 16 bytes each.
    std::vector<uint8_t> data(16 * 16, 0x7F);
    auto upload = [&](int format, int colorSpace)
    {
        // Dropping the earlier calls makes the count of 1 apply to this upload alone.
        rec.calls.clear();
        const TextureID tex = device->CreateTextureID();
        device->UploadTexture2D(tex, kTexDim2D, data.data(), 0, 4, 4, format, 1, 0, 0, 0, colorSpace);
        EXPECT_EQ(1u, rec.calls.size()) << format;
        // An empty record stands in when nothing was uploaded, so the later checks fail normally
        // instead of indexing an empty vector.
        return rec.calls.empty() ? ImageCall{} : rec.calls[0];
    };
    // Colour space 1 changes both the internal format and the pixel format to 35906; with 0 both
    // are GL_RGBA.
    ImageCall c = upload(kTexFormatRGBA32, 1);
    EXPECT_EQ(35906, c.internalFormat);
    EXPECT_EQ(35906u, c.format);
    c = upload(kTexFormatRGBA32, 0);
    EXPECT_EQ(GL_RGBA, c.internalFormat);
    EXPECT_EQ(GLenum(GL_RGBA), c.format);
    // Here the two formats differ: the texture is stored as GL_RGBA while the data is described by
    // its own pixel format, unlike ARGB32 below, which is uploaded as GL_RGBA.
    c = upload(kTexFormatBGRA32, 0);
    EXPECT_EQ(GL_RGBA, c.internalFormat);
    EXPECT_EQ(32993u, c.format);
    EXPECT_EQ(GLenum(GL_UNSIGNED_BYTE), c.type);
    c = upload(kTexFormatARGB32, 0); // converted to RGBA32
    EXPECT_EQ(GLenum(GL_RGBA), c.format);
    EXPECT_EQ(GLenum(GL_UNSIGNED_BYTE), c.type);
    c = upload(kTexFormatARGB4444, 0); // converted to R4 G4 B4 A4
    EXPECT_EQ(GLenum(GL_UNSIGNED_SHORT_4_4_4_4), c.type);
    c = upload(kTexFormatARGBFloat, 0);
    EXPECT_EQ(GLenum(GL_FLOAT), c.type);
    c = upload(kTexFormatDXT5, 0);
    EXPECT_TRUE(c.compressed);
    EXPECT_EQ(33779, c.internalFormat);
    EXPECT_EQ(16, c.size);

    // Both flags start as true, so the check fails if the call leaves either of them unwritten.
    bool compressed = true, decompress = true;
    EXPECT_EQ(kTexFormatRGBA32, ChooseUploadFormat(kTexFormatARGB32, &compressed, &decompress));
    EXPECT_FALSE(compressed || decompress);
    EXPECT_EQ(kTexFormatRGB24, ChooseUploadFormat(kTexFormatBGR24, &compressed, &decompress));
    EXPECT_EQ(kTexFormatAlpha8, ChooseUploadFormat(kTexFormatAlphaLum16, &compressed, &decompress));
    EXPECT_EQ(kTexFormatRGBA32, ChooseUploadFormat(20, &compressed, &decompress));
    {
        ConsoleCapture capture;
        EXPECT_EQ(kTexFormatRGBA32, ChooseUploadFormat(kTexFormatPVRTC_RGB4, &compressed, &decompress));
        EXPECT_TRUE(!compressed && decompress);
        EXPECT_EQ(kTexFormatRGBA32, ChooseUploadFormat(40, &compressed, &decompress));
        EXPECT_TRUE(!compressed && decompress);
        // Format 40 also asks for decompression, but the exact comparison shows that it logs
        // nothing; only the PVRTC format warns.
        EXPECT_EQ("WARNING: PVRTC texture format is not supported, decompressing texture\n", capture.Text());
    }
}

TEST_F(TextureUploadTest, CompressedLevelSizes)
{
    struct Case
    {
        int format, w, h, size;
    };
    // Block formats count whole 4x4 blocks: DXT5 at 5x9 is 2 x 3 blocks of 16 bytes, 96 in all.
    // PVRTC counts bits per texel with a floor of 32 bytes: RGB2 at 8x8 would need 64 * 2 / 8 = 16
    // and is raised to 32, while RGBA2 at 32x16 needs 128.
    const Case cases[] = {{kTexFormatDXT1, 1, 1, 8},        {kTexFormatDXT1, 6, 6, 32},
                          {kTexFormatATC_RGB4, 8, 4, 16},   {kTexFormatDXT3, 4, 4, 16},
                          {kTexFormatDXT5, 5, 9, 96},       {kTexFormatATC_RGBA8, 4, 8, 32},
                          {kTexFormatPVRTC_RGB4, 4, 4, 32}, {kTexFormatPVRTC_RGBA4, 16, 16, 128},
                          {kTexFormatPVRTC_RGB2, 8, 8, 32}, {kTexFormatPVRTC_RGBA2, 32, 16, 128},
                          {kTexFormatETC_RGB4, 4, 4, 8},    {kTexFormatETC_RGB4, 1, 1, 8},
                          {kTexFormatETC_RGB4, 8, 6, 32}};
    for (const Case& c : cases)
    {
        int internalFormat = 0, size = 0;
        CompressedLevelInfo(c.format, false, c.w, c.h, &internalFormat, &size);
        EXPECT_EQ(c.size, size) << c.format << " " << c.w << "x" << c.h;
        EXPECT_EQ(GetTextureFormatGLInfo(c.format).glFormat, internalFormat);
    }
    int internalFormat = 0, size = 0;
    // The second argument asks for the sRGB variant, which changes the internal format.
    CompressedLevelInfo(kTexFormatDXT1, true, 4, 4, &internalFormat, &size);
    EXPECT_EQ(35916, internalFormat);
}

TEST_F(TextureUploadTest, MipLevelsAboveTheLimitsAreSkipped)
{
    // 1024 with 11 levels, one skipped: levels 1 to 10 go up as GL 0 to 9.
    std::vector<uint8_t> data((size_t)GetImageSize(1024, 1024, kTexFormatRGBA32) * 2, 0x40);
    GLCallRecorder gl;
    ImageCallRecorder rec;
    // The limit is well above 1024, so only the skip count passed to the upload can drop a level
    // here.
    gGraphicsCaps.maxTextureSize = 4096;
    const TextureID tex = device->CreateTextureID();
    device->UploadTexture2D(tex, kTexDim2D, data.data(), 0, 1024, 1024, kTexFormatRGBA32, 11, 0, 1, 0, 0);
    // Asserted because the loop below indexes ten entries.
    ASSERT_EQ(10u, rec.calls.size());
    for (int i = 0; i < 10; ++i)
    {
        // GL levels are renumbered from 0 after the skip, with widths 512, 256 and so on down to 1
        // at level 9.
        EXPECT_EQ(i, rec.calls[i].level);
        EXPECT_EQ(512 >> i, rec.calls[i].width);
    }
    EXPECT_EQ(gGraphicsCaps.supportsMipMaxLevel ? 1 : 0, gl.Count("glTexParameteri"));
    // The registered size counts all 11 levels, including the 1024 level that was skipped.
    size_t all = 0;
    for (int i = 0; i < 11; ++i)
        all += (size_t)GetImageSize(1024 >> i, 1024 >> i, kTexFormatRGBA32);
    ExternalAllocationRecord record{};
    // The registry is keyed by the texture ID cast to a pointer, not by the GL name or a real
    // address.
    ASSERT_TRUE(FindExternalAllocation(reinterpret_cast<const void*>(uintptr_t(tex)), &record));
    EXPECT_EQ(all, record.size);
    GLint maxLevel = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, 33085, &maxLevel);
    if (gGraphicsCaps.supportsMipMaxLevel)
    {
        EXPECT_EQ(10, maxLevel);
    }

    // A 2048 level on a device limited to 1024: its second level is GL level 0.
    rec.calls.clear();
    gGraphicsCaps.maxTextureSize = 1024;
    // Twice the base level is ample room: the second level adds only a quarter of the first.
    std::vector<uint8_t> big((size_t)GetImageSize(2048, 2048, kTexFormatAlpha8) * 2, 0x40);
    const TextureID tex2 = device->CreateTextureID();
    // No skip is requested this time; the first level is dropped only because 2048 exceeds the
    // limit of 1024.
    device->UploadTexture2D(tex2, kTexDim2D, big.data(), 0, 2048, 2048, kTexFormatAlpha8, 2, 0, 0, 0, 0);
    ASSERT_EQ(1u, rec.calls.size());
    EXPECT_EQ(0, rec.calls[0].level);
    EXPECT_EQ(1024, rec.calls[0].width);

    // On an Adreno GPU every level, skipped or not, is followed by a flush.
    gGraphicsCaps.isAdrenoGPU = true;
    // Clearing the counts leaves only the flushes of the next upload: two levels, two flushes,
    // although just one level reaches GL.
    gl.Clear();
    device->UploadTexture2D(tex2, kTexDim2D, big.data(), 0, 2048, 2048, kTexFormatAlpha8, 2, 0, 0, 0, 0);
    EXPECT_EQ(2, gl.Count("glFlush"));
    // A new full upload replaces the registered size.
    ASSERT_TRUE(FindExternalAllocation(reinterpret_cast<const void*>(uintptr_t(tex2)), &record));
    // The same texture has now been uploaded twice. The expected size is 4,194,304 + 1,048,576 =
    // 5,242,880 bytes, not double that, and again includes the skipped level.
    EXPECT_EQ((size_t)2048 * 2048 + 1024 * 1024, record.size);
}

TEST_F(TextureUploadTest, WrongDimensionAndUnsupportedFormatsUploadNothing)
{
    ConsoleCapture capture;
    ImageCallRecorder rec;
    std::vector<uint8_t> data(64, 0);
    const TextureID tex = device->CreateTextureID();
    // The 2D entry point is given the cube dimension, which must stop it before any GL image call.
    device->UploadTexture2D(tex, kTexDimCUBE, data.data(), 0, 4, 4, kTexFormatRGBA32, 1, 0, 0, 0, 0);
    EXPECT_TRUE(capture.Contains("Incorrect texture dimension! (dimension = 4)"));
    EXPECT_TRUE(rec.calls.empty());
    // ETC1 has no sRGB form: the level is refused and no memory is registered.
    device->UploadTexture2D(tex, kTexDim2D, data.data(), 0, 4, 4, kTexFormatETC_RGB4, 1, 0, 0, 0, 1);
    EXPECT_TRUE(capture.Contains("Format not supported: 34!"));
    EXPECT_TRUE(rec.calls.empty());
    ExternalAllocationRecord record{};
    // This ID has had no successful upload, so a record found here could only come from one of the
    // two refused calls.
    EXPECT_FALSE(FindExternalAllocation(reinterpret_cast<const void*>(uintptr_t(tex)), &record));
}

namespace
{
// The decoder hook is a plain function, so it reports through statics. The padded sizes are those
// of the last call only.
int s_DecodeCalls = 0;
int s_DecodePadded[2] = {};
// Stands in for the texture subsystem's software decoder: texel k of the level
// becomes the bytes (k, 0x40, 0x80, 0xFF).
bool FakeDecoder(int, int width, int height, const uint8_t*, int paddedWidth, int paddedHeight, uint8_t* out)
{
    ++s_DecodeCalls;
    s_DecodePadded[0] = paddedWidth;
    s_DecodePadded[1] = paddedHeight;
    // Writes width * height texels back to back; the padded size is only noted, not used as a row
    // length.
    for (int k = 0; k < width * height; ++k)
    {
        out[4 * k] = (uint8_t)k;
        out[4 * k + 1] = 0x40;
        out[4 * k + 2] = 0x80;
        out[4 * k + 3] = 0xFF;
    }
    return true;
}
} // namespace

TEST_F(TextureUploadTest, FormatsTheDeviceLacksAreDecodedInSoftware)
{
    // Switching the capabilities off forces the software path even on a driver that could take the
    // blocks itself.
    gGraphicsCaps.supportsTextureFormat[kTexFormatDXT5] = false;
    gGraphicsCaps.supportsTextureFormat[kTexFormatDXT1] = false;
    SetDecompressTextureBlocksFunction(&FakeDecoder);
    // The contents do not matter, since the fake decoder ignores its input; 64 bytes cover the two
    // DXT5 blocks needed.
    std::vector<uint8_t> blocks(64, 0);
    ImageCallRecorder rec;
    {
        // DXT5, 4x4 and 2x2: one warning per upload, one swap line per level,
        // RGBA32 levels with each pixel's bytes reversed; the 2x2 level is
        // decoded at 4x4 and uploaded at 2x2.
        ConsoleCapture capture;
        s_DecodeCalls = 0;
        const TextureID tex = device->CreateTextureID();
        device->UploadTexture2D(tex, kTexDim2D, blocks.data(), 0, 4, 4, kTexFormatDXT5, 2, 0, 0, 0, 0);
        // Compared as a whole, so a warning repeated for the second level would fail.
        EXPECT_EQ("WARNING: DXT texture format is not supported, decompressing texture\n"
                  "swapping DXT channels\nswapping DXT channels\n",
                  capture.Text());
        EXPECT_EQ(2, s_DecodeCalls);
        // These come from the second level: 2x2 is rounded up to one whole 4x4 block.
        EXPECT_EQ(4, s_DecodePadded[0]);
        EXPECT_EQ(4, s_DecodePadded[1]);
        ASSERT_EQ(2u, rec.calls.size());
        EXPECT_FALSE(rec.calls[0].compressed);
        EXPECT_EQ(GLenum(GL_RGBA), rec.calls[0].format);
        EXPECT_EQ(2, rec.calls[1].width);
        EXPECT_EQ(2, rec.calls[1].height);
        std::vector<RGBA> expected;
        // The decoder writes (k, 0x40, 0x80, 0xFF) and the swap reverses those four bytes, so k
        // ends up in alpha and 0xFF in red.
        for (int k = 0; k < 16; ++k)
            expected.push_back(RGBA{0xFF, 0x80, 0x40, k});
        ExpectNear(expected, Sample(GL_TEXTURE_2D, (GLuint)device->GetNativeTextureID(tex)), 0, "decoded DXT5");
    }
    {
        // DXT1 is decoded without the swap.
        ConsoleCapture capture;
        const TextureID tex = device->CreateTextureID();
        device->UploadTexture2D(tex, kTexDim2D, blocks.data(), 0, 4, 4, kTexFormatDXT1, 1, 0, 0, 0, 0);
        EXPECT_EQ("WARNING: DXT texture format is not supported, decompressing texture\n", capture.Text());
        std::vector<RGBA> expected;
        for (int k = 0; k < 16; ++k)
            expected.push_back(RGBA{k, 0x40, 0x80, 0xFF});
        ExpectNear(expected, Sample(GL_TEXTURE_2D, (GLuint)device->GetNativeTextureID(tex)), 0, "decoded DXT1");
    }
    {
        // Without a decoder the level is refused with an error, not uploaded
        // from an undecoded buffer.
        SetDecompressTextureBlocksFunction(nullptr);
        ConsoleCapture capture;
        rec.calls.clear();
        // A new ID makes sure that no record from the earlier uploads can be found for it.
        const TextureID tex = device->CreateTextureID();
        device->UploadTexture2D(tex, kTexDim2D, blocks.data(), 0, 4, 4, kTexFormatDXT1, 1, 0, 0, 0, 0);
        EXPECT_TRUE(capture.Contains("Could not decompress texture format 10"));
        EXPECT_TRUE(rec.calls.empty());
        ExternalAllocationRecord record{};
        EXPECT_FALSE(FindExternalAllocation(reinterpret_cast<const void*>(uintptr_t(tex)), &record));
    }
}

TEST_F(TextureUploadTest, FloatLevelsOnADeviceWithoutFloatTexturesAreRefusedByTheBlitter)
{
    // Without float support the level has to be converted to RGBA32, and that is the conversion
    // the blitter refuses.
    gGraphicsCaps.supportsTextureFormat[kTexFormatARGBFloat] = false;
    // 4x4 texels of opaque white as four floats each (A, R, G, B).
    std::vector<float> floats(16 * 4, 1.0f);
    ConsoleCapture capture;
    ImageCallRecorder rec;
    const TextureID tex = device->CreateTextureID();
    device->UploadTexture2D(tex, kTexDim2D, (const uint8_t*)floats.data(), 0, 4, 4, kTexFormatARGBFloat, 1, 0, 0, 0, 0);
    EXPECT_TRUE(capture.Contains("Float blitting is not supported in the standalone player"));
    // The refusal does not stop the upload: a level still goes to GL, made of zeros. Callers
    // therefore get a transparent black texture, not an unchanged one.
    ASSERT_EQ(1u, rec.calls.size());
    EXPECT_EQ(GLenum(GL_RGBA), rec.calls[0].format);
    EXPECT_EQ(GLenum(GL_UNSIGNED_BYTE), rec.calls[0].type);
    EXPECT_EQ(std::vector<uint8_t>(4, 0), rec.calls[0].bytes);
    ExpectNear(std::vector<RGBA>(16, RGBA{0, 0, 0, 0}), Sample(GL_TEXTURE_2D, (GLuint)device->GetNativeTextureID(tex)),
               0, "refused float level");

    // A float rectangle into an 8-bit texture is refused the same way.
    std::vector<uint8_t> white(16 * 4, 0xFF);
    // Starting from opaque white makes the zeroed texel visible when the rectangle is uploaded
    // next.
    device->UploadTexture2D(tex, kTexDim2D, white.data(), 0, 4, 4, kTexFormatRGBA32, 1, 0, 0, 0, 0);
    capture.Clear();
    device->UploadTextureSubData2D(tex, (const uint8_t*)floats.data(), 0, 0, 1, 1, 1, 1, kTexFormatARGBFloat, 0);
    EXPECT_TRUE(capture.Contains("Float blitting is not supported in the standalone player"));
    std::vector<RGBA> expected(16, RGBA{0xFF, 0xFF, 0xFF, 0xFF});
    // Only texel (1, 1) turns to zero, so the rectangle is still sent after the refusal and its
    // neighbours are untouched.
    expected[1 * 4 + 1] = RGBA{0, 0, 0, 0};
    ExpectNear(expected, Sample(GL_TEXTURE_2D, (GLuint)device->GetNativeTextureID(tex)), 0, "refused float rectangle");
}

TEST_F(TextureUploadTest, SubImageReplacesARectangle)
{
    std::vector<uint8_t> base(16 * 4, 0);
    const TextureID tex = device->CreateTextureID();
    // Without a GL name nothing happens.
    GLCallRecorder gl;
    // The ID exists, but nothing has been uploaded to it yet, so there is no GL texture to change.
    device->UploadTextureSubData2D(tex, base.data(), 0, 0, 0, 0, 4, 4, kTexFormatRGBA32, 0);
    EXPECT_EQ(0, gl.Count("glTexSubImage2D"));

    device->UploadTexture2D(tex, kTexDim2D, base.data(), 0, 4, 4, kTexFormatRGBA32, 1, 0, 0, 0, 0);
    // A 2x1 ARGB32 rectangle at (1, 2), converted on the way.
    const uint8_t argb[8] = {0xFF, 0x10, 0x20, 0x30, 0x80, 0x40, 0x50, 0x60};
    device->UploadTextureSubData2D(tex, argb, 0, 0, 1, 2, 2, 1, kTexFormatARGB32, 0);
    EXPECT_EQ(1, gl.Count("glTexSubImage2D"));
    std::vector<RGBA> expected(16, RGBA{0, 0, 0, 0});
    // Index 2 * 4 + 1 is row 2, column 1. The source bytes FF 10 20 30 are alpha, red, green,
    // blue, so alpha moves from first to last place.
    expected[2 * 4 + 1] = RGBA{0x10, 0x20, 0x30, 0xFF};
    expected[2 * 4 + 2] = RGBA{0x40, 0x50, 0x60, 0x80};
    ExpectNear(expected, Sample(GL_TEXTURE_2D, (GLuint)device->GetNativeTextureID(tex)), 0, "sub image");
}

TEST_F(TextureUploadTest, CubeFacesGoToTheirTargets)
{
    // One 1x1 RGBA32 level per face, each face its own colour.
    const uint8_t faces[6][4] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                                 {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
    ImageCallRecorder rec;
    const TextureID tex = device->CreateTextureID();
    // The 4 is the byte size of one face, a single RGBA32 texel, which is also the distance
    // between faces in the array.
    device->UploadTextureCube(tex, &faces[0][0], 0, 4, 1, kTexFormatRGBA32, 1, 0, 0);
    ASSERT_EQ(6u, rec.calls.size());
    // The six GL face targets are consecutive numbers, positive before negative for X, Y and Z, so
    // face i of the data belongs to target i.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i), rec.calls[i].target);
    ExternalAllocationRecord record{};
    ASSERT_TRUE(FindExternalAllocation(reinterpret_cast<const void*>(uintptr_t(tex)), &record));
    EXPECT_EQ(24u, record.size);

    SamplingQuad quad(true);
    // Listed in the same order as the targets; each points along one axis and therefore hits the
    // middle of exactly one face.
    const float directions[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int i = 0; i < 6; ++i)
    {
        quad.Draw(GL_TEXTURE_CUBE_MAP, (GLuint)device->GetNativeTextureID(tex), directions[i]);
        // Packed with red in the top byte to match what Pixel returns. One pixel is enough, as
        // every fragment of the quad samples the same direction.
        const uint32_t expected =
            (uint32_t)faces[i][0] << 24 | (uint32_t)faces[i][1] << 16 | (uint32_t)faces[i][2] << 8 | faces[i][3];
        EXPECT_EQ(expected, Pixel(8, 8)) << "face " << i;
    }
}

// The frame buffer read into every image format it can be read into; the
// pixels match the drawn colours converted as the blitter converts RGBA32.
TEST_F(TextureUploadTest, ReadbackIntoImageFormats)
{
    // Left half (x < 8) one colour, right half another.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // glClear obeys the scissor rectangle, so two clears paint two halves without any drawing. It
    // is switched off again below so that later clears cover the whole buffer.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 8, 16);
    glClearColor(1.0f, 0.5f, 0.25f, 0.75f);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(8, 0, 8, 16);
    glClearColor(0.0f, 1.0f, 0.0f, 0.2f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    uint8_t left[4], right[4];
    // The stored bytes are read back rather than computed, because a value such as 0.5 * 255 =
    // 127.5 may round either way.
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, left);
    glReadPixels(8, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, right);

    const blitref::Format rgba = blitref::MakeColour(4, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u);
    struct Case
    {
        int format;
        blitref::Format ref;
    };
    const Case cases[] = {{1, blitref::MakeGrey(1, 0, 0xFF)},
                          {3, blitref::MakeColour(3, 0xFF, 0xFF00, 0xFF0000, 0)},
                          {4, rgba},
                          {5, blitref::MakeColour(4, 0xFF00, 0xFF0000, 0xFF000000u, 0xFF)},
                          {7, blitref::MakeColour(2, 0xF800, 0x07E0, 0x001F, 0)}};
    for (const Case& c : cases)
    {
        // A 6x3 image; read a 4x2 rectangle from (6, 1) to (1, 1), so two
        // columns of each colour land in the middle of the image.
        const int bpp = c.ref.bytes;
        std::vector<uint8_t> pixels(6 * 3 * bpp, 0xEE);
        ImageReference image(c.format, 6, 3, 6 * bpp, pixels.data());
        // The arguments are the source corner (6, 1), the size 4x2 and the destination corner (1,
        // 1).
        ASSERT_TRUE(device->ReadbackImage(image, 6, 1, 4, 2, 1, 1)) << c.format;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 6; ++x)
            {
                const uint8_t* p = &pixels[(y * 6 + x) * bpp];
                // Columns 1 to 4 of rows 1 and 2 receive pixels; everything around them must still
                // hold the marker.
                if (y == 0 || x == 0 || x == 5)
                {
                    EXPECT_EQ(std::vector<uint8_t>(bpp, 0xEE), std::vector<uint8_t>(p, p + bpp)) << c.format;
                    continue;
                }
                // Image column x comes from screen column x + 5, so columns 1 and 2 show screen
                // columns 6 and 7, and columns 3 and 4 show 8 and 9, past the colour border at 8.
                const uint8_t* src = x < 3 ? left : right;
                const uint32_t expected = blitref::Convert(c.ref, rgba, blitref::Load(src, 4), false);
                EXPECT_EQ(expected, blitref::Load(p, bpp)) << "format " << c.format << " at " << x << "," << y;
            }
    }
    // A whole-width read takes the same pixels.
    std::vector<uint8_t> row(16 * 4);
    ImageReference full(4, 16, 1, 64, row.data());
    ASSERT_TRUE(device->ReadbackImage(full, 0, 0, 16, 1, 0, 0));
    EXPECT_EQ(0, std::memcmp(&row[0], left, 4));
    EXPECT_EQ(0, std::memcmp(&row[15 * 4], right, 4));

    // Other formats are not read; a rectangle outside the image is refused.
    std::vector<uint8_t> other(64, 0xEE);
    ImageReference bgra(37, 4, 4, 16, other.data());
    // BGRA32 is turned down by the return value, even though the rectangle fits the image exactly.
    EXPECT_FALSE(device->ReadbackImage(bgra, 0, 0, 4, 4, 0, 0));
    ImageReference small(4, 4, 4, 16, other.data());
    ConsoleCapture capture;
    // Starting at column 1, four columns would end at 5 in an image 4 wide; the next call fails on
    // its negative row.
    EXPECT_FALSE(device->ReadbackImage(small, 0, 0, 4, 4, 1, 0));
    EXPECT_FALSE(device->ReadbackImage(small, 0, 0, 4, 4, 0, -1));
    // Shared by all three refused calls, so this proves that none of them wrote a byte before
    // giving up.
    EXPECT_EQ(std::vector<uint8_t>(64, 0xEE), other);
    EXPECT_TRUE(capture.Contains("Reading pixels outside the destination image"));
}
