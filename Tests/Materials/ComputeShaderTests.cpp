/*
 * Checks how a compute shader keeps its constants, resource slots and kernels, and what it hands
 * to the device on a dispatch. A recording device takes the place of the fixture's own, so a test
 * sets values or slots on the shader, dispatches, and reads back the recorded bytes, bind points
 * and group counts. The shader tests share one layout, which PostLoad turns into zeroed constants
 * and a state per kernel before anything is looked up or set. The last test drives compute buffers
 * against the same recorder, looking at the byte counts that reach it.
 */
#include <cstring>

#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/CachedReader.h"
#include "Runtime/Core/Serialize/CachedWriter.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Tests/GfxDevice/GfxDeviceFixture.h"
#include "Tests/Materials/MaterialTestSupport.h"

namespace
{
// The GLES device, which has no compute support, with its compute slots
// recorded: what the shader and the buffers hand to the device.
class ComputeRecordingDevice : public GfxDeviceGLES20
{
public:
    // Keeps the buffer's id and the byte count but not the data, so a test can see how a size was
    // rounded or clamped on its way to the device.
    void SetComputeBufferData(ComputeBufferID id, const void*, int size) override { sets.push_back({id, size}); }
    void GetComputeBufferData(ComputeBufferID id, void*, int size) override { gets.push_back({id, size}); }
    void CopyComputeBufferCount(ComputeBufferID, ComputeBufferID, uint32_t offset) override
    {
        copies.push_back(offset);
    }
    // Copies the bytes and bind points out of the caller's arrays so they can be read after the
    // call has returned. A later upload replaces the earlier one here, whereas dispatches are
    // collected in a list.
    void UpdateComputeConstantBuffers(int count, ComputeConstantBufferHandle*, uint32_t dirty, int size,
                                      const uint8_t* data, const uint32_t*, const uint32_t*,
                                      const int* bindPoints) override
    {
        uploadedDirtyMask = dirty;
        uploadedBytes.assign(data, data + size);
        uploadedBindPoints.assign(bindPoints, bindPoints + count);
    }
    // Packs the three group counts into one int so that a dispatch compares as a single number: 2,
    // 3 and 4 give 20304. The counts stay apart while y and z are below 100.
    void DispatchComputeProgram(ComputeProgramHandle, int x, int y, int z) override
    {
        dispatches.push_back(x * 10000 + y * 100 + z);
    }

    std::vector<std::pair<ComputeBufferID, int>> sets, gets;
    std::vector<uint32_t> copies;
    uint32_t uploadedDirtyMask = 0;
    std::vector<uint8_t> uploadedBytes;
    std::vector<int> uploadedBindPoints;
    std::vector<int> dispatches;
};

class ComputeShaderTest : public GfxDeviceTest
{
protected:
    void SetUp() override
    {
        StartMaterialClasses();
        GfxDeviceTest::SetUp();
        // The recorder goes in after the base set-up, so it is the current device by the time the
        // test body runs.
        recording = new ComputeRecordingDevice();
        SetGfxDevice(recording);
    }
    void TearDown() override
    {
        // The fixture's device is made current again before the recorder is deleted; otherwise the
        // base tear-down would run with a dangling current device.
        SetGfxDevice(device);
        delete recording;
        // The capability flag is global and the dispatch test turns it on, so it is put back here
        // to keep that from reaching later tests.
        gGraphicsCaps.supportsComputeShaders = false;
        GfxDeviceTest::TearDown();
    }

    static ComputeShaderResource Resource(const char* name, int bindPoint)
    {
        ComputeShaderResource r;
        r.name.SetFromString(name);
        r.bindPoint = bindPoint;
        return r;
    }
    static ComputeShaderParam Param(const char* name, int offset)
    {
        ComputeShaderParam p;
        p.name.SetFromString(name);
        p.offset = offset;
        return p;
    }

    // Two 16-byte buffers: "Shared" at the last four bytes of the first and
    // at the start of the second, "Both" in each; kernels "Main" (twice) and
    // "Other", the first "Main" using both buffers.
    void Fill(ComputeShader& shader)
    {
        ComputeShaderCB a, b;
        a.name.SetFromString("CBFirst");
        a.byteSize = 16;
        // "Shared" ends exactly at the buffer's size, 12 + 4 = 16, which makes it the boundary
        // case for a float and too small a place for a vector.
        a.params = {Param("Shared", 12), Param("Both", 0)};
        b.name.SetFromString("CBSecond");
        b.byteSize = 16;
        b.params = {Param("Shared", 0), Param("Both", 4)};
        shader.GetConstantBuffers() = {a, b};

        ComputeShaderKernel main;
        main.name.SetFromString("Main");
        // The kernel lists the buffers in the opposite order to the shader, so bind points copied
        // by position instead of matched by name would come out swapped.
        main.cbs = {Resource("CBSecond", 3), Resource("CBFirst", 1)};
        main.textures = {Resource("InTex", 0)};
        main.inBuffers = {Resource("InBuf", 2)};
        main.outBuffers = {Resource("Result", 5)};
        main.code = {1, 2, 3};
        // Copied from the first kernel before the changes, so "Other" has the same texture and
        // buffer slots and differs in its name and in having no constant buffers.
        ComputeShaderKernel other = main;
        other.name.SetFromString("Other");
        other.cbs.clear();
        // The repeated "Main" at index 2 is there to show that a lookup returns the lower index,
        // 0.
        shader.GetKernels() = {main, other, main};
        shader.PostLoad(4);
    }

    ComputeRecordingDevice* recording = nullptr;
};

// Reads a float at a byte offset inside one constant buffer. The buffers lie one after the other
// in a single block, so the buffer's own start is added first: offset 0 of buffer 1 is byte 16 of
// the block. The copy avoids reading a float through a byte pointer.
float FloatAt(const ComputeShader& shader, int buffer, int offset)
{
    float f;
    std::memcpy(&f, shader.GetConstantData() + shader.GetConstantBufferOffset(buffer) + offset, 4);
    return f;
}
} // namespace

TEST_F(ComputeShaderTest, KernelsAreFoundByTheirFirstName)
{
    ComputeShader shader(kMemShader, kCreateObjectDontRegister);
    Fill(shader);
    EXPECT_EQ(0, shader.FindKernel(PropertyID("Main")));
    EXPECT_EQ(1, shader.FindKernel(PropertyID("Other")));
    EXPECT_EQ(-1, shader.FindKernel(PropertyID("Missing")));
    // The state holds bind points in the shader's buffer order, CBFirst then CBSecond, giving 1
    // and 3. A buffer the kernel does not use is marked -1, as in kernel 1.
    const ComputeShader::KernelState* state = shader.GetKernelState(0);
    ASSERT_NE(nullptr, state);
    EXPECT_EQ(1, state->cbBindPoints[0]) << "bind points by the shader's buffer index";
    EXPECT_EQ(3, state->cbBindPoints[1]);
    EXPECT_EQ(-1, shader.GetKernelState(1)->cbBindPoints[0]);
    EXPECT_EQ(32, shader.GetConstantDataSize());
}

TEST_F(ComputeShaderTest, ValuesGoToEveryBufferAndStopAtTheFirstThatDoesNotFit)
{
    ComputeShader shader(kMemShader, kCreateObjectDontRegister);
    Fill(shader);
    const float one = 1.5f;
    shader.SetValue(PropertyID("Shared"), 4, &one);
    EXPECT_EQ(1.5f, FloatAt(shader, 0, 12)) << "the last four bytes of a buffer take a float";
    EXPECT_EQ(1.5f, FloatAt(shader, 1, 0));
    // One bit per buffer: bit 0 for the first and bit 1 for the second, so writing to both gives
    // 3.
    EXPECT_EQ(3u, shader.GetDirtyMask());

    // Loading again zeroes the constants and the dirty mask, so the checks below do not see the
    // 1.5 written above.
    shader.PostLoad(4);
    const float vec[4] = {7, 7, 7, 7};
    // In the first buffer 12 + 16 = 28 exceeds 16, so the write stops there. The second buffer
    // would have had room, 0 + 16 = 16, but is not reached and no dirty bit is set.
    shader.SetValue(PropertyID("Shared"), 16, vec);
    EXPECT_EQ(0.0f, FloatAt(shader, 0, 12)) << "a vector does not fit there";
    EXPECT_EQ(0.0f, FloatAt(shader, 1, 0)) << "and later buffers are not updated either";
    EXPECT_EQ(0u, shader.GetDirtyMask());

    // An array through a scalar spills into the values after it while it
    // stays inside the buffer.
    const float pair[2] = {2, 3};
    // The first buffer takes the pair at bytes 0 and 4, the second at bytes 4 and 8, so the 3 is
    // found at 4 and at 8.
    shader.SetValue(PropertyID("Both"), 8, pair);
    EXPECT_EQ(3.0f, FloatAt(shader, 0, 4));
    EXPECT_EQ(3.0f, FloatAt(shader, 1, 8));
    EXPECT_EQ(3u, shader.GetDirtyMask());

    // An offset before its buffer (a corrupt file) writes nothing at all.
    shader.GetConstantBuffers()[1].params.push_back(Param("Before", -4));
    // The second buffer starts at byte 16 of the block, so an offset of -4 would land on byte 12,
    // the last float of the first buffer. That is the place checked next.
    shader.SetValue(PropertyID("Before"), 4, &one);
    EXPECT_EQ(0.0f, FloatAt(shader, 0, 12)) << "the bytes before the second buffer are the first one's";
}

TEST_F(ComputeShaderTest, OutSlotHoldsTheLastBoundTextureOrBuffer)
{
    ComputeShader shader(kMemShader, kCreateObjectDontRegister);
    Fill(shader);
    const int32_t result = PropertyID("Result");
    shader.SetTexture(0, result, 41);
    const ComputeShader::KernelState* state = shader.GetKernelState(0);
    EXPECT_EQ(41u, state->outTextures[0]);
    // The out slot keeps its bind point, 5, and a flag bit beside it tells whether a texture or a
    // buffer was bound last. Binding the buffer below drops the flag again.
    EXPECT_EQ(5u | ComputeShader::kOutSlotIsTexture, state->outBindPoints[0]);
    shader.SetBuffer(0, result, 9);
    EXPECT_EQ(9u, state->outBuffers[0]);
    EXPECT_EQ(5u, state->outBindPoints[0]);

    shader.SetTexture(0, PropertyID("InTex"), 12);
    shader.SetBuffer(0, PropertyID("InBuf"), 13);
    // The value 99 marks calls that must have no effect: the kernel index is past the list in one
    // and the name matches no slot in the other.
    shader.SetTexture(7, PropertyID("InTex"), 99); // no such kernel
    shader.SetTexture(0, PropertyID("NoSuchSlot"), 99);
    EXPECT_EQ(12u, state->textures[0]);
    EXPECT_EQ(13u, state->inBuffers[0]);
    // Kernel 1 has the same "InTex" slot, so a zero here shows that a binding belongs to the
    // kernel it was made for.
    EXPECT_EQ(0u, shader.GetKernelState(1)->textures[0]);

    // Reloading starts from zeroed constants and unbound slots.
    const float v = 4;
    shader.SetValue(PropertyID("Both"), 4, &v);
    shader.PostLoad(4);
    // Fetched again because PostLoad sets up the kernel states anew, and the earlier pointer
    // should not be relied on after that.
    state = shader.GetKernelState(0);
    EXPECT_EQ(0u, state->textures[0]);
    EXPECT_EQ(0u, state->inBuffers[0]);
    EXPECT_EQ(0u, state->outBuffers[0]);
    EXPECT_EQ(5u, state->outBindPoints[0]);
    EXPECT_EQ(0.0f, FloatAt(shader, 0, 0));
    EXPECT_EQ(0u, shader.GetDirtyMask());
}

TEST_F(ComputeShaderTest, DispatchIsRefusedWithoutComputeSupport)
{
    ComputeShader shader(kMemShader, kCreateObjectDontRegister);
    Fill(shader);
    const float v = 1;
    shader.SetValue(PropertyID("Both"), 4, &v);
    {
        LoggedMessages log;
        shader.Dispatch(0, 1, 1, 1);
        EXPECT_EQ(1u, log.Count("Platform does not support compute shaders"));
    }
    EXPECT_TRUE(recording->dispatches.empty());
    EXPECT_EQ(3u, shader.GetDirtyMask()) << "nothing was uploaded";

    // A device that runs kernels gets the constants and then the dispatch;
    // only the buffers the kernel uses count as uploaded.
    gGraphicsCaps.supportsComputeShaders = true;
    // Kernel 1 has no constant buffers, so the device is still given the dirty mask of 3 but
    // neither bit is cleared. The dispatch of kernel 0 further down uses both buffers and brings
    // the mask to 0.
    shader.Dispatch(1, 2, 3, 4);
    EXPECT_EQ(std::vector<int>{20304}, recording->dispatches);
    EXPECT_EQ(3u, recording->uploadedDirtyMask);
    EXPECT_EQ(3u, shader.GetDirtyMask()) << "kernel 1 uses no constant buffer";
    shader.Dispatch(0, 1, 1, 1);
    // Both 16-byte buffers go up as one block of 32 bytes, and its first four bytes are "Both" in
    // the first buffer.
    ASSERT_EQ(32u, recording->uploadedBytes.size());
    float first;
    std::memcpy(&first, recording->uploadedBytes.data(), 4);
    EXPECT_EQ(1.0f, first);
    EXPECT_EQ((std::vector<int>{1, 3}), recording->uploadedBindPoints);
    EXPECT_EQ(0u, shader.GetDirtyMask());
    // Three kernels make 2 the last valid index. The recorded count stays at the two dispatches
    // made since support was turned on.
    shader.Dispatch(3, 1, 1, 1);
    EXPECT_EQ(2u, recording->dispatches.size()) << "a kernel index beyond the list is ignored";
}

TEST_F(ComputeShaderTest, RoundTripsThroughTheWritePassAndRejectsOversizedLists)
{
    ComputeShader shader(kMemShader, kCreateObjectDontRegister);
    Fill(shader);
    CachedWriter cache;
    BinaryStreamWriter writer(cache, 0);
    shader.WriteBinary(writer);
    std::vector<uint8_t> bytes(cache.GetData(), cache.GetData() + cache.GetPosition());
    // The stream stays aligned to four bytes even though each kernel carries three bytes of code.
    EXPECT_EQ(0u, bytes.size() % 4);

    ComputeShader copy(kMemShader, kCreateObjectDontRegister);
    {
        CachedReader in(bytes.data(), bytes.size());
        BinaryStreamReader reader(in, 0);
        copy.ReadBinary(reader);
        ASSERT_FALSE(reader.HasFailed());
    }
    // Reading fills in the lists alone; PostLoad then derives the kernel state that the last check
    // of this group looks at.
    copy.PostLoad(4);
    ASSERT_EQ(3u, copy.GetKernels().size());
    EXPECT_STREQ("Other", copy.GetKernels()[1].name.GetName());
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), copy.GetKernels()[0].code);
    EXPECT_EQ(5, copy.GetKernels()[0].outBuffers[0].bindPoint);
    ASSERT_EQ(2u, copy.GetConstantBuffers().size());
    EXPECT_EQ(12, copy.GetConstantBuffers()[0].params[0].offset);
    EXPECT_EQ(3, copy.GetKernelState(0)->cbBindPoints[1]);

    // More inputs than the kernel state has slots: the file is rejected.
    for (int i = 0; i < 17; ++i)
        copy.GetKernels()[0].inBuffers.push_back(Resource("InBuf", i));
    // The kernel had one input already and the loop adds 17, so it now lists 18 against a limit of
    // 16.
    LoggedMessages log;
    copy.PostLoad(4);
    EXPECT_EQ(1u, log.Count("more than 16 entries"));
    // The whole shader is turned down, not just the kernel at fault: no kernel state is left and
    // even an unchanged name is no longer found.
    EXPECT_EQ(0, copy.GetKernelStateCount());
    EXPECT_EQ(-1, copy.FindKernel(PropertyID("Main")));
}

TEST_F(ComputeShaderTest, BufferTransfersAreWholeElementsWithinTheBuffer)
{
    uint8_t data[64] = {};
    // Four elements of four bytes, 16 bytes in all. The two buffers differ in the third argument,
    // the type, which decides whether a count can be copied from them.
    ComputeBuffer buffer(4, 4, 0);
    ComputeBuffer counted(4, 4, 2);
    EXPECT_NE(0u, buffer.GetBufferHandle());
    EXPECT_NE(buffer.GetBufferHandle(), counted.GetBufferHandle());
    buffer.SetData(data, 10);
    buffer.SetData(data, 64);
    // Three bytes hold no whole element, so the request is rounded down to 0 but still reaches the
    // device. The null pointer and the zero size given to SetData below are dropped before it.
    buffer.GetData(data, 3);
    buffer.SetData(nullptr, 16);
    buffer.SetData(data, 0);
    ASSERT_EQ(2u, recording->sets.size());
    EXPECT_EQ(8, recording->sets[0].second) << "10 bytes of stride 4: two whole elements";
    EXPECT_EQ(16, recording->sets[1].second) << "never more than count x stride";
    ASSERT_EQ(1u, recording->gets.size());
    EXPECT_EQ(0, recording->gets[0].second);

    // Of the three copies the first has a source without a count and the last has no destination,
    // so the offset 8 of the middle one is all that is recorded.
    ComputeBuffer::CopyCount(&buffer, &counted, 4);
    ComputeBuffer::CopyCount(&counted, &buffer, 8);
    ComputeBuffer::CopyCount(&counted, nullptr, 12);
    EXPECT_EQ(std::vector<uint32_t>{8}, recording->copies) << "only a source of a countable type";
}
