/*
 * Stores a name in one tagged word: known texts point at copies held by the registry, other texts
 * get a counted heap block. Assign searches the registry first and allocates when the search
 * fails; Copy and Release then move the block's count up and down. Bit 0 of the word tells the two
 * kinds apart, so text addresses must be even.
 */
#include "Runtime/Camera/SharedNameString.h"

#include <atomic>
#include <cstring>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/StartupShutdownTable.h"

namespace
{
// The block header in front of a heap text.
struct NameHeader
{
    std::atomic<uint32_t> count;
    uint32_t label;
};
static_assert(sizeof(NameHeader) == 8, "the text follows an 8-byte header");

const char* const kConstantNames[] = {"", "TextMesh"};
dynamic_array<char*>* s_ConstantNames = nullptr;

// Clears the tag and steps back 8 bytes to the header. The word must have bit 0 set, since a
// constant has no header in front of its text.
NameHeader* HeaderOf(uintptr_t word)
{
    return reinterpret_cast<NameHeader*>((word & ~uintptr_t(1)) - sizeof(NameHeader));
}

const char* FindConstantName(const char* text)
{
    // A lookup that comes before start-up, or after clean-up, builds the registry itself.
    if (!s_ConstantNames)
        InitializeConstantNames();
    for (char* name : *s_ConstantNames)
        if (std::strcmp(name, text) == 0)
            return name;
    return nullptr;
}

struct ConstantNamesRegistrar
{
    ConstantNamesRegistrar() { RegisterStartupShutdownPair(&InitializeConstantNames, &CleanupConstantNames, 0); }
} s_Registrar;
} // namespace

void InitializeConstantNames()
{
    // An earlier lookup may have built the registry already; building it again would lose the
    // copies that names point at.
    if (s_ConstantNames)
        return;
    s_ConstantNames = new dynamic_array<char*>(kMemString);
    for (const char* name : kConstantNames)
    {
        const size_t size = std::strlen(name) + 1;
        char* copy = static_cast<char*>(KORVA_MALLOC(kMemString, size));
        std::memcpy(copy, name, size);
        s_ConstantNames->push_back(copy);
    }
}

void CleanupConstantNames()
{
    if (!s_ConstantNames)
        return;
    for (char* name : *s_ConstantNames)
        KORVA_FREE(kMemString, name);
    delete s_ConstantNames;
    s_ConstantNames = nullptr;
}

const char* GetConstantName(int index)
{
    if (!s_ConstantNames || index < 0 || size_t(index) >= s_ConstantNames->size())
        return nullptr;
    return (*s_ConstantNames)[size_t(index)];
}

void SharedNameString::Assign(const char* text, MemLabel label)
{
    Release();
    if (!text)
        text = "";
    if (const char* constant = FindConstantName(text))
    {
        m_Word = reinterpret_cast<uintptr_t>(constant);
        return;
    }
    const size_t length = std::strlen(text);
    // Aligning the block to 16 puts the text 8 bytes past a multiple of 16, which leaves bit 0
    // free for the tag. "Cube" takes 8 + 4 + 1 = 13 bytes.
    char* block = static_cast<char*>(
        AllocateMemory(sizeof(NameHeader) + length + 1, 16, label, 0, __FILE__, __LINE__));
    NameHeader* header = new (block) NameHeader;
    header->count.store(1, std::memory_order_relaxed);
    header->label = uint32_t(label);
    char* textCopy = block + sizeof(NameHeader);
    std::memcpy(textCopy, text, length + 1);
    m_Word = reinterpret_cast<uintptr_t>(textCopy) | 1;
}

void SharedNameString::Copy(const SharedNameString& source)
{
    Release();
    m_Word = source.m_Word;
    if (m_Word & 1)
        HeaderOf(m_Word)->count.fetch_add(1, std::memory_order_seq_cst);
}

void SharedNameString::Release()
{
    if (m_Word & 1)
    {
        NameHeader* header = HeaderOf(m_Word);
        // fetch_sub returns the count before the subtraction, so 1 marks the last holder.
        if (header->count.fetch_sub(1, std::memory_order_seq_cst) == 1)
        {
            // The label must be read out before the block that stores it is freed.
            const MemLabel label = MemLabel(header->label);
            header->~NameHeader();
            FreeMemory(header, label);
        }
    }
    m_Word = 0;
}

void SharedNameString::Clear()
{
    Release();
    m_Word = reinterpret_cast<uintptr_t>(FindConstantName(""));
}

uint32_t SharedNameString::GetReferenceCount() const
{
    return (m_Word & 1) ? HeaderOf(m_Word)->count.load() : 0;
}
