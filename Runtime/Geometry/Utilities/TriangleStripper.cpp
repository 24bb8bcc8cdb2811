/*
 * Converts triangle strips to lists and back, keeping each triangle's facing. Going to a list, the
 * strip is read as a sliding window of three indices and windows with a repeated index are
 * dropped. Going to a strip, Init links triangles that share an edge, using chained radix sorts to
 * bring equal edges together. Compute then grows strips greedily through those links and joins
 * them with repeated indices into one strip. Init must succeed before Compute runs, and both
 * directions rely on windows at odd positions having reversed winding.
 */
#include "Runtime/Geometry/Utilities/TriangleStripper.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
// Cannot clash with a real link: the top two bits of a link hold an edge number from 0 to 2, and
// here they would read 3.
const uint32_t kNoLink = 0xFFFFFFFFu;

template <class T> int CountStrip(const T* strip, int count)
{
    int triangles = 0;
    for (int i = 0; i + 2 < count; ++i)
    {
        const T a = strip[i], b = strip[i + 1], c = strip[i + 2];
        if (a != b && a != c && b != c)
            ++triangles;
    }
    return triangles;
}

// Returns the number of indices written, not triangles. The destination needs room for three times
// what CountStrip gives for the same strip.
template <class S, class D> int StripToList(const S* strip, int count, D* out)
{
    D* start = out;
    for (int i = 0; i + 2 < count; ++i)
    {
        const S a = strip[i], b = strip[i + 1], c = strip[i + 2];
        if (a == b || a == c || b == c)
            continue;
        // Odd windows swap their first two indices to undo the strip's alternating winding: strip
        // 0 1 2 3 gives 0 1 2 and then 2 1 3. Dropped windows still advance i, so a repeated index
        // can be used to shift parity.
        if (i & 1)
        {
            *out++ = D(b);
            *out++ = D(a);
        }
        else
        {
            *out++ = D(a);
            *out++ = D(b);
        }
        *out++ = D(c);
    }
    return int(out - start);
}

// The strip must not point into the list, because the resize may move the list's storage.
template <class S> void AppendStrip(const S* strip, int count, std::vector<uint32_t>& list)
{
    const size_t old = list.size();
    list.resize(old + size_t(CountStrip(strip, count)) * 3);
    StripToList(strip, count, list.data() + old);
}
} // namespace

int CountStripTriangles(const uint16_t* strip, int indexCount)
{
    return CountStrip(strip, indexCount);
}
int CountStripTriangles(const uint32_t* strip, int indexCount)
{
    return CountStrip(strip, indexCount);
}
int StripToTriangleList(const uint16_t* strip, int indexCount, uint16_t* destination)
{
    return StripToList(strip, indexCount, destination);
}
int StripToTriangleList(const uint16_t* strip, int indexCount, uint32_t* destination)
{
    return StripToList(strip, indexCount, destination);
}
int StripToTriangleList(const uint32_t* strip, int indexCount, uint32_t* destination)
{
    return StripToList(strip, indexCount, destination);
}
void AppendStripAsTriangles(const uint16_t* strip, int indexCount, std::vector<uint32_t>& list)
{
    AppendStrip(strip, indexCount, list);
}
void AppendStripAsTriangles(const uint32_t* strip, int indexCount, std::vector<uint32_t>& list)
{
    AppendStrip(strip, indexCount, list);
}

// ---------------------------------------------------------------------------

const uint32_t* RadixSorter::Sort(const uint32_t* keys, uint32_t count, bool isSigned)
{
    // With an unchanged count the ranks of the previous call are kept. Sorting by a minor key and
    // then by a major key therefore gives a combined order.
    if (m_Ranks.size() != count)
    {
        // A new count starts from the identity order.
        m_Ranks.resize(count);
        m_Ranks2.resize(count);
        for (uint32_t i = 0; i < count; ++i)
            m_Ranks[i] = i;
    }
    std::memset(m_Histogram, 0, sizeof(m_Histogram));
    bool sorted = true;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t k = keys[i];
        ++m_Histogram[k & 0xFF];
        ++m_Histogram[256 + ((k >> 8) & 0xFF)];
        ++m_Histogram[512 + ((k >> 16) & 0xFF)];
        ++m_Histogram[768 + (k >> 24)];
        if (i > 0 && sorted)
        {
            // Compares through the current ranks, so this asks whether the previous order already
            // suits the new keys, not whether the key array itself is ascending.
            const uint32_t prev = keys[m_Ranks[i - 1]], cur = keys[m_Ranks[i]];
            if (isSigned ? int32_t(cur) < int32_t(prev) : cur < prev)
                sorted = false;
        }
    }
    // The returned pointer refers to the sorter's own storage, so the next Sort may change or
    // replace what it shows.
    if (sorted)
        return m_Ranks.data();

    for (int pass = 0; pass < 4; ++pass)
    {
        const uint32_t* counts = m_Histogram + pass * 256;
        // All keys share this byte: the pass changes nothing.
        uint32_t firstNonZero = 0;
        for (int b = 0; b < 256; ++b)
            if (counts[b])
            {
                firstNonZero = counts[b];
                break;
            }
        if (firstNonZero == count)
            continue;
        // In two's complement, top bytes 128 to 255 are the negative numbers, so their buckets are
        // placed first: -1 (top byte 255) lands before 0.
        if (isSigned && pass == 3)
        {
            uint32_t offset = 0;
            for (int b = 128; b < 256; ++b)
            {
                m_Offsets[b] = offset;
                offset += counts[b];
            }
            for (int b = 0; b < 128; ++b)
            {
                m_Offsets[b] = offset;
                offset += counts[b];
            }
        }
        else
        {
            // Each bucket starts where the ones before it end: counts 2, 0, 3 give offsets 0, 2,
            // 2.
            m_Offsets[0] = 0;
            for (int b = 1; b < 256; ++b)
                m_Offsets[b] = m_Offsets[b - 1] + counts[b - 1];
        }
        const int shift = pass * 8;
        for (uint32_t i = 0; i < count; ++i)
        {
            // Walking the keys in their current rank order keeps ties in that order. The later
            // byte passes and the chained sorts both depend on this.
            const uint32_t r = m_Ranks[i];
            m_Ranks2[m_Offsets[(keys[r] >> shift) & 0xFF]++] = r;
        }
        m_Ranks.swap(m_Ranks2);
    }
    return m_Ranks.data();
}

// ---------------------------------------------------------------------------

int TriangleStripper::Adjacency::EdgeFor(uint32_t a, uint32_t b) const
{
    // The numbering 0, 1, 2 for corners 0-1, 0-2 and 1-2 must match the order of the pairs in
    // Init, since it indexes the link array.
    if ((v[0] == a && v[1] == b) || (v[0] == b && v[1] == a))
        return 0;
    if ((v[0] == a && v[2] == b) || (v[0] == b && v[2] == a))
        return 1;
    if ((v[1] == a && v[2] == b) || (v[1] == b && v[2] == a))
        return 2;
    return -1;
}

// Fails when three or more triangles share an edge, as a link can name only one neighbour. Exactly
// one of the two index arrays is read, the 32-bit one if it is given.
bool TriangleStripper::Init(uint32_t triangleCount, const uint32_t* indices32, const uint16_t* indices16)
{
    m_Faces.assign(triangleCount, Adjacency());
    std::vector<uint32_t> edgeMin(size_t(triangleCount) * 3), edgeMax(size_t(triangleCount) * 3),
        edgeFace(size_t(triangleCount) * 3);
    for (uint32_t t = 0; t < triangleCount; ++t)
    {
        Adjacency& f = m_Faces[t];
        for (int k = 0; k < 3; ++k)
        {
            f.v[k] = indices32 ? indices32[t * 3 + k] : indices16[t * 3 + k];
            f.link[k] = kNoLink;
        }
        const uint32_t pairs[3][2] = {{f.v[0], f.v[1]}, {f.v[0], f.v[2]}, {f.v[1], f.v[2]}};
        for (int e = 0; e < 3; ++e)
        {
            // Storing the smaller index first makes an edge compare equal whichever way a triangle
            // runs it.
            edgeMin[t * 3 + e] = std::min(pairs[e][0], pairs[e][1]);
            edgeMax[t * 3 + e] = std::max(pairs[e][0], pairs[e][1]);
            edgeFace[t * 3 + e] = t;
        }
    }
    const uint32_t edgeCount = triangleCount * 3;
    RadixSorter sorter;
    // Least important key first: the final order is by larger index, then smaller index, then
    // face, so records of the same edge end up next to each other.
    sorter.Sort(edgeFace.data(), edgeCount, false);
    sorter.Sort(edgeMin.data(), edgeCount, false);
    const uint32_t* order = sorter.Sort(edgeMax.data(), edgeCount, false);

    uint32_t i = 0;
    while (i < edgeCount)
    {
        const uint32_t first = order[i];
        uint32_t j = i + 1;
        while (j < edgeCount && edgeMin[order[j]] == edgeMin[first] && edgeMax[order[j]] == edgeMax[first])
            ++j;
        const uint32_t run = j - i;
        if (run > 2)
            return false;
        // A run of one is a border edge and keeps kNoLink.
        if (run == 2)
        {
            const uint32_t r0 = order[i], r1 = order[i + 1];
            const uint32_t f0 = edgeFace[r0], f1 = edgeFace[r1];
            // Records are stored at face * 3 + edge, so record 7 is edge 1 of face 2.
            const uint32_t e0 = r0 % 3, e1 = r1 % 3;
            // The low 30 bits hold the neighbour's face and the top two its edge: face 5, edge 2
            // is stored as 0x80000005. Face numbers must therefore fit in 30 bits.
            m_Faces[f0].link[e0] = f1 | (e1 << 30);
            m_Faces[f1].link[e1] = f0 | (e0 << 30);
        }
        i = j;
    }
    return true;
}

// Walks from a face across successive shared edges, writing strip indices and faces from the given
// position on. Returns the number of indices, which is the number of faces plus two.
int TriangleStripper::Track(uint32_t face, uint32_t oldest, uint32_t middle, int parity, Candidate& c, int position)
{
    c.strip[position] = oldest;
    c.strip[position + 1] = middle;
    int length = 2;
    int tri = position;
    for (;;)
    {
        const Adjacency& f = m_Faces[face];
        // The fallback to corner 0 matters only for a degenerate triangle with no corner apart
        // from the two given.
        uint32_t newest = f.v[0];
        for (int k = 0; k < 3; ++k)
            if (f.v[k] != oldest && f.v[k] != middle)
                newest = f.v[k];
        c.strip[position + length] = newest;
        ++length;
        c.triangles[tri++] = face;
        c.done[face] = 1;

        // The strip can leave only through the edge of its last two indices, the one opposite the
        // oldest.
        const int edge = f.EdgeFor(middle, newest);
        if (edge < 0 || f.link[edge] == kNoLink)
            break;
        const uint32_t g = f.link[edge] & 0x3FFFFFFFu;
        parity ^= 1;
        // Stops at faces used by earlier strips as well as by this walk, which also ends closed
        // loops.
        if (c.done[g])
            break;
        // The next triangle must run the shared edge the way the strip's
        // alternating winding needs: middle->newest at even parity.
        const uint32_t from = parity == 0 ? middle : newest;
        const uint32_t to = parity == 0 ? newest : middle;
        const Adjacency& n = m_Faces[g];
        const bool runs =
            (n.v[0] == from && n.v[1] == to) || (n.v[2] == from && n.v[0] == to) || (n.v[1] == from && n.v[2] == to);
        if (!runs)
            break;
        oldest = middle;
        middle = newest;
        face = g;
    }
    return length;
}

// Tries the three directed edges of the face as starts, extends each both ways, and keeps the
// longest; the first wins a tie. Returns the count of faces used, without any padding index.
int TriangleStripper::BuildStrip(uint32_t face)
{
    const Adjacency& f = m_Faces[face];
    const uint32_t starts[3][2] = {{f.v[0], f.v[1]}, {f.v[2], f.v[0]}, {f.v[1], f.v[2]}};
    int best = -1;
    for (int k = 0; k < 3; ++k)
    {
        Candidate& c = m_Candidates[k];
        std::fill(c.strip.begin(), c.strip.end(), kNoLink);
        std::fill(c.triangles.begin(), c.triangles.end(), kNoLink);
        // Each candidate marks its own copy, so the faces of the losing ones stay available.
        c.done = m_Done;
        const int first = Track(face, starts[k][0], starts[k][1], 0, c, 0);
        // Turning the first half round puts the start triangle at its end, so the second walk can
        // go on from there in the other direction.
        std::reverse(c.strip.begin(), c.strip.begin() + first);
        std::reverse(c.triangles.begin(), c.triangles.begin() + (first - 2));
        // Rewrites the start triangle's three indices, hence the minus 3: halves of 5 and 4
        // indices give 6, or four triangles. Parity starts at 1 because the triangle is now read
        // backwards.
        const int second = Track(face, c.strip[first - 3], c.strip[first - 2], 1, c, first - 3);
        c.length = first + second - 3;
        c.firstLength = first;
        if (best < 0 || c.length > m_Candidates[best].length)
            best = k;
    }
    Candidate& w = m_Candidates[best];
    for (int t = 0; t < w.length - 2; ++t)
        m_Done[w.triangles[t]] = 1;

    std::vector<uint32_t> strip(w.strip.begin(), w.strip.begin() + w.length);
    if (w.firstLength & 1)
    {
        // An odd first part leaves the start triangle on odd parity: turn
        // the strip round so every triangle keeps the list's facing.
        if (w.length == 3 || w.length == 4)
            std::swap(strip[1], strip[2]);
        else
        {
            // Reversal corrects the facing only for an odd length. With an even length, such as 6
            // with a first part of 3, a repeated leading index shifts the parity once more.
            std::reverse(strip.begin(), strip.end());
            if ((w.length - w.firstLength) & 1)
                strip.insert(strip.begin(), strip[0]);
        }
    }
    m_StripIndices.insert(m_StripIndices.end(), strip.begin(), strip.end());
    m_StripLengths.push_back(uint32_t(strip.size()));
    return w.length - 2;
}

void TriangleStripper::Join()
{
    m_Joined.clear();
    size_t at = 0;
    for (size_t s = 0; s < m_StripLengths.size(); ++s)
    {
        const uint32_t* strip = m_StripIndices.data() + at;
        uint32_t length = m_StripLengths[s];
        at += length;
        if (s > 0)
        {
            // Repeating the last index and the next strip's first yields only degenerate windows
            // between the two strips.
            m_Joined.push_back(m_Joined.back());
            m_Joined.push_back(strip[0]);
            // A strip has to begin at an even position to keep its facing. After 3 indices the two
            // links make 5, so one more is added, unless the strip already opens with a repeated
            // index that can be dropped instead.
            if (m_Joined.size() & 1)
            {
                if (length > 1 && strip[0] == strip[1])
                {
                    ++strip;
                    --length;
                }
                else
                    m_Joined.push_back(strip[0]);
            }
        }
        m_Joined.insert(m_Joined.end(), strip, strip + length);
    }
}

bool TriangleStripper::Compute()
{
    const uint32_t count = uint32_t(m_Faces.size());
    m_Done.assign(count, 0);
    m_StripLengths.clear();
    m_StripIndices.clear();
    m_StripCount = 0;
    m_TotalTriangles = 0;
    for (Candidate& c : m_Candidates)
    {
        // A strip of n triangles needs n + 2 indices, and a candidate holds each face at most
        // once, so these sizes cover the longest walk.
        c.strip.assign(size_t(count) + 5, kNoLink);
        c.triangles.assign(size_t(count) + 2, kNoLink);
    }
    std::vector<uint32_t> neighbours(count);
    for (uint32_t t = 0; t < count; ++t)
    {
        int n = 0;
        for (int e = 0; e < 3; ++e)
            n += m_Faces[t].link[e] != kNoLink;
        neighbours[t] = uint32_t(n);
    }
    RadixSorter sorter;
    // Triangles with the fewest neighbours start strips first, since they are the easiest to leave
    // stranded.
    const uint32_t* order = sorter.Sort(neighbours.data(), count, true);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t face = order[i];
        if (m_Done[face])
            continue;
        m_TotalTriangles += BuildStrip(face);
        ++m_StripCount;
    }
    Join();
    m_StripCount = m_StripLengths.empty() ? 0 : 1;
    return true;
}

// Returns false with an empty strip if there is no whole triangle, an edge has more than two
// triangles, or memory runs out. One or two leftover indices at the end are ignored.
bool TriangleListToStrip(const uint32_t* indices, int indexCount, std::vector<uint32_t>& strip)
{
    strip.clear();
    if (indexCount <= 0)
        return false;
    try
    {
        TriangleStripper stripper;
        if (!stripper.Init(uint32_t(indexCount / 3), indices, nullptr) || !stripper.Compute() ||
            stripper.GetStripCount() != 1)
            return false;
        strip = stripper.GetStrip();
        return true;
    }
    catch (const std::bad_alloc&)
    {
        strip.clear();
        return false;
    }
}
