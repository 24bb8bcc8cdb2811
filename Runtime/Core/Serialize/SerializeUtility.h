#pragma once

#include <cstdint>
#include <set>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TransferUtility.h"
#include "Runtime/Core/Serialize/TypeTree.h"

class Object;

// The object's fields as bytes (references as instance ids unless the
// options ask for file references), and back. Neither tells the object:
// the caller runs PostLoad after a read.
void WriteObjectToVector(Object& object, dynamic_array<uint8_t>& bytes, uint32_t options);
// False (with "Error while reading serialized data." logged) when the read
// ran past the bytes.
bool ReadObjectFromVector(Object& object, const dynamic_array<uint8_t>& bytes, uint32_t options);

// Copies every serialised field of `source` into `destination` (of the
// same class; script behaviours also of the same field layout), then runs
// PostLoad(4) on the destination. False when nothing was copied.
bool CopyObjectBySerialization(Object& source, Object& destination);

// Collects every object reachable from a start through strong references.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(std::set<int32_t>& ids) : m_IDs(ids) {}
    int32_t GenerateInstanceID(int32_t oldInstanceID, uint32_t metaFlags) override;

private:
    std::set<int32_t>& m_IDs;
};

// Adds the object's own id and every id reachable from it through strong
// references (loading objects from their files where needed).
void CollectReferencedObjects(Object& object, std::set<int32_t>& ids);
