#pragma once

#include <cstdint>

// Shader keywords ("SHADOWS_DEPTH", "LIGHTMAP_ON", ...) select program
// variants. Each gets a bit index 0..63; the 19 built-in keywords always hold
// indices 0..18.
enum
{
    kMaxShaderKeywords = 64,
    kBuiltinShaderKeywordCount = 19
};

// The keyword's index, registering it when new; kMaxShaderKeywords (64) when
// the name is new and every index is taken (nothing is registered then).
int ShaderKeywordFromName(const char* name);
// Frees the registry; the next use builds it again, built-ins first.
void CleanupShaderKeywords();

// A set of keywords as a 64-bit mask in two words (indices 0..31 low, 32..63
// high). Index 64 and above map to no bit: enabling, disabling or testing
// them does nothing and tests false.
struct ShaderKeywordSet
{
    uint32_t low = 0;
    uint32_t high = 0;

    void Enable(int index)
    {
        if (uint32_t* word = Word(index))
            *word |= Bit(index);
    }
    void Disable(int index)
    {
        if (uint32_t* word = Word(index))
            *word &= ~Bit(index);
    }
    bool IsEnabled(int index) const
    {
        const uint32_t* word = const_cast<ShaderKeywordSet*>(this)->Word(index);
        return word && (*word & Bit(index)) != 0;
    }
    ShaderKeywordSet operator|(const ShaderKeywordSet& other) const
    {
        ShaderKeywordSet s;
        s.low = low | other.low;
        s.high = high | other.high;
        return s;
    }
    ShaderKeywordSet& operator|=(const ShaderKeywordSet& other)
    {
        low |= other.low;
        high |= other.high;
        return *this;
    }
    bool operator==(const ShaderKeywordSet& other) const { return low == other.low && high == other.high; }

private:
    uint32_t* Word(int index)
    {
        if (index < 0 || index >= kMaxShaderKeywords)
            return nullptr;
        return index < 32 ? &low : &high;
    }
    static uint32_t Bit(int index) { return 1u << (index & 31); }
};

// The process-wide current keyword set that render loops and scripts switch.
extern ShaderKeywordSet g_ShaderKeywords;
