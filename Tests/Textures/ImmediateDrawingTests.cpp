#include "Tests/Textures/TextureTestSupport.h"

#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Textures/ImmediateDrawing.h"
#include "Tests/Core/Logging/ConsoleCapture.h"

namespace
{
// Records the sub-mesh each draw names.
class RecordingVBO : public VBO
{
public:
    void UpdateVertexData(const VertexBufferData&) override {}
    void UpdateIndexData(const IndexBufferData&) override {}
    void DrawVBO(const VertexChannelMap&, uint32_t firstIndexByte, uint32_t, int, uint32_t, uint32_t) override
    {
        // The byte offset serves as the sub-mesh's identity: 0, 10 or 20.
        drawn.push_back(int(firstIndexByte));
        // The world matrix is sampled during the draw because DrawMeshWithMatrix puts the old one
        // back before it returns.
        if (GfxDevice* device = GetGfxDevicePtr())
            worldAtDraw = device->GetWorldMatrix();
    }
    void DrawCustomIndexed(const VertexChannelMap&, const uint16_t*, uint32_t, int, uint32_t, uint32_t,
                           uint32_t) override
    {
    }
    bool MapVertexStream(VertexStreamMapping&, int) override { return false; }
    void UnmapVertexStream(int) override {}
    bool IsVertexBufferLost() const override { return false; }
    const uint8_t* GetVertexCopy() const override { return nullptr; }
    std::vector<int> drawn;
    Matrix4x4f worldAtDraw;
};

RecordingVBO* s_VBO = nullptr;
// A stand-in mesh of three sub-meshes whose first index bytes are 0, 10, 20.
ImmediateMeshFunctions ThreeSubMeshes()
{
    ImmediateMeshFunctions f;
    f.getSubMeshCount = [](Mesh&) { return 3; };
    f.getSubMesh = [](Mesh&, int index)
    {
        SubMeshDrawRecord r;
        r.firstIndexByte = uint32_t(index * 10);
        return r;
    };
    f.getSharedVBO = [](Mesh&, const VertexChannelMap&) -> VBO* { return s_VBO; };
    return f;
}

Matrix4x4f Translation(float x)
{
    Matrix4x4f m;
    m.SetIdentity();
    // Element 12 is the x translation in column-major order.
    m.m_Data[12] = x;
    return m;
}
} // namespace

TEST(MatrixStack, PushPopAndLimits)
{
    MatrixStack stack;
    const Matrix4x4f pushed = Translation(3);
    stack.Push(pushed);
    stack.Pop();
    // After a push and a pop the current matrix is the pushed one, not whatever was there before
    // the push.
    EXPECT_EQ(0, std::memcmp(pushed.m_Data, stack.GetMatrix().m_Data, sizeof(pushed.m_Data)));

    stack.Reset();
    ConsoleCapture console;
    for (int i = 0; i < 15; ++i)
        stack.Push(pushed);
    EXPECT_EQ("", console.Text()) << "fifteen pushes fit";
    // A reset stack already has depth 1, so 15 pushes reach 16. One more is reported and leaves
    // the depth alone.
    EXPECT_EQ(16, stack.GetDepth());
    stack.Push(pushed);
    EXPECT_TRUE(console.Contains("Matrix stack full depth reached"));
    EXPECT_EQ(16, stack.GetDepth());

    stack.Reset();
    console.Clear();
    // The last entry cannot be popped: the call logs a message and the depth stays 1.
    stack.Pop();
    EXPECT_TRUE(console.Contains("Matrix stack empty"));
    EXPECT_EQ(1, stack.GetDepth());
}

TEST_F(TextureTest, ImmediateMeshDrawsClampAndRestoreTheMatrices)
{
    RecordingVBO vbo;
    s_VBO = &vbo;
    SetImmediateMeshFunctions(ThreeSubMeshes());
    VertexChannelMap channels;
    Mesh& mesh = *reinterpret_cast<Mesh*>(&vbo); // never dereferenced by the stand-in functions
    // Both 7 and -1 lie outside 0 to 2 and end at sub-mesh 2, whose first index byte is 20.
    DrawMeshSubMesh(channels, mesh, 7);
    DrawMeshSubMesh(channels, mesh, -1);
    EXPECT_EQ(std::vector<int>({20, 20}), vbo.drawn) << "indices past the end draw the last sub-mesh";

    vbo.drawn.clear();
    // (Setting the view resets the device's world matrix: view first.)
    device->SetViewMatrix(Translation(2));
    device->SetWorldMatrix(Translation(1));
    // Here -1 draws all the sub-meshes, unlike in DrawMeshSubMesh. The draw sees translation 5,
    // and afterwards world 1 and view 2 are back.
    DrawMeshWithMatrix(channels, mesh, Translation(5), -1);
    EXPECT_EQ(std::vector<int>({0, 10, 20}), vbo.drawn);
    EXPECT_FLOAT_EQ(5, vbo.worldAtDraw.m_Data[12]);
    EXPECT_FLOAT_EQ(1, device->GetWorldMatrix().m_Data[12]);
    EXPECT_FLOAT_EQ(2, device->GetViewMatrix().m_Data[12]);
    // The VBO is a local variable, so the table and the pointer are cleared before it goes out of
    // scope.
    SetImmediateMeshFunctions(ImmediateMeshFunctions());
    s_VBO = nullptr;

    // The script matrix stacks save and restore the device's matrices.
    GLResetMatrixStacks();
    GLPushMatrix();
    // The push saved translation 1, left by the draw above, so the pop has to undo this 9.
    device->SetWorldMatrix(Translation(9));
    GLPopMatrix();
    EXPECT_FLOAT_EQ(1, device->GetWorldMatrix().m_Data[12]);
}

TEST_F(TextureTest, ProceduralDrawsNeedTheDeviceFeatures)
{
    ASSERT_FALSE(gGraphicsCaps.supportsInstancing);
    ConsoleCapture console;
    // Counts are compared with this starting value, since the device may have drawn before.
    const int before = device->GetFrameStats().Get(GfxDeviceStats::kDrawCalls);
    DrawProcedural(kPrimitiveTriangles, 3, 1);
    EXPECT_EQ(before + 1, device->GetFrameStats().Get(GfxDeviceStats::kDrawCalls));
    EXPECT_EQ("", console.Text());
    // A single instance passes without instancing support, but two are refused with a message and
    // add no draw call.
    DrawProcedural(kPrimitiveTriangles, 3, 2);
    EXPECT_TRUE(console.Contains("Can't do instanced Graphics.DrawProcedural"));
    EXPECT_EQ(before + 1, device->GetFrameStats().Get(GfxDeviceStats::kDrawCalls));
    DrawProceduralIndirect(kPrimitiveTriangles, 1, 0);
    EXPECT_TRUE(console.Contains("Can't do indirect Graphics.DrawProcedural"));
    // With both features on, the call gets past the support check and buffer 0 is what stops it.
    gGraphicsCaps.supportsInstancing = gGraphicsCaps.supportsComputeShaders = true;
    DrawProceduralIndirect(kPrimitiveTriangles, 0, 0);
    EXPECT_TRUE(console.Contains("Graphics.DrawProcedural with invalid buffer"));
}
