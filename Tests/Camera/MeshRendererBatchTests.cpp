#include <vector>

#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Tests/Camera/CameraDrawTestSupport.h"

namespace
{
class MeshRendererBatchTest : public CameraDrawTest
{
protected:
    // A renderer of a 0.5-wide quad; `extraVertices` unused vertices after
    // it, reached by one degenerate triangle, widen the sub-mesh's range.
    MeshRenderer* MakeQuad(uint32_t extraVertices)
    {
        Mesh* mesh = static_cast<Mesh*>(
            CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemGeometry, kCreateObjectDefault));
        std::vector<Vector3f> p = {{-0.25f, -0.25f, 0}, {0.25f, -0.25f, 0}, {0.25f, 0.25f, 0}, {-0.25f, 0.25f, 0}};
        p.resize(4 + extraVertices, Vector3f(0, 0, 0));
        mesh->SetVertices(p.data(), int(p.size()));
        std::vector<uint32_t> indices = {0, 1, 2, 0, 2, 3};
        if (extraVertices)
            indices.insert(indices.end(), {0, 0, 3 + extraVertices});
        EXPECT_TRUE(mesh->SetIndices(indices.data(), int(indices.size()), 0, kPrimitiveTriangles));
        Korva::GameObject* owner = MakeGameObject("quad");
        MeshRenderer* r = AddComponent<MeshRenderer>(*owner);
        r->SetSharedMesh(PPtr<Mesh>(mesh));
        return r;
    }

    std::vector<uint8_t> Frame()
    {
        std::vector<uint8_t> rgba(kWidth * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    // Draws the items through RenderMultiple, then one by one, and returns
    // how many batches the first way made.
    int DrawBothWays(const std::vector<BatchEntry>& items, std::vector<uint8_t>& batched, std::vector<uint8_t>& single)
    {
        Korva::Material* material = NewMaterial("Shader \"Flat\" { SubShader { Pass { Cull Off ZTest Always "
                                                "SetTexture [_D] { constantColor (0,1,0,1) combine constant } } } }");
        device->SetProjectionMatrix(Matrix4x4f());
        Fill(0, 0, 0);
        const VertexChannelMap* channels = material->SetPass(0, 0);
        EXPECT_NE(nullptr, channels);
        if (!channels)
            return -1;
        const int before = device->GetFrameStats().Get(GfxDeviceStats::kBatches);
        MeshRenderer::RenderMultiple(items.data(), int(items.size()), *channels);
        const int batches = device->GetFrameStats().Get(GfxDeviceStats::kBatches) - before;
        batched = Frame();
        Fill(0, 0, 0);
        for (const BatchEntry& item : items)
        {
            device->SetWorldMatrixAndType(item.matrix, item.transformType);
            item.renderer->Render(item.subsetIndex, *channels);
        }
        single = Frame();
        return batches;
    }
};
} // namespace

// Three small quads in a row: one dynamic batch whose pixels equal three
// separate draws; the same with sub-meshes of 301 vertices (past the
// per-mesh limit) draws them one by one, to the same pixels.
TEST_F(MeshRendererBatchTest, DynamicBatchDrawsTheSamePixelsAsSeparateDraws)
{
    struct Case
    {
        uint32_t extraVertices;
        int batches;
    };
    for (const Case& c : {Case{296, 1}, Case{297, 0}})
    {
        SCOPED_TRACE(c.extraVertices);
        std::vector<BatchEntry> items = {BatchItemAt(MakeQuad(c.extraVertices), -0.6f),
                                         BatchItemAt(MakeQuad(c.extraVertices), 0.0f),
                                         BatchItemAt(MakeQuad(c.extraVertices), 0.6f)};
        std::vector<uint8_t> batched, single;
        EXPECT_EQ(c.batches, DrawBothWays(items, batched, single));
        EXPECT_EQ(single, batched);
        // Three quads of 4 x 4 pixels each.
        EXPECT_EQ(48, CountPureGreen(single));
    }
}

// A single item, and a run whose meshes do not resolve, draw without a
// batch; items without a mesh are skipped.
TEST_F(MeshRendererBatchTest, SingleItemsAndMissingMeshesAreDrawnOneByOne)
{
    MeshRenderer* empty = MakeQuad(0);
    empty->SetSharedMesh(PPtr<Mesh>());
    std::vector<BatchEntry> items = {BatchItemAt(MakeQuad(0), -0.6f), BatchItemAt(empty, 0.0f)};
    std::vector<uint8_t> batched, single;
    EXPECT_EQ(0, DrawBothWays(items, batched, single));
    EXPECT_EQ(single, batched);
    EXPECT_EQ(16, CountPureGreen(batched));
}

// Three renderers of one combined mesh whose sub-meshes are quads already
// placed in world space: statically batched they are one batch with the
// pixels of three separate draws; a renderer that is not statically batched
// in the middle breaks the run, and every item is drawn on its own.
TEST_F(MeshRendererBatchTest, StaticBatchJoinsTheSubMeshesOfOneCombinedMesh)
{
    Mesh* mesh =
        static_cast<Mesh*>(CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemGeometry, kCreateObjectDefault));
    std::vector<Vector3f> p;
    for (float x : {-0.6f, 0.0f, 0.6f})
        p.insert(p.end(),
                 {{x - 0.25f, -0.25f, 0}, {x + 0.25f, -0.25f, 0}, {x + 0.25f, 0.25f, 0}, {x - 0.25f, 0.25f, 0}});
    mesh->SetVertices(p.data(), int(p.size()));
    mesh->SetSubMeshCount(3);
    for (uint32_t k = 0; k < 3; ++k)
    {
        const uint32_t b = 4 * k;
        const uint32_t quad[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
        ASSERT_TRUE(mesh->SetIndices(quad, 6, int(k), kPrimitiveTriangles));
    }
    struct Case
    {
        bool middleStatic;
        int batches;
    };
    for (const Case& c : {Case{true, 1}, Case{false, 0}})
    {
        SCOPED_TRACE(c.middleStatic);
        std::vector<BatchEntry> items;
        for (int k = 0; k < 3; ++k)
        {
            Korva::GameObject* owner = MakeGameObject("part");
            MeshRenderer* r = AddComponent<MeshRenderer>(*owner);
            r->SetMaterialCount(1);
            r->SetSharedMesh(PPtr<Mesh>(mesh));
            if (k != 1 || c.middleStatic)
                r->SetSubsetIndex(0, k);
            ASSERT_EQ(k != 1 || c.middleStatic, r->IsStaticBatched());
            BatchEntry item = BatchItemAt(r, 0.0f);
            item.subsetIndex = k;
            items.push_back(item);
        }
        std::vector<uint8_t> batched, single;
        EXPECT_EQ(c.batches, DrawBothWays(items, batched, single));
        EXPECT_EQ(single, batched);
        EXPECT_EQ(48, CountPureGreen(single));
    }
}
