/*
 * Describes a live object into a tree through the object's own field description; a class without
 * a record gets instance size 0.
 */
#include "Runtime/Core/Serialize/TransferUtility.h"

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"

void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t options)
{
    tree.Clear();
    const ClassRecord* record = FindClassRecord(object.GetClassID());
    TypeTreeBuilder builder(tree, options, &object, record ? size_t(record->size) : 0);
    object.DescribeFields(builder);
}
