/*
 * Covers the lightmap settings object: its defaults, the table of texture IDs built from the
 * lightmap list, storing and reading back, and the limit of 254 entries. The table is tested both
 * after SetLightmaps and after a read followed by PostLoad, and must come out the same. Log output
 * is captured to check what an append over the limit reports.
 */
#include "Tests/Textures/TextureTestSupport.h"

#include "Runtime/Textures/LightmapSettings.h"
#include "Tests/Core/Logging/ConsoleCapture.h"

namespace
{
class LightmapTest : public TextureTest
{
protected:
    LightmapSettings* NewSettings() { return NewObject<LightmapSettings>(kMemDefault); }
    // Gives the texture 4x4 storage and uploads it, so that the ID table can be checked against
    // textures the device already knows.
    Texture2D* Uploaded()
    {
        Texture2D* texture = NewTexture2D();
        EXPECT_TRUE(texture->InitStorage(4, 4, kTexFormatRGBA32, 0, 1));
        texture->UploadPixels(true);
        return texture;
    }
};

std::vector<LightmapData> Entries(int count)
{
    // The entries refer to no textures, which is enough where only their number matters.
    return std::vector<LightmapData>(size_t(count));
}
} // namespace

TEST_F(LightmapTest, DefaultsAndDualLightmapsOnlyInDualMode)
{
    LightmapSettings* settings = NewSettings();
    EXPECT_EQ(1, settings->GetLightmapsMode());
    EXPECT_EQ(0, settings->GetBakedColorSpace());
    EXPECT_TRUE(settings->GetLightmaps().empty());
    EXPECT_EQ(nullptr, settings->GetLightProbes());
    settings->SetUseDualLightmapsInForwardField(true);
    EXPECT_TRUE(settings->UseDualLightmapsInForward());
    settings->SetLightmapsMode(0);
    // The stored flag counts only together with the mode: the same setting gives true in mode 1
    // and false in mode 0.
    EXPECT_FALSE(settings->UseDualLightmapsInForward());
}

TEST_F(LightmapTest, TextureIDTableFollowsTheList)
{
    LightmapSettings* settings = NewSettings();
    Texture2D* a = Uploaded();
    Texture2D* b = Uploaded();
    Texture2D* c = Uploaded();
    std::vector<LightmapData> lightmaps(2);
    lightmaps[0].m_Lightmap = PPtr<Texture2D>(a);
    lightmaps[1].m_Lightmap = PPtr<Texture2D>(b);
    lightmaps[1].m_IndirectLightmap = PPtr<Texture2D>(c);
    settings->SetLightmaps(lightmaps);
    ASSERT_EQ(2, settings->GetLightmapCount());
    const int32_t* ids = settings->GetLightmapTextureIDs();
    // Each lightmap takes three slots, the first for m_Lightmap and the second for
    // m_IndirectLightmap, so entry 1 starts at index 3. A texture that is not set gives 0.
    const std::vector<int32_t> expected = {int32_t(a->GetTextureID()), 0, 0, int32_t(b->GetTextureID()),
                                           int32_t(c->GetTextureID()), 0};
    EXPECT_EQ(expected, std::vector<int32_t>(ids, ids + 6));

    // Stored and read back: the references and settings survive and the
    // table is rebuilt at load.
    settings->SetLightmapsMode(2);
    settings->SetLightProbes(a);
    LightmapSettings* copy = NewSettings();
    // The references are stored, not the textures, so the copy must lead back to the same objects
    // and thus to the same IDs.
    ReadObjectBytes(*copy, WriteObjectBytes(*settings), "level.assets");
    copy->PostLoad(0);
    EXPECT_EQ(2, copy->GetLightmapsMode());
    EXPECT_EQ(a, copy->GetLightProbes());
    ASSERT_EQ(2, copy->GetLightmapCount());
    EXPECT_EQ(expected, std::vector<int32_t>(copy->GetLightmapTextureIDs(), copy->GetLightmapTextureIDs() + 6));

    const std::vector<std::string> fields = {"m_LightProbes", "m_Lightmaps", "m_LightmapsMode", "m_BakedColorSpace",
                                             "m_UseDualLightmapsInForward"};
    // The comparison covers the order of the stored fields as well as their names.
    EXPECT_EQ(fields, StoredFieldNames(*settings));
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    settings->DescribeFields(builder);
    // The first field keeps its declared type name, even though this test puts a texture in it.
    EXPECT_EQ("PPtr<LightProbes>", std::string(tree.m_Children.front().m_Type.c_str()));
}

TEST_F(LightmapTest, AppendingStopsAtTheLimit)
{
    struct Case
    {
        int existing, appended, expectedTotal;
        // A null message means that the append must log nothing.
        const char* message;
    } cases[] = {
        {250, 10, 254,
         "Can't append 10 lightmaps, since that would exceed the 254 lightmaps limit. Appending only 4 lightmaps."},
        {254, 3, 254,
         "Can't append 3 lightmaps, since that would exceed the 254 lightmaps limit. Appending only 0 lightmaps."},
        {2, 3, 5, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.existing);
        LightmapSettings* settings = NewSettings();
        settings->SetLightmaps(Entries(c.existing));
        ConsoleCapture console;
        // With 250 entries only 254 - 250 = 4 of the 10 fit, and with 254 none do. The rest is
        // dropped with a message, while 2 + 3 = 5 passes silently.
        settings->AppendLightmaps(Entries(c.appended));
        EXPECT_EQ(size_t(c.expectedTotal), settings->GetLightmaps().size());
        // The count that goes with the ID table must follow the shortened list too.
        EXPECT_EQ(c.expectedTotal, settings->GetLightmapCount());
        if (c.message)
            EXPECT_TRUE(console.Contains(c.message)) << console.Text();
        else
            EXPECT_EQ("", console.Text());
    }
}
