/*
 * Reads, writes, defaults, converts and edits object data using a type tree instead of compiled
 * field access. ReadValue and WriteTypeTreeValue walk type and bytes in step, and for composites
 * value child i belongs to type child i, a pairing that lookups and conversion rely on. Converting
 * an old layout takes a stored value and a current value already filled with defaults; whatever
 * does not match keeps its default. Values point into their type trees, so those trees must
 * outlive them.
 */
#include "Runtime/Core/Serialize/TypeTreeValue.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Runtime/Core/Serialize/SerializationRenames.h"
#include "Runtime/Core/Serialize/TransferFlags.h"
#include "Runtime/Core/Serialize/TypeTreeIO.h"

TypeTreeValue* TypeTreeValue::FindChild(const char* name)
{
    // The children of an array type are its count and its element, while the children of the value
    // are the elements, so names cannot be paired with positions here.
    if (!type || type->m_IsArray)
        return nullptr;
    size_t i = 0;
    for (const TypeTree& child : type->m_Children)
    {
        if (std::strcmp(child.m_Name.c_str(), name) == 0)
            return i < children.size() ? &children[i] : nullptr;
        ++i;
    }
    return nullptr;
}

const TypeTree* TypeTreeValue::ElementType() const
{
    // An array node holds the count first and the element layout second, the order in which
    // BeginArray and its caller add them.
    if (!IsArray() || type->m_Children.size() < 2)
        return nullptr;
    return &*std::next(type->m_Children.begin());
}

static size_t Padding(size_t position)
{
    // Position 5 gives 3, position 7 gives 1, and position 8 gives 0 thanks to the outer mask.
    return (4 - (position & 3)) & 3;
}

static bool ReadValue(const TypeTree& type, const uint8_t* data, size_t size, size_t& position, TypeTreeValue& value,
                      int depth)
{
    if (depth > kMaxTypeTreeDepth)
        return false;
    value.type = &type;
    value.bytes.clear();
    value.children.clear();
    if (type.m_IsArray)
    {
        if (type.m_Children.size() != 2 || position + 4 > size)
            return false;
        int32_t count;
        std::memcpy(&count, data + position, 4);
        position += 4;
        // The count itself was read above, so the first child is skipped and the second describes
        // every element.
        const TypeTree& element = *std::next(type.m_Children.begin());
        // Every element takes at least one byte.
        if (count < 0 || size_t(count) > size - position)
            return false;
        // Reached after the count has been held against the bytes left: with 10 bytes left, a
        // count of 11 fails before anything is allocated.
        value.children.resize(size_t(count));
        for (TypeTreeValue& child : value.children)
            if (!ReadValue(element, data, size, position, child, depth + 1))
                return false;
    }
    else if (type.m_Children.empty() && type.m_ByteSize == 0 && depth == 0)
    {
        // An object without fields of its own (a manager that only exists
        // to be loaded) is written as nothing.
    }
    else if (type.m_Children.empty())
    {
        // The sign is tested first, because -1 cast to size_t would become a huge number.
        if (type.m_ByteSize <= 0 || size_t(type.m_ByteSize) > size - position)
            return false;
        value.bytes.assign(data + position, data + position + size_t(type.m_ByteSize));
        position += size_t(type.m_ByteSize);
    }
    else
    {
        value.children.resize(type.m_Children.size());
        size_t i = 0;
        for (const TypeTree& child : type.m_Children)
            if (!ReadValue(child, data, size, position, value.children[i++], depth + 1))
                return false;
    }
    if (type.m_MetaFlag & kMetaAlignAfter)
    {
        size_t pad = Padding(position);
        // Padding must really be there: a value ending at position 5 needs 3 more bytes, so a
        // buffer of 6 bytes fails.
        if (pad > size - position)
            return false;
        position += pad;
    }
    return true;
}

bool ReadTypeTreeValue(const TypeTree& type, const uint8_t* data, size_t size, size_t& position, TypeTreeValue& value)
{
    // ReadValue computes size - position without a sign, which would wrap if position started past
    // the end. After a failure, position stays where reading stopped.
    return position <= size && ReadValue(type, data, size, position, value, 0);
}

void WriteTypeTreeValue(const TypeTreeValue& value, std::vector<uint8_t>& out)
{
    // The value must have a type; one filled by ReadTypeTreeValue or MakeDefaultTypeTreeValue
    // does.
    const TypeTree& type = *value.type;
    if (type.m_IsArray)
    {
        int32_t count = int32_t(value.children.size());
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&count);
        out.insert(out.end(), p, p + 4);
        for (const TypeTreeValue& child : value.children)
            WriteTypeTreeValue(child, out);
    }
    else if (type.m_Children.empty())
        out.insert(out.end(), value.bytes.begin(), value.bytes.end());
    else
        for (const TypeTreeValue& child : value.children)
            WriteTypeTreeValue(child, out);
    // Padding is counted from the start of `out`, not of this value. The string "abc", as
    // TypeTreeBuilder describes it, becomes a 4-byte count, 3 characters and 1 zero byte when it
    // starts on a multiple of four.
    if (type.m_MetaFlag & kMetaAlignAfter)
        out.resize(out.size() + Padding(out.size()), 0);
}

void MakeDefaultTypeTreeValue(const TypeTree& type, TypeTreeValue& value)
{
    value.type = &type;
    value.bytes.clear();
    value.children.clear();
    if (type.m_IsArray)
        return;
    if (type.m_Children.empty())
    {
        // A leaf of variable size gets no bytes, which SetLeafFromText later reports as having no
        // fixed size.
        value.bytes.assign(size_t(type.m_ByteSize > 0 ? type.m_ByteSize : 0), 0);
        return;
    }
    value.children.resize(type.m_Children.size());
    size_t i = 0;
    for (const TypeTree& child : type.m_Children)
        MakeDefaultTypeTreeValue(child, value.children[i++]);
}

void ResizeArray(TypeTreeValue& array, size_t count)
{
    // Null for anything but a well-formed array, in which case nothing changes.
    const TypeTree* element = array.ElementType();
    if (!element)
        return;
    size_t old = array.children.size();
    array.children.resize(count);
    // Elements already present keep their values and just the added ones get defaults. Resizing
    // may move the elements, so pointers to them must be fetched again.
    for (size_t i = old; i < count; ++i)
        MakeDefaultTypeTreeValue(*element, array.children[i]);
}

// Whether a stored type may be read as the current one.
static bool TypeNamesCompatible(const char* stored, const char* current)
{
    if (std::strcmp(stored, current) == 0)
        return true;
    // Looked up from stored to current and for one step: conversions are neither chained nor tried
    // in reverse.
    for (const char* converted : GetTypeNameConversions(stored))
        if (std::strcmp(converted, current) == 0)
            return true;
    return false;
}

// Same shape: leaves of equal size, or composites converted child by child.
static void ConvertValue(const char* className, const TypeTreeValue& stored, TypeTreeValue& current, int depth)
{
    // Returning early is how a field keeps its current value; no error is reported.
    if (depth > kMaxTypeTreeDepth || !TypeNamesCompatible(stored.type->m_Type.c_str(), current.type->m_Type.c_str()))
        return;
    if (current.IsArray())
    {
        if (!stored.IsArray())
            return;
        const TypeTree* element = current.ElementType();
        if (!element)
            return;
        // The result takes the stored length and replaces the current elements. Each one starts
        // from the default of the current layout, so a field the old layout lacked ends up zero or
        // empty.
        std::vector<TypeTreeValue> converted(stored.children.size());
        for (size_t i = 0; i < stored.children.size(); ++i)
        {
            MakeDefaultTypeTreeValue(*element, converted[i]);
            ConvertValue(className, stored.children[i], converted[i], depth + 1);
        }
        current.children = std::move(converted);
        return;
    }
    if (current.IsLeaf())
    {
        // Bytes are copied as they are, with no numeric conversion, so a 4-byte leaf does not
        // carry over into a 2-byte one.
        if (stored.IsLeaf() && stored.bytes.size() == current.bytes.size())
            current.bytes = stored.bytes;
        return;
    }
    // Composite: match children by name (a stored name may be an old name).
    size_t storedIndex = 0;
    for (const TypeTree& storedChild : stored.type->m_Children)
    {
        const TypeTreeValue& storedValue = stored.children[storedIndex++];
        const char* name = storedChild.m_Name.c_str();
        size_t currentIndex = 0;
        bool matched = false;
        for (const TypeTree& currentChild : current.type->m_Children)
        {
            // A field with the same name wins; renames are consulted when the current layout has
            // no such field. If two stored fields lead to one current field, the later one in
            // stored order overwrites the earlier.
            if (std::strcmp(currentChild.m_Name.c_str(), name) == 0)
            {
                ConvertValue(className, storedValue, current.children[currentIndex], depth + 1);
                matched = true;
                break;
            }
            ++currentIndex;
        }
        if (matched)
            continue;
        // Renames are registered by the class, or by the type of a nested
        // structure that a class stores (the animation constants).
        const char* renamed = FindCurrentFieldName(className, name);
        if (!renamed)
            renamed = FindCurrentFieldName(current.type->m_Type.c_str(), name);
        if (renamed)
            if (TypeTreeValue* target = current.FindChild(renamed))
                ConvertValue(className, storedValue, *target, depth + 1);
    }
}

void ConvertTypeTreeValue(const char* className, const TypeTreeValue& stored, TypeTreeValue& current)
{
    ConvertValue(className, stored, current, 0);
}

template <class T> static void StoreLeaf(TypeTreeValue& value, T v)
{
    // The leaf takes the size of T whatever it held before, so T must match the size its type
    // declares.
    value.bytes.assign(sizeof(T), 0);
    std::memcpy(value.bytes.data(), &v, sizeof(T));
}

bool SetLeafFromText(TypeTreeValue& value, const std::string& text, std::string& error)
{
    if (!value.IsLeaf())
    {
        error = "field '" + std::string(value.type ? value.type->m_Name.c_str() : "") + "' is not a plain value";
        return false;
    }
    const std::string type = value.type->m_Type.c_str();
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod and strtoll set errno on overflow but never reset it, so an old error would otherwise
    // make good text fail.
    errno = 0;
    if (type == "bool")
    {
        if (text != "true" && text != "false" && text != "1" && text != "0")
        {
            error = "'" + text + "' is not a bool";
            return false;
        }
        StoreLeaf<uint8_t>(value, (text == "true" || text == "1") ? 1 : 0);
        return true;
    }
    if (type == "float" || type == "double")
    {
        double d = std::strtod(begin, &end);
        // Catches, in turn, text without a number, text left over as in "1.5x", and a value out of
        // range.
        if (end == begin || *end || errno)
        {
            error = "'" + text + "' is not a number";
            return false;
        }
        if (type == "float")
            StoreLeaf<float>(value, float(d));
        else
            StoreLeaf<double>(value, d);
        return true;
    }
    // Base 0 accepts prefixes: "0x10" is 16 and "010" is 8.
    long long n = std::strtoll(begin, &end, 0);
    if (end == begin || *end || errno)
    {
        error = "'" + text + "' is not an integer";
        return false;
    }
    // The width comes from the bytes already held, so the value must have been read or given its
    // default first.
    size_t size = value.bytes.size();
    if (size == 0 || size > 8)
    {
        error = "field '" + std::string(value.type->m_Name.c_str()) + "' has no fixed size";
        return false;
    }
    bool isUnsigned = type.find("unsigned") != std::string::npos || type.rfind("UInt", 0) == 0;
    // Two signed bytes allow -32768 to 32767, one unsigned byte 0 to 255. Eight bytes use the
    // limits of long long, because shifting by 64 is undefined; an unsigned 8-byte field thus
    // takes 0 to INT64_MAX.
    long long lo = isUnsigned ? 0 : (size == 8 ? INT64_MIN : -(1LL << (size * 8 - 1)));
    long long hi = size == 8 ? INT64_MAX : (isUnsigned ? (1LL << (size * 8)) - 1 : (1LL << (size * 8 - 1)) - 1);
    if (n < lo || n > hi)
    {
        error = "'" + text + "' does not fit field '" + std::string(value.type->m_Name.c_str()) + "' (" + type + ")";
        return false;
    }
    // The conversion keeps two's complement, so -1 in a 2-byte field is stored as FF FF.
    uint64_t u = uint64_t(n);
    std::memcpy(value.bytes.data(), &u, size); // little-endian: the low bytes first
    return true;
}

void SetString(TypeTreeValue& value, const std::string& text)
{
    if (value.type->m_Children.empty())
        return;
    // A string is a composite whose first child is the character array, so the text becomes one
    // single-byte element per character. Its length comes from the std::string, and embedded zeros
    // are kept.
    TypeTreeValue& array = value.children[0];
    ResizeArray(array, text.size());
    for (size_t i = 0; i < text.size(); ++i)
        array.children[i].bytes.assign(1, uint8_t(text[i]));
}

std::string GetString(const TypeTreeValue& value)
{
    std::string text;
    if (value.children.empty())
        return text;
    // An element without bytes reads as a zero character, so the text is as long as the array.
    for (const TypeTreeValue& c : value.children[0].children)
        text.push_back(c.bytes.empty() ? '\0' : char(c.bytes[0]));
    return text;
}

bool IsReferenceType(const TypeTree& type)
{
    // Compares just the prefix, so a reference matches whatever class it names.
    return std::strncmp(type.m_Type.c_str(), "PPtr<", 5) == 0;
}

void SetReference(TypeTreeValue& value, int32_t fileID, int32_t pathID)
{
    // Halves are found by name, and one that the layout lacks is skipped.
    if (TypeTreeValue* file = value.FindChild("m_FileID"))
        StoreLeaf<int32_t>(*file, fileID);
    if (TypeTreeValue* path = value.FindChild("m_PathID"))
        StoreLeaf<int32_t>(*path, pathID);
}
