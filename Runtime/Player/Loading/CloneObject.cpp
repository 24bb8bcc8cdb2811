/*
 * Copies an object, or the whole game-object subtree it belongs to, in two passes. The first pass
 * creates an empty copy of each object, links the transforms and records source and copy ids in a
 * TempRemapTable. The second writes each source into a shared block buffer, reads the bytes into
 * its copy and redirects references through the same table. Naming, placing and post-loading
 * follow in that order, since reading would overwrite a name or pose set earlier. The installed
 * transform access and script hooks are file-wide state used by every clone.
 */
#include "Runtime/Player/Loading/CloneObject.h"

#include <algorithm>
#include <string>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/BaseClasses/PostLoadQueue.h"
#include "Runtime/Core/GameCode/Component.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/CachedReader.h"
#include "Runtime/Core/Serialize/CachedWriter.h"
#include "Runtime/Core/Serialize/SerializeUtility.h"
#include "Runtime/Core/Serialize/TransferFlags.h"
#include "Runtime/Core/Transform/Transform.h"

static const int kTransformClass = 4;
static const int kScriptComponentClass = 114;

// The engine's transform: copies are linked child by child, in the source's
// order, keeping their local pose and without change notifications.
static Transform* AsTransform(Korva::Component* c)
{
    // Unchecked cast: callers pass only components found as exactly class 4 or reached as children
    // of one.
    return static_cast<Transform*>(c);
}
// Sizing does nothing here because each child is linked through Reparent instead of being stored
// in a slot.
static const CloneTransformAccess kEngineTransformAccess = {
    [](Korva::Component* t, int i) -> Korva::Component* { return AsTransform(t)->GetChild(i); },
    [](Korva::Component* t) { return AsTransform(t)->GetChildCount(); },
    [](Korva::Component*, int) {},
    [](Korva::Component* t, int, Korva::Component* child)
    {
        // The index goes unused, so sibling order comes from the caller linking children from 0
        // upwards. A child that produced no copy arrives as null and is skipped.
        if (child)
            AsTransform(child)->Reparent(AsTransform(t), kReparentNoChangeNotification | kReparentDisablePrefabCheck);
    },
    [](Korva::Component* t, const Vector3f& position, const Quaternionf& rotation)
    { AsTransform(t)->SetPositionAndRotation(position, rotation); },
};
static const CloneTransformAccess* s_TransformAccess = &kEngineTransformAccess;

void SetCloneTransformAccess(const CloneTransformAccess* access)
{
    s_TransformAccess = access;
}

static CloneScriptShellFunction* s_ScriptShellFunction = nullptr;

void SetCloneScriptShellFunction(CloneScriptShellFunction* function)
{
    s_ScriptShellFunction = function;
}

static CloneScriptFieldCopyFunction* s_ScriptFieldCopyFunction = nullptr;

void SetCloneScriptFieldCopyFunction(CloneScriptFieldCopyFunction* function)
{
    s_ScriptFieldCopyFunction = function;
}

void TempRemapTable::Insert(int32_t source, int32_t copy)
{
    // Finds the first pair whose source id is not below the new one, which keeps the list sorted
    // for Find. With sources 10 and 30 stored, 20 goes in between them.
    auto it = std::lower_bound(m_Pairs.begin(), m_Pairs.end(), source,
                               [](const std::pair<int32_t, int32_t>& p, int32_t id) { return p.first < id; });
    // The first copy recorded for a source stays; a second insert of the same id changes nothing.
    if (it == m_Pairs.end() || it->first != source)
        m_Pairs.insert(it, std::make_pair(source, copy));
}

int32_t TempRemapTable::Find(int32_t source) const
{
    auto it = std::lower_bound(m_Pairs.begin(), m_Pairs.end(), source,
                               [](const std::pair<int32_t, int32_t>& p, int32_t id) { return p.first < id; });
    // The search can stop at a larger id, so equality is checked: looking up 25 among 10 and 30
    // stops at 30 and answers 0.
    return it != m_Pairs.end() && it->first == source ? it->second : 0;
}

Object* ProduceCloneShell(Object& source, TempRemapTable& table)
{
    Object* copy = CreateObjectFromClassID(source.GetClassID(), 0, source.GetMemoryLabel(), kCreateObjectDefault);
    if (!copy)
        return nullptr;
    // The copy's id is recorded as soon as it exists, since the later passes find copies only
    // through the table.
    table.Insert(source.GetInstanceID(), copy->GetInstanceID());
    // A script component's stored data is laid out by its script: the copy
    // needs the script before that data is read into it.
    if (copy->GetClassID() == kScriptComponentClass && s_ScriptShellFunction)
        s_ScriptShellFunction(source, *copy);
    return copy;
}

// Copies a game object's components and, through the transform, its
// children; returns the copy's transform (null without one).
static Korva::Component* ProduceGameObjectHierarchyClones(Korva::GameObject& gameObject, Korva::Component* transform,
                                                          TempRemapTable& table)
{
    // Recurses depth first. A null result can also mean that the object was copied but has no
    // transform to link; its copies are in the table all the same.
    Korva::GameObject* copy = static_cast<Korva::GameObject*>(ProduceCloneShell(gameObject, table));
    if (!copy)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Korva::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (!component)
            continue;
        // Every component gets its own table entry, so references to a single component are
        // redirected as well.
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
    // Sized before the loop so that an access storing children by index has its slots ready.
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
    // A component is copied along with its whole game object and that object's children. One
    // without a game object is copied alone, as is any other kind of object.
    Korva::GameObject* gameObject = CastToClass<Korva::GameObject>(&source);
    if (!gameObject)
        if (Korva::Component* component = CastToClass<Korva::Component>(&source))
            gameObject = component->GetGameObjectPtr();
    if (gameObject)
        ProduceGameObjectHierarchyClones(*gameObject, gameObject->FindComponentExact(kTransformClass), table);
    else
        ProduceCloneShell(source, table);
}

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemLabel label) : m_Label(label)
{
    m_Blocks.reserve(256);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    ResizeBlocks(0);
}

void BlockMemoryCacheWriter::ResizeBlocks(size_t count)
{
    while (m_Blocks.size() > count)
    {
        FreeMemory(m_Blocks.back(), m_Label);
        m_Blocks.pop_back();
    }
    // Grows at least twofold: with a capacity of 256, asking for 257 blocks reserves 512. Only the
    // pointer list moves, so addresses of blocks already handed out stay valid.
    if (count > m_Blocks.capacity())
        m_Blocks.reserve(std::max(count, m_Blocks.capacity() * 2));
    while (m_Blocks.size() < count)
        m_Blocks.push_back(static_cast<uint8_t*>(AllocateMemory(kBlockSize, 16, m_Label, 0, "", __LINE__)));
}

bool BlockMemoryCacheWriter::CompleteWriting(uint32_t length)
{
    m_FileLength = length;
    // Drops blocks left over from a longer object. A length of 600 keeps 600 / 256 + 1 = 3 blocks,
    // and an exact multiple such as 512 also keeps 3, so even length 0 leaves one block.
    ResizeBlocks(length / kBlockSize + 1);
    return true;
}

void BlockMemoryCacheWriter::LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end)
{
    if (size_t(block) + 1 > m_Blocks.size())
        ResizeBlocks(size_t(block) + 1);
    *begin = m_Blocks[size_t(block)];
    *end = *begin + kBlockSize;
    ++m_LockCount;
}

Object* CloneObjectImpl(Object& source, TempRemapTable& table)
{
    // All copies must exist before any data is read, because objects may refer to each other in
    // either direction.
    CollectAndProduceClones(source, table);
    RemapFunctorTempRemapTable functor(table);
    CloneScriptFieldCopyFunction* copyScriptFields = s_ScriptFieldCopyFunction;
    // Writer, reader and remapper share these options so that they agree on which fields the data
    // contains.
    const uint32_t options = kTransferCopy | (copyScriptFields ? uint32_t(kTransferCloneScriptFields) : 0u);
    ReferenceRemapper remapper(options, true);
    remapper.SetGenerateIDFunctor(&functor);
    // One block writer serves every copy; its blocks are reused.
    BlockMemoryCacheWriter blocks(kMemTempAlloc);
    for (const auto& pair : table.Pairs())
    {
        Object* original = ObjectFromInstanceID(pair.first);
        Object* copy = ObjectFromInstanceID(pair.second);
        if (!original || !copy)
            continue;
        {
            // The scope ends the writer before its blocks are read back.
            CachedWriter cache(blocks);
            BinaryStreamWriter writer(cache, options);
            original->WriteBinary(writer);
            cache.CompleteWriting();
        }
        MemoryCacherReadBlocks written(blocks.GetBlocks(), blocks.GetFileLength(), BlockMemoryCacheWriter::kBlockSize);
        CachedReader cache(written, 0, blocks.GetFileLength());
        BinaryStreamReader reader(cache, options);
        copy->ReadBinary(reader);
        cache.End();
        // Freshly read references still name the sources. Those with a table entry switch to the
        // copy, the rest stay as they are.
        copy->RemapReferences(remapper);
        if (copyScriptFields)
            copyScriptFields(*original, *copy, remapper);
    }
    // Looked up by the source's own id, so cloning a component returns that component's copy, not
    // its game object.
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
            // The flags are cleared on every copy, children and components included, before
            // post-loading.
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
    // A component's copy is placed by moving the game object that owns it.
    Korva::Component* transform = nullptr;
    if (Korva::GameObject* gameObject = CastToClass<Korva::GameObject>(copy))
        transform = gameObject->FindComponentExact(kTransformClass);
    else if (Korva::Component* component = CastToClass<Korva::Component>(copy))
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
    // The pose is already set when the copies are post-loaded.
    Object* copy = InstantiateObjectWithTable(source, position, rotation, table);
    if (copy)
        PostLoadClonedObjects(table);
    return copy;
}
