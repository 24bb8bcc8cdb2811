/*
 * Checks how a camera takes render buffers handed over by a script and how it lets go of them. A
 * script buffer pairs an instance ID with a surface; ResolveScriptTargetBuffers() checks the pairs
 * and fills in plain handles together with the textures they came from, and both go on to
 * SetTargetBuffers(). The textures travel along because a bare surface pointer cannot tell whether
 * its owner is still alive. The later tests destroy or release a texture after that and expect the
 * camera to fall back to the screen.
 */
#include <string>

#include "Runtime/Textures/RenderTexture.h"
#include "Tests/Camera/CameraDrawTestSupport.h"

namespace
{
class CameraTargetBufferTest : public CameraDrawTest
{
protected:
    // The size has to be set before Create(), which makes the surfaces. The check is an EXPECT
    // because a gtest ASSERT returns without a value and so does not compile in a function that
    // returns a pointer.
    RenderTexture* MakeTexture(int width, int height)
    {
        RenderTexture* t = static_cast<RenderTexture*>(
            CreateObjectFromClassID(RenderTexture::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        t->Reset();
        t->SetWidth(width);
        t->SetHeight(height);
        EXPECT_TRUE(t->Create());
        return t;
    }
    static ScriptTargetBuffer Color(const RenderTexture* t) { return {t->GetInstanceID(), t->GetColorSurface()}; }
    static ScriptTargetBuffer Depth(const RenderTexture* t) { return {t->GetInstanceID(), t->GetDepthSurface()}; }
};
} // namespace

// Buffers from scripts are checked against their render textures before any
// handle is used: a forged surface, another texture's surface, a destroyed
// texture, an object that is no render texture and a screen buffer carrying
// a surface are refused; the screen's and a texture's own buffers pass.
TEST_F(CameraTargetBufferTest, ScriptBuffersMustBelongToALiveRenderTexture)
{
    RenderTexture* a = MakeTexture(64, 32);
    RenderTexture* other = MakeTexture(64, 32);
    RenderTexture* doomed = MakeTexture(64, 32);
    // Taken before the deletion, since reading them from the texture afterwards would touch a dead
    // object. What remains is what a script could still hold: an old ID and an old surface
    // pointer.
    const ScriptTargetBuffer doomedColor = Color(doomed), doomedDepth = Depth(doomed);
    DeleteObject(doomed);
    // A real surface object that no texture owns, so only a comparison with the texture's own
    // surfaces can tell it apart.
    RenderSurfaceBase forged;
    const ScriptTargetBuffer screen = {0, nullptr};
    const ScriptTargetBuffer screenColor = {0, device->GetBackBufferColorSurface()};
    const ScriptTargetBuffer screenDepth = {0, device->GetBackBufferDepthSurface()};
    const std::string exists = "Camera.SetTargetBuffers: the buffer's render texture does not exist";
    const std::string belongs = "Camera.SetTargetBuffers: the buffer's surface does not belong to its render texture";
    const std::string notScreen = "Camera.SetTargetBuffers: the buffer's surface is not the screen's";

    struct Case
    {
        const char* what;
        ScriptTargetBuffer color, depth;
        std::string refusal;
        // The texture both buffers should resolve to, or null for the screen. It is read only for
        // the rows that are accepted, those with an empty refusal.
        const RenderTexture* owner;
    };
    const Case cases[] = {
        {"screen buffers without surfaces", screen, screen, "", nullptr},
        {"the back buffer's own surfaces", screenColor, screenDepth, "", nullptr},
        {"a texture's own surfaces", Color(a), Depth(a), "", a},
        {"a forged colour surface", {a->GetInstanceID(), &forged}, Depth(a), belongs, nullptr},
        {"another texture's surface", {a->GetInstanceID(), other->GetColorSurface()}, Depth(a), belongs, nullptr},
        {"a texture buffer without a surface", {a->GetInstanceID(), nullptr}, Depth(a), belongs, nullptr},
        {"a forged depth surface", Color(a), {a->GetInstanceID(), &forged}, belongs, nullptr},
        {"a destroyed texture's colour", doomedColor, Depth(a), exists, nullptr},
        {"a destroyed texture's depth", Color(a), doomedDepth, exists, nullptr},
        {"an object that is no render texture", {camera->GetInstanceID(), a->GetColorSurface()}, Depth(a), exists,
         nullptr},
        {"a screen buffer with a texture's surface", {0, a->GetColorSurface()}, screen, notScreen, nullptr},
        {"a screen depth buffer with a forged surface", screen, {0, &forged}, notScreen, nullptr},
    };
    for (const Case& c : cases)
    {
        RenderSurfaceHandle colors[4] = {};
        RenderSurfaceHandle depth = nullptr;
        TargetBufferTextures textures;
        const char* refusal = ResolveScriptTargetBuffers(1, &c.color, c.depth, colors, depth, textures);
        EXPECT_EQ(c.refusal, refusal ? refusal : "") << c.what;
        if (c.refusal.empty())
        {
            EXPECT_EQ(c.owner, textures.colors[0]) << c.what;
            EXPECT_EQ(c.owner, textures.depth) << c.what;
            // Back buffer surfaces are accepted as input but come out as null, the same as a
            // screen buffer without a surface, so later code has one form of the screen to deal
            // with.
            EXPECT_EQ(c.owner ? c.color.surface : nullptr, colors[0]) << c.what << ": the screen stands as null";
            EXPECT_EQ(c.owner ? c.depth.surface : nullptr, depth) << c.what;
        }
    }

    // A later colour buffer is held to the same rule, and the count to 1..4.
    const ScriptTargetBuffer pair[] = {Color(a), {a->GetInstanceID(), &forged}};
    RenderSurfaceHandle colors[4] = {};
    RenderSurfaceHandle depth = nullptr;
    TargetBufferTextures textures;
    EXPECT_EQ(belongs, ResolveScriptTargetBuffers(2, pair, Depth(a), colors, depth, textures));
    EXPECT_STREQ("Invalid color buffer count for SetTargetBuffers",
                 ResolveScriptTargetBuffers(0, pair, Depth(a), colors, depth, textures));
}

// Buffers of a render texture replace the camera's target texture and make
// the texture the target rectangle; once the texture is destroyed the
// camera draws to the screen instead of into its dead surfaces.
TEST_F(CameraTargetBufferTest, TextureBuffersSetTheTargetAndAreDroppedWithTheirTexture)
{
    // Gives the camera a target texture first, so that its replacement by the buffers can be seen.
    RenderTexture* previous = MakeTexture(8, 8);
    camera->SetTargetTexture(previous);
    RenderTexture* a = MakeTexture(64, 32);
    const ScriptTargetBuffer color = Color(a);
    RenderSurfaceHandle colors[4] = {};
    RenderSurfaceHandle depth = nullptr;
    TargetBufferTextures textures;
    ASSERT_EQ(nullptr, ResolveScriptTargetBuffers(1, &color, Depth(a), colors, depth, textures));
    ASSERT_EQ(nullptr, camera->SetTargetBuffers(1, colors, depth, textures));

    EXPECT_EQ(nullptr, camera->GetTargetTexture()) << "the buffers replace the target texture";
    EXPECT_EQ(a->GetColorSurface(), camera->GetTargetColorBuffer(0));
    EXPECT_EQ(a->GetDepthSurface(), camera->GetTargetDepthBuffer());
    EXPECT_EQ(Rectf(0, 0, 64, 32), camera->GetPixelRect()) << "the buffers' texture is the target rectangle";
    EXPECT_EQ(GetRenderManager().GetOffscreenCameras().size(), 0u) << "no target texture: the on-screen list";

    DeleteObject(a);
    // Nothing tells the camera about the deletion in this test; the getters must give the back
    // buffer's surfaces without a new SetTargetBuffers() call.
    EXPECT_EQ(device->GetBackBufferColorSurface(), camera->GetTargetColorBuffer(0));
    EXPECT_EQ(device->GetBackBufferDepthSurface(), camera->GetTargetDepthBuffer());
    EXPECT_EQ(Rectf(0, 0, kWidth, kHeight), camera->GetPixelRect()) << "the screen again";
}

// Every buffer is held to its own texture: a depth buffer of a second
// texture that is destroyed, or a texture released (its surfaces freed, the
// object alive), sends the camera to the screen instead of into freed
// surfaces.
TEST_F(CameraTargetBufferTest, EachBufferIsDroppedWhenItsTextureIsDestroyedOrReleased)
{
    const Rectf screen(0, 0, kWidth, kHeight);
    struct Case
    {
        const char* what;
        // If set, depth comes from a second texture and only that one is lost, which a check of
        // the colour texture alone would miss. Otherwise one texture supplies both buffers.
        bool depthOfAnother;
        bool destroy; // else release
    };
    const Case cases[] = {
        {"the depth texture destroyed", true, true},
        {"the depth texture released", true, false},
        {"the colour and depth texture released", false, false},
    };
    for (const Case& c : cases)
    {
        RenderTexture* colorTexture = MakeTexture(64, 32);
        RenderTexture* depthTexture = c.depthOfAnother ? MakeTexture(64, 32) : colorTexture;
        const ScriptTargetBuffer color = Color(colorTexture);
        RenderSurfaceHandle colors[4] = {};
        RenderSurfaceHandle depth = nullptr;
        TargetBufferTextures textures;
        ASSERT_EQ(nullptr, ResolveScriptTargetBuffers(1, &color, Depth(depthTexture), colors, depth, textures))
            << c.what;
        ASSERT_EQ(nullptr, camera->SetTargetBuffers(1, colors, depth, textures)) << c.what;
        // Makes sure the buffers were really in use, or the fallback below would also pass for a
        // camera that had never left the screen.
        ASSERT_EQ(depthTexture->GetDepthSurface(), camera->GetTargetDepthBuffer()) << c.what;

        if (c.destroy)
            DeleteObject(depthTexture);
        else
            depthTexture->Release();
        // Colour falls back even where only the depth texture is gone. Keeping it would pair a
        // texture's colour with the screen's depth, a mix that SetTargetBuffers() refuses.
        EXPECT_EQ(device->GetBackBufferColorSurface(), camera->GetTargetColorBuffer(0)) << c.what;
        EXPECT_EQ(device->GetBackBufferDepthSurface(), camera->GetTargetDepthBuffer()) << c.what;
        EXPECT_EQ(screen, camera->GetPixelRect()) << c.what;
        camera->SetupRender(kRenderSetTarget);
        EXPECT_EQ(nullptr, camera->GetCurrentTargetTexture()) << c.what << ": drawn to the screen";

        // Each texture is deleted exactly once. A destroyed depth texture is already gone and a
        // released one is still an object to delete; the colour texture needs its own deletion
        // only when it is not the same object as the depth texture.
        if (!c.destroy)
            DeleteObject(depthTexture);
        if (c.depthOfAnother)
            DeleteObject(colorTexture);
    }
}
