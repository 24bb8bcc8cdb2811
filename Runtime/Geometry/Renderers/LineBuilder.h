#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"

// The vertex of the geometry written every frame (sprites, lines, trails):
// position, packed colour, first texture coordinate; channel mask 13.
struct StreamVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(StreamVertex) == 24, "stream vertices are 24 bytes");
const uint32_t kStreamVertexChannels = 13;

// A world-space box grown point by point.
struct LineBounds
{
    Vector3f min, max;
    void Grow(const Vector3f& p);
};

// What the ribbon builder reads: the serialised widths and colours and the
// working state of one draw.
struct LineParameters
{
    StreamVertex* output = nullptr;
    LineBounds* bounds = nullptr;
    const ColorRGBA32* colorTable = nullptr; // five colours for t 0, 0.25 .. 1
    ColorRGBA32 startColor;
    ColorRGBA32 endColor;
    Matrix4x4f view;
    float startWidth = 1.0f;
    float endWidth = 1.0f;

    static const char* GetTypeString() { return "LineParameters"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(startWidth, "startWidth", 0x800);
        transfer.Transfer(endWidth, "endWidth", 0x800);
        transfer.Transfer(startColor, "m_StartColor", 0x800);
        transfer.Transfer(endColor, "m_EndColor", 0x800);
    }
};

// The colour at t of a five-entry table, in 16.16 fixed point.
ColorRGBA32 LookupColorTable(const ColorRGBA32* table, float t);

// Writes 2 x count camera-facing vertices for count (at least 2) world
// points into parameters.output, in camera space, and grows the bounds by
// every point.
void BuildLineStrip(const LineParameters& parameters, const Vector3f* points, int count);
