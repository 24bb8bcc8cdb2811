#pragma once

#include <cstdint>

#include "Runtime/Core/Memory/MemoryLabels.h"

// A one-word, reference-counted name (object names, blend-shape channel
// names). Bit 0 clear: the word points at a constant name owned by the
// constant-name registry, never counted or freed; 0 after a release. Bit 0
// set: the word minus 1 points at the text of a heap block whose header,
// just before the text, holds a 32-bit reference count and the block's
// memory label. The count is 32 bits wide so that a name held by more than
// 65,535 objects cannot wrap to 0 and be freed under its holders.
class SharedNameString
{
public:
    SharedNameString() : m_Word(0) {}
    SharedNameString(const SharedNameString& other) : m_Word(0) { Copy(other); }
    SharedNameString& operator=(const SharedNameString& other)
    {
        if (this != &other)
            Copy(other);
        return *this;
    }
    ~SharedNameString() { Release(); }

    // Releases the current value, then takes the registry's constant when
    // the text is one, else a new heap block with count 1 under the label.
    void Assign(const char* text, MemLabel label);
    // Releases, then shares the source's value (one more holder).
    void Copy(const SharedNameString& source);
    // Drops this holder; the last holder frees the block. The word is 0 after.
    void Release();
    // Releases, then names the empty constant.
    void Clear();

    // The text; null after a release.
    const char* c_str() const { return reinterpret_cast<const char*>(m_Word & ~uintptr_t(1)); }
    bool IsHeapText() const { return (m_Word & 1) != 0; }
    // Holders of a heap text (0 for a constant or nothing).
    uint32_t GetReferenceCount() const;
    uintptr_t GetWord() const { return m_Word; }

private:
    uintptr_t m_Word;
};

// The constant names ("" at entry 0, then "TextMesh"), private copies made at
// engine start-up and freed at shutdown.
void InitializeConstantNames();
void CleanupConstantNames();
// Entry i, or null outside the registry or while it does not exist.
const char* GetConstantName(int index);
