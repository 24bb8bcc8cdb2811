#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Kinvora/KinvoraMath.h"
#include "Runtime/Kinvora/KinvoraMemory.h"
#include "Runtime/Kinvora/KinvoraTypes.h"

// An allocator over the engine heap that counts what passes through it, so
// tests can show that an operation allocates nothing and that destroy
// operations give back every block.
class CountingKinvoraAllocator : public kinvora::memory::Allocator
{
public:
    void* Allocate(uint32_t size, uint32_t alignment) override
    {
        ++m_Allocations;
        ++m_Live;
        return m_Heap.Allocate(size, alignment);
    }
    void Deallocate(void* block) override
    {
        if (block)
        {
            --m_Live;
            m_Heap.Deallocate(block);
        }
    }
    int m_Allocations = 0;
    int m_Live = 0;

private:
    kinvora::memory::KinvoraAllocator m_Heap{kMemAnimation};
};

inline void ExpectFloat4Near(const kinvora::float4& expected, const kinvora::float4& actual, float tolerance,
                             bool withW = true)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
    if (withW)
        EXPECT_NEAR(expected.w, actual.w, tolerance);
}

// Equal rotations up to the sign of the quaternion.
inline void ExpectSameRotation(const kinvora::float4& expected, const kinvora::float4& actual, float tolerance)
{
    const float dot = kinvora::math::Dot4(expected, actual);
    EXPECT_NEAR(1.0f, std::fabs(dot), tolerance) << "rotations differ";
}
