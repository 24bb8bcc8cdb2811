// Cloning: copies made by the engine's own passes, with references inside
// the copied set pointing at the copies.
#include "Runtime/Core/Serialize/SerializeUtility.h"
#include "Runtime/Player/Loading/CloneObject.h"
#include "SerializeTestSupport.h"

namespace
{
Transform* T(Korva::Component* c)
{
    // The cast is unchecked, so callers must pass a component already known to be a Transform; the
    // tests here use index 0, where MakeScene puts it.
    return static_cast<Transform*>(c);
}

// Plain pointers for reading the source objects back after a clone; the struct frees nothing
// itself.
struct Scene
{
    Korva::GameObject* parent;
    Korva::GameObject* root;
    Korva::GameObject* child;
    Transform* rootTransform;
    Transform* childTransform;
    TestBehaviour* rootBehaviour;
    TestBehaviour* childBehaviour;
    TestAsset* asset;
};

// parent / root (transform, behaviour -> child) / child (transform, behaviour -> asset)
Scene MakeScene()
{
    // The pointers start uninitialized, so each member has to be assigned before the return.
    Scene s;
    s.parent = MakeTestGameObject("Parent");
    Transform* parentTransform = AddTestTransform(*s.parent);
    s.root = MakeTestGameObject("Root");
    // The transform goes on before the behaviour, which fixes the component order the tests rely
    // on: index 0 is the transform, index 1 the behaviour.
    s.rootTransform = AddTestTransform(*s.root);
    s.rootBehaviour = AddTestComponent<TestBehaviour>(*s.root);
    s.child = MakeTestGameObject("Child");
    s.childTransform = AddTestTransform(*s.child);
    s.childBehaviour = AddTestComponent<TestBehaviour>(*s.child);
    SetTestParent(*s.rootTransform, parentTransform);
    SetTestParent(*s.childTransform, s.rootTransform);
    s.asset = static_cast<TestAsset*>(CreateObjectFromClassID(200, 0, kMemBaseObject, kCreateObjectDefault));
    s.asset->SetName("Stone");
    s.asset->m_Ints = {4, 5};
    // This target lies inside the subtree cloned from the root, so a clone has to redirect it.
    s.rootBehaviour->m_Target = PPtr<Object>(s.child);
    s.rootBehaviour->m_Number = 11;
    // The asset hangs off no game object in the hierarchy, so this is the reference that must
    // survive a clone unchanged.
    s.childBehaviour->m_Target = PPtr<Object>(s.asset);
    // A non-zero offset lets tests tell a copied position from a default one, and a moved copy
    // from its untouched source.
    s.childTransform->SetLocalPosition(Vector3f(3, 0, 0));
    return s;
}
} // namespace

class CloneTest : public SerializeTest
{
protected:
    void SetUp() override { SerializeTest::SetUp(); }
    void TearDown() override { SerializeTest::TearDown(); }
};

TEST_F(CloneTest, CloningAComponentCopiesItsWholeSubtreeAndRemapsInsideIt)
{
    Scene s = MakeScene();
    // Counted after the scene is built, so the difference covers only what the clone creates.
    const size_t before = GetObjectTableSize();
    TestBehaviour* copy = CastToClass<TestBehaviour>(CloneObject(*s.rootBehaviour));
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(s.rootBehaviour, copy);
    // Copying the parent's game object and transform and the asset as well would give 9 instead of
    // 6.
    EXPECT_EQ(before + 6, GetObjectTableSize()) << "two game objects, two transforms, two behaviours";

    Korva::GameObject* rootCopy = copy->GetGameObjectPtr();
    ASSERT_NE(nullptr, rootCopy);
    EXPECT_STREQ("Root(Clone)", rootCopy->GetName());
    EXPECT_STREQ("Root", s.root->GetName());
    // A fatal check, because indices 0 and 1 are read straight after it.
    ASSERT_EQ(2, rootCopy->GetComponentCount());
    EXPECT_EQ(4, rootCopy->GetComponentClassIDAtIndex(0));
    EXPECT_EQ(201, rootCopy->GetComponentClassIDAtIndex(1));
    Transform* rootCopyTransform = T(rootCopy->GetComponentPtrAtIndex(0));
    EXPECT_EQ(nullptr, rootCopyTransform->GetFather()) << "the source's parents are not copied";

    ASSERT_EQ(1, rootCopyTransform->GetChildCount());
    Transform* childCopyTransform = rootCopyTransform->GetChild(0);
    ASSERT_NE(nullptr, childCopyTransform);
    EXPECT_NE(s.childTransform, childCopyTransform);
    Korva::GameObject* childCopy = childCopyTransform->GetGameObjectPtr();
    EXPECT_STREQ("Child", childCopy->GetName()) << "only the returned copy is renamed";
    EXPECT_EQ(3, childCopyTransform->GetLocalPosition().x);
    EXPECT_EQ(rootCopyTransform, childCopyTransform->GetFather());

    EXPECT_EQ(11, copy->m_Number);
    // Had the reference been copied verbatim, it would still hold the id of s.child.
    EXPECT_EQ(childCopy->GetInstanceID(), copy->m_Target.GetInstanceID()) << "a reference inside names the copy";
    TestBehaviour* childBehaviourCopy = static_cast<TestBehaviour*>(childCopy->GetComponentPtrAtIndex(1));
    EXPECT_EQ(s.asset->GetInstanceID(), childBehaviourCopy->m_Target.GetInstanceID())
        << "a reference outside still names the source";
    // Comparing the whole vector checks the count as well as the mode: one post-load, with mode 4.
    // The source must record none.
    EXPECT_EQ(std::vector<int>({4}), copy->postLoadModes);
    EXPECT_TRUE(s.rootBehaviour->postLoadModes.empty());
}

TEST_F(CloneTest, CloningAnAssetCopiesOnlyThatObject)
{
    Scene s = MakeScene();
    const size_t before = GetObjectTableSize();
    TestAsset* copy = CastToClass<TestAsset>(CloneObject(*s.asset));
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(before + 1, GetObjectTableSize());
    EXPECT_STREQ("Stone(Clone)", copy->GetName());
    EXPECT_EQ(std::vector<int32_t>({4, 5}), copy->m_Ints);
    EXPECT_LT(copy->GetInstanceID(), 0) << "copies get run-time ids";
    EXPECT_EQ(std::vector<int>({4}), copy->postLoadModes);
}

TEST_F(CloneTest, InstantiatePlacesTheCopyBeforeItIsPostLoaded)
{
    Scene s = MakeScene();
    Korva::GameObject* copy =
        CastToClass<Korva::GameObject>(InstantiateObject(*s.child, Vector3f(1, 2, 3), Quaternionf()));
    ASSERT_NE(nullptr, copy);
    Transform* transform = T(copy->GetComponentPtrAtIndex(0));
    // The requested position replaces the source's offset of 3; adding the two would give x = 4.
    EXPECT_EQ(1, transform->GetPosition().x);
    EXPECT_EQ(3, transform->GetPosition().z);
    EXPECT_STREQ("Child(Clone)", copy->GetName());
    EXPECT_EQ(3, s.childTransform->GetLocalPosition().x);

    // The table links the two steps: instantiation fills it, and PostLoadClonedObjects uses it to
    // find the copies still waiting for their post-load.
    TempRemapTable table;
    Object* unposted = InstantiateObjectWithTable(*s.asset, Vector3f(0, 0, 0), Quaternionf(), table);
    ASSERT_NE(nullptr, unposted);
    EXPECT_TRUE(static_cast<TestAsset*>(unposted)->postLoadModes.empty());
    PostLoadClonedObjects(table);
    EXPECT_EQ(std::vector<int>({4}), static_cast<TestAsset*>(unposted)->postLoadModes);
}

TEST_F(CloneTest, CopyBySerializationKeepsReferencesAndChecksTypes)
{
    Scene s = MakeScene();
    // The destination already exists on another game object, so this copy overwrites a live
    // component instead of creating one.
    TestBehaviour* other = AddTestComponent<TestBehaviour>(*s.parent);
    EXPECT_TRUE(CopyObjectBySerialization(*s.childBehaviour, *other));
    EXPECT_EQ(s.asset->GetInstanceID(), other->m_Target.GetInstanceID());
    EXPECT_EQ(std::vector<int>({4}), other->postLoadModes);

    // Capturing has to start before the failing call, or its message would be missed.
    OutputCapture capture;
    EXPECT_FALSE(CopyObjectBySerialization(*s.asset, *other));
    EXPECT_TRUE(capture.Contains("Source and Destination Types do not match"));
    // The id is the one left by the successful copy above, so an unchanged value shows the
    // rejected copy did not touch the destination's target.
    EXPECT_EQ(s.asset->GetInstanceID(), other->m_Target.GetInstanceID()) << "nothing copied";
}
