#pragma once

#include <cstdint>
#include <vector>

// Strip <-> list conversion. A strip's triangle at position i is
// (s[i], s[i+1], s[i+2]) when i is even and (s[i+1], s[i], s[i+2]) when odd;
// triangles with a repeated index are degenerate and skipped.

int CountStripTriangles(const uint16_t* strip, int indexCount);
int CountStripTriangles(const uint32_t* strip, int indexCount);
// Write the non-degenerate triangles; return the number of indices written.
int StripToTriangleList(const uint16_t* strip, int indexCount, uint16_t* destination);
int StripToTriangleList(const uint16_t* strip, int indexCount, uint32_t* destination);
int StripToTriangleList(const uint32_t* strip, int indexCount, uint32_t* destination);
void AppendStripAsTriangles(const uint16_t* strip, int indexCount, std::vector<uint32_t>& list);
void AppendStripAsTriangles(const uint32_t* strip, int indexCount, std::vector<uint32_t>& list);

// One strip with the same triangles and facing as the list (left-over
// indices beyond a multiple of 3 ignored). False, with the output empty,
// for no indices or an edge shared by three or more triangles.
bool TriangleListToStrip(const uint32_t* indices, int indexCount, std::vector<uint32_t>& strip);

// Stable LSD radix sort of 32-bit keys giving a permutation (ranks). A later
// sort of the same count starts from the previous ranks, so successive sorts
// by a third, second and first key order by first, second, third.
class RadixSorter
{
public:
    const uint32_t* Sort(const uint32_t* keys, uint32_t count, bool isSigned);
    const uint32_t* GetRanks() const { return m_Ranks.data(); }

private:
    std::vector<uint32_t> m_Ranks;
    std::vector<uint32_t> m_Ranks2;
    uint32_t m_Histogram[4 * 256];
    uint32_t m_Offsets[256];
};

class TriangleStripper
{
public:
    bool Init(uint32_t triangleCount, const uint32_t* indices32, const uint16_t* indices16);
    bool Compute();

    int GetStripCount() const { return m_StripCount; }
    const std::vector<uint32_t>& GetStrip() const { return m_Joined; }

private:
    struct Adjacency
    {
        uint32_t v[3];    // A, B, C
        uint32_t link[3]; // per edge (A,B), (A,C), (B,C): neighbour | its edge << 30; all ones for none
        int EdgeFor(uint32_t a, uint32_t b) const;
    };
    struct Candidate
    {
        std::vector<uint32_t> strip;
        std::vector<uint32_t> triangles;
        std::vector<uint8_t> done;
        int length = 0;
        int firstLength = 0;
    };
    int Track(uint32_t face, uint32_t oldest, uint32_t middle, int parity, Candidate& c, int position);
    int BuildStrip(uint32_t face);
    void Join();

    std::vector<Adjacency> m_Faces;
    std::vector<uint8_t> m_Done;
    std::vector<uint32_t> m_StripLengths;
    std::vector<uint32_t> m_StripIndices;
    int m_StripCount = 0;
    int m_TotalTriangles = 0;
    Candidate m_Candidates[3];
    std::vector<uint32_t> m_Joined;
};
