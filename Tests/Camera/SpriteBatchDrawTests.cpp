#include <vector>

#include "Runtime/Geometry/Renderers/SpriteRenderer.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Camera/CameraDrawTestSupport.h"

namespace
{
// The outline triangulation hands a sprite `s_Points` points of which only
// the last four, a square of 8 x 8 texture pixels, are drawn by two
// triangles: many vertices, few indices.
int s_Points = 0;

void OneOutline(const ColorRGBA32*, int, int, float, int, int, int, float, int, SpriteOutlines& outlines)
{
    outlines.assign(1, std::vector<Vector2f>{{0, 0}, {8, 0}, {8, 8}});
}

void SquareAtTheEnd(const SpriteOutlines&, std::vector<Vector2f>& points, std::vector<int>& indices)
{
    points.assign(size_t(s_Points), Vector2f(0, 0));
    const int q = s_Points - 4;
    points[size_t(q)] = Vector2f(12, 12);
    points[size_t(q + 1)] = Vector2f(20, 12);
    points[size_t(q + 2)] = Vector2f(20, 20);
    points[size_t(q + 3)] = Vector2f(12, 20);
    indices = {q, q + 1, q + 2, q, q + 2, q + 3};
}

class SpriteBatchDrawTest : public CameraDrawTest
{
protected:
    void TearDown() override
    {
        SetSpriteOutlineFunctions(SpriteOutlineFunctions());
        CameraDrawTest::TearDown();
    }

    SpriteRenderer* MakeSprite(int points)
    {
        Texture2D* texture = static_cast<Texture2D*>(
            CreateObjectFromClassID(Texture2D::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault));
        EXPECT_TRUE(texture->InitStorage(32, 32, kTexFormatRGBA32, 0, 1));
        Sprite* sprite = static_cast<Sprite*>(
            CreateObjectFromClassID(Sprite::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault));
        s_Points = points;
        // 32 pixels per unit: the drawn square is a quarter unit wide.
        sprite->Initialize(texture, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 32.0f, 0, 1);
        EXPECT_EQ(size_t(points), sprite->GetRenderData().vertices.size());
        SpriteRenderer* r = AddComponent<SpriteRenderer>(*MakeGameObject("sprite"));
        r->SetSprite(PPtr<Sprite>(sprite->GetInstanceID()));
        return r;
    }

    int CountGreen()
    {
        std::vector<uint8_t> rgba(kWidth * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return CountPureGreen(rgba);
    }
};
} // namespace

// Three sprites side by side drawn as one run: small ones share a batch;
// sprites of 40,000 vertices each would pass what 16-bit indices reach in
// one batch, so they go in batches of their own, and every one of them
// still covers its 2 x 2 pixels.
TEST_F(SpriteBatchDrawTest, EverySpriteDrawsWhenTheRunPassesTheVertexLimit)
{
    SetSpriteOutlineFunctions(SpriteOutlineFunctions{&OneOutline, &SquareAtTheEnd});
    Korva::Material* material = NewMaterial("Shader \"Flat\" { SubShader { Pass { Cull Off ZTest Always "
                                            "SetTexture [_D] { constantColor (0,1,0,1) combine constant } } } }");
    struct Case
    {
        int points;
        int batches;
    };
    for (const Case& c : {Case{4, 1}, Case{40000, 3}})
    {
        SCOPED_TRACE(c.points);
        std::vector<BatchEntry> items = {BatchItemAt(MakeSprite(c.points), -0.5f),
                                         BatchItemAt(MakeSprite(c.points), 0.0f),
                                         BatchItemAt(MakeSprite(c.points), 0.5f)};
        device->SetProjectionMatrix(Matrix4x4f());
        Fill(0, 0, 0);
        const VertexChannelMap* channels = material->SetPass(0, 0);
        ASSERT_NE(nullptr, channels);
        const int before = device->GetFrameStats().Get(GfxDeviceStats::kBatches);
        SpriteRenderer::RenderMultiple(items.data(), int(items.size()), *channels);
        EXPECT_EQ(c.batches, device->GetFrameStats().Get(GfxDeviceStats::kBatches) - before);
        EXPECT_EQ(3 * 4, CountGreen());
    }
}
