/*
 * Stands in for a serializer so that tests can see which fields a type transfers, in what order
 * and with what values. Transfer joins the current prefix and the field name, and Visit picks the
 * treatment by type: numbers and strings are recorded directly, while pairs, sequences and records
 * lead back into Visit or Transfer with a longer path. When reading, the tables must be filled
 * beforehand; a path without an entry keeps its value.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// A transfer function for tests: visits a type's fields like the binary
// passes do, recording each field's path, meta flags and value (writing),
// or replacing values from a table keyed by field path (reading). Nested
// records and sequences are visited through their own Transfer, with
// "name.child" and "name[i].child" paths.
template <class T> struct IsString : std::false_type
{
};
// Matches char strings with any traits and allocator, so strings with a custom allocator are also
// recorded as text and not as sequences.
template <class Traits, class Alloc> struct IsString<std::basic_string<char, Traits, Alloc>> : std::true_type
{
};

class FieldTransfer
{
public:
    struct Field
    {
        std::string path;
        uint32_t flags;
        double number;
        std::string text;
    };

    explicit FieldTransfer(bool reading) : m_Reading(reading) {}

    bool IsReading() const { return m_Reading; }
    bool IsWriting() const { return !m_Reading; }
    bool IsRemapping() const { return false; }
    uint32_t GetFlags() const { return 0; }

    // A reference is recorded as its instance id.
    void TransferPPtr(int32_t& instanceID)
    {
        // The prefix ends in a dot that belongs to the next child, so "target." is recorded as
        // "target".
        const std::string path = m_Prefix.empty() ? std::string() : m_Prefix.substr(0, m_Prefix.size() - 1);
        // Testing with count first keeps operator[] from inserting a zero that would overwrite the
        // value.
        if (m_Reading && numbers.count(path))
            instanceID = int32_t(numbers[path]);
        fields.push_back({path, 0, double(instanceID), std::string()});
    }

    std::vector<Field> fields;
    std::vector<std::string> alignments;
    std::map<std::string, double> numbers;
    std::map<std::string, std::string> texts;
    std::map<std::string, size_t> sizes;

    template <class T> void Transfer(T& value, const char* name, uint32_t flags = 0)
    {
        const std::string path = m_Prefix + name;
        Visit(value, path, flags);
    }

    // Notes the field after which the alignment came, or an empty path if none was visited yet.
    void Align() { alignments.push_back(fields.empty() ? std::string() : fields.back().path); }
    void SetVersion(int) {}

    std::vector<std::string> Paths() const
    {
        std::vector<std::string> out;
        for (const Field& f : fields)
            out.push_back(f.path);
        return out;
    }
    const Field* Find(const std::string& path) const
    {
        for (const Field& f : fields)
            if (f.path == path)
                return &f;
        return nullptr;
    }

private:
    template <class T> void Visit(T& value, const std::string& path, uint32_t flags)
    {
        if constexpr (std::is_arithmetic_v<T>)
        {
            if (m_Reading && numbers.count(path))
                value = T(numbers[path]);
            fields.push_back({path, flags, double(value), std::string()});
        }
        else if constexpr (IsString<T>::value)
        {
            if (m_Reading && texts.count(path))
                value.assign(texts[path].c_str());
            fields.push_back({path, flags, 0.0, std::string(value.c_str())});
        }
        else
        {
            // The literal 0 prefers the int overload, which exists only for types with resize.
            // Other types fall back to the long overload and must have a Transfer of their own.
            VisitCompound(value, path, flags, 0);
        }
    }

    template <class T>
    auto VisitCompound(T& value, const std::string& path, uint32_t flags, int) -> decltype(value.resize(0), void())
    {
        // The table is keyed by the plain path, such as "items", while the recorded field is named
        // "items.size".
        if (m_Reading && sizes.count(path))
            value.resize(sizes[path]);
        fields.push_back({path + ".size", flags, double(value.size()), std::string()});
        for (size_t i = 0; i < value.size(); ++i)
            Visit(value[i], path + "[" + std::to_string(i) + "]", flags);
    }

    template <class T> void VisitCompound(T& value, const std::string& path, uint32_t flags, long)
    {
        // Restored afterwards so that the fields following a nested record get the outer path
        // again.
        const std::string saved = m_Prefix;
        m_Prefix = path + ".";
        value.Transfer(*this);
        m_Prefix = saved;
    }

    // More specialised than the general Visit, so pairs come here and need no Transfer of their
    // own.
    template <class A, class B> void Visit(std::pair<A, B>& value, const std::string& path, uint32_t flags)
    {
        Visit(value.first, path + ".first", flags);
        Visit(value.second, path + ".second", flags);
    }

    bool m_Reading;
    std::string m_Prefix;
};
