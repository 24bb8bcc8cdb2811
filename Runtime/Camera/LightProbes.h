#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/TagManager/NamedObject.h"

class Renderer;

// The 27 spherical-harmonics floats of one probe: nine coefficients for each
// of r, g, b, coefficient k of channel c at 3k + c.
struct LightProbeCoefficients
{
    float sh[27];

    static const char* GetTypeString() { return "LightmapData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// One cell of the probes' tessellation. An inner cell has four probes; an
// outer cell has three hull probes and a negative fourth index (-1: the
// cell's extrusion is cubic, any other negative value: quadratic).
// neighbors[i] is the cell across the face opposite corner i. The 3 x 4
// matrix is kept column by column (element (r, c) at c * 3 + r).
struct LightProbeMatrix
{
    float m[12];

    static const char* GetTypeString() { return "Matrix3x4f"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct LightProbeTetrahedron
{
    int32_t indices[4];
    int32_t neighbors[4];
    LightProbeMatrix matrix;

    float Get(int row, int column) const { return matrix.m[column * 3 + row]; }
    static const char* GetTypeString() { return "Tetrahedron"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// The scene's baked light probes: positions, coefficients and the
// tessellation (with outer cells, so that it covers all of space) through
// which a position finds the probes to blend.
class LightProbes : public NamedObject
{
    DECLARE_OBJECT_CLASS(LightProbes, NamedObject, 197, "LightProbes", false)
public:
    LightProbes(MemLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()

    // Blends the coefficients of the cell around the position into out
    // (27 floats). cell is the walk's start (a renderer's last cell when
    // out of range and a renderer is given) and returns the cell found, -1
    // without cells. weights (4) and t (the outer cells' extrusion) may be
    // null.
    void GetInterpolatedLightProbe(const Vector3f& position, Renderer* renderer, float out[27], int& cell,
                                   float* weights = nullptr, float* t = nullptr) const;
    // Replaces every coefficient; count must be probe count x 27, else an
    // error is logged and nothing changes.
    void SetCoefficients(const float* values, int count);

    int GetProbeCount() const { return int(m_BakedPositions.size()); }
    int GetCellCount() const { return int(m_Tetrahedra.size()); }
    const std::vector<Vector3f>& GetPositions() const { return m_BakedPositions; }
    const std::vector<LightProbeCoefficients>& GetCoefficients() const { return m_BakedCoefficients; }

    // Filling from code (the loader fills the same arrays).
    void SetData(const std::vector<Vector3f>& positions, const std::vector<LightProbeCoefficients>& coefficients,
                 const std::vector<LightProbeTetrahedron>& cells, const std::vector<Vector3f>& hullRays);

    // The weights of a cell at the position (four; an outer cell's fourth
    // is 0, or -1 on the inner side of its hull face); t for outer cells.
    void GetCellWeights(int cell, const Vector3f& position, float weights[4], float& t) const;

private:
    std::vector<Vector3f> m_BakedPositions;
    std::vector<LightProbeCoefficients> m_BakedCoefficients;
    std::vector<LightProbeTetrahedron> m_Tetrahedra;
    std::vector<Vector3f> m_HullRays;
};

// The scene's light probes (held by the lightmap settings), or null.
LightProbes* GetLightProbes();

template <class TransferFunction> void LightProbeCoefficients::Transfer(TransferFunction& transfer)
{
    static const char* const names[27] = {"sh[0]",  "sh[1]",  "sh[2]",  "sh[3]",  "sh[4]",  "sh[5]",  "sh[6]",
                                          "sh[7]",  "sh[8]",  "sh[9]",  "sh[10]", "sh[11]", "sh[12]", "sh[13]",
                                          "sh[14]", "sh[15]", "sh[16]", "sh[17]", "sh[18]", "sh[19]", "sh[20]",
                                          "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
    for (int i = 0; i < 27; ++i)
        transfer.Transfer(sh[i], names[i]);
}

template <class TransferFunction> void LightProbeTetrahedron::Transfer(TransferFunction& transfer)
{
    static const char* const indexNames[4] = {"indices[0]", "indices[1]", "indices[2]", "indices[3]"};
    static const char* const neighborNames[4] = {"neighbors[0]", "neighbors[1]", "neighbors[2]", "neighbors[3]"};
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(indices[i], indexNames[i]);
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(neighbors[i], neighborNames[i]);
    transfer.Transfer(matrix, "matrix");
}

template <class TransferFunction> void LightProbeMatrix::Transfer(TransferFunction& transfer)
{
    // Stored row by row.
    static const char* const names[12] = {"e00", "e01", "e02", "e03", "e10", "e11",
                                          "e12", "e13", "e20", "e21", "e22", "e23"};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            transfer.Transfer(m[c * 3 + r], names[r * 4 + c]);
}

template <class TransferFunction> void LightProbes::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_BakedPositions, "bakedPositions", 1);
    transfer.Transfer(m_BakedCoefficients, "bakedCoefficients");
    transfer.Transfer(m_Tetrahedra, "tetrahedra", 1);
    transfer.Transfer(m_HullRays, "hullRays", 1);
}
