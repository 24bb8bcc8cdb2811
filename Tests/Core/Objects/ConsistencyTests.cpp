/*
 * Puts game objects and components into contradictory states and checks what CheckConsistency
 * repairs and logs. The component list comes from a hand-written stream, while the pointer from
 * each component back to its game object is set, or left out, separately. That is how the two
 * sides can be made to disagree. LogCapture is created before the check, so that it sees the
 * messages.
 */
#include "Tests/Core/Objects/ObjectTestSupport.h"

#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"

using Korva::Component;
using Korva::GameObject;
typedef std::vector<std::string> Events;

namespace
{
// Creates an object and resets it without attaching it to anything. A component made this way has
// no game object until a test sets one.
template <class T> T* NewLoose()
{
    T* object =
        static_cast<T*>(CreateObjectFromClassID(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

// A game object read from a stream that lists the given (class id,
// instance id) entries, as loading makes one.
GameObject* LoadedGameObject(const std::vector<std::pair<int32_t, int32_t>>& entries)
{
    // The writes below have to follow the order and widths in which GameObject::ReadBinary reads
    // them. One value more or less would shift everything after it.
    CachedWriter w;
    w.WriteInt32(int32_t(entries.size()));
    for (const auto& e : entries)
    {
        w.WriteInt32(e.first);
        w.WriteInt32(e.second);
        w.WriteInt32(0);
    }
    w.WriteUInt32(0);
    // The length of the name, which has to match the six characters that follow.
    w.WriteInt32(6);
    w.Write("loaded", 6);
    w.WriteInt16(0);
    w.WriteInt16(0);
    w.WriteUInt8(1);
    GameObject* go = NewLoose<GameObject>();
    // GetPosition limits the reader to the bytes actually written.
    CachedReader cache(w.GetData(), w.GetPosition());
    BinaryStreamReader reader(cache, 0);
    go->ReadBinary(reader);
    return go;
}

// Looks through the objects of class 1 for one with the orphan name whose only component is the
// given transform. The name alone would not do, since an orphan could hold something else.
bool HasOrphanHolding(Component* transform)
{
    dynamic_array<Object*> all;
    FindObjectsOfClass(1, &all, false);
    for (Object* o : all)
    {
        GameObject* go = static_cast<GameObject*>(o);
        if (std::string(go->GetName()) == "!! ORPHAN TRANSFORM !!" && go->GetComponentCount() == 1 &&
            go->GetComponentPtrAtIndex(0) == transform)
            return true;
    }
    return false;
}
} // namespace

TEST_F(ObjectModelTest, ASecondTransformMovesToAnOrphanGameObject)
{
    Transform* first = NewLoose<Transform>();
    Transform* second = NewLoose<Transform>();
    GameObject* go = LoadedGameObject({{4, first->GetInstanceID()}, {4, second->GetInstanceID()}});
    // Both transforms point back to the game object, so the only thing wrong is that there are two
    // of them.
    first->SetGameObjectInternal(go);
    second->SetGameObjectInternal(go);
    LogCapture log;
    go->CheckConsistency();
    EXPECT_TRUE(
        log.Contains("Object has multiple transform components. Created dummy GameObject and added transform to it!"));
    ASSERT_EQ(go->GetComponentCount(), 1);
    // The transform listed first is the one that stays.
    EXPECT_EQ(go->GetComponentPtrAtIndex(0), first);
    EXPECT_TRUE(HasOrphanHolding(second));
    EXPECT_NE(second->GetGameObjectPtr(), go);
}

TEST_F(ObjectModelTest, APersistentGameObjectKeepsBothTransforms)
{
    Transform* first = NewLoose<Transform>();
    Transform* second = NewLoose<Transform>();
    GameObject* go = LoadedGameObject({{4, first->GetInstanceID()}, {4, second->GetInstanceID()}});
    // The only difference from the test above: for a persistent object the duplicate is logged but
    // left in place.
    go->SetPersistentFlag(true);
    first->SetGameObjectInternal(go);
    second->SetGameObjectInternal(go);
    LogCapture log;
    go->CheckConsistency();
    EXPECT_TRUE(log.Contains("Object has multiple transform components!"));
    EXPECT_EQ(go->GetComponentCount(), 2);
    EXPECT_FALSE(HasOrphanHolding(second));
}

TEST_F(ObjectModelTest, RepairDropsUnloadableAndForeignComponentsAndAddsAMissingTransform)
{
    RecorderComponent* own = NewLoose<RecorderComponent>();
    RecorderComponent* broken = NewLoose<RecorderComponent>();
    RecorderComponent* foreign = NewLoose<RecorderComponent>();
    GameObject* elsewhere = MakeGameObject("elsewhere");
    // Four entries, three of them faulty: 999998 names no object, broken has no game object set,
    // and foreign belongs to another one.
    GameObject* go = LoadedGameObject(
        {{7, own->GetInstanceID()}, {7, 999998}, {7, broken->GetInstanceID()}, {7, foreign->GetInstanceID()}});
    own->SetGameObjectInternal(go);
    foreign->SetGameObjectInternal(elsewhere);
    LogCapture log;
    go->CheckConsistency();
    EXPECT_TRUE(log.Contains("Component RecorderComponent could not be loaded when loading game object. Cleaning up!"));
    EXPECT_TRUE(log.Contains("Component (RecorderComponent) has a broken GameObject reference. Fixing!"));
    EXPECT_TRUE(log.Contains("Failed to load component (RecorderComponent)! Removing it!"));
    EXPECT_TRUE(log.Contains("Transform component could not be found on game object. Adding one!"));
    // Two of the four entries are dropped, which leaves own and broken, and the added transform
    // makes three, in last place.
    ASSERT_EQ(go->GetComponentCount(), 3);
    EXPECT_EQ(go->GetComponentPtrAtIndex(0), own);
    EXPECT_EQ(go->GetComponentPtrAtIndex(1), broken);
    EXPECT_EQ(broken->GetGameObjectPtr(), go);
    EXPECT_EQ(go->GetComponentClassIDAtIndex(2), 4);
    EXPECT_EQ(foreign->GetHideFlags(), 13);
    // The foreign component loses only its entry in this list; its link to its real owner is
    // untouched.
    EXPECT_EQ(foreign->GetGameObjectPtr(), elsewhere);
}

TEST_F(ObjectModelTest, AComponentItsGameObjectDoesNotListIsAddedBack)
{
    GameObject* go = MakeGameObject("owner");
    AddRecorder(*go, "listed");
    RecorderComponent* lost = NewLoose<RecorderComponent>();
    lost->m_Label = "lost";
    lost->SetGameObjectInternal(go);
    // Cleared after the setup, so that only the events of the repair are compared.
    RecorderComponent::s_Events.clear();
    LogCapture log;
    lost->CheckConsistency();
    EXPECT_TRUE(log.Contains("CheckConsistency: GameObject does not reference component RecorderComponent. Fixing."));
    EXPECT_EQ(go->IndexOfComponent(lost), 2);
    // The added component is woken first, and then the recorders are told: listed hears of another
    // component, lost hears of itself.
    EXPECT_EQ(RecorderComponent::s_Events, (Events{"postload:lost:8", "added:listed:other", "added:lost:self"}));
    // Repeating it changes nothing.
    lost->CheckConsistency();
    EXPECT_EQ(go->GetComponentCount(), 3);

    // Without a game object there is nothing to compare, and the check must not invent one.
    RecorderComponent* detached = NewLoose<RecorderComponent>();
    detached->CheckConsistency();
    EXPECT_EQ(detached->GetGameObjectPtr(), nullptr);
}
