#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <utility>

// An ordered map that carries a stamp: a number taken from one process-wide
// counter when the map is made and whenever its set of keys may change
// (insert, erase, clear, assignment, swap). Values never move while their key
// stays, so a pointer to a value (or the knowledge that a key is absent)
// remembered together with the stamp holds as long as the stamp is the same.
// Stamps are never reused, so a map made later at the same address never
// matches a stamp of an earlier one. Writing a value in place keeps the stamp.
template <class Key, class Value> class StampedMap
{
public:
    typedef std::map<Key, Value> Map;
    typedef typename Map::key_type key_type;
    typedef typename Map::mapped_type mapped_type;
    typedef typename Map::value_type value_type;
    typedef typename Map::iterator iterator;
    typedef typename Map::const_iterator const_iterator;
    typedef typename Map::size_type size_type;

    StampedMap() : m_Stamp(NextStamp()) {}
    StampedMap(const StampedMap& other) : m_Map(other.m_Map), m_Stamp(NextStamp()) {}
    StampedMap(StampedMap&& other) : m_Map(std::move(other.m_Map)), m_Stamp(NextStamp()) { other.Touch(); }
    StampedMap& operator=(const StampedMap& other)
    {
        m_Map = other.m_Map;
        Touch();
        return *this;
    }
    StampedMap& operator=(StampedMap&& other)
    {
        m_Map = std::move(other.m_Map);
        Touch();
        other.Touch();
        return *this;
    }

    uint64_t GetStamp() const { return m_Stamp; }

    iterator begin() { return m_Map.begin(); }
    iterator end() { return m_Map.end(); }
    const_iterator begin() const { return m_Map.begin(); }
    const_iterator end() const { return m_Map.end(); }
    iterator find(const Key& key) { return m_Map.find(key); }
    const_iterator find(const Key& key) const { return m_Map.find(key); }
    size_type count(const Key& key) const { return m_Map.count(key); }
    Value& at(const Key& key) { return m_Map.at(key); }
    const Value& at(const Key& key) const { return m_Map.at(key); }
    size_type size() const { return m_Map.size(); }
    bool empty() const { return m_Map.empty(); }
    bool operator==(const StampedMap& other) const { return m_Map == other.m_Map; }
    bool operator!=(const StampedMap& other) const { return m_Map != other.m_Map; }

    Value& operator[](const Key& key)
    {
        auto result = m_Map.try_emplace(key);
        if (result.second)
            Touch();
        return result.first->second;
    }
    template <class... Args> std::pair<iterator, bool> emplace(Args&&... args)
    {
        auto result = m_Map.emplace(std::forward<Args>(args)...);
        if (result.second)
            Touch();
        return result;
    }
    std::pair<iterator, bool> insert(const value_type& value)
    {
        auto result = m_Map.insert(value);
        if (result.second)
            Touch();
        return result;
    }
    template <class InputIterator> void insert(InputIterator first, InputIterator last)
    {
        m_Map.insert(first, last);
        Touch();
    }
    size_type erase(const Key& key)
    {
        const size_type erased = m_Map.erase(key);
        if (erased)
            Touch();
        return erased;
    }
    iterator erase(const_iterator position)
    {
        Touch();
        return m_Map.erase(position);
    }
    void clear()
    {
        m_Map.clear();
        Touch();
    }
    void swap(StampedMap& other)
    {
        m_Map.swap(other.m_Map);
        Touch();
        other.Touch();
    }

private:
    static uint64_t NextStamp()
    {
        // Maps are made on loading threads too.
        static std::atomic<uint64_t> s_Counter{0};
        return s_Counter.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    void Touch() { m_Stamp = NextStamp(); }

    Map m_Map;
    uint64_t m_Stamp;
};
