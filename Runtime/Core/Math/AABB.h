/*
 * Converts between the stored centre and half-extent and the min and max corners, and hands both
 * vectors to a transfer object by name.
 */
#pragma once

#include "Runtime/Core/Math/Vector3.h"

// Axis-aligned box by centre and half-extent.
struct AABB
{
    Vector3f m_Center;
    Vector3f m_Extent;

    AABB() {}
    AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    static const char* GetTypeString() { return "AABB"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Extent, "m_Extent");
    }

    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }
    void SetMinMax(const Vector3f& min, const Vector3f& max)
    {
        // The extent is set first because the centre is built from it: 2 and 6 on one axis give
        // extent 2, centre 4.
        m_Extent = (max - min) * 0.5f;
        m_Center = min + m_Extent;
    }
};
