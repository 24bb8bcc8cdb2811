/*
 * Runs a procedural texture kit from package bytes to finished pixels. The fixture pushes packages
 * into a linker, wraps each generator in a shuffled output, links the result and makes a handle
 * from the linked data. A test then pushes input values, names the outputs it wants and computes;
 * a callback takes each finished image and appends it to a shared list. That list grows over all
 * computes of a test, so its order tells the rounds apart. Tests that expect refusals drive the
 * linker directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/Procedural/ProceduralKit.h"
#include "Tests/ProceduralTextures/ProceduralTestSupport.h"

namespace
{
// One finished output. The test owns the image's buffer from the moment it is taken, and the
// fixture frees it at the end.
struct KitCompleted
{
    uint32_t identifier;
    SubstanceTextureImage image;
};
std::vector<KitCompleted> s_KitCompleted;
// Pairs of old and new identifiers, in the order in which the linker reports them.
std::vector<std::pair<uint32_t, uint32_t>> s_KitCollisions;

void* KitMalloc(size_t size, size_t alignment)
{
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up:
    // 100 bytes at alignment 16 become 115 / 16 * 16 = 112.
    return aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}
void KitFree(void* block)
{
    std::free(block);
}
// The callback is told only an index, so the description is fetched first to learn the identifier
// under which the image can be taken out.
void KitCompletedCallback(ProcKitHandle* handle, unsigned index)
{
    ProcKitOutputDesc desc = {};
    ASSERT_EQ(kProcKitOK, procKitHandleGetOutputDesc(handle, index, &desc));
    KitCompleted entry = {desc.identifier, {}};
    ASSERT_EQ(kProcKitOK, procKitHandleGetOutputs(handle, kProcPushByIdentifier, desc.identifier, 1, &entry.image));
    s_KitCompleted.push_back(entry);
}
void KitCollision(ProcKitLinkerHandle*, unsigned, uint32_t oldIdentifier, uint32_t newIdentifier)
{
    s_KitCollisions.emplace_back(oldIdentifier, newIdentifier);
}

// A linked kit handle over the given packages, every generator selected
// and shuffled as plain RGBA; the handle's output identifiers in order.
class KitFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_KitCompleted.clear();
        s_KitCollisions.clear();
        ASSERT_EQ(kProcKitOK, procKitContextCreate(&context, nullptr, kProcEngineApiVersion, 0));
        // The memory callbacks are set before any handle exists, so that the image buffers come
        // from KitMalloc and can later be given to KitFree.
        procKitContextSetCallback(context, kProcCallbackMalloc, reinterpret_cast<void*>(&KitMalloc));
        procKitContextSetCallback(context, kProcCallbackFree, reinterpret_cast<void*>(&KitFree));
        procKitContextSetCallback(context, kProcCallbackOutputCompleted, reinterpret_cast<void*>(&KitCompletedCallback));
    }
    void TearDown() override
    {
        // Images taken out by the callback are not released with the handle, so they are freed
        // here.
        for (KitCompleted& entry : s_KitCompleted)
            KitFree(entry.image.buffer);
        // The handle was made from the context and goes first. It is null when a test never linked
        // successfully.
        if (handle)
            procKitHandleRelease(handle);
        procKitContextRelease(context);
    }
    // Builds the handle from the packages. With two packages, the second half of the generators
    // has to belong to the second one, because renaming relies on that split.
    void Link(const std::vector<std::vector<uint8_t>>& packages, std::vector<uint32_t> generators)
    {
        ProcKitLinkerContext* linkerContext = nullptr;
        ProcKitLinkerHandle* linker = nullptr;
        ASSERT_EQ(kProcKitOK, procKitLinkerContextCreate(&linkerContext, kProcLinkerApiVersion, kProcLinkerTarget));
        // Installed before the packages are pushed, because collisions have to be known by the
        // time the generators are renamed below.
        procKitLinkerContextSetCallback(linkerContext, kProcLinkerCallbackUIDCollision,
                                        reinterpret_cast<void*>(&KitCollision));
        ASSERT_EQ(kProcKitOK, procKitLinkerHandleCreate(&linker, linkerContext));
        for (const std::vector<uint8_t>& package : packages)
            ASSERT_EQ(kProcKitOK, substanceLinkerHandlePushAssemblyMemory(linker, package.data(), package.size()));
        // The first package keeps its identifiers and the second gets new ones. For {100, 101,
        // 100, 101} only entries 2 and 3 are rewritten; with one package there is normally no
        // collision and nothing changes.
        for (auto& collision : s_KitCollisions)
            for (uint32_t& generator : generators)
                if (generator == collision.first && &generator >= &generators[generators.size() / 2])
                    generator = collision.second;
        outputs.clear();
        for (uint32_t generator : generators)
        {
            ProcShuffleDescriptor descriptor = {};
            // Output channel c takes channel c of the same generator, so the pixels pass through
            // in their order.
            for (uint32_t c = 0; c < 4; ++c)
                descriptor.channels[c] = {generator, c, 0.0f, 0.0f};
            uint32_t created = 0;
            ASSERT_EQ(kProcKitOK, procKitLinkerHandleCreateShuffledOutput(linker, &created, 0, 0, 2, &descriptor));
            // Results are requested by the identifier created here, not by the generator's, and
            // outputs[i] belongs to generators[i].
            outputs.push_back(created);
        }
        // Starting from an empty selection, just the listed generators are added.
        ASSERT_EQ(kProcKitOK, substanceLinkerHandleSelectOutputs(linker, kProcLinkerSelectClear, 0));
        for (uint32_t generator : generators)
            ASSERT_EQ(kProcKitOK, substanceLinkerHandleSelectOutputs(linker, Substance_Linker_Select_Select, generator));
        const uint8_t* data = nullptr;
        size_t size = 0;
        ASSERT_EQ(kProcKitOK, substanceLinkerHandleLink(linker, &data, &size));
        // The linked data was handed out by the linker, so the handle is made from it before the
        // linker is released.
        ASSERT_EQ(kProcKitOK, substanceHandleInit(&handle, context, data, size, nullptr));
        procKitLinkerHandleRelease(linker);
        procKitLinkerContextRelease(linkerContext);
    }
    // Gives the earliest image with this identifier. After a second compute the newer one has to
    // be reached by position in the list.
    const KitCompleted* Find(uint32_t identifier)
    {
        for (const KitCompleted& entry : s_KitCompleted)
            if (entry.identifier == identifier)
                return &entry;
        return nullptr;
    }

    ProcKitContext* context = nullptr;
    // Stays null until Link succeeds, and the tear-down relies on that.
    ProcKitHandle* handle = nullptr;
    std::vector<uint32_t> outputs;
};
} // namespace

TEST_F(KitFixture, ComputesRequestedOutputsWithFullMipChain)
{
    Link({TwoOutputPackage()}, {100, 101});
    // Two outputs exist but only the first is pushed, so the compute may finish just one.
    ASSERT_EQ(kProcKitOK, procKitHandlePushOutputs(handle, kProcPushByIdentifier, &outputs[0], 1));
    ASSERT_EQ(kProcKitOK, procKitHandleCompute(handle, 0));
    ASSERT_EQ(1u, s_KitCompleted.size()); // only what was requested
    const KitCompleted* solid = Find(outputs[0]);
    ASSERT_NE(nullptr, solid);
    EXPECT_EQ(4, solid->image.width); // $outputsize (2, 2): 4 x 4
    EXPECT_EQ(4, solid->image.height);
    EXPECT_EQ(0, solid->image.mipmapCount); // the full chain
    // The levels lie one after another in a single buffer: 16, 4 and 1 pixels, with the second
    // level at byte 64 and the third at byte 80.
    const uint8_t* p = static_cast<const uint8_t*>(solid->image.buffer);
    // Every level (4x4, 2x2, 1x1) holds the tint's opaque red.
    for (int i = 0; i < 16 + 4 + 1; ++i)
    {
        EXPECT_EQ(255, p[i * 4 + 0]);
        EXPECT_EQ(0, p[i * 4 + 1]);
        EXPECT_EQ(255, p[i * 4 + 3]);
    }
}

TEST_F(KitFixture, InputsChangeWhatIsGenerated)
{
    Link({TwoOutputPackage()}, {100, 101});
    // Handle inputs in package order: size, seed, time, tint.
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    ASSERT_EQ(kProcKitOK, procKitHandlePushInput(handle, 0, 3, kProcInputFloat4, green));
    // The size input holds powers of two, so 3 and 1 ask for an image of 8 x 2.
    const int32_t size[4] = {3, 1, 0, 0};
    ASSERT_EQ(kProcKitOK, procKitHandlePushInput(handle, 0, 0, kProcInputInt2, size));
    // A value of the wrong kind, or for an input that does not exist, is refused.
    EXPECT_NE(kProcKitOK, procKitHandlePushInput(handle, 0, 3, kProcInputInt1, size));
    EXPECT_NE(kProcKitOK, procKitHandlePushInput(handle, 0, 9, kProcInputFloat1, green));
    ASSERT_EQ(kProcKitOK, procKitHandlePushOutputs(handle, kProcPushByIdentifier, outputs.data(), 2));
    ASSERT_EQ(kProcKitOK, procKitHandleCompute(handle, 0));
    const KitCompleted* solid = Find(outputs[0]);
    const KitCompleted* gradient = Find(outputs[1]);
    ASSERT_TRUE(solid && gradient);
    // These values also show that the two refused pushes left the earlier inputs as they were.
    EXPECT_EQ(8, solid->image.width);
    EXPECT_EQ(2, solid->image.height);
    EXPECT_EQ(0, static_cast<const uint8_t*>(solid->image.buffer)[0]);
    EXPECT_EQ(255, static_cast<const uint8_t*>(solid->image.buffer)[1]);
    // The gradient rises from left to right.
    const uint8_t* g = static_cast<const uint8_t*>(gradient->image.buffer);
    // Compares the first byte of pixels 0, 4 and 7 in the top row; the image is 8 pixels wide, so
    // 7 is the last one.
    EXPECT_LT(g[0], g[4 * 4]);
    EXPECT_LT(g[4 * 4], g[7 * 4]);
    // Time moves the gradient's phase.
    const uint8_t before = g[0];
    const float time[4] = {1.0f, 0, 0, 0};
    ASSERT_EQ(kProcKitOK, procKitHandlePushInput(handle, 0, 2, kProcInputFloat1, time));
    ASSERT_EQ(kProcKitOK, procKitHandlePushOutputs(handle, kProcPushByIdentifier, &outputs[1], 1));
    ASSERT_EQ(kProcKitOK, procKitHandleCompute(handle, 0));
    // The first compute gave two images and this one gives one, because only the gradient was
    // requested again.
    ASSERT_EQ(3u, s_KitCompleted.size());
    // The newest image is taken from the end of the list, since Find would return the gradient of
    // the first round.
    EXPECT_NE(before, static_cast<const uint8_t*>(s_KitCompleted.back().image.buffer)[0]);
}

TEST_F(KitFixture, ValuesThatAreNotFiniteCountAsZero)
{
    Link({TwoOutputPackage()}, {100, 101});
    // The first round uses the package's default inputs and serves as the zero-time picture for
    // the gradient.
    ASSERT_EQ(kProcKitOK, procKitHandlePushOutputs(handle, kProcPushByIdentifier, outputs.data(), 2));
    ASSERT_EQ(kProcKitOK, procKitHandleCompute(handle, 0));
    const std::vector<uint8_t> atZero(static_cast<const uint8_t*>(Find(outputs[1])->image.buffer),
                                      static_cast<const uint8_t*>(Find(outputs[1])->image.buffer) + 16 * 4);
    // One of each kind that is not finite, next to a finite alpha. Clamping infinity to 1 would
    // give a green of 255, so the expected 0 tells the two treatments apart.
    const float tint[4] = {std::nanf(""), INFINITY, -INFINITY, 1.0f};
    const float time[4] = {std::nanf(""), 0, 0, 0};
    ASSERT_EQ(kProcKitOK, procKitHandlePushInput(handle, 0, 3, kProcInputFloat4, tint));
    ASSERT_EQ(kProcKitOK, procKitHandlePushInput(handle, 0, 2, kProcInputFloat1, time));
    ASSERT_EQ(kProcKitOK, procKitHandlePushOutputs(handle, kProcPushByIdentifier, outputs.data(), 2));
    ASSERT_EQ(kProcKitOK, procKitHandleCompute(handle, 0));
    ASSERT_EQ(4u, s_KitCompleted.size());
    // Entries 0 and 1 are from the first round, so the results of the second start at 2.
    const uint8_t* solid = static_cast<const uint8_t*>(s_KitCompleted[2].image.buffer);
    const uint8_t* gradient = static_cast<const uint8_t*>(s_KitCompleted[3].image.buffer);
    EXPECT_EQ(outputs[0], s_KitCompleted[2].identifier);
    EXPECT_EQ(0, solid[0]);
    EXPECT_EQ(0, solid[1]);
    EXPECT_EQ(0, solid[2]);
    EXPECT_EQ(255, solid[3]);
    EXPECT_EQ(atZero, std::vector<uint8_t>(gradient, gradient + 16 * 4));
}

TEST_F(KitFixture, NoiseFollowsTheSeed)
{
    // A package with a single input, the seed, and a single noise output, so nothing else can
    // change the picture.
    std::vector<ProceduralPackageInput> inputs(1);
    inputs[0].identifier = 1;
    inputs[0].kind = kProcInputInt1;
    inputs[0].name = "$randomseed";
    std::vector<ProceduralPackageOutput> noise(1);
    noise[0].identifier = 2;
    noise[0].generator = kProcGenNoise;
    Link({WriteProceduralPackage(inputs, noise)}, {2});
    std::vector<std::vector<uint8_t>> images;
    // The repeated 7 shows that a seed gives the same noise again, and 8 that another seed changes
    // it.
    for (int seed : {7, 7, 8})
    {
        const int32_t value[4] = {seed, 0, 0, 0};
        ASSERT_EQ(kProcKitOK, procKitHandlePushInput(handle, 0, 0, kProcInputInt1, value));
        ASSERT_EQ(kProcKitOK, procKitHandlePushOutputs(handle, kProcPushByIdentifier, outputs.data(), 1));
        ASSERT_EQ(kProcKitOK, procKitHandleCompute(handle, 0));
        const uint8_t* p = static_cast<const uint8_t*>(s_KitCompleted.back().image.buffer);
        // The pixels are copied for the comparison after the loop: 16 * 16 pixels of four bytes,
        // 1024 in all.
        images.emplace_back(p, p + 16 * 16 * 4);
    }
    EXPECT_EQ(images[0], images[1]);
    EXPECT_NE(images[0], images[2]);
}

TEST_F(KitFixture, SecondPackageWithTheSameIdentifiersIsRenamed)
{
    // The same package twice means that every identifier in the second is already taken.
    Link({TwoOutputPackage(), TwoOutputPackage()}, {100, 101, 100, 101});
    // Four inputs and two generators of the second package collide.
    ASSERT_EQ(6u, s_KitCollisions.size());
    for (auto& collision : s_KitCollisions)
        EXPECT_NE(collision.first, collision.second);
    ProcKitInputDesc desc = {};
    // Both packages keep their own four inputs, so the handle has indices 0 to 7 and 8 is the
    // first past the end.
    EXPECT_EQ(kProcKitOK, procKitHandleGetInputDesc(handle, 7, &desc));
    EXPECT_EQ(kProcKitRangeEnd, procKitHandleGetInputDesc(handle, 8, &desc));
}

TEST_F(KitFixture, BadPackagesAndShufflesAreRefused)
{
    // Each bad package differs from this one in a single way, so every refusal has one cause.
    const std::vector<uint8_t> good = TwoOutputPackage();
    std::vector<std::vector<uint8_t>> bad;
    bad.emplace_back(good.begin(), good.begin() + 3);       // shorter than the magic
    bad.emplace_back(good.begin(), good.end() - 1);         // truncated
    bad.push_back(good);
    bad.back()[0] = 'X';                                     // wrong magic
    bad.push_back(good);
    bad.back()[4] = 0xFF;                                    // input count past the end
    bad.push_back(good);
    bad.back().push_back(0);                                 // trailing bytes
    ProcKitLinkerContext* linkerContext = nullptr;
    ProcKitLinkerHandle* linker = nullptr;
    ASSERT_EQ(kProcKitOK, procKitLinkerContextCreate(&linkerContext, kProcLinkerApiVersion, kProcLinkerTarget));
    ASSERT_EQ(kProcKitOK, procKitLinkerHandleCreate(&linker, linkerContext));
    for (size_t i = 0; i < bad.size(); ++i)
        EXPECT_NE(kProcKitOK, substanceLinkerHandlePushAssemblyMemory(linker, bad[i].data(), bad[i].size())) << i;
    const uint8_t* data = nullptr;
    size_t size = 0;
    EXPECT_NE(kProcKitOK, substanceLinkerHandleLink(linker, &data, &size)); // nothing was pushed
    // The linker has to stay usable after the refusals, so the intact package goes into the same
    // one.
    ASSERT_EQ(kProcKitOK, substanceLinkerHandlePushAssemblyMemory(linker, good.data(), good.size()));
    ProcShuffleDescriptor descriptor = {};
    // All four channels name an existing generator, which leaves the format as the only thing
    // wrong in the first attempt.
    for (uint32_t c = 0; c < 4; ++c)
        descriptor.channels[c] = {100, c, 0.0f, 0.0f};
    uint32_t created = 0;
    // Compressed output formats are not generated by this kit.
    EXPECT_EQ(kProcKitUnsupported, procKitLinkerHandleCreateShuffledOutput(linker, &created, 7, 0, 2, &descriptor));
    // One unknown source among the four channels is enough for a refusal, even with a supported
    // format.
    descriptor.channels[3].sourceIdentifier = 555;
    EXPECT_EQ(kProcKitUnknownIdentifier,
              procKitLinkerHandleCreateShuffledOutput(linker, &created, 0, 0, 2, &descriptor));
    EXPECT_NE(kProcKitOK, substanceLinkerHandleSelectOutputs(linker, Substance_Linker_Select_Select, 555));
    procKitLinkerHandleRelease(linker);
    procKitLinkerContextRelease(linkerContext);
    // Linked data whose stored size disagrees with the given size is refused.
    std::vector<uint8_t> junk(64, 0);
    // The right magic gets the data past the first check, but the size stored after it reads as
    // zero and not 64.
    std::memcpy(junk.data(), "KLK1", 4);
    EXPECT_NE(kProcKitOK, substanceHandleInit(&handle, context, junk.data(), junk.size(), nullptr));
    // The handle must stay null after a failed start, or the tear-down would try to release it.
    EXPECT_EQ(nullptr, handle);
}
