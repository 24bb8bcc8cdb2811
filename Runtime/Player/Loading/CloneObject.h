#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Serialize/CacheReaderBase.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"

class Object;
namespace Korva
{
class Component;
}

// Source id -> copy id pairs of one clone operation, sorted by source id.
class TempRemapTable
{
public:
    TempRemapTable() { m_Pairs.reserve(64); }
    void Insert(int32_t source, int32_t copy);
    // The copy of a source id, or 0 when it has none.
    int32_t Find(int32_t source) const;
    const std::vector<std::pair<int32_t, int32_t>>& Pairs() const { return m_Pairs; }

private:
    std::vector<std::pair<int32_t, int32_t>> m_Pairs;
};

// Maps references to copied objects onto their copies; everything else
// (shared assets, objects elsewhere in the scene) keeps pointing at the source.
class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    explicit RemapFunctorTempRemapTable(const TempRemapTable& table) : m_Table(table) {}
    int32_t GenerateInstanceID(int32_t id, uint32_t) override
    {
        int32_t copy = m_Table.Find(id);
        return copy ? copy : id;
    }

private:
    const TempRemapTable& m_Table;
};

// What cloning needs of the transform beyond the game object's hierarchy
// access: linking the copies' child lists directly (no notifications) and
// placing a copy in the world. The engine's Transform is used unless other
// operations are installed (null restores it).
struct CloneTransformAccess
{
    Korva::Component* (*getChild)(Korva::Component* transform, int index);
    int (*getChildCount)(Korva::Component* transform);
    // Sizes the child list, and stores child `index` with its father link.
    void (*resizeChildren)(Korva::Component* transform, int count);
    void (*setChild)(Korva::Component* transform, int index, Korva::Component* child);
    void (*setWorldPositionAndRotation)(Korva::Component* transform, const Vector3f& position,
                                        const Quaternionf& rotation);
};
void SetCloneTransformAccess(const CloneTransformAccess* access);

// Gives the empty copy of a script component (class 114) the source's script
// before any data is read into it, so that the data is read with the
// script's field layout. The scripting layer installs it with its script
// component class (null removes it).
typedef void CloneScriptShellFunction(Object& source, Object& copy);
void SetCloneScriptShellFunction(CloneScriptShellFunction* function);

// Copies a script component's script fields from the source to its copy
// once the copy's own data is read and remapped, through the clone's
// remapper. While one is installed, the clone's passes carry the
// kTransferCloneScriptFields option and script components leave out the
// fields it copies. The scripting layer installs it (null removes it).
typedef void CloneScriptFieldCopyFunction(Object& source, Object& copy, ReferenceRemapper& remapper);
void SetCloneScriptFieldCopyFunction(CloneScriptFieldCopyFunction* function);

// Copies the object (a game object or a component with its whole game-object
// subtree), names the returned copy "<name>(Clone)" and post-loads every copy
// with mode 4. Null when nothing was produced.
Object* CloneObject(Object& source);
Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation);
// The same without the post-load step: the caller post-loads the copies.
Object* InstantiateObjectWithTable(Object& source, const Vector3f& position, const Quaternionf& rotation,
                                   TempRemapTable& table);
void PostLoadClonedObjects(const TempRemapTable& table);
Object* CloneObjectImpl(Object& source, TempRemapTable& table);
// The empty copy of one object, registered and paired in the table; a
// script component's copy already has the source's script.
Object* ProduceCloneShell(Object& source, TempRemapTable& table);

// The sink all copies of one clone operation are written through: a list of
// 256-byte blocks, allocated as needed and reused from object to object.
class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    static const int32_t kBlockSize = 256;
    explicit BlockMemoryCacheWriter(MemLabel label);
    ~BlockMemoryCacheWriter() override;

    bool CompleteWriting(uint32_t length) override;
    void LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(int32_t) override { --m_LockCount; }
    int32_t GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }
    uint32_t GetFileLength() const override { return m_FileLength; }

    uint8_t** GetBlocks() { return m_Blocks.empty() ? nullptr : m_Blocks.data(); }
    size_t GetBlockCount() const { return m_Blocks.size(); }

private:
    void ResizeBlocks(size_t count);
    uint32_t m_FileLength = 0;
    int32_t m_LockCount = 0;
    MemLabel m_Label;
    std::vector<uint8_t*> m_Blocks;
};
