/*
 * Checks the block of property values that can be laid over a material for one draw. A block holds
 * records, each with an id, a shape and an offset, over one shared array of floats; adding appends
 * a record, setting replaces a record of the same shape, and lookups match on id and shape. The
 * first tests work on the block alone, and the last hands it to the device and reads the drawn
 * pixels to see which value won.
 */
#include <cmath>
#include <cstring>

#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Tests/Materials/MaterialTestSupport.h"

namespace
{
// Gives the raw bits of a stored word. A texture id is kept as bits in the float array, so 77 has
// to be compared as an integer; as a float those bits are a tiny number, not 77.
uint32_t Bits(const float* word)
{
    uint32_t bits;
    std::memcpy(&bits, word, 4);
    return bits;
}
} // namespace

// Adding does not look for an existing record, so the same id can occur twice; the lookup returns
// the first value, 1, and not the later 2.
TEST(MaterialPropertyBlock, AppendedRecordsKeepTheirOrderAndLookupsSeeTheFirstOfAnId)
{
    MaterialPropertyBlock block;
    const int32_t a = PropertyID("_BlockA"), tex = PropertyID("_BlockTex");
    block.AddFloat(a, 1);
    block.AddFloat(a, 2);
    ASSERT_EQ(2u, block.GetRecords().size());
    EXPECT_EQ(1.0f, *block.GetFloat(a));
    EXPECT_EQ(nullptr, block.GetVector(a)) << "shape is part of the match";

    // A texture record is 1 x 1, so a float lookup sees its id's bits; a
    // texture lookup never sees a plain float.
    block.AddTexture(tex, kTexDim2D, 77);
    ASSERT_NE(nullptr, block.GetFloat(tex));
    EXPECT_EQ(77u, Bits(block.GetFloat(tex)));
    EXPECT_EQ(77u, block.GetTexture(tex));
    EXPECT_EQ(0u, block.GetTexture(a));

    const float m[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    block.AddMatrix(a, m);
    EXPECT_EQ(16.0f, block.GetMatrix(a)[15]);
    EXPECT_EQ(1u + 1 + 1 + 16, block.GetValues().size()) << "values share one array, back to back";
    // Two floats and one texture id take words 0 to 2, so the matrix starts at word 3 and the
    // array ends up 19 long.
    EXPECT_EQ(3, block.GetRecords()[3].offset);
    EXPECT_EQ(4, block.GetRecords()[3].rows);
}

TEST(MaterialPropertyBlock, ReplacingKeepsTheShapeOrLogsTheMismatch)
{
    MaterialPropertyBlock block;
    const int32_t f = PropertyID("_BlockF"), v = PropertyID("_BlockV"), t = PropertyID("_BlockT");
    block.AddFloat(f, 3);
    const float four[4] = {1, 2, 3, 4};
    {
        // The id is already stored as a single float, so a vector under the same id is refused
        // instead of being added as a second record.
        LoggedMessages log;
        block.SetVector(f, four);
        EXPECT_EQ(1u, log.Count("The material property is different from already stored property."));
    }
    EXPECT_EQ(1u, block.GetRecords().size());
    EXPECT_EQ(3.0f, *block.GetFloat(f)) << "a mismatch changes nothing";

    block.SetFloat(f, 5);
    EXPECT_EQ(5.0f, *block.GetFloat(f));
    EXPECT_EQ(1u, block.GetRecords().size());

    // Component 2 of a four-wide value. No record exists yet, so one is made with the other three
    // components at zero.
    block.SetComponent(v, 9, 4, 2);
    const float* stored = block.GetVector(v);
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ(0.0f, stored[0]);
    EXPECT_EQ(0.0f, stored[1]);
    EXPECT_EQ(9.0f, stored[2]);
    EXPECT_EQ(0.0f, stored[3]);
    block.SetVector(v, four);
    EXPECT_EQ(4.0f, block.GetVector(v)[3]);

    block.SetTexture(t, kTexDim2D, 5);
    // The dimension is not part of the shape that has to match: the same record takes the new
    // texture and its new dimension.
    block.SetTexture(t, kTexDimCUBE, 6);
    EXPECT_EQ(6u, block.GetTexture(t));
    EXPECT_EQ(kTexDimCUBE, block.GetRecords().back().texDim);

    // A component outside the record's columns would write into the next
    // record's words: refused and logged.
    const size_t words = block.GetValues().size();
    {
        LoggedMessages log;
        // The float is one column wide and sits at word 0, so component 3 would hit word 3, which
        // belongs to the vector stored in words 1 to 4.
        block.SetComponent(f, 1, 1, 3);
        EXPECT_EQ(1u, log.Size());
    }
    EXPECT_EQ(words, block.GetValues().size());
    EXPECT_EQ(5.0f, *block.GetFloat(f));
}

TEST(MaterialPropertyBlock, ColoursAreLinearInLinearSpaceAndAlphaIsNeverConverted)
{
    // There is no fixture here to start the classes, and the colour-space scopes below create a
    // player settings object.
    StartMaterialClasses();
    const int32_t c = PropertyID("_BlockColor"), d = PropertyID("_BlockColorParts");
    {
        // This scope has to close before the linear one opens, because the destructor removes the
        // settings and the query altogether and does not bring back an outer scope's.
        ColorSpaceScope gamma(0);
        MaterialPropertyBlock block;
        block.AddColor(c, ColorRGBAf(0.5f, 0.25f, 1, 0.5f));
        EXPECT_EQ(0.5f, block.GetVector(c)[0]) << "gamma space stores the colour as given";
    }
    ColorSpaceScope linear(1);
    MaterialPropertyBlock block;
    const ColorRGBAf given(0.5f, 0.25f, 0.8f, 0.5f);
    block.AddColor(c, given);
    EXPECT_NEAR(0.214f, block.GetVector(c)[0], 1e-3f);
    EXPECT_EQ(0.5f, block.GetVector(c)[3]);
    ColorRGBAf back;
    // The stored value is linear, so GetColor converts back: 0.5 is held as about 0.214 and
    // returns as 0.5 within rounding.
    ASSERT_TRUE(block.GetColor(c, back));
    EXPECT_NEAR(given.r, back.r, 1e-5f);
    EXPECT_NEAR(given.g, back.g, 1e-5f);
    EXPECT_NEAR(given.b, back.b, 1e-5f);
    EXPECT_EQ(given.a, back.a);
    // A lookup that fails must leave the caller's colour alone, hence a start value that a colour
    // in this block could not have.
    ColorRGBAf untouched(9, 9, 9, 9);
    EXPECT_FALSE(block.GetColor(PropertyID("_BlockNoColor"), untouched));
    EXPECT_EQ(9.0f, untouched.r);

    // Alpha comes first, so the record is created by a component that is not converted; red then
    // goes into the same record and is.
    block.SetColorComponent(d, 0.5f, 4, 3);
    block.SetColorComponent(d, 0.5f, 4, 0);
    EXPECT_EQ(0.5f, block.GetVector(d)[3]) << "alpha is stored as given";
    EXPECT_NEAR(0.214f, block.GetVector(d)[0], 1e-3f);
}

TEST(MaterialPropertyBlock, ClearKeepsStorageAndLeavesNothingToFind)
{
    MaterialPropertyBlock block;
    const int32_t a = PropertyID("_BlockClear");
    for (int i = 0; i < 5; ++i)
        block.AddFloat(a, float(i));
    // Growth by doubling would have reserved more than five words here, so the capacity shows that
    // the block reserves the exact size itself.
    const size_t valueCapacity = block.GetValues().capacity();
    EXPECT_EQ(5u, valueCapacity) << "values grow to exactly the size needed";
    block.Clear();
    EXPECT_TRUE(block.IsEmpty());
    EXPECT_EQ(nullptr, block.GetFloat(a));
    EXPECT_EQ(0u, block.GetTexture(a));
    EXPECT_EQ(valueCapacity, block.GetValues().capacity());
    // A cleared block still owns storage, while a new one may have a null data pointer. With a
    // length of zero both hash alike, so the pointer plays no part in the result.
    EXPECT_EQ(ComputeMurmurHash2(nullptr, 0, 0x9747b28c),
              ComputeMurmurHash2(block.GetValues().data(), block.GetValues().size() * 4, 0x9747b28c));
}

namespace
{
class PropertyBlockDrawTest : public ShaderDrawTest
{
protected:
    // Binds the program with its values from the sheet and draws.
    void Draw(GpuProgram* program, GpuProgramParameters* params, const Glimweave::PropertySheet& sheet)
    {
        // The buffer is sized by the parameter table and filled from the sheet before the device
        // sees it. It has to live until DrawQuad returns, because the device is given a pointer to
        // it.
        std::vector<uint8_t> values(size_t(params->GetValuesSize()));
        params->PrepareValues(&sheet, values.data());
        // Slot 0 of the six is left empty; the program, its table and its values must share the
        // same index, 1.
        GpuProgram* programs[6] = {nullptr, program};
        GpuProgramParameters* tables[6] = {nullptr, params};
        const uint8_t* buffers[6] = {nullptr, values.data()};
        device->SetShaderProgram(programs, tables, buffers);
        DrawQuad();
    }
};
} // namespace

TEST_F(PropertyBlockDrawTest, BlockOverridesTheNextDrawOnly)
{
    GpuProgramBuildOutput out;
    out.Clear();
    GpuProgram* program = CreateGpuProgramFromText(ColorProgramText(), out);
    ASSERT_NE(nullptr, program);
    ASSERT_TRUE(program->IsSupported());
    Glimweave::PropertySheet sheet;
    const int32_t color = PropertyID("_Color");
    sheet.SetVector4(color, 1, 0, 0, 1);

    MaterialPropertyBlock block;
    const float green[4] = {0, 1, 0, 1};
    block.AddVector(color, green);
    // Records the program has no uniform for, or of another shape, are
    // skipped without harm.
    block.AddVector(PropertyID("_NotInTheProgram"), green);
    // Same id as the colour but a 4 x 4 shape. If the device matched by id alone, these zeros
    // could replace the green.
    const float m[16] = {};
    block.AddMatrix(color, m);

    ClearTo(0, 0, 0, 1);
    device->SetCustomProperties(block);
    Draw(program, out.params, sheet);
    EXPECT_EQ(0x00FF00FFu, Pixel(8, 8)) << "the block's colour wins over the sheet's";
    EXPECT_TRUE(device->GetCustomPropertyRecords().empty()) << "the device's copy is used up by the draw";

    // Nothing is set on the device in between, so red, the sheet's own value, shows that the
    // override did not outlast one draw.
    Draw(program, out.params, sheet);
    EXPECT_EQ(0xFF0000FFu, Pixel(8, 8)) << "the next draw has the material's value again";

    block.Clear();
    const float blue[4] = {0, 0, 1, 1};
    block.AddVector(color, blue);
    device->SetCustomProperties(block);
    // Cleared between handing it over and drawing: a device that kept a pointer to the block would
    // find no blue to draw with.
    block.Clear();
    Draw(program, out.params, sheet);
    EXPECT_EQ(0x0000FFFFu, Pixel(8, 8)) << "the device draws with its own copy of the block";
    delete program;
    // The parameter table in the build output is used by the draws above, so the output is
    // destroyed after the last of them.
    out.Destroy();
}
