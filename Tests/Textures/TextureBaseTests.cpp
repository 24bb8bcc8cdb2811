/*
 * Covers what textures share whatever their kind: anisotropy limits, sampler settings, the list of
 * users, the id registry and the size rules for devices with restricted non-power-of-two support.
 * The anisotropy mode and limits, the registry and the master limit are reached through static
 * functions, so their state is not tied to one texture object. Sampler settings are checked on the
 * GL texture itself, and user notifications through a small recording class.
 */
#include "Tests/Textures/TextureTestSupport.h"

#include "Tests/Core/Logging/ConsoleCapture.h"

namespace
{
class RecordingUser : public TextureUser
{
public:
    // The texture passes itself and the user's slot in its list, and a null texture on removal.
    // The slot has to be kept, since RemoveUser needs it.
    void SetUsedTexture(Texture* t, int i) override
    {
        texture = t;
        index = i;
    }
    int GetUsedTextureIndex() const override { return index; }
    // The sum lets one number cover both factors: a scale of 2 and 3 must arrive as 5.
    void SetUVScale(float x, float y) override { uv = x + y; }
    void SetMipBias(float b) override { bias = b; }
    Texture* texture = nullptr;
    int index = -1;
    float uv = 0, bias = 0;
};
} // namespace

TEST_F(TextureTest, EffectiveAnisotropy)
{
    GLTextureSettings settings;
    struct Case
    {
        int mode, filter, aniso, expected;
    };
    // In mode 1 a value of 20 is capped at 16. Mode 2 also raises low values, 2 becoming 9, and
    // mode 0 gives 1 even when 8 is asked for.
    const Case cases[] = {
        {1, 0, 8, 1}, // nearest filtering: always 1
        {1, 1, 0, 1}, // aniso 0: 1
        {1, 1, 20, 16}, {2, 1, 2, 9}, {2, 1, 20, 16}, {0, 1, 8, 1},
    };
    for (const Case& c : cases)
    {
        Texture::SetAnisotropicFilteringMode(c.mode, false);
        settings.m_FilterMode = c.filter;
        settings.m_Aniso = c.aniso;
        EXPECT_EQ(c.expected, settings.EffectiveAniso()) << c.mode << " " << c.filter << " " << c.aniso;
    }
    Texture::SetAnisotropicFilteringMode(1, false);
    // In mode 1 the maximum of 8 takes effect while the minimum stays at 1 despite the 4 passed
    // in. Passing -1 for both brings back 1 and 16.
    Texture::SetGlobalAnisotropicFilteringLimits(4, 8);
    int minimum = 0, maximum = 0;
    Texture::GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(1, minimum);
    EXPECT_EQ(8, maximum);
    Texture::SetGlobalAnisotropicFilteringLimits(-1, -1);
    Texture::GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(1, minimum);
    EXPECT_EQ(16, maximum);

    ConsoleCapture console;
    // Values outside the range are reported but still stored as given.
    Texture::SetAnisoLimits(0, 17);
    EXPECT_TRUE(console.Contains("gUserMinAniso < 1"));
    EXPECT_TRUE(console.Contains("gUserMaxAniso > 16"));
    Texture::GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(0, minimum);
    EXPECT_EQ(17, maximum);
}

TEST_F(TextureTest, SettingsReachTheDeviceTexture)
{
    gGraphicsCaps.npotSupport = 2;
    Texture2D* texture = NewTexture2D();
    ASSERT_TRUE(texture->InitStorage(4, 4, kTexFormatRGBA32, 0, 1));
    texture->UploadPixels(false);
    const GLuint name = GLuint(device->GetNativeTextureID(texture->GetTextureID()));
    auto param = [&](GLenum which)
    {
        // The texture is bound again for each query, so the answer does not depend on what the
        // setters left bound.
        GLint value = 0;
        glBindTexture(GL_TEXTURE_2D, name);
        glGetTexParameteriv(GL_TEXTURE_2D, which, &value);
        return value;
    };
    texture->SetFilterMode(0);
    EXPECT_EQ(GL_NEAREST, param(GL_TEXTURE_MAG_FILTER));
    texture->SetWrapMode(1);
    EXPECT_EQ(GL_CLAMP_TO_EDGE, param(GL_TEXTURE_WRAP_S));
    texture->SetFilterMode(1);
    texture->SetWrapMode(0);
    EXPECT_EQ(GL_LINEAR, param(GL_TEXTURE_MAG_FILTER));
    EXPECT_EQ(GL_REPEAT, param(GL_TEXTURE_WRAP_T));

    // Writing through the reference bypasses the setters. CheckConsistency then brings each value
    // to the nearest valid one: 7 becomes 2 and -3 becomes 0.
    texture->GetSettings().m_FilterMode = 7;
    texture->GetSettings().m_WrapMode = -3;
    texture->CheckConsistency();
    EXPECT_EQ(2, texture->GetSettings().m_FilterMode);
    EXPECT_EQ(0, texture->GetSettings().m_WrapMode);
}

TEST_F(TextureTest, UserListSwapRemovesAndNotifies)
{
    Texture2D* texture = NewTexture2D();
    RecordingUser users[3];
    for (RecordingUser& user : users)
        texture->AddUser(&user);
    EXPECT_EQ(2, users[2].index);
    // The last user moves into the freed slot and is told its new index, so users[2] goes from 2
    // to 0 while users[1] keeps 1. List order is not preserved, and an index remembered from
    // before a removal may be stale.
    texture->RemoveUser(&users[0], users[0].index);
    EXPECT_EQ(2u, texture->GetUserCount());
    EXPECT_EQ(&users[2], texture->GetUser(0));
    EXPECT_EQ(0, users[2].index);
    EXPECT_EQ(nullptr, users[0].texture);
    texture->SetMipMapBias(-0.5f);
    EXPECT_FLOAT_EQ(-0.5f, users[1].bias);
    EXPECT_FLOAT_EQ(-0.5f, users[2].bias);
    EXPECT_FLOAT_EQ(0.0f, users[0].bias);
    texture->SetUVScale(2, 3);
    texture->NotifyUVScaleChanged();
    EXPECT_FLOAT_EQ(5.0f, users[1].uv);
    // Unloading clears every remaining user.
    texture->UnloadRuntimeData();
    EXPECT_EQ(nullptr, users[1].texture);
    EXPECT_EQ(0u, texture->GetUserCount());
}

TEST_F(TextureTest, IdRegistryKeepsTheFirstMappingAndMasterLimitReloads)
{
    Texture2D* first = NewTexture2D();
    Texture2D* second = NewTexture2D();
    Texture::RegisterTextureID(5000, first);
    // A second registration of a taken id is ignored, not queued: after the unregister the id
    // leads to nothing.
    Texture::RegisterTextureID(5000, second);
    EXPECT_EQ(first, Texture::FindTextureByID(5000));
    Texture::UnregisterTextureID(5000);
    EXPECT_EQ(nullptr, Texture::FindTextureByID(5000));

    gGraphicsCaps.npotSupport = 2;
    ASSERT_TRUE(first->InitStorage(4, 4, kTexFormatRGBA32, 0, 1));
    first->UploadPixels(false);
    Texture::SetMasterTextureLimit(1, true);
    EXPECT_EQ(1, Texture::GetMasterTextureLimit());
    EXPECT_TRUE(first->IsUploaded());
    // An unchanged limit releases nothing.
    first->ReleaseGpuCopy(true);
    Texture::SetMasterTextureLimit(1, true);
    EXPECT_FALSE(first->IsUploaded());
}

TEST(TextureNPOTTest, SupportByLevelAndMipState)
{
    // No fixture is used here, so the device level is saved and restored by hand.
    const int saved = gGraphicsCaps.npotSupport;
    // Rows are the support levels 0 to 2; columns are without and with mipmaps.
    const bool expected[3][2] = {{false, false}, {true, false}, {true, true}};
    for (int level = 0; level < 3; ++level)
    {
        gGraphicsCaps.npotSupport = level;
        EXPECT_EQ(expected[level][0], HasNPOTSupport(false)) << level;
        EXPECT_EQ(expected[level][1], HasNPOTSupport(true)) << level;
    }
    gGraphicsCaps.npotSupport = 0;
    EXPECT_EQ(128, GetGLTextureSize(100, false, kTexFormatRGBA32));
    EXPECT_EQ(8, GetGLTextureSize(6, false, kTexFormatDXT1));
    gGraphicsCaps.npotSupport = 2;
    // Even with full support DXT1 rounds 101 up to whole blocks, 104, while the PVRTC size is left
    // at 101.
    EXPECT_EQ(104, GetGLTextureSize(101, true, kTexFormatDXT1));
    EXPECT_EQ(101, GetGLTextureSize(101, true, kTexFormatPVRTC_RGB4));
    gGraphicsCaps.npotSupport = saved;
}
