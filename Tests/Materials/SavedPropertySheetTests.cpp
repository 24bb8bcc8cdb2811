/*
 * Tests the colour conversion between gamma and linear space, and a saved property sheet through
 * three uses: its stream form, merging with other sheets, and assignment to a runtime
 * PropertySheet. The helpers run the sheet through the same Transfer call for writing and reading,
 * and hand-built bytes cover input that a written sheet would not contain. In memory the maps are
 * keyed by the integers PropertyID gives, while the stream holds names, so several tests depend on
 * a name leading back to the same integer.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Math/ColorSpaceConversion.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/CachedReader.h"
#include "Runtime/Core/Serialize/CachedWriter.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/SavedPropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Tests/Materials/MaterialTestSupport.h"

using Glimweave::PropertySheet;

namespace
{
// Copies the bytes out by pointer range because the cache, and so its buffer, is local to this
// call.
std::vector<uint8_t> Write(KorvaPropertySheet& sheet)
{
    CachedWriter cache;
    BinaryStreamWriter writer(cache, 0);
    writer.Transfer(sheet, "m_SavedProperties");
    return std::vector<uint8_t>(cache.GetData(), cache.GetData() + cache.GetPosition());
}

// Success is asked of the reader after the transfer. On false the sheet may already have been
// altered, so callers should not count on its earlier contents.
bool Read(KorvaPropertySheet& sheet, const std::vector<uint8_t>& bytes)
{
    CachedReader cache(bytes.data(), bytes.size());
    BinaryStreamReader reader(cache, 0);
    reader.Transfer(sheet, "m_SavedProperties");
    return !reader.HasFailed();
}

// Little-endian stream bytes, built by hand.
struct Bytes
{
    std::vector<uint8_t> b;
    // Low byte first: 0x10000000 becomes 00 00 00 10. The cast to unsigned makes a negative value
    // shift in zeros rather than copies of its sign bit.
    void I32(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    }
    // Sends the float's bit pattern, not its rounded value: 1.0f is 0x3F800000 and goes out as 00
    // 00 80 3F.
    void F(float f)
    {
        int32_t v;
        std::memcpy(&v, &f, 4);
        I32(v);
    }
    // The length counts the characters without padding. Zeros then fill up to a multiple of four
    // measured over the whole buffer, which works because the other writers add four bytes each.
    // "_DupShine" at an aligned position takes 4 + 9 bytes and 3 zeros, 16 in all.
    void Name(const std::string& s)
    {
        I32(int32_t(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        while (b.size() % 4)
            b.push_back(0);
    }
};

// Prints parents before children, one node per line with two spaces per level, so the order of the
// lines is the order of the fields in the stream. A version is printed when it differs from 1.
void Dump(const TypeTree& node, int depth, std::string& out)
{
    out += std::string(size_t(depth) * 2, ' ') + node.m_Name.c_str() + " " + node.m_Type.c_str();
    if (node.m_Version != 1)
        out += " v" + std::to_string(node.m_Version);
    // The flag is reported at the topmost node that carries it. If x and y carry it as well as
    // their vector, they add no further mark.
    const bool placement = node.m_MetaFlag & KorvaTexEnv::kPlacementMetaFlag;
    if (placement && !(node.m_Father && (node.m_Father->m_MetaFlag & KorvaTexEnv::kPlacementMetaFlag)))
        out += " placement";
    out += "\n";
    for (const TypeTree& child : node.m_Children)
        Dump(child, depth + 1, out);
}
} // namespace

TEST(ColorSpaceConversion, ComponentsFollowTheCurvesAndRoundTrip)
{
    struct Case
    {
        float gamma, linear;
    };
    // Up to 0.04045 the curve is the straight line v / 12.92, and the third case sits on that
    // limit. Between there and 1 it is ((v + 0.055) / 1.055)^2.4, so 0.5 gives 0.21404. The last
    // case expects the plain power above 1: 1.5^2.4 = 2.64618.
    const Case cases[] = {
        {0.0f, 0.0f}, {0.02f, 0.02f / 12.92f}, {0.04045f, 0.04045f / 12.92f}, {0.5f, 0.21404f}, {0.9f, 0.78741f},
        {1.0f, 1.0f}, {1.5f, 2.64618f},
    };
    for (const Case& c : cases)
    {
        const float linear = GammaToLinearSpace(c.gamma);
        EXPECT_NEAR(c.linear, linear, 1e-4f) << c.gamma;
        const float tolerance = c.gamma <= 1.0f ? 1e-5f : 1e-3f;
        EXPECT_NEAR(c.gamma, LinearToGammaSpace(linear), tolerance) << c.gamma;
    }
    for (int i = 0; i <= 100; ++i)
    {
        const float v = float(i) / 100.0f;
        EXPECT_NEAR(v, LinearToGammaSpace(GammaToLinearSpace(v)), 1e-5f) << v;
    }
    // Negative input clamps to zero instead of following the straight segment below it, while
    // 0.002 still lies on that segment.
    EXPECT_EQ(0.0f, LinearToGammaSpace(-0.5f));
    EXPECT_FLOAT_EQ(12.92f * 0.002f, LinearToGammaSpace(0.002f));
    const ColorRGBAf c = GammaToLinearSpace(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_NEAR(0.214f, c.r, 1e-3f);
    EXPECT_EQ(0.5f, c.a) << "alpha is never converted";
}

TEST(KorvaPropertySheet, FileLayoutAndRoundTrip)
{
    KorvaPropertySheet sheet;
    TypeTree tree;
    {
        // The sheet is empty here, yet the tree must describe a full map element, since the layout
        // comes from the types and not from the stored entries.
        TypeTreeBuilder builder(tree, 0);
        builder.Transfer(sheet, "m_SavedProperties");
    }
    std::string dump;
    Dump(tree, 0, dump);
    // Every map's key: the property's name.
    const std::string kNameField = "        first FastPropertyName\n"
                                   "          name string\n"
                                   "            Array Array\n"
                                   "              size int\n"
                                   "              data char\n";
    // Pins names, types, order and nesting, so any change to the stored layout shows up here. Each
    // map is a count followed by name and value pairs. After its name, a texture environment takes
    // six four-byte values: two for the texture reference, two for scale, two for offset.
    EXPECT_EQ("m_SavedProperties KorvaPropertySheet v2\n"
              "  m_TexEnvs map\n"
              "    Array Array\n"
              "      size int\n"
              "      data pair\n" +
                  kNameField +
                  "        second KorvaTexEnv\n"
                  "          m_Texture PPtr<Texture>\n"
                  "            m_FileID int\n"
                  "            m_PathID int\n"
                  "          m_Scale Vector2f placement\n"
                  "            x float\n"
                  "            y float\n"
                  "          m_Offset Vector2f placement\n"
                  "            x float\n"
                  "            y float\n"
                  "  m_Floats map\n"
                  "    Array Array\n"
                  "      size int\n"
                  "      data pair\n" +
                  kNameField +
                  "        second float\n"
                  "  m_Colors map\n"
                  "    Array Array\n"
                  "      size int\n"
                  "      data pair\n" +
                  kNameField +
                  "        second ColorRGBA\n"
                  "          r float\n"
                  "          g float\n"
                  "          b float\n"
                  "          a float\n",
              dump);

    const int32_t tex = PropertyID("_SavedTex"), shine = PropertyID("_SavedShine"), tint = PropertyID("_SavedTint");
    // The reference leads into the sheet's own entry, so the edits below are what Write stores.
    KorvaTexEnv& env = sheet.GetOrInsertTexEnv(tex);
    EXPECT_EQ(1.0f, env.m_Scale.x) << "a new environment starts at unit scale";
    env.m_Scale = Vector2f(2, 3);
    env.m_Offset = Vector2f(0.5f, 0.25f);
    env.m_Texture.m_InstanceID = 1234;
    sheet.m_Floats[shine] = 0.75f;
    sheet.GetOrInsertColor(tint) = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);

    KorvaPropertySheet copy;
    // A leftover entry that is not in the stream. If reading merged instead, the size checked
    // below would be 2.
    copy.m_Floats[PropertyID("_SavedStale")] = 1;
    ASSERT_TRUE(Read(copy, Write(sheet)));
    EXPECT_EQ(1u, copy.m_Floats.size()) << "reading replaces the maps";
    EXPECT_EQ(0.75f, copy.m_Floats.at(shine));
    EXPECT_EQ(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f), copy.m_Colors.at(tint));
    const KorvaTexEnv& read = copy.m_TexEnvs.at(tex);
    EXPECT_EQ(Vector2f(2, 3), read.m_Scale);
    EXPECT_EQ(Vector2f(0.5f, 0.25f), read.m_Offset);
    EXPECT_EQ(1234, read.m_Texture.m_InstanceID);
}

// The bytes are built by hand because a map holds a key once, so Write could not produce the
// repeated name.
TEST(KorvaPropertySheet, ReadingNamesUnseenBeforeAndKeepingTheFirstOfDuplicates)
{
    Bytes file;
    file.I32(1); // texture environments
    file.Name("_DupTexFirstSeenInFile");
    // The two zeros are the file and path parts of a null texture reference; then come scale (4,
    // 5) and offset (0, 0).
    file.I32(0);
    file.I32(0);
    file.F(4);
    file.F(5);
    file.F(0);
    file.F(0);
    file.I32(2); // floats, one name twice
    file.Name("_DupShine");
    file.F(1);
    file.Name("_DupShine");
    file.F(2);
    file.I32(0); // colours
    KorvaPropertySheet sheet;
    ASSERT_TRUE(Read(sheet, file.b));
    ASSERT_EQ(1u, sheet.m_Floats.size());
    // The first value, 1, stays and the later 2 is dropped, but its bytes must still be consumed
    // for the colour count to be read from the right place.
    EXPECT_EQ(1.0f, sheet.m_Floats.at(PropertyID("_DupShine")));
    // This test first asks for the name's id after the read, so reading itself must have
    // registered the name under the id returned here.
    EXPECT_EQ(4.0f, sheet.m_TexEnvs.at(PropertyID("_DupTexFirstSeenInFile")).m_Scale.x);

    // A count larger than the stream can hold fails cleanly.
    Bytes corrupt;
    // Claims 268,435,456 texture environments with no bytes behind the count. The read has to
    // report failure and leave that map empty.
    corrupt.I32(0x10000000);
    KorvaPropertySheet bad;
    bad.m_Floats[PropertyID("_DupShine")] = 3;
    LoggedMessages log;
    EXPECT_FALSE(Read(bad, corrupt.b));
    EXPECT_TRUE(bad.m_TexEnvs.empty());
}

TEST(KorvaPropertySheet, ShaderDefaultsAreAddedOnceWithoutTheirDerivedVectors)
{
    PropertySheet defaults;
    const int32_t mainTex = PropertyID("_MainTex"), color = PropertyID("_Color"), shine = PropertyID("_Shininess");
    Glimweave::TexEnv* env = new Glimweave::TexEnv();
    env->SetScale(2, 2);
    defaults.AddTexEnv(mainTex, env);
    defaults.SetVector4(color, 1, 0.5f, 0.25f, 1);
    defaults.SetFloat(shine, 0.1f);

    KorvaPropertySheet saved;
    saved.m_Floats[shine] = 0.9f;
    // True because the texture and the colour were missing, even though the shininess was already
    // there.
    EXPECT_TRUE(saved.AddNewShaderProperties(defaults));
    EXPECT_EQ(0.9f, saved.m_Floats.at(shine)) << "existing saved values win";
    ASSERT_EQ(1u, saved.m_TexEnvs.count(mainTex));
    EXPECT_EQ(Vector2f(2, 2), saved.m_TexEnvs.at(mainTex).m_Scale);
    EXPECT_EQ(Vector2f(0, 0), saved.m_TexEnvs.at(mainTex).m_Offset);
    EXPECT_EQ(0, saved.m_TexEnvs.at(mainTex).m_Texture.m_InstanceID);
    EXPECT_EQ(ColorRGBAf(1, 0.5f, 0.25f, 1), saved.m_Colors.at(color));
    // Scale and offset are saved in the texture environment, so vectors derived from the texture
    // must not appear as saved colours. The size check below leaves "_Color" as the sole entry.
    EXPECT_EQ(0u, saved.m_Colors.count(PropertyID("_MainTex_ST")));
    EXPECT_EQ(0u, saved.m_Colors.count(PropertyID("_MainTex_TexelSize")));
    EXPECT_EQ(1u, saved.m_Colors.size());
    EXPECT_FALSE(saved.AddNewShaderProperties(defaults)) << "nothing left to add";
}

TEST(KorvaPropertySheet, OnlyDefinedPropertiesAreAssignedAndColoursGoInLinear)
{
    StartMaterialClasses();
    // A named local, so the setting stays in force until the test ends; the 0.214 expected below
    // depends on it.
    ColorSpaceScope linear(1);
    PropertySheet sheet;
    const int32_t color = PropertyID("_AssignColor"), plain = PropertyID("_AssignVector"),
                  shine = PropertyID("_AssignShine"), tex = PropertyID("_AssignTex");
    sheet.SetVector4(color, 1, 1, 1, 1);
    // Both vectors receive the same saved 0.5, and this mark is what makes one of them convert and
    // the other not.
    sheet.MarkColorProperty(color);
    sheet.SetVector4(plain, 0, 0, 0, 0);
    sheet.SetFloat(shine, 0);
    // A null texture still declares the property, which lets the saved offset find its target.
    sheet.SetTexture(tex, nullptr);

    KorvaPropertySheet saved;
    saved.m_Colors[color] = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    saved.m_Colors[plain] = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    saved.m_Floats[shine] = 0.25f;
    saved.m_Floats[PropertyID("_AssignUndeclared")] = 7;
    saved.GetOrInsertTexEnv(tex).m_Offset = Vector2f(0.5f, 0);
    // Conversion must affect the target alone. Were the saved colour converted in place, each
    // further call would darken it: 0.5, then 0.214, then about 0.038.
    saved.AssignDefinedPropertiesTo(sheet);

    const PropertySheet::Vector4& c = sheet.GetVectors().at(color);
    EXPECT_NEAR(0.214f, c.x, 1e-3f);
    EXPECT_EQ(0.5f, c.w);
    EXPECT_EQ(0.5f, sheet.GetVectors().at(plain).x) << "a vector that is not a colour is not converted";
    EXPECT_EQ(0.25f, sheet.GetFloats().at(shine));
    EXPECT_EQ(0u, sheet.GetFloats().count(PropertyID("_AssignUndeclared")));
    EXPECT_EQ(0.5f, sheet.FindTexEnv(tex)->m_Offset[0]);
    EXPECT_EQ(0.5f, saved.m_Colors.at(color).r) << "the saved colour keeps its authored value";

    KorvaPropertySheet other;
    other.m_Floats[shine] = 9;
    other.m_Floats[PropertyID("_AssignOnlyInOther")] = 3;
    other.m_Colors[PropertyID("_AssignOtherColor")] = ColorRGBAf(1, 1, 1, 1);
    // Fills gaps without overwriting: shine keeps 0.25 rather than taking 9, and the two saved
    // colours gain a third.
    saved.AddMissingFrom(other);
    EXPECT_EQ(0.25f, saved.m_Floats.at(shine));
    EXPECT_EQ(3.0f, saved.m_Floats.at(PropertyID("_AssignOnlyInOther")));
    EXPECT_EQ(3u, saved.m_Colors.size());
}
