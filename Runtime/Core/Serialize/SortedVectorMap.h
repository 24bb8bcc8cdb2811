#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "Runtime/Core/Serialize/SerializeTraits.h"

// Key-value pairs held in a vector sorted by key, for small tables that are
// read far more often than changed. It is stored and described as a "map"
// of "pair" ("first", "second"): the bytes are those of the vector (a count,
// then the pairs), the type tree names the type a map.
template <class Key, class Value> class SortedVectorMap : public std::vector<std::pair<Key, Value>>
{
public:
    typedef std::pair<Key, Value> Entry;
    using std::vector<Entry>::vector;

    // Restores the order by key after the entries were filled in any order;
    // entries with equal keys keep their order.
    void SortByKey()
    {
        std::stable_sort(this->begin(), this->end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });
    }

    // The first entry whose key is not below `key`.
    typename std::vector<Entry>::const_iterator LowerBound(const Key& key) const
    {
        return std::lower_bound(this->begin(), this->end(), key,
                                [](const Entry& entry, const Key& k) { return entry.first < k; });
    }

    // The entry of `key`, or null.
    const Value* Find(const Key& key) const
    {
        auto it = LowerBound(key);
        return it != this->end() && it->first == key ? &it->second : nullptr;
    }
};

template <class Key, class Value> struct SerializeTraits<SortedVectorMap<Key, Value>>
{
    static const char* GetTypeString() { return "map"; }
    static const bool kIsBasicType = false;
    template <class TransferFunction>
    static void Transfer(SortedVectorMap<Key, Value>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(static_cast<std::vector<std::pair<Key, Value>>&>(data));
    }
};
