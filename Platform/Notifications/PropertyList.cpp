/*
 * Builds tagged property-list values through factory functions, and gives dictionaries keyed
 * access and numbers a checked conversion to integer. A number fills both its integer and real
 * fields, and its type code decides which one AsInteger trusts. Dictionaries are plain vectors of
 * pairs, so lookups are linear and insertion order is kept.
 */
#include "Platform/Notifications/PropertyList.h"

#include <cmath>
#include <limits>

PlistValue PlistValue::Array()
{
    PlistValue v;
    v.kind = kArray;
    return v;
}

PlistValue PlistValue::String(std::string text)
{
    PlistValue v;
    v.kind = kString;
    v.text = std::move(text);
    return v;
}

PlistValue PlistValue::Data(std::string bytes)
{
    PlistValue v;
    v.kind = kData;
    v.text = std::move(bytes);
    return v;
}

PlistValue PlistValue::Date(double secondsSinceReferenceDate)
{
    PlistValue v;
    v.kind = kDate;
    v.real = secondsSinceReferenceDate;
    return v;
}

PlistValue PlistValue::Integer(int64_t value, const char* typeCode)
{
    PlistValue v;
    v.kind = kNumber;
    v.integer = value;
    v.real = double(value);
    v.typeCode = typeCode;
    return v;
}

PlistValue PlistValue::Real(double value, const char* typeCode)
{
    PlistValue v;
    v.kind = kNumber;
    v.real = value;
    v.integer = int64_t(value);
    v.typeCode = typeCode;
    return v;
}

PlistValue PlistValue::Bool(bool value)
{
    return Integer(value ? 1 : 0, "c");
}

const PlistValue* PlistValue::Find(const std::string& key) const
{
    for (const auto& entry : entries)
        if (entry.first == key)
            return &entry.second;
    return nullptr;
}

// A replaced key keeps its old position; a new one goes to the end.
void PlistValue::Set(const std::string& key, PlistValue value)
{
    for (auto& entry : entries)
        if (entry.first == key)
        {
            entry.second = std::move(value);
            return;
        }
    entries.emplace_back(key, std::move(value));
}

int64_t PlistValue::AsInteger() const
{
    if (kind != kNumber)
        return 0;
    if (typeCode != "f" && typeCode != "d")
        return integer;
    // A real is cut towards zero; one that is not a number gives 0 and one
    // beyond the 64-bit range the nearest end, as converting it would be
    // undefined.
    if (std::isnan(real))
        return 0;
    // The limit is 2^63, which a double holds exactly while the largest int64_t does not, so >=
    // catches the first value that no longer fits.
    if (real >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    if (real <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return int64_t(real);
}

// Dictionary entries compare in order, so the same pairs inserted differently are unequal, as are
// equal numbers with different type codes.
bool PlistValue::operator==(const PlistValue& o) const
{
    return kind == o.kind && text == o.text && real == o.real && integer == o.integer && typeCode == o.typeCode &&
           entries == o.entries && items == o.items;
}
