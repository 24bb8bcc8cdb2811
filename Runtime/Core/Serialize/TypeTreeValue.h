#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Serialize/TypeTree.h"

// The fields of one object held as a tree of values shaped by its type
// tree: what lets data be read, changed and written by field name without
// the class's code (the data builder), and data stored under an older
// layout be carried over into the current one field by field.
struct TypeTreeValue
{
    const TypeTree* type = nullptr;
    // A fixed-size leaf: its bytes as stored (little-endian).
    std::vector<uint8_t> bytes;
    // A composite: one value per child node; an array: one per element.
    std::vector<TypeTreeValue> children;

    bool IsArray() const { return type && type->m_IsArray; }
    bool IsLeaf() const { return type && !type->m_IsArray && type->m_Children.empty(); }
    TypeTreeValue* FindChild(const char* name);
    const TypeTree* ElementType() const;
};

// Reads the value of `type` from [data, data + size) starting at `position`
// (an absolute stream position: padding is counted from the stream start).
// False on bytes that run out, counts larger than the bytes left, leaves of
// variable size, or nesting deeper than the stored form allows; nothing is
// allocated beyond what the bytes can hold.
bool ReadTypeTreeValue(const TypeTree& type, const uint8_t* data, size_t size, size_t& position, TypeTreeValue& value);
void WriteTypeTreeValue(const TypeTreeValue& value, std::vector<uint8_t>& out);

// The default value of a type: zero leaves, empty arrays.
void MakeDefaultTypeTreeValue(const TypeTree& type, TypeTreeValue& value);

// Copies the fields of `stored` (an older layout of class `className`) into
// `current` by field name, following the class's field renames and the
// registered type-name conversions; fields of a kind that cannot be carried
// over keep their current value.
void ConvertTypeTreeValue(const char* className, const TypeTreeValue& stored, TypeTreeValue& current);

// Value helpers for leaves ("int", "float", "bool", ...), strings ("string")
// and references ("PPtr<...>", stored as (instance id, 0) in memory form).
bool SetLeafFromText(TypeTreeValue& value, const std::string& text, std::string& error);
void SetString(TypeTreeValue& value, const std::string& text);
std::string GetString(const TypeTreeValue& value);
void SetReference(TypeTreeValue& value, int32_t fileID, int32_t pathID);
bool IsReferenceType(const TypeTree& type);
void ResizeArray(TypeTreeValue& array, size_t count);
