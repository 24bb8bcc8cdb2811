#include <string>
#include <vector>

#include <zlib.h>

#include "Runtime/Kinvora/AvatarRootSearch.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Tests/Animation/AnimationTestSupport.h"

namespace avatar_root_search_tests
{
using namespace kinvora;

uint32_t RsCrc(const std::string& text)
{
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size())));
}

class AvatarRootSearchTest : public AnimationTest
{
protected:
    // The skeleton: the root, "A" with "A/B", "A/C", "A/D", and "E"; node
    // identifiers are path hashes, name identifiers the hashes of the names.
    void SetUp() override
    {
        AnimationTest::SetUp();
        const std::vector<std::pair<std::string, int>> nodes = {{"", -1},   {"A", 0},   {"A/B", 1},
                                                                {"A/C", 1}, {"A/D", 1}, {"E", 0}};
        m_Skeleton = CreateSkeleton(uint32_t(nodes.size()), 0, m_Allocator);
        for (size_t k = 0; k < nodes.size(); ++k)
        {
            m_Skeleton->m_Node[k].m_ParentId = nodes[k].second;
            m_Skeleton->m_ID[k] = RsCrc(nodes[k].first);
            const std::string& path = nodes[k].first;
            m_NameIDs.push_back(RsCrc(path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1)));
        }
    }

    // (name, parent index) in creation order; the transforms.
    std::vector<Transform*> Scene(const std::vector<std::pair<const char*, int>>& nodes)
    {
        std::vector<Transform*> transforms;
        for (const auto& node : nodes)
        {
            Transform* t = TransformOf(*MakeGameObject(node.first));
            if (node.second >= 0)
                t->Reparent(transforms[size_t(node.second)], kReparentNoOptions);
            transforms.push_back(t);
        }
        return transforms;
    }

    Transform* ByPath(Transform& root) { return FindAvatarRoot(*m_Skeleton, m_NameIDs.data(), 6, root, true); }

    memory::ChainedAllocator m_Allocator{4096};
    Skeleton* m_Skeleton = nullptr;
    std::vector<uint32_t> m_NameIDs;
};

// The running hash of a path equals zlib's CRC-32 of the whole path text,
// with no "/" before the first name; the root's hash is 0.
TEST_F(AvatarRootSearchTest, PathHashesContinueFromTheParentsState)
{
    EXPECT_EQ(0u, PathHashOfState(kPathHashInitialState));
    const uint32_t a = AppendPathHash(kPathHashInitialState, "A");
    EXPECT_EQ(RsCrc("A"), PathHashOfState(a));
    EXPECT_EQ(RsCrc("A/B"), PathHashOfState(AppendPathHash(a, "B")));
    EXPECT_EQ(RsCrc("A/B/Hand L"), PathHashOfState(AppendPathHash(AppendPathHash(a, "B"), "Hand L")));
}

// The skeleton's root is the game object itself, its children in skeleton
// order or shuffled: every node matches below the game object, which is
// scored first and wins.
TEST_F(AvatarRootSearchTest, ShuffledChildrenStillMatchEveryNode)
{
    struct Case
    {
        const char* label;
        std::vector<std::pair<const char*, int>> scene;
    };
    const Case cases[] = {
        {"skeleton order", {{"Character", -1}, {"A", 0}, {"B", 1}, {"C", 1}, {"D", 1}, {"E", 0}}},
        {"shuffled", {{"Character", -1}, {"E", 0}, {"A", 0}, {"D", 2}, {"B", 2}, {"C", 2}}},
        {"reversed with strangers",
         {{"Character", -1}, {"X", 0}, {"E", 0}, {"A", 0}, {"D", 3}, {"Y", 3}, {"C", 3}, {"B", 3}}},
    };
    for (const Case& c : cases)
    {
        std::vector<Transform*> t = Scene(c.scene);
        EXPECT_EQ(5, CountMatchingSkeletonNodes(*t[0], *m_Skeleton, 0, kPathHashInitialState)) << c.label;
        EXPECT_EQ(t[0], ByPath(*t[0])) << c.label;
    }
}

// Below the game object: the transform whose descendants match best, the
// earlier one in pre-order on a tie; nothing matching gives null.
TEST_F(AvatarRootSearchTest, TheBestCandidateWinsAndTheEarlierOneOnATie)
{
    std::vector<Transform*> nested =
        Scene({{"Character", -1}, {"Mesh", 0}, {"Rig", 0}, {"A", 2}, {"B", 3}, {"C", 3}, {"E", 2}, {"A", 1}});
    EXPECT_EQ(nested[2], ByPath(*nested[0])) << "Rig matches 4 nodes, Mesh 1";

    std::vector<Transform*> tie =
        Scene({{"Character", -1}, {"Rig1", 0}, {"A", 1}, {"B", 2}, {"Rig2", 0}, {"E", 4}, {"A", 4}});
    EXPECT_EQ(2, CountMatchingSkeletonNodes(*tie[1], *m_Skeleton, 0, kPathHashInitialState));
    EXPECT_EQ(2, CountMatchingSkeletonNodes(*tie[4], *m_Skeleton, 0, kPathHashInitialState));
    EXPECT_EQ(tie[1], ByPath(*tie[0]));

    std::vector<Transform*> none = Scene({{"Character", -1}, {"X", 0}, {"B", 1}});
    EXPECT_EQ(nullptr, ByPath(*none[0]));
}

// Flattened hierarchies are matched by the names of direct children only.
TEST_F(AvatarRootSearchTest, ByNameOnlyDirectChildrenCount)
{
    std::vector<Transform*> t =
        Scene({{"Character", -1}, {"Body", 0}, {"A", 1}, {"E", 1}, {"B", 1}, {"Q", 0}, {"A", 5}, {"C", 6}, {"D", 6}});
    EXPECT_EQ(3, CountChildrenMatchingNameIDs(*t[1], *m_Skeleton, m_NameIDs.data(), 6));
    EXPECT_EQ(1, CountChildrenMatchingNameIDs(*t[5], *m_Skeleton, m_NameIDs.data(), 6));
    EXPECT_EQ(t[1], FindAvatarRoot(*m_Skeleton, m_NameIDs.data(), 6, *t[0], false));
    // Name identifiers are read only as far as both they and the nodes go.
    EXPECT_EQ(1, CountChildrenMatchingNameIDs(*t[1], *m_Skeleton, m_NameIDs.data(), 2));
}

// A node whose stored parent is itself or a later node does not send the
// count round in circles.
TEST_F(AvatarRootSearchTest, DamagedParentsEndTheWalk)
{
    m_Skeleton->m_Node[1].m_ParentId = 1;
    m_Skeleton->m_Node[2].m_ParentId = 4;
    std::vector<Transform*> t = Scene({{"Character", -1}, {"A", 0}, {"B", 1}, {"E", 0}});
    EXPECT_EQ(1, CountMatchingSkeletonNodes(*t[0], *m_Skeleton, 0, kPathHashInitialState)) << "only E hangs off 0";
}
} // namespace avatar_root_search_tests
