#include <string>

#include "Tests/Core/Transform/TransformTestSupport.h"

using Korva::GameObject;

class TransformNamePathTest : public TransformTest
{
protected:
    // Main <- (A, A <- B), and a separate root MainCamera.
    void SetUp() override
    {
        TransformTest::SetUp();
        main = TransformOf(*MakeGameObject("Main"));
        firstA = MakeChild("A", main);
        secondA = MakeChild("A", main);
        b = MakeChild("B", secondA);
        camera = TransformOf(*MakeGameObject("MainCamera"));
    }
    Transform* main = nullptr;
    Transform* firstA = nullptr;
    Transform* secondA = nullptr;
    Transform* b = nullptr;
    Transform* camera = nullptr;
};

TEST_F(TransformNamePathTest, FindChildByPathBelowATransform)
{
    struct Case
    {
        Transform* start;
        const char* path;
        Transform* expected;
    };
    const Case cases[] = {
        {main, "", main},                               // empty path: the transform itself
        {b, "..", secondA},                             // the father
        {main, "..", nullptr},                          // a root has none
        {main, "../A", nullptr},                        // nothing above a root
        {b, "../../A", firstA},                         // up twice, then the first A
        {main, "A/B", b},                               // equal sibling names are all tried
        {main, "A/", firstA},                           // an empty rest is the child itself
        {main, "A", firstA},      {main, "B", nullptr}, // only direct children match a component
        {main, "A/B/C", nullptr}, {b, "/Main/A/B", b},  // absolute: searched from the roots
        {main, "..A", nullptr},                         // two dots and a name is a plain name
        {nullptr, "A", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Transform::FindChildByPath(c.start, c.path), c.expected) << "'" << c.path << "'";
}

TEST_F(TransformNamePathTest, FindGameObjectByPathOverTheActiveObjects)
{
    struct Case
    {
        const char* path;
        Transform* expected;
    };
    const Case cases[] = {
        {"Main", main},    {"/Main", main},           {"MainCamera", camera}, {"Mai", nullptr}, {"A/B", b},
        {"/A/B", nullptr}, {"Main/A/B", b},           {"/", nullptr},         {"", nullptr},    {"Main/", main},
        {"B", b},          {"Main/Missing", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindGameObjectByPath(c.path), c.expected) << "'" << c.path << "'";
}

TEST_F(TransformNamePathTest, InactiveGameObjectsAreNeverFound)
{
    b->GetGameObject().Deactivate(0);
    EXPECT_EQ(FindGameObjectByPath("Main/A/B"), nullptr);
    EXPECT_EQ(FindGameObjectByPath("B"), nullptr);
    // Below a transform the search still walks the children.
    EXPECT_EQ(Transform::FindChildByPath(main, "A/B"), b);

    main->GetGameObject().Deactivate(0);
    EXPECT_EQ(FindGameObjectByPath("Main"), nullptr);
    EXPECT_EQ(FindGameObjectByPath("A"), nullptr);
}

TEST_F(TransformNamePathTest, TaggedGameObjectsAreSearchedFirst)
{
    Transform* untagged = TransformOf(*MakeGameObject("Twin"));
    Transform* tagged = TransformOf(*MakeGameObject("Twin"));
    EXPECT_EQ(FindGameObjectByPath("Twin"), untagged);
    tagged->GetGameObject().SetTag(5);
    EXPECT_EQ(FindGameObjectByPath("Twin"), tagged);
}

TEST_F(TransformNamePathTest, BuildingAPathUpToARoot)
{
    EXPECT_EQ(BuildTransformPath(b, main), "A/B");
    EXPECT_EQ(BuildTransformPath(b, b->GetTopmost()), "A/B");
    EXPECT_EQ(BuildTransformPath(b, nullptr), "Main/A/B");
    EXPECT_EQ(BuildTransformPath(main, main), "");
    EXPECT_EQ(BuildTransformPath(nullptr, main), "");

    std::string path;
    AppendPathComponent(path, "A");
    AppendPathComponent(path, "B");
    EXPECT_EQ(path, "A/B");
    EXPECT_EQ(Transform::FindChildByPath(main, BuildTransformPath(b, main).c_str()), b);
}

TEST_F(TransformTest, PathSearchNestsAtMost2000Deep)
{
    // A chain of 2001 game objects below a root, all named "n".
    Transform* root = TransformOf(*MakeGameObject("root"));
    Transform* leaf = root;
    for (int i = 0; i < 2001; ++i)
    {
        Transform* t = TransformOf(*MakeGameObject("n"));
        ASSERT_TRUE(t->Reparent(leaf, kReparentNoOptions));
        leaf = t;
    }
    std::string path = "n";
    for (int i = 1; i < 2000; ++i)
        path += "/n";
    EXPECT_EQ(Transform::FindChildByPath(root, path.c_str()), leaf->GetFather());
    path += "/n"; // 2001 components
    EXPECT_EQ(Transform::FindChildByPath(root, path.c_str()), nullptr);
    // The depth counter is back at zero afterwards.
    EXPECT_EQ(Transform::FindChildByPath(root, "n/n"), root->GetChild(0)->GetChild(0));
}
