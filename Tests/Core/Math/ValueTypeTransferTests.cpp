/*
 * Pins down how the small value types are stored: type name, child names and order, meta flags,
 * and for the packed colour its exact bytes. Describe runs a value through TransferTest::Recorder
 * and turns the fields into short strings, so a whole layout is compared as one list. A last test
 * covers the conversion from float colours to bytes.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Tests/Core/Math/TransferTestHelpers.h"

namespace
{
// Takes the value by copy because Transfer needs a modifiable object, while the callers pass
// temporaries.
template <class T> std::vector<std::string> Describe(T value, std::string* typeName)
{
    TransferTest::Recorder rec;
    rec.Transfer(value, "v");
    *typeName = rec.fields[0].type;
    std::vector<std::string> out;
    // Field 0 is the value itself, returned through typeName, so the list starts with its
    // children. Each level adds a dot: x inside m_Center of an AABB becomes "..x:float:0".
    for (size_t i = 1; i < rec.fields.size(); ++i)
        out.push_back(std::string(rec.fields[i].depth, '.') + rec.fields[i].name + ":" + rec.fields[i].type + ":" +
                      std::to_string(rec.fields[i].metaFlags));
    return out;
}

typedef std::vector<std::string> Names;
} // namespace

TEST(ValueTypeTransferTest, TypeNamesAndChildren)
{
    std::string type;
    // The parentheses around Names{...} keep the macro from splitting its arguments at the commas
    // inside the braces.
    EXPECT_EQ(Describe(Vector2f(), &type), (Names{".x:float:0", ".y:float:0"}));
    EXPECT_EQ(type, "Vector2f");
    EXPECT_EQ(Describe(Vector4f(), &type), (Names{".x:float:0", ".y:float:0", ".z:float:0", ".w:float:0"}));
    EXPECT_EQ(type, "Vector4f");
    EXPECT_EQ(Describe(Quaternionf(), &type), (Names{".x:float:0", ".y:float:0", ".z:float:0", ".w:float:0"}));
    EXPECT_EQ(type, "Quaternionf");
    EXPECT_EQ(Describe(Rectf(), &type), (Names{".x:float:0", ".y:float:0", ".width:float:0", ".height:float:0"}));
    EXPECT_EQ(type, "Rectf");
    EXPECT_EQ(Describe(ColorRGBAf(), &type), (Names{".r:float:1", ".g:float:1", ".b:float:1", ".a:float:1"}));
    EXPECT_EQ(type, "ColorRGBA");
    // Both colour types store the same type name, so only their children tell them apart.
    EXPECT_EQ(Describe(ColorRGBA32(), &type), (Names{".rgba:unsigned int:0"}));
    EXPECT_EQ(type, "ColorRGBA");
    EXPECT_EQ(Describe(AABB(), &type), (Names{".m_Center:Vector3f:0", "..x:float:0", "..y:float:0", "..z:float:0",
                                              ".m_Extent:Vector3f:0", "..x:float:0", "..y:float:0", "..z:float:0"}));
    EXPECT_EQ(type, "AABB");
}

TEST(ValueTypeTransferTest, Color32IsOneWordInMemoryOrder)
{
    ColorRGBA32 c(0x11, 0x22, 0x33, 0x44);
    TransferTest::Writer w;
    c.Transfer(w);
    ASSERT_EQ(w.bytes.size(), 4u);
    // Red comes first, as in memory; the same word read as a little-endian number is 0x44332211.
    EXPECT_EQ(w.bytes, (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
    ColorRGBA32 back;
    TransferTest::Reader r(w.bytes);
    back.Transfer(r);
    EXPECT_EQ(back, c);
}

TEST(ValueTypeTransferTest, AFloatColourPacksEachChannelClampedAndRounded)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float in;
        uint8_t out;
    } cases[] = {{0.0f, 0}, {1.0f, 255}, {0.5f, 128}, {0.498f, 127}, {-3.0f, 0}, {7.0f, 255}, {nan, 0}};
    // 0.5 * 255 = 127.5 rounds up to 128, and 0.498 * 255 = 126.99 gives 127 where truncation
    // would give 126. NaN fails every ordered comparison, so the clamp must be written to send it
    // to 0.
    for (const auto& k : cases)
    {
        // Green and blue stay at 0 and 1, so a mix-up with red or alpha shows.
        const ColorRGBA32 c = ColorRGBAf(k.in, 0.0f, 1.0f, k.in).ToColorRGBA32();
        EXPECT_EQ(k.out, c.r) << k.in;
        EXPECT_EQ(k.out, c.a) << k.in;
        EXPECT_EQ(0, c.g);
        EXPECT_EQ(255, c.b);
    }
}
