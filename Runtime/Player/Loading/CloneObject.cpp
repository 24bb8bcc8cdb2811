#include "Runtime/Player/Loading/CloneObject.h"

#include <algorithm>
#include <string>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/GameCode/Component.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Serialize/SerializeUtility.h"
#include "Runtime/Core/Serialize/TransferFlags.h"
#include "Runtime/Player/Loading/PostLoadQueue.h"

static const CloneTransformAccess* s_TransformAccess = nullptr;
static const int kTransformClass = 4;

void SetCloneTransformAccess(const CloneTransformAccess* access)
{
    s_TransformAccess = access;
}

void TempRemapTable::Insert(int32_t source, int32_t copy)
{
    auto it = std::lower_bound(m_Pairs.begin(), m_Pairs.end(), source,
                               [](const std::pair<int32_t, int32_t>& p, int32_t id) { return p.first < id; });
    if (it == m_Pairs.end() || it->first != source)
        m_Pairs.insert(it, std::make_pair(source, copy));
}

int32_t TempRemapTable::Find(int32_t source) const
{
    auto it = std::lower_bound(m_Pairs.begin(), m_Pairs.end(), source,
                               [](const std::pair<int32_t, int32_t>& p, int32_t id) { return p.first < id; });
    return it != m_Pairs.end() && it->first == source ? it->second : 0;
}

static Object* ProduceCloneShell(Object& source, TempRemapTable& table)
{
    Object* copy = CreateObjectFromClassID(source.GetClassID(), 0, source.GetMemoryLabel(), kCreateObjectDefault);
    if (copy)
        table.Insert(source.GetInstanceID(), copy->GetInstanceID());
    return copy;
}

// Copies a game object's components and, through the transform, its
// children; returns the copy's transform (null without one).
static Korva::Component* ProduceGameObjectHierarchyClones(Korva::GameObject& gameObject, Korva::Component* transform,
                                                          TempRemapTable& table)
{
    Korva::GameObject* copy = static_cast<Korva::GameObject*>(ProduceCloneShell(gameObject, table));
    if (!copy)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Korva::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (!component)
            continue;
        Korva::Component* componentCopy = static_cast<Korva::Component*>(ProduceCloneShell(*component, table));
        if (componentCopy)
            copy->AppendComponentEntry(*componentCopy);
    }
    if (!transform || !s_TransformAccess)
        return nullptr;
    Korva::Component* copyTransform = copy->FindComponentExact(kTransformClass);
    if (!copyTransform)
        return nullptr;
    int children = s_TransformAccess->getChildCount(transform);
    s_TransformAccess->resizeChildren(copyTransform, children);
    for (int i = 0; i < children; ++i)
    {
        Korva::Component* child = s_TransformAccess->getChild(transform, i);
        Korva::GameObject* childObject = child ? child->GetGameObjectPtr() : nullptr;
        if (!childObject)
            continue;
        Korva::Component* childCopy = ProduceGameObjectHierarchyClones(*childObject, child, table);
        s_TransformAccess->setChild(copyTransform, i, childCopy);
    }
    return copyTransform;
}

static void CollectAndProduceClones(Object& source, TempRemapTable& table)
{
    Korva::GameObject* gameObject = dynamic_korva_cast<Korva::GameObject>(&source);
    if (!gameObject)
        if (Korva::Component* component = dynamic_korva_cast<Korva::Component>(&source))
            gameObject = component->GetGameObjectPtr();
    if (gameObject)
        ProduceGameObjectHierarchyClones(*gameObject, gameObject->FindComponentExact(kTransformClass), table);
    else
        ProduceCloneShell(source, table);
}

Object* CloneObjectImpl(Object& source, TempRemapTable& table)
{
    CollectAndProduceClones(source, table);
    RemapFunctorTempRemapTable functor(table);
    ReferenceRemapper remapper(kTransferCopy, true);
    remapper.SetGenerateIDFunctor(&functor);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    for (const auto& pair : table.Pairs())
    {
        Object* original = ObjectFromInstanceID(pair.first);
        Object* copy = ObjectFromInstanceID(pair.second);
        if (!original || !copy)
            continue;
        WriteObjectToVector(*original, bytes, kTransferCopy);
        ReadObjectFromVector(*copy, bytes, kTransferCopy);
        copy->RemapReferences(remapper);
    }
    int32_t copyID = table.Find(source.GetInstanceID());
    return copyID ? ObjectFromInstanceID(copyID) : nullptr;
}

static void NameClone(Object& copy)
{
    std::string name = copy.GetName();
    name += "(Clone)";
    copy.SetName(name.c_str());
}

void PostLoadClonedObjects(const TempRemapTable& table)
{
    PostLoadQueue queue(kMemTempAlloc);
    for (const auto& pair : table.Pairs())
        if (Object* copy = ObjectFromInstanceID(pair.second))
        {
            copy->SetHideFlags(0);
            queue.Add(*copy);
        }
    queue.RunInExecutionOrder(4);
}

Object* CloneObject(Object& source)
{
    TempRemapTable table;
    Object* copy = CloneObjectImpl(source, table);
    if (!copy)
        return nullptr;
    NameClone(*copy);
    PostLoadClonedObjects(table);
    return copy;
}

Object* InstantiateObjectWithTable(Object& source, const Vector3f& position, const Quaternionf& rotation,
                                   TempRemapTable& table)
{
    Object* copy = CloneObjectImpl(source, table);
    if (!copy)
        return nullptr;
    Korva::Component* transform = nullptr;
    if (Korva::GameObject* gameObject = dynamic_korva_cast<Korva::GameObject>(copy))
        transform = gameObject->FindComponentExact(kTransformClass);
    else if (Korva::Component* component = dynamic_korva_cast<Korva::Component>(copy))
        if (Korva::GameObject* owner = component->GetGameObjectPtr())
            transform = owner->FindComponentExact(kTransformClass);
    NameClone(*copy);
    if (transform && s_TransformAccess && s_TransformAccess->setWorldPositionAndRotation)
        s_TransformAccess->setWorldPositionAndRotation(transform, position, rotation);
    return copy;
}

Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    TempRemapTable table;
    Object* copy = InstantiateObjectWithTable(source, position, rotation, table);
    if (copy)
        PostLoadClonedObjects(table);
    return copy;
}
