#pragma once

#include <cstddef>
#include <cstdint>

// One bit per 16-byte address granule, kept in a four-level table indexed by
// the bits of the address. Nodes are created zero-filled on first use and
// freed when the last live block below them goes, so the bitmap costs memory
// only for address ranges that hold live blocks. On 64-bit the levels cover
// the 48-bit user address space; addresses beyond it are never tracked.
//
// LowLevel is the system-heap layer that supplies the nodes (Calloc, Free).
template <class LowLevel> class PointerBitmap
{
public:
    static constexpr int kGranuleBits = 4;
    static constexpr int kLeafBits = 9; // 16 words of 32 bits
    static constexpr int kLevel3Bits = sizeof(void*) == 8 ? 11 : 5;
    static constexpr int kLevel2Bits = sizeof(void*) == 8 ? 12 : 7;
    static constexpr int kRootBits = sizeof(void*) == 8 ? 12 : 7;
    static constexpr int kAddressBits = kGranuleBits + kLeafBits + kLevel3Bits + kLevel2Bits + kRootBits;

    struct Leaf
    {
        uint32_t words[(1 << kLeafBits) / 32];
        uint32_t liveCount;
    };
    struct Level3
    {
        Leaf* children[1 << kLevel3Bits];
        uint32_t liveCount;
    };
    struct Level2
    {
        Level3* children[1 << kLevel2Bits];
        uint32_t liveCount;
    };
    struct Root
    {
        Level2* children[1 << kRootBits];
        uint32_t liveCount;
    };

    // Whether an address can be tracked at all.
    static bool IsTrackable(const void* address)
    {
        return kAddressBits >= int(sizeof(uintptr_t) * 8) || (uintptr_t(address) >> kAddressBits) == 0;
    }

    // Sets the address's bit, creating missing levels. Returns the bytes of
    // nodes created, or -1 when a node could not be created or the address
    // is not trackable (nothing is changed then).
    long Set(const void* address)
    {
        if (!IsTrackable(address))
            return -1;
        Index index(address);
        long created = 0;
        if (!m_Root)
        {
            m_Root = static_cast<Root*>(LowLevel::Calloc(1, sizeof(Root)));
            if (!m_Root)
                return -1;
            created += sizeof(Root);
        }
        Level2*& level2 = m_Root->children[index.root];
        if (!level2)
        {
            level2 = static_cast<Level2*>(LowLevel::Calloc(1, sizeof(Level2)));
            if (!level2)
                return Abandon(index);
            created += sizeof(Level2);
        }
        Level3*& level3 = level2->children[index.level2];
        if (!level3)
        {
            level3 = static_cast<Level3*>(LowLevel::Calloc(1, sizeof(Level3)));
            if (!level3)
                return Abandon(index);
            created += sizeof(Level3);
        }
        Leaf*& leaf = level3->children[index.level3];
        if (!leaf)
        {
            leaf = static_cast<Leaf*>(LowLevel::Calloc(1, sizeof(Leaf)));
            if (!leaf)
                return Abandon(index);
            created += sizeof(Leaf);
        }
        leaf->words[index.word] |= 1u << index.bit;
        ++leaf->liveCount;
        ++level3->liveCount;
        ++level2->liveCount;
        ++m_Root->liveCount;
        return created;
    }

    // Clears the address's bit and frees the nodes left empty. Returns the
    // bytes of nodes freed; 0 when the bit was not set.
    long Clear(const void* address)
    {
        if (!Test(address))
            return 0;
        Index index(address);
        Level2* level2 = m_Root->children[index.root];
        Level3* level3 = level2->children[index.level2];
        Leaf* leaf = level3->children[index.level3];
        leaf->words[index.word] &= ~(1u << index.bit);
        long freed = 0;
        if (--leaf->liveCount == 0)
        {
            LowLevel::Free(leaf);
            level3->children[index.level3] = nullptr;
            freed += sizeof(Leaf);
        }
        if (--level3->liveCount == 0)
        {
            LowLevel::Free(level3);
            level2->children[index.level2] = nullptr;
            freed += sizeof(Level3);
        }
        if (--level2->liveCount == 0)
        {
            LowLevel::Free(level2);
            m_Root->children[index.root] = nullptr;
            freed += sizeof(Level2);
        }
        if (--m_Root->liveCount == 0)
        {
            LowLevel::Free(m_Root);
            m_Root = nullptr;
            freed += sizeof(Root);
        }
        return freed;
    }

    bool Test(const void* address) const
    {
        if (!m_Root || !IsTrackable(address))
            return false;
        Index index(address);
        const Level2* level2 = m_Root->children[index.root];
        if (!level2)
            return false;
        const Level3* level3 = level2->children[index.level2];
        if (!level3)
            return false;
        const Leaf* leaf = level3->children[index.level3];
        return leaf && (leaf->words[index.word] & (1u << index.bit)) != 0;
    }

private:
    struct Index
    {
        explicit Index(const void* address)
        {
            uintptr_t a = uintptr_t(address) >> kGranuleBits;
            bit = unsigned(a & 31);
            word = unsigned((a >> 5) & ((1u << (kLeafBits - 5)) - 1));
            a >>= kLeafBits;
            level3 = unsigned(a & ((1u << kLevel3Bits) - 1));
            a >>= kLevel3Bits;
            level2 = unsigned(a & ((1u << kLevel2Bits) - 1));
            a >>= kLevel2Bits;
            root = unsigned(a & ((1u << kRootBits) - 1));
        }
        unsigned root, level2, level3, word, bit;
    };

    // After a failed Set: frees the nodes on the address's path that hold
    // no live block (only nodes that Set has just created can be empty).
    long Abandon(const Index& index)
    {
        Level2* level2 = m_Root->children[index.root];
        if (level2)
        {
            Level3* level3 = level2->children[index.level2];
            if (level3 && level3->liveCount == 0)
            {
                LowLevel::Free(level3);
                level2->children[index.level2] = nullptr;
            }
            if (level2->liveCount == 0)
            {
                LowLevel::Free(level2);
                m_Root->children[index.root] = nullptr;
            }
        }
        if (m_Root->liveCount == 0)
        {
            LowLevel::Free(m_Root);
            m_Root = nullptr;
        }
        return -1;
    }

    Root* m_Root = nullptr;
};
