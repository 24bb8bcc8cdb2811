#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Kinvora/AnimatorMemory.h"
#include "Tests/Animation/ControllerFixture.h"
#include "Tools/DataBuilder/SampleAvatars.h"

namespace animator_memory_tests
{
using namespace controller_fixture;

int32_t AmWordAt(const uint8_t* bytes, uint32_t position)
{
    int32_t word;
    std::memcpy(&word, bytes + position, 4);
    return word;
}

// Where the link stored at `position` of the block points (0 for none).
uint32_t AmTarget(const uint8_t* bytes, uint32_t position)
{
    const int32_t offset = AmWordAt(bytes, position);
    return offset ? uint32_t(int32_t(position) + offset) : 0;
}

// The working memory of one animator of the two-state controller on the
// chain rig, in scattered allocator blocks, as the core makes it.
struct AmLiveMemory
{
    memory::ChainedAllocator allocator{256};
    ControllerConstant* controller = nullptr;
    AvatarEvalMemory* root = nullptr;

    explicit AmLiveMemory(bool withParameters)
    {
        AvatarPathTable paths;
        AvatarConstant* avatar = BuildSampleAvatarConstant(kSampleAvatarChain, allocator, paths);
        controller = TwoStateController(allocator);
        if (!withParameters)
        {
            controller->m_Values.Set(CreateValueArrayConstant(nullptr, 0, allocator));
            controller->m_DefaultValues.Set(nullptr);
        }
        ControllerClipSet* clips = CreateControllerClipSet(*controller, allocator);
        root = CreateAvatarEvalMemory(avatar, allocator);
        ControllerMemory* memory = CreateControllerMemory(*controller, *avatar, *clips, nullptr, allocator);
        root->m_ControllerMemory.Set(memory);
    }
};

// The block holds the root at 0, the controller memory right after it, and
// every member at the offset the recorder relies on; the two per-layer
// arrays share one count.
TEST(AnimatorMemory, TheBlockIsLaidOutDepthFirstAtTheFixedOffsets)
{
    AmLiveMemory live(true);
    ControllerMemory& c = *live.root->m_ControllerMemory;
    ASSERT_EQ(1u, c.m_LayerCount);
    ASSERT_EQ(1u, c.m_StateMachineCount);
    c.m_LayerWeights[0] = 0.75f;
    StateMachineMemory& machine = *c.m_StateMachineMemory[0];
    machine.m_CurrentStateIndex = 1;
    machine.m_TransitionTime = 0.5f;
    machine.m_InTransition = true;
    c.m_Values->m_FloatValues[0] = 2.5f;
    live.root->m_PivotWeight = 0.25f;

    memory::ChainedAllocator blocks(4096);
    uint32_t size = 0;
    AvatarEvalMemory* blob = SnapshotAvatarMemory(*live.root, blocks, size);
    ASSERT_NE(nullptr, blob);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(blob);

    const uint32_t controllerAt = AmTarget(b, 0);
    EXPECT_EQ(192u, controllerAt) << "the root is 192 bytes and the controller memory follows it";
    float pivotWeight;
    std::memcpy(&pivotWeight, b + 176, 4);
    EXPECT_EQ(0.25f, pivotWeight);
    EXPECT_EQ(1, AmWordAt(b, controllerAt + 0)) << "state machine count";
    EXPECT_EQ(1, AmWordAt(b, controllerAt + 12)) << "layer count";
    // Depth first: the state machine links and what they reach come before
    // the blending states, which come before the layer weights and values.
    const uint32_t machines = AmTarget(b, controllerAt + 4);
    const uint32_t blending = AmTarget(b, controllerAt + 16);
    const uint32_t weights = AmTarget(b, controllerAt + 24);
    const uint32_t values = AmTarget(b, controllerAt + 32);
    EXPECT_EQ(controllerAt + 40, machines);
    EXPECT_LT(machines, blending);
    EXPECT_LT(blending, weights);
    EXPECT_LT(weights, values);
    float weight;
    std::memcpy(&weight, b + weights, 4);
    EXPECT_EQ(0.75f, weight);
    const uint32_t machineAt = AmTarget(b, machines);
    EXPECT_EQ(1, AmWordAt(b, machineAt + 24)) << "current state";
    EXPECT_EQ(1, b[machineAt + 49]) << "in transition";
    EXPECT_EQ(0, b[machineAt + 48]);
    EXPECT_EQ(1, AmWordAt(b, values + 24)) << "one float parameter";
    float speed;
    std::memcpy(&speed, b + AmTarget(b, values + 28), 4);
    EXPECT_EQ(2.5f, speed);
    // Links are offsets with a zero second word, never addresses.
    EXPECT_EQ(0, AmWordAt(b, 4));
    EXPECT_EQ(0, AmWordAt(b, controllerAt + 36));
}

// One byte copy moves the block: read at its new address it gives the same
// weights, parameters and state indices, and copied again it gives the
// same bytes.
TEST(AnimatorMemory, ACopiedBlockIsReadAtItsNewAddress)
{
    AmLiveMemory live(true);
    ControllerMemory& c = *live.root->m_ControllerMemory;
    c.m_LayerWeights[0] = 0.4f;
    c.m_StateMachineMemory[0]->m_CurrentStateIndex = 1;
    c.m_StateMachineMemory[0]->m_NextStateIndex = 0;
    c.m_Values->m_FloatValues[0] = -3.0f;
    c.m_Values->m_BoolValues[0] = true;
    StateMemory& walk = *c.m_StateMachineMemory[0]->m_StateMemoryArray[1];
    walk.m_PreviousTime = 0.3f;

    memory::ChainedAllocator blocks(4096);
    uint32_t size = 0;
    AvatarEvalMemory* blob = SnapshotAvatarMemory(*live.root, blocks, size);
    ASSERT_NE(nullptr, blob);
    std::vector<uint8_t> original(reinterpret_cast<uint8_t*>(blob), reinterpret_cast<uint8_t*>(blob) + size);

    // Somewhere else, with the first block overwritten.
    alignas(16) static uint8_t elsewhere[8192];
    ASSERT_LE(size + 32, sizeof(elsewhere));
    auto* moved = reinterpret_cast<AvatarEvalMemory*>(elsewhere + 32);
    std::memcpy(moved, blob, size);
    std::memset(blob, 0xCD, size);

    const ControllerMemory& m = *moved->m_ControllerMemory;
    EXPECT_EQ(0.4f, m.m_LayerWeights[0]);
    EXPECT_EQ(1u, m.m_StateMachineMemory[0]->m_CurrentStateIndex);
    EXPECT_EQ(0u, m.m_StateMachineMemory[0]->m_NextStateIndex);
    EXPECT_EQ(0.3f, m.m_StateMachineMemory[0]->m_StateMemoryArray[1]->m_PreviousTime);
    EXPECT_EQ(-3.0f, m.m_Values->m_FloatValues[0]);
    EXPECT_TRUE(m.m_Values->m_BoolValues[0]);
    EXPECT_EQ(m.m_LayerCount, 1u);

    dynamic_array<uint8_t> again(kMemDynamicArray);
    BlobBytes(*moved, again);
    EXPECT_EQ(original, std::vector<uint8_t>(again.begin(), again.end()));
}

// A controller without parameters: the value array's counts are all 0 and
// its links null, and nothing follows it in the block.
TEST(AnimatorMemory, NoParametersGiveAnEmptyValueArrayAndNoValueBytes)
{
    AmLiveMemory live(false);
    memory::ChainedAllocator blocks(4096);
    uint32_t size = 0;
    AvatarEvalMemory* blob = SnapshotAvatarMemory(*live.root, blocks, size);
    ASSERT_NE(nullptr, blob);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(blob);
    const uint32_t values = AmTarget(b, AmTarget(b, 0) + 32);
    ASSERT_NE(0u, values);
    for (uint32_t word = 0; word < sizeof(ValueArray) / 4; ++word)
        EXPECT_EQ(0, AmWordAt(b, values + 4 * word)) << "word " << word;
    EXPECT_EQ(values + uint32_t(sizeof(ValueArray)), size) << "the value array is the last thing in the block";
}
} // namespace animator_memory_tests
