#include <gtest/gtest.h>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/CachedWriter.h"
#include "Runtime/Player/Behaviour/Behaviour.h"
#include "Runtime/Player/GameObjects/ComponentRequirements.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Player/Utilities/UserList.h"
#include "Tests/Player/PlayerObjectTest.h"

// Post-loads of the stand-in components ("Class:mode"), for the primitive
// tests.
std::vector<std::string>& StandInPostLoads()
{
    // Built on first use, so it exists no matter which source file's statics are initialised
    // first.
    static std::vector<std::string> log;
    return log;
}

namespace
{
std::vector<std::string> g_Deleted;

#define PLAYER_TEST_COMPONENT(Cls, Base, ID, Name, Abstract)                                                           \
    class Cls : public Base                                                                                            \
    {                                                                                                                  \
        DECLARE_OBJECT_CLASS(Cls, Base, ID, Name, Abstract)                                                            \
    public:                                                                                                            \
        Cls(MemLabel label, ObjectCreationMode mode) : Base(label, mode) {}                                            \
        ~Cls() override { g_Deleted.push_back(std::string(Name) + ":" + m_Tag); }                                      \
        void PostLoad(int mode) override                                                                               \
        {                                                                                                              \
            Base::PostLoad(mode);                                                                                      \
            StandInPostLoads().push_back(std::string(Name) + ":" + std::to_string(mode));                              \
        }                                                                                                              \
        std::string m_Tag;                                                                                             \
    };

// A base has to stand before the classes derived from it. Each id must be the one used for the
// same class in RecordRuleTestClasses.
PLAYER_TEST_COMPONENT(RendererT, Korva::Component, 25, "Renderer", true)
PLAYER_TEST_COMPONENT(MeshRendererT, RendererT, 23, "MeshRenderer", false)
PLAYER_TEST_COMPONENT(SpriteRendererT, RendererT, 212, "SpriteRenderer", false)
PLAYER_TEST_COMPONENT(MeshFilterT, Korva::Component, 33, "MeshFilter", false)
PLAYER_TEST_COMPONENT(RigidbodyT, Korva::Component, 54, "Rigidbody", false)
PLAYER_TEST_COMPONENT(ColliderT, Korva::Component, 56, "Collider", true)
PLAYER_TEST_COMPONENT(BoxColliderT, ColliderT, 65, "BoxCollider", false)
PLAYER_TEST_COMPONENT(SphereColliderT, ColliderT, 135, "SphereCollider", false)
PLAYER_TEST_COMPONENT(CapsuleColliderT, ColliderT, 136, "CapsuleCollider", false)
PLAYER_TEST_COMPONENT(MeshColliderT, ColliderT, 64, "MeshCollider", false)
PLAYER_TEST_COMPONENT(JointT, Korva::Component, 57, "Joint", true)
PLAYER_TEST_COMPONENT(HingeJointT, JointT, 59, "HingeJoint", false)
PLAYER_TEST_COMPONENT(Rigidbody2DT, Korva::Component, 50, "Rigidbody2D", false)
PLAYER_TEST_COMPONENT(Collider2DT, Korva::Component, 53, "Collider2D", true)
PLAYER_TEST_COMPONENT(BoxCollider2DT, Collider2DT, 61, "BoxCollider2D", false)
PLAYER_TEST_COMPONENT(Joint2DT, Korva::Component, 229, "Joint2D", true)
PLAYER_TEST_COMPONENT(HingeJoint2DT, Joint2DT, 233, "HingeJoint2D", false)
PLAYER_TEST_COMPONENT(AudioBehaviourT, Korva::Component, 180, "AudioBehaviour", true)
PLAYER_TEST_COMPONENT(AudioListenerT, AudioBehaviourT, 81, "AudioListener", false)
PLAYER_TEST_COMPONENT(AudioSourceT, AudioBehaviourT, 82, "AudioSource", false)
PLAYER_TEST_COMPONENT(AudioLowPassFilterT, Korva::Component, 169, "AudioLowPassFilter", false)
PLAYER_TEST_COMPONENT(CameraT, Behaviour, 20, "Camera", false)
PLAYER_TEST_COMPONENT(Texture2DT, Object, 28, "Texture2D", false)
#undef PLAYER_TEST_COMPONENT

// A component that destroys itself the first time it is deactivated, as a
// script does from its OnDisable.
class SelfDestroyer : public Korva::Component
{
    DECLARE_OBJECT_CLASS(SelfDestroyer, Korva::Component, 17, "SelfDestroyer", false)
public:
    SelfDestroyer(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}
    ~SelfDestroyer() override { g_Deleted.push_back("SelfDestroyer"); }
    void Deactivate(int mode) override
    {
        if (m_Done)
            return;
        // Set before the nested destroy, so that a second deactivation caused by it returns at
        // once and does not recurse.
        m_Done = true;
        // The result goes to a static because a successful call has already deleted this object,
        // and no member may be touched after it.
        innerResult = DestroyObjectChecked(this, false) ? 1 : 0;
    }
    bool m_Done = false;
    static int innerResult;
};
// Stays at -1 if the nested destroy was never reached, which tells that apart from a refusal,
// stored as 0.
int SelfDestroyer::innerResult = -1;

// A component that, told its game object is being destroyed, destroys
// another game object at once, as a script may from its OnDestroy.
class SiblingDestroyer : public Korva::Component
{
    DECLARE_OBJECT_CLASS(SiblingDestroyer, Korva::Component, 228, "SiblingDestroyer", false)
public:
    SiblingDestroyer(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}
    ~SiblingDestroyer() override { g_Deleted.push_back("SiblingDestroyer"); }
    void OwnerDestructionStarted() override
    {
        // Looks the target up by id, so a target that is already gone is skipped and innerResult
        // keeps its value.
        if (Object* target = FindObjectLocked(targetID))
            innerResult = DestroyObjectChecked(target, false) ? 1 : 0;
    }
    int32_t targetID = 0;
    static int innerResult;
};
int SiblingDestroyer::innerResult = -1;

// A user that records being told and can leave its list when told.
class ListUser : public Korva::Component
{
    DECLARE_OBJECT_CLASS(ListUser, Korva::Component, 15, "ListUser", false)
public:
    // The node is given its owner here, as the list reaches the user through it.
    ListUser(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode), node(this) {}
    static void InitializeClass();
    UserListNode node;
    std::string m_Name;
    bool leaveWhenTold = false;
    static std::vector<std::string> s_Told;
};
std::vector<std::string> ListUser::s_Told;

// Runs in the middle of NotifyAll. Detaching here changes the list while it is being walked, which
// is the case the list tests want to provoke.
void OnListUserTold(Object* receiver, int, MessageArgument&)
{
    ListUser* user = static_cast<ListUser*>(receiver);
    ListUser::s_Told.push_back(user->m_Name);
    if (user->leaveWhenTold)
        user->node.Detach();
}

void ListUser::InitializeClass()
{
    // The handler is tied to class id 15, the id ListUser is declared with; it casts the receiver
    // to ListUser without a check.
    RegisterMessageHandler(15, kLayersChanged, &OnListUserTold, 0);
}

} // namespace

void RecordRuleTestClasses()
{
    RegisterClassCallbacks(25, &RendererT::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(23, &MeshRendererT::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(212, &SpriteRendererT::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(33, &MeshFilterT::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(54, &RigidbodyT::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(56, &ColliderT::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(65, &BoxColliderT::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(135, &SphereColliderT::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(136, &CapsuleColliderT::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(64, &MeshColliderT::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(57, &JointT::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(59, &HingeJointT::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(50, &Rigidbody2DT::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(53, &Collider2DT::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(61, &BoxCollider2DT::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(229, &Joint2DT::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(233, &HingeJoint2DT::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(180, &AudioBehaviourT::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(81, &AudioListenerT::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(82, &AudioSourceT::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(169, &AudioLowPassFilterT::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(20, &CameraT::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(17, &SelfDestroyer::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(228, &SiblingDestroyer::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(28, &Texture2DT::RegisterClassInfo, nullptr, nullptr, nullptr);
    // The one class here with an initialiser: it installs the message handler without which a
    // ListUser would not record being told.
    RegisterClassCallbacks(15, &ListUser::RegisterClassInfo, &ListUser::InitializeClass, nullptr, nullptr);
}

namespace
{
class GameObjectRulesTest : public PlayerObjectTest
{
protected:
    void SetUp() override
    {
        PlayerObjectTest::SetUp();
        // The log outlives a test, and objects deleted after the last check of one test would
        // otherwise show up in the next.
        g_Deleted.clear();
    }
    // Adds by class name and returns null when refused. The error text is overwritten on every
    // call that asks for it, so a message from an earlier refusal cannot be mistaken for a new
    // one.
    Korva::Component* Add(Korva::GameObject& go, const char* name, std::string* error = nullptr)
    {
        EngineString text;
        Korva::Component* c = AddComponentByName(go, name, &text);
        if (error)
            *error = text.c_str();
        return c;
    }
};
} // namespace

TEST_F(GameObjectRulesTest, RuleTablesSpreadToDerivedClasses)
{
    // Every renderer needs a transform; every collider conflicts with the 2D
    // bodies and their derived classes are found through them.
    EXPECT_EQ(GetRequiredComponentClasses(212), (std::set<int>{4}));
    // 23 and 212 are both derived from renderer 25, and both report the transform, class 4, as
    // required.
    EXPECT_EQ(GetRequiredComponentClasses(23), (std::set<int>{4}));
    // Box collider 65 gets its conflicts through its base 56. The set names the base classes 53
    // and 229 and not the derived 61 or 233.
    EXPECT_EQ(GetConflictingComponentClasses(65), (std::set<int>{50, 53, 229}));
    // The set joins two requirements: the transform and the 2D body 50.
    EXPECT_EQ(GetRequiredComponentClasses(233), (std::set<int>{4, 50}));
    EXPECT_TRUE(AllowsMultipleComponents(65));
    EXPECT_TRUE(AllowsMultipleComponents(233));
    EXPECT_FALSE(AllowsMultipleComponents(56)); // not inherited from its derived classes
    // An id without any rule gives an empty set and not a failure.
    EXPECT_TRUE(GetRequiredComponentClasses(7).empty());
}

// Uses a new game object for each group, so a refusal can only come from the component added just
// before. A conflict names the existing component, while a second copy of a class that allows only
// one gets a message of its own.
TEST_F(GameObjectRulesTest, ConflictsAndDuplicatesAreRefusedWithTheirMessages)
{
    Korva::GameObject* a = MakeGameObject("A");
    ASSERT_NE(Add(*a, "SpriteRenderer"), nullptr);
    std::string error;
    EXPECT_EQ(Add(*a, "MeshRenderer", &error), nullptr);
    EXPECT_EQ(error, "Can't add component 'MeshRenderer' to A because it conflicts with the existing 'SpriteRenderer' "
                     "derived component!");

    Korva::GameObject* b = MakeGameObject("B");
    ASSERT_NE(Add(*b, "MeshFilter"), nullptr);
    EXPECT_EQ(Add(*b, "SpriteRenderer", &error), nullptr);
    EXPECT_NE(error.find("conflicts with the existing 'MeshFilter'"), std::string::npos);

    Korva::GameObject* c = MakeGameObject("C");
    ASSERT_NE(Add(*c, "Rigidbody"), nullptr);
    // The conflict holds between a 3D body and a 2D collider, and it is found for the derived
    // class 61.
    EXPECT_EQ(Add(*c, "BoxCollider2D", &error), nullptr);
    EXPECT_NE(error.find("conflicts with the existing 'Rigidbody'"), std::string::npos);
    EXPECT_EQ(Add(*c, "Rigidbody", &error), nullptr);
    EXPECT_EQ(error, "Can't add component 'Rigidbody' to C because such a component is already added to the game "
                     "object!");
    // Box colliders may be added more than once, even next to the body that refused the 2D one.
    // Counting by class 65 then finds both.
    EXPECT_NE(Add(*c, "BoxCollider"), nullptr);
    EXPECT_NE(Add(*c, "BoxCollider"), nullptr);
    EXPECT_EQ(c->CountComponentsDerivedFrom(65), 2);
}

TEST_F(GameObjectRulesTest, RequiredComponentsAreAddedFirstOrTheAddFails)
{
    Korva::GameObject* go = MakeGameObject("Door");
    Korva::Component* hinge = Add(*go, "HingeJoint2D");
    ASSERT_NE(hinge, nullptr);
    ASSERT_NE(go->FindComponentExact(50), nullptr);
    // The body was never asked for, so it was added by the rule. Its lower index shows that it
    // went in before the joint that needs it.
    EXPECT_LT(go->IndexOfComponent(go->FindComponentExact(50)), go->IndexOfComponent(hinge));

    Korva::GameObject* speaker = MakeGameObject("Speaker");
    LogCapture log;
    std::string error;
    // Either of two classes would meet this requirement, and neither is picked automatically. The
    // add fails, the reason is logged, and no half-finished component stays on the object.
    EXPECT_EQ(Add(*speaker, "AudioLowPassFilter", &error), nullptr);
    EXPECT_TRUE(log.Contains("Adding component failed. Add required component of type 'AudioListener' or "
                             "'AudioSource' to the game object 'Speaker' first."));
    EXPECT_EQ(speaker->GetComponentCount(), 1); // its transform only
}

TEST_F(GameObjectRulesTest, NamesResolveToClassesOrAClearError)
{
    Korva::GameObject* go = MakeGameObject("Eye");
    // The name with its namespace in front resolves to the same class as plain "Camera", which the
    // refused second add confirms.
    Korva::Component* camera = Add(*go, "KorvaEngine.Camera");
    ASSERT_NE(camera, nullptr);
    std::string error;
    EXPECT_EQ(Add(*go, "Camera", &error), nullptr); // the same class, already there
    EXPECT_NE(error.find("'Camera' to Eye because such a component is already added"), std::string::npos);
    EXPECT_EQ(Add(*go, "NoSuchThing", &error), nullptr);
    EXPECT_EQ(error, "Can't add component because class 'NoSuchThing' doesn't exist!");
    // This class is found but cannot sit on a game object, so the message differs from the one for
    // an unknown name.
    EXPECT_EQ(Add(*go, "TagManager", &error), nullptr);
    EXPECT_EQ(error, "Can't add component because 'TagManager' is not derived from Component.");
    EXPECT_EQ(Add(*go, "Collider", &error), nullptr);
    EXPECT_EQ(error, "Cannot add component of type 'Collider' because it is abstract. Add component of type that is "
                     "derived from 'Collider' instead.");
    EngineString scriptError;
    // Class 114 is refused when the script argument is null. Only the refusal is checked here, not
    // its text.
    EXPECT_EQ(AddComponentChecked(*go, 114, nullptr, &scriptError), nullptr);
}

// First asks CanRemoveComponent for the reasons, then tries the real destroy. The joint needs the
// body, so the body may not go first, and the transform may not go without its game object.
TEST_F(GameObjectRulesTest, RemovalRespectsDependants)
{
    Korva::GameObject* go = MakeGameObject("Arm");
    Korva::Component* body = Add(*go, "Rigidbody");
    ASSERT_NE(Add(*go, "HingeJoint"), nullptr);
    EngineString error;
    EXPECT_FALSE(CanRemoveComponent(*body, -1, error));
    EXPECT_EQ(std::string(error.c_str()), "Can't remove Rigidbody because HingeJoint depends on it");

    EXPECT_FALSE(CanRemoveComponent(*go->GetTransformPtr(), -1, error));
    EXPECT_EQ(std::string(error.c_str()),
              "Can't destroy Transform component of 'Arm'. If you want to destroy the game object, please call "
              "'Destroy' on the game object instead. Destroying the transform component is not allowed.");

    // Destroying through the checked path logs the same refusal and keeps
    // everything.
    LogCapture log;
    EXPECT_FALSE(DestroyObjectChecked(go->GetTransformPtr(), false));
    EXPECT_FALSE(DestroyObjectChecked(body, false));
    EXPECT_TRUE(log.Contains("Can't destroy Transform component of 'Arm'"));
    EXPECT_TRUE(log.Contains("Can't remove Rigidbody because HingeJoint depends on it"));
    // Transform, body and joint are all still there, so a refusal leaves nothing partly removed.
    EXPECT_EQ(go->GetComponentCount(), 3);
}

TEST_F(GameObjectRulesTest, HierarchyIsDeletedChildrenFirstParentLast)
{
    Korva::GameObject* parent = MakeGameObject("Parent");
    Korva::GameObject* child = MakeGameObject("Child");
    EXPECT_TRUE(TransformOf(*child)->Reparent(TransformOf(*parent)));
    static_cast<MeshFilterT*>(Add(*parent, "MeshFilter"))->m_Tag = "parent";
    static_cast<MeshFilterT*>(Add(*child, "MeshFilter"))->m_Tag = "child";
    // Read before the destroy, because both pointers are invalid after it.
    const int32_t parentID = parent->GetInstanceID(), childID = child->GetInstanceID();

    EXPECT_TRUE(DestroyObjectChecked(parent, false));
    // Asking for the parent alone deletes the child too, and the child's component goes before the
    // parent's. The tags tell the two mesh filters apart.
    EXPECT_EQ(g_Deleted, (std::vector<std::string>{"MeshFilter:child", "MeshFilter:parent"}));
    EXPECT_EQ(FindObjectLocked(parentID), nullptr);
    EXPECT_EQ(FindObjectLocked(childID), nullptr);
}

// Destroys a node in the middle of a tree: "root" and "keep" must survive while "doomed" goes
// together with its child. The father must forget the lost child, or later walks through the
// hierarchy would follow a dead pointer.
TEST_F(GameObjectRulesTest, DestroyingAChildTakesItsSubtreeAndLeavesNoReferenceInTheFather)
{
    Korva::GameObject* root = MakeGameObject("root");
    Korva::GameObject* keep = MakeGameObject("keep");
    Korva::GameObject* doomed = MakeGameObject("doomed");
    Korva::GameObject* doomedChild = MakeGameObject("doomedChild");
    EXPECT_TRUE(TransformOf(*keep)->Reparent(TransformOf(*root)));
    EXPECT_TRUE(TransformOf(*doomed)->Reparent(TransformOf(*root)));
    EXPECT_TRUE(TransformOf(*doomedChild)->Reparent(TransformOf(*doomed)));
    AddRecorder(*doomed, "d");
    AddRecorder(*doomedChild, "dc");
    const int32_t ids[] = {doomed->GetInstanceID(), doomedChild->GetInstanceID()};
    // Drops whatever was recorded while the hierarchy was set up, so the comparison below sees the
    // events of the destruction alone.
    RecorderComponent::s_Events.clear();

    EXPECT_TRUE(DestroyObjectChecked(doomed, false));
    for (int32_t id : ids)
        EXPECT_EQ(FindObjectLocked(id), nullptr);
    // An ASSERT, because GetChild(0) below must not be called if the father has lost both
    // children.
    ASSERT_EQ(TransformOf(*root)->GetChildCount(), 1);
    EXPECT_EQ(TransformOf(*root)->GetChild(0), TransformOf(*keep));
    // Deactivated deepest first, then told of the destruction top down.
    EXPECT_EQ(RecorderComponent::s_Events,
              (std::vector<std::string>{"deactivate:dc", "deactivate:d", "destruction:d", "destruction:dc"}));
    // The hierarchy that is left is still walkable.
    TransformOf(*root)->SetLocalPosition(Vector3f(1, 2, 3));
    // "keep" lies at its father's origin, so moving the root to (1, 2, 3) puts it at y = 2.
    EXPECT_FLOAT_EQ(TransformOf(*keep)->GetPosition().y, 2.0f);
}

// Destroying the parent tells "First" that its destruction has started, and its component then
// destroys "Second" at once. The outer destroy still has "Second" ahead of it and must cope with
// finding it gone.
TEST_F(GameObjectRulesTest, ChildDestroyingALaterSiblingWhileBeingDestroyedIsSafe)
{
    Korva::GameObject* parent = MakeGameObject("Parent");
    Korva::GameObject* first = MakeGameObject("First");
    Korva::GameObject* second = MakeGameObject("Second");
    EXPECT_TRUE(TransformOf(*first)->Reparent(TransformOf(*parent)));
    EXPECT_TRUE(TransformOf(*second)->Reparent(TransformOf(*parent)));
    SiblingDestroyer* destroyer = static_cast<SiblingDestroyer*>(Add(*first, "SiblingDestroyer"));
    ASSERT_NE(destroyer, nullptr);
    static_cast<MeshFilterT*>(Add(*second, "MeshFilter"))->m_Tag = "second";
    static_cast<MeshFilterT*>(Add(*parent, "MeshFilter"))->m_Tag = "parent";
    // Set after both objects exist and before the destroy; the component has nothing to look for
    // until then.
    destroyer->targetID = second->GetInstanceID();
    const int32_t ids[] = {parent->GetInstanceID(), first->GetInstanceID(), second->GetInstanceID()};
    SiblingDestroyer::innerResult = -1;

    EXPECT_TRUE(DestroyObjectChecked(parent, false));
    EXPECT_EQ(SiblingDestroyer::innerResult, 1); // the sibling went on its own
    // The sibling comes first because the nested destroy completes while the outer one is still
    // announcing the destruction. It is listed once, so the outer one did not delete it again.
    EXPECT_EQ(g_Deleted, (std::vector<std::string>{"MeshFilter:second", "SiblingDestroyer", "MeshFilter:parent"}));
    for (int32_t id : ids)
        EXPECT_EQ(FindObjectLocked(id), nullptr);
}

TEST_F(GameObjectRulesTest, RefusalsWhileForbiddenOrAlreadyDestroying)
{
    Korva::GameObject* go = MakeGameObject("Busy");
    Korva::Component* filter = Add(*go, "MeshFilter");
    {
        LogCapture log;
        SetImmediateDestroyForbidden(true);
        EXPECT_FALSE(DestroyObjectChecked(filter, false));
        EXPECT_FALSE(DestroyObjectChecked(go, false));
        // The switch is global, so it has to be turned off again before the later blocks and the
        // tests that follow.
        SetImmediateDestroyForbidden(false);
        EXPECT_TRUE(log.Contains("Destroying components immediately is not permitted during physics trigger/contact"));
        EXPECT_TRUE(log.Contains("Destroying GameObjects immediately is not permitted during physics trigger/contact"));
    }
    {
        LogCapture log;
        // Marks the game object as being destroyed without deleting it. Destroying its component
        // is then refused as well as destroying the object, both with the same message, hence a
        // count of 2.
        go->BeginDestruction();
        EXPECT_FALSE(DestroyObjectChecked(filter, false));
        EXPECT_FALSE(DestroyObjectChecked(go, false));
        EXPECT_EQ(log.Count("Destroying object multiple times."), 2u);
        EXPECT_NE(FindObjectLocked(go->GetInstanceID()), nullptr);
    }
    {
        LogCapture log;
        // An asset bundle is refused by its class, with a message that points to the call to use
        // instead.
        Object* bundle = CreateObjectFromClassID(142, 0, kMemBaseObject, kCreateObjectDefault);
        EXPECT_FALSE(DestroyObjectChecked(bundle, false));
        EXPECT_TRUE(log.Contains("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle "
                                 "to destroy an asset bundle."));
    }
}

TEST_F(GameObjectRulesTest, ComponentDestroyedFromItsOwnDeactivationIsDeletedOnce)
{
    Korva::GameObject* go = MakeGameObject("Host");
    Korva::Component* c = Add(*go, "SelfDestroyer");
    ASSERT_NE(c, nullptr);
    const int32_t id = c->GetInstanceID();
    // The outer call deactivates the component, which destroys itself inside that step. The outer
    // call must notice that its object is gone and return false without touching it again.
    EXPECT_FALSE(DestroyObjectChecked(c, false)); // the inner call did the work
    EXPECT_EQ(SelfDestroyer::innerResult, 1);
    EXPECT_EQ(g_Deleted, std::vector<std::string>{"SelfDestroyer"});
    EXPECT_EQ(FindObjectLocked(id), nullptr);
    // The transform is left, so the game object has also dropped its entry for the deleted
    // component.
    EXPECT_EQ(go->GetComponentCount(), 1);
}

// A game object read from a file may list one component twice. Destroying
// it would then delete the component twice. The file-mode post-load keeps
// the first entry only, and the component goes once.
TEST_F(GameObjectRulesTest, AComponentListedTwiceByALoadedGameObjectIsDestroyedOnce)
{
    // Built from class ids and not by adding components, so that the component list comes from the
    // stream below.
    auto* go = static_cast<Korva::GameObject*>(CreateObjectFromClassID(1, 0, kMemBaseObject, kCreateObjectDefault));
    auto* transform = static_cast<Korva::Component*>(CreateObjectFromClassID(4, 0, kMemBaseObject, kCreateObjectDefault));
    auto* filter = static_cast<MeshFilterT*>(CreateObjectFromClassID(33, 0, kMemBaseObject, kCreateObjectDefault));
    // Both components already name this game object as their owner, so the repeated entry is the
    // thing that is wrong with the list.
    transform->SetGameObjectInternal(go);
    filter->SetGameObjectInternal(go);
    filter->m_Tag = "twice";
    CachedWriter w;
    const int32_t entries[][2] = {{4, transform->GetInstanceID()}, {33, filter->GetInstanceID()},
                                  {33, filter->GetInstanceID()}};
    // The count must match the number of entries written, three here with the mesh filter in the
    // last two. Each entry is written as its class id, its instance id and a zero. The order and
    // width of these writes have to follow what ReadBinary takes.
    w.WriteInt32(3);
    for (const auto& entry : entries)
    {
        w.WriteInt32(entry[0]);
        w.WriteInt32(entry[1]);
        w.WriteInt32(0);
    }
    w.WriteUInt32(0);
    w.WriteInt32(4);
    w.Write("twin", 4);
    const uint16_t tag = 0;
    w.Write(&tag, 2);
    w.WriteUInt8(1);
    // Declared before the reader that works on its storage, so it is destroyed after it.
    dynamic_array<uint8_t> bytes = w.GetBuffer();
    CachedReader cache(bytes.data(), bytes.size(), "twin stream");
    BinaryStreamReader reader(cache, 0);
    go->ReadBinary(reader);
    // Reading alone keeps the repeated entry; it is the post-load that removes it.
    ASSERT_EQ(go->GetComponentCount(), 3);
    {
        LogCapture log;
        filter->PostLoad(1);
        go->PostLoad(1);
        EXPECT_TRUE(log.Contains("Component (MeshFilter) is listed twice by its game object. Removing the repeated "
                                 "entry!"))
            << log.Text();
    }
    ASSERT_EQ(go->GetComponentCount(), 2);
    // The first mesh filter entry keeps its place at index 1, behind the transform.
    EXPECT_EQ(go->GetComponentPtrAtIndex(1), filter);

    EXPECT_TRUE(DestroyObjectChecked(go, false));
    // The destructor ran once although the file listed the component twice.
    EXPECT_EQ(g_Deleted, std::vector<std::string>{"MeshFilter:twice"});
}

TEST_F(GameObjectRulesTest, BatchByInstanceIDSkipsIdsThatResolveToNothing)
{
    Object* a = CreateObjectFromClassID(33, 0, kMemBaseObject, kCreateObjectDefault);
    Object* b = CreateObjectFromClassID(33, 0, kMemBaseObject, kCreateObjectDefault);
    // An id given twice is deleted once.
    const int32_t ids[] = {a->GetInstanceID(), -424242, b->GetInstanceID(), 0, a->GetInstanceID()};
    DestroyObjectsByInstanceID(ids, 5);
    EXPECT_EQ(FindObjectLocked(ids[0]), nullptr);
    EXPECT_EQ(FindObjectLocked(ids[2]), nullptr);
    EXPECT_EQ(g_Deleted.size(), 2u);
}

// With no owner there is no game object whose rules or component list could stand in the way. Null
// is refused with false and does not crash.
TEST_F(GameObjectRulesTest, ComponentWithoutGameObjectIsDeletedAtOnce)
{
    Object* loose = CreateObjectFromClassID(33, 0, kMemBaseObject, kCreateObjectDefault);
    const int32_t id = loose->GetInstanceID();
    EXPECT_TRUE(DestroyObjectChecked(loose, false));
    EXPECT_EQ(FindObjectLocked(id), nullptr);
    EXPECT_FALSE(DestroyObjectChecked(nullptr, false));
}

TEST_F(GameObjectRulesTest, MessageToAllActiveGameObjectsSkipsInactiveOnes)
{
    Korva::GameObject* on = MakeGameObject("On");
    // Made inactive from the start, so its recorder must not hear the message.
    Korva::GameObject* off = MakeGameObject("Off", false);
    AddRecorder(*on, "on");
    AddRecorder(*off, "off");
    // Clears events left from adding the recorders, so that just the message remains to be
    // compared.
    RecorderComponent::s_Events.clear();
    MessageArgument none;
    SendMessageToAllActiveGameObjects(kLayersChanged, none);
    EXPECT_EQ(RecorderComponent::s_Events, std::vector<std::string>{"layers:on"});
}

// Three cameras, one of them on an inactive child. The search downwards leaves that one out unless
// inactive objects are asked for, which gives 2 and then 3.
TEST_F(GameObjectRulesTest, QueriesOverTheHierarchy)
{
    Korva::GameObject* root = MakeGameObject("Root");
    Korva::GameObject* leaf = MakeGameObject("Leaf");
    Korva::GameObject* hidden = MakeGameObject("Hidden", false);
    EXPECT_TRUE(TransformOf(*leaf)->Reparent(TransformOf(*root)));
    EXPECT_TRUE(TransformOf(*hidden)->Reparent(TransformOf(*root)));
    Korva::Component* rootCam = Add(*root, "Camera");
    Add(*leaf, "Camera");
    Add(*hidden, "Camera");
    std::vector<Korva::Component*> found;
    GetComponentsInChildren(*root, false, 20, found);
    EXPECT_EQ(found.size(), 2u);
    // Emptied between the searches, so the second count cannot include results of the first.
    found.clear();
    GetComponentsInChildren(*root, true, 20, found);
    EXPECT_EQ(found.size(), 3u);
    EXPECT_EQ(GetComponentInParents(*leaf, 54), nullptr);
    // The search upwards starts at the object itself and finds the camera there even though the
    // object is inactive.
    EXPECT_EQ(GetComponentInParents(*hidden, 20), hidden->FindComponentExact(20));
    // Once the leaf has no camera of its own, the same search climbs to the root and finds that
    // one.
    leaf->DetachComponentAt(leaf->IndexOfComponent(leaf->FindComponentExact(20)));
    EXPECT_EQ(GetComponentInParents(*leaf, 20), rootCam);
    EXPECT_EQ(GetObjectDescription(nullptr), "null");
    EXPECT_EQ(GetObjectDescription(root), "Root (KorvaEngine.GameObject)");
}

// Both objects get the same tag, but the camera of the first is disabled. The camera search
// therefore passes over it and takes the second, while the search by tag still returns the first
// object, as it does not look at cameras.
TEST_F(GameObjectRulesTest, MainCameraIsTheFirstEnabledTaggedCamera)
{
    Korva::GameObject* off = MakeGameObject("Off camera");
    Korva::GameObject* on = MakeGameObject("On camera");
    CameraT* offCamera = static_cast<CameraT*>(Add(*off, "Camera"));
    Korva::Component* onCamera = Add(*on, "Camera");
    EXPECT_EQ(FindMainCamera(), nullptr); // not tagged yet
    off->SetTag(5);
    on->SetTag(5);
    offCamera->SetEnabled(false);
    EXPECT_EQ(FindMainCamera(), onCamera);
    EXPECT_EQ(FindGameObjectWithTag(5), off);
    std::vector<Korva::GameObject*> tagged;
    FindGameObjectsWithTag(5, tagged);
    // The result follows the order in which the objects were tagged and made.
    EXPECT_EQ(tagged, (std::vector<Korva::GameObject*>{off, on}));
}

TEST_F(GameObjectRulesTest, GameObjectFromCodeTakesFlagsActivationAndComponents)
{
    LogCapture log;
    // The component names are a variable argument list, and the closing nullptr marks its end;
    // without it the call would read past its arguments. The 0 after the name makes the object
    // start inactive and the 4 becomes its hide flags.
    Korva::GameObject* go =
        CreateGameObjectWithHideFlags("Made", 0, 4, "Transform", "MeshFilter", "NoSuchThing", "MeshRenderer", nullptr);
    ASSERT_NE(go, nullptr);
    EXPECT_STREQ(go->GetName(), "Made");
    EXPECT_EQ(go->GetHideFlags(), 4);
    EXPECT_FALSE(go->IsSelfActive());
    // Transform, MeshFilter and MeshRenderer. The last stands after the unknown name, so one bad
    // name does not stop the rest from being added.
    EXPECT_EQ(go->GetComponentCount(), 3); // the unknown name is logged and skipped
    EXPECT_NE(go->FindComponentExact(23), nullptr);
    EXPECT_TRUE(log.Contains("Can't add component because class 'NoSuchThing' doesn't exist!"));
    // The terminator alone is valid too: no extra components are asked for, and the 1 makes the
    // object active.
    Korva::GameObject* active = CreateGameObjectWithHideFlags("Active", 1, 0, nullptr);
    EXPECT_TRUE(active->IsActiveInHierarchy());
}

namespace
{
ListUser* MakeUser(const char* name)
{
    ListUser* user = static_cast<ListUser*>(CreateObjectFromClassID(15, 0, kMemBaseObject, kCreateObjectDefault));
    user->m_Name = name;
    return user;
}
} // namespace

TEST_F(GameObjectRulesTest, UserListsNotifyEveryUserOnceEvenWhenUsersLeave)
{
    ListUser::s_Told.clear();
    ListUser* owner = MakeUser("owner");
    UserList list(owner);
    ListUser* a = MakeUser("a");
    ListUser* b = MakeUser("b");
    ListUser* c = MakeUser("c");
    for (ListUser* u : {a, b, c})
        list.Add(u->node);
    a->leaveWhenTold = true;
    c->leaveWhenTold = true;
    MessageArgument none;
    // Users are told from the last added to the first. "c" and "a" leave during their own turn,
    // yet "b" is neither skipped nor told twice, and it is the one user left in the list.
    list.NotifyAll(kLayersChanged, none);
    EXPECT_EQ(ListUser::s_Told, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(list.GetSize(), 1u);
    EXPECT_FALSE(a->node.IsInList());
    EXPECT_TRUE(b->node.IsInList());

    // Leaving from the middle keeps the moved user's place right.
    list.Add(a->node);
    list.Add(c->node);
    // The list holds b, a, c at this point. Taking "b" from the front moves another user into the
    // gap, and "c" must then leave from its current place and not from an outdated one. Just "a"
    // remains.
    b->node.Detach();
    c->node.Detach();
    EXPECT_EQ(list.GetSize(), 1u);
    ListUser::s_Told.clear();
    list.NotifyAll(kLayersChanged, none);
    EXPECT_EQ(ListUser::s_Told, std::vector<std::string>{"a"});
}

TEST_F(GameObjectRulesTest, LinkedListsReachEachOtherAndClearBothSides)
{
    ListUser::s_Told.clear();
    ListUser* first = MakeUser("first");
    ListUser* second = MakeUser("second");
    UserList one(first), two(second);
    ListUser* user = MakeUser("user");
    two.Add(user->node);
    // From here on each list also reaches the owner of the other.
    one.LinkTo(two);
    MessageArgument none;
    one.NotifyAll(kLayersChanged, none);
    two.NotifyAll(kLayersChanged, none);
    // "second" comes from notifying the first list, whose sole entry is the link. The second list
    // then goes from its newest entry, the link to "first", back to "user".
    EXPECT_EQ(ListUser::s_Told, (std::vector<std::string>{"second", "first", "user"}));
    // Clearing one side also removes the link from the other list, which drops from two entries to
    // one. Its ordinary user is not affected and leaves only when that list is cleared itself.
    one.Clear();
    EXPECT_EQ(one.GetSize(), 0u);
    EXPECT_EQ(two.GetSize(), 1u);
    EXPECT_TRUE(user->node.IsInList());
    two.Clear();
    EXPECT_FALSE(user->node.IsInList());
}
