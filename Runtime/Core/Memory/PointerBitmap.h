#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// One bit per 16-byte address granule, kept in a four-level table indexed by
// the bits of the address. On 64-bit the levels cover the 48-bit user
// address space; addresses beyond it are never tracked.
//
// Any thread may set, clear and test bits at the same time, without a lock:
// bits change by atomic operations on their 32-bit word, and a node is
// created on first use and linked in with a compare-and-swap. A node counts
// as in use (its bytes in the bookkeeping that Set and Clear report) while
// live blocks lie below it: a leaf counts its non-zero words, every other
// level its children in use. A node whose count drops to zero stays linked
// for the next block in its address range rather than going back to the
// system, so a test never reads a node that another thread frees; all nodes
// are freed with the bitmap.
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
        std::atomic<uint32_t> words[(1 << kLeafBits) / 32];
        std::atomic<uint32_t> liveCount;
    };
    struct Level3
    {
        std::atomic<Leaf*> children[1 << kLevel3Bits];
        std::atomic<uint32_t> liveCount;
    };
    struct Level2
    {
        std::atomic<Level3*> children[1 << kLevel2Bits];
        std::atomic<uint32_t> liveCount;
    };
    struct Root
    {
        std::atomic<Level2*> children[1 << kRootBits];
        std::atomic<uint32_t> liveCount;
    };

    PointerBitmap() = default;
    PointerBitmap(const PointerBitmap&) = delete;
    PointerBitmap& operator=(const PointerBitmap&) = delete;

    ~PointerBitmap()
    {
        Root* root = m_Root.load(std::memory_order_acquire);
        if (!root)
            return;
        for (auto& level2Slot : root->children)
            if (Level2* level2 = level2Slot.load(std::memory_order_relaxed))
            {
                for (auto& level3Slot : level2->children)
                    if (Level3* level3 = level3Slot.load(std::memory_order_relaxed))
                    {
                        for (auto& leafSlot : level3->children)
                            LowLevel::Free(leafSlot.load(std::memory_order_relaxed));
                        LowLevel::Free(level3);
                    }
                LowLevel::Free(level2);
            }
        LowLevel::Free(root);
    }

    // Whether an address can be tracked at all.
    static bool IsTrackable(const void* address)
    {
        return kAddressBits >= int(sizeof(uintptr_t) * 8) || (uintptr_t(address) >> kAddressBits) == 0;
    }

    // Sets the address's bit, creating missing levels. Returns the bytes of
    // nodes that came into use, or -1 when a node could not be created or
    // the address is not trackable (no bit is set then).
    long Set(const void* address)
    {
        if (!IsTrackable(address))
            return -1;
        Index index(address);
        Root* root = Child(m_Root);
        Level2* level2 = root ? Child(root->children[index.root]) : nullptr;
        Level3* level3 = level2 ? Child(level2->children[index.level2]) : nullptr;
        Leaf* leaf = level3 ? Child(level3->children[index.level3]) : nullptr;
        if (!leaf)
            return -1;
        const uint32_t bit = 1u << index.bit;
        const uint32_t old = leaf->words[index.word].fetch_or(bit, std::memory_order_relaxed);
        if (old != 0)
            return 0;
        // The word came into use: count it up the levels.
        long created = 0;
        if (leaf->liveCount.fetch_add(1, std::memory_order_relaxed) != 0)
            return created;
        created += sizeof(Leaf);
        if (level3->liveCount.fetch_add(1, std::memory_order_relaxed) != 0)
            return created;
        created += sizeof(Level3);
        if (level2->liveCount.fetch_add(1, std::memory_order_relaxed) != 0)
            return created;
        created += sizeof(Level2);
        if (root->liveCount.fetch_add(1, std::memory_order_relaxed) != 0)
            return created;
        return created + long(sizeof(Root));
    }

    // Clears the address's bit. Returns the bytes of nodes that went out of
    // use; -1 when the bit was not set (nothing changes then).
    long Clear(const void* address)
    {
        if (!IsTrackable(address))
            return -1;
        Index index(address);
        Root* root = m_Root.load(std::memory_order_acquire);
        Level2* level2 = root ? root->children[index.root].load(std::memory_order_acquire) : nullptr;
        Level3* level3 = level2 ? level2->children[index.level2].load(std::memory_order_acquire) : nullptr;
        Leaf* leaf = level3 ? level3->children[index.level3].load(std::memory_order_acquire) : nullptr;
        if (!leaf)
            return -1;
        const uint32_t bit = 1u << index.bit;
        uint32_t old = leaf->words[index.word].load(std::memory_order_relaxed);
        if (!(old & bit))
            return -1;
        old = leaf->words[index.word].fetch_and(~bit, std::memory_order_relaxed);
        if (!(old & bit))
            return -1; // cleared by another thread meanwhile (a double free)
        if (old != bit)
            return 0; // the word still holds other blocks
        long freed = 0;
        if (leaf->liveCount.fetch_sub(1, std::memory_order_relaxed) != 1)
            return freed;
        freed += sizeof(Leaf);
        if (level3->liveCount.fetch_sub(1, std::memory_order_relaxed) != 1)
            return freed;
        freed += sizeof(Level3);
        if (level2->liveCount.fetch_sub(1, std::memory_order_relaxed) != 1)
            return freed;
        freed += sizeof(Level2);
        if (root->liveCount.fetch_sub(1, std::memory_order_relaxed) != 1)
            return freed;
        return freed + long(sizeof(Root));
    }

    bool Test(const void* address) const
    {
        if (!IsTrackable(address))
            return false;
        Index index(address);
        const Root* root = m_Root.load(std::memory_order_acquire);
        if (!root)
            return false;
        const Level2* level2 = root->children[index.root].load(std::memory_order_acquire);
        if (!level2)
            return false;
        const Level3* level3 = level2->children[index.level2].load(std::memory_order_acquire);
        if (!level3)
            return false;
        const Leaf* leaf = level3->children[index.level3].load(std::memory_order_acquire);
        return leaf && (leaf->words[index.word].load(std::memory_order_relaxed) & (1u << index.bit)) != 0;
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

    // The node in a slot, created zero-filled when missing; null when the
    // system heap has no memory for it. Of two threads creating the same
    // node, one links its node in and the other frees its own.
    template <class Node> static Node* Child(std::atomic<Node*>& slot)
    {
        Node* node = slot.load(std::memory_order_acquire);
        if (node)
            return node;
        Node* fresh = static_cast<Node*>(LowLevel::Calloc(1, sizeof(Node)));
        if (!fresh)
            return nullptr;
        if (slot.compare_exchange_strong(node, fresh, std::memory_order_acq_rel, std::memory_order_acquire))
            return fresh;
        LowLevel::Free(fresh);
        return node;
    }

    std::atomic<Root*> m_Root{nullptr};
};
