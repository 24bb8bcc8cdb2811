/*
 * Turns the alpha channel of an image into closed polygon outlines, and those into triangles.
 * GenerateSpriteOutlines drives the work: the pixels become a bitmap of corner points,
 * TraceNextOutline takes one region at a time out of it until it is empty, and each loop is
 * straightened and extruded before a second pass reduces its vertices. The set's tracing bitmap is
 * used up on the way, while its reference bitmap stays as built and tells solid from hole. Winding
 * carries meaning throughout: outer loops and holes run in opposite senses, and the normals,
 * removal costs and tessellation rely on that.
 */
#include "Runtime/Geometry/Utilities/SpriteOutline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <queue>

#include "Runtime/Geometry/Tessellation/PolygonTessellator.h"
#include "Runtime/Textures/Sprite.h"

namespace
{
// Step (dx, dy) of each direction code.
const int kStep[8][2] = {{1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}};
// Neighbour looked at first for each arriving direction code.
const int kNeighbour[8][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};

// Index in kStep of a one-cell step, or -1 for a zero or longer one. Callers index tables with the
// code or compare it modulo 8, so they must pass neighbouring cells.
int DirectionCode(int dx, int dy)
{
    for (int c = 0; c < 8; ++c)
        if (kStep[c][0] == dx && kStep[c][1] == dy)
            return c;
    return -1;
}

// Whether two floats are within `steps` representable values of each other.
bool WithinFloatSteps(float a, float b, int steps)
{
    // The bits of a positive float grow with its value; subtracting mirrors the negative ones, so
    // -0 and +0 both become 0 and adjacent floats differ by one. A step scales with the value: ten
    // steps above 1.0 are about 1.2e-6, ten steps from 0 about 1.4e-44.
    int32_t ia, ib;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    if (ia < 0)
        ia = int32_t(0x80000000u) - ia;
    if (ib < 0)
        ib = int32_t(0x80000000u) - ib;
    // Taken in 64 bits because the difference of two large values of opposite sign does not fit in
    // 32.
    return std::abs(int64_t(ia) - int64_t(ib)) <= steps;
}

// Positive when the second vector is turned from the first in the sense from +x to +y: (1,0) with
// (0,1) gives 1.
float Cross(float ax, float ay, float bx, float by)
{
    return ax * by - ay * bx;
}

// Index on a closed loop of n vertices, where n must not be 0. The second modulo is for negative
// i, as % keeps the sign: with n = 5, -1 % 5 is -1, then 4.
size_t Wrap(long i, size_t n)
{
    long m = long(n);
    return size_t(((i % m) + m) % m);
}
} // namespace

void OutlineBitmap::Resize(int w, int h)
{
    width = w;
    height = h;
    // Rounded up to whole words, so 33 cells take two; assign also clears what an earlier image
    // left.
    words.assign((size_t(w) * size_t(h) + 31) / 32, 0u);
}

// Cells outside the bitmap read as clear, which lets the boundary walk probe past the edges
// without checks of its own.
bool OutlineBitmap::Get(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return false;
    const size_t bit = size_t(x) + size_t(y) * size_t(width);
    return (words[bit >> 5] >> (bit & 31)) & 1u;
}

void OutlineBitmap::Set(int x, int y, bool value)
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    const size_t bit = size_t(x) + size_t(y) * size_t(width);
    if (value)
        words[bit >> 5] |= 1u << (bit & 31);
    else
        words[bit >> 5] &= ~(1u << (bit & 31));
}

// Flipping a cell twice restores it; the region removal in TraceNextOutline depends on this.
void OutlineBitmap::Flip(int x, int y)
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    const size_t bit = size_t(x) + size_t(y) * size_t(width);
    words[bit >> 5] ^= 1u << (bit & 31);
}

void BuildOutlineBitmap(SpriteOutlineSet& set, const ColorRGBA32* pixels, int width, int height, int alphaThreshold,
                        int dilation)
{
    const size_t count = size_t(width) * size_t(height);
    std::vector<uint8_t> solid(count, 0);
    // Strictly greater: with a threshold of 0, alpha 1 is solid and alpha 0 is not.
    for (size_t i = 0; i < count; ++i)
        solid[i] = int(pixels[i].a) > alphaThreshold ? 1 : 0;
    if (dilation > 0)
    {
        // Two-pass city-block distance to the nearest set pixel.
        const int far = width + height;
        // The starting distance exceeds any real one in the image, which is at most (width - 1) +
        // (height - 1), so the minima below replace it wherever a solid pixel exists.
        std::vector<int> dist(count);
        for (size_t i = 0; i < count; ++i)
            dist[i] = solid[i] ? 0 : far;
        // This pass carries distances from above and from the left, the next from below and from
        // the right. Each must run in its own scan order, because a cell builds on neighbours that
        // are already updated.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                int& d = dist[size_t(y) * width + x];
                if (y > 0)
                    d = std::min(d, dist[size_t(y - 1) * width + x] + 1);
                if (x > 0)
                    d = std::min(d, dist[size_t(y) * width + x - 1] + 1);
            }
        for (int y = height - 1; y >= 0; --y)
            for (int x = width - 1; x >= 0; --x)
            {
                int& d = dist[size_t(y) * width + x];
                if (y + 1 < height)
                    d = std::min(d, dist[size_t(y + 1) * width + x] + 1);
                if (x + 1 < width)
                    d = std::min(d, dist[size_t(y) * width + x + 1] + 1);
            }
        for (size_t i = 0; i < count; ++i)
            solid[i] = dist[i] <= dilation ? 1 : 0;
    }
    // The bitmap holds pixel corners, not pixels, hence one more column and row. Pixel (2,3) sets
    // (2,3), (3,3), (2,4) and (3,4), so outlines follow pixel edges. A gap or hole one pixel wide
    // closes, since its corners belong to the solid pixels beside it.
    set.reference.Resize(width + 1, height + 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (solid[size_t(y) * width + x])
            {
                set.reference.Set(x, y, true);
                set.reference.Set(x + 1, y, true);
                set.reference.Set(x, y + 1, true);
                set.reference.Set(x + 1, y + 1, true);
            }
    // Tracing erases from this copy; the reference must stay untouched because the sign of each
    // outline is read from it.
    set.tracing = set.reference;
}

// Takes the next region out of set.tracing and returns its boundary in out, or false once no cell
// is set. Each call changes the bitmap, so the calls must follow one BuildOutlineBitmap in
// sequence.
bool TraceNextOutline(SpriteOutlineSet& set, SpriteOutline& out)
{
    OutlineBitmap& bits = set.tracing;
    for (;;)
    {
        int sx = -1, sy = -1;
        // The lowest set bit is the cell with the smallest y and, in that row, the smallest x, so
        // nothing set lies before it in scan order.
        for (size_t w = 0; w < bits.words.size() && sx < 0; ++w)
            if (bits.words[w])
            {
                for (int b = 0; b < 32; ++b)
                    if ((bits.words[w] >> b) & 1u)
                    {
                        const size_t bit = w * 32 + size_t(b);
                        sx = int(bit % size_t(bits.width));
                        sy = int(bit / size_t(bits.width));
                        break;
                    }
            }
        if (sx < 0)
            return false;

        out = SpriteOutline();
        out.imageWidth = set.reference.width - 1;
        out.imageHeight = set.reference.height - 1;
        // A start cell that is clear in the reference was set by the removal of an enclosing
        // region, so it belongs to a hole. A solid island inside a hole is flipped twice and comes
        // out as '+' again.
        out.sign = set.reference.Get(sx, sy) ? '+' : '-';
        std::vector<std::pair<int, int>> cells;
        cells.push_back(std::make_pair(sx, sy));
        // Code 1 acts as if the walk had arrived moving along +x; the first cells it probes are
        // then those in the row above, which are clear at the start.
        int x = sx, y = sy, code = 1;
        double area = 0.0;
        // A boundary of n cells is walked in n steps; the bound only keeps a
        // damaged bitmap from looping.
        const size_t limit = size_t(bits.width) * size_t(bits.height) * 4 + 8;
        for (size_t step = 0; step < limit; ++step)
        {
            int nx = 0, ny = 0;
            bool found = false;
            // The tables are aligned so that the probe turns around the cell from the outer side
            // and comes last to the cell just left. A dead end is therefore walked back along
            // itself, and its cells appear twice in the list.
            for (int k = 0; k < 8; ++k)
            {
                const int c = (code + k) & 7;
                nx = x + kNeighbour[c][0];
                ny = y + kNeighbour[c][1];
                if (bits.Get(nx, ny))
                {
                    found = true;
                    break;
                }
            }
            if (!found)
                break;
            code = DirectionCode(nx - x, ny - y);
            // Shoelace sum, which gives twice the enclosed area, positive for a loop that goes
            // along +x and then +y.
            area += double(x) * ny - double(y) * nx;
            x = nx;
            y = ny;
            if (x == sx && y == sy)
                break;
            cells.push_back(std::make_pair(x, y));
        }
        // The step that returns to the start has already added its term; this closes the sum when
        // the walk ended elsewhere.
        if (x != sx || y != sy)
            area += double(x) * sy - double(y) * sx;

        // Remove the enclosed region by flipping spans against the first
        // vertex's column; holes inside become set cells.
        const size_t n = cells.size();
        const int x0 = cells[0].first;
        int yPrev = cells[n - 1].second;
        // Each run of boundary cells in one row flips the span from column x0 to the run's end, so
        // cells between a left and a right boundary are flipped an odd number of times. For a 3 x
        // 3 block starting at (0,0), the right-hand cell (2,1) flips (0,1) and (1,1), which clears
        // the centre, and the left-hand cell (0,1) flips nothing.
        for (size_t i = 0; i < n;)
        {
            const int y = cells[i].second;
            int e = cells[i].first;
            size_t j = i + 1;
            while (j < n && cells[j].second == y)
            {
                const int vx = cells[j].first;
                // Takes the largest x of the run when the walk arrived from a smaller y and the
                // smallest when it arrived from a larger one.
                if ((vx > e && yPrev < y) || (vx < e && yPrev > y))
                    e = vx;
                ++j;
            }
            const int lo = std::min(x0, e), hi = std::max(x0, e);
            for (int cx = lo; cx < hi; ++cx)
                bits.Flip(cx, y);
            // The walk leaves to the row it came from, so this run is a local top or bottom and
            // not a crossing. Flipping again cancels its span; otherwise the parity of the row
            // would be wrong.
            if (cells[j % n].second == yPrev)
                for (int cx = lo; cx < hi; ++cx)
                    bits.Flip(cx, y);
            yPrev = y;
            i = j;
        }
        // The spans treat boundary cells unevenly, so these are cleared outright, after the flips.
        // That includes the start cell, so the next search cannot find the same loop again.
        for (const auto& c : cells)
            bits.Set(c.first, c.second, false);

        // Area is doubled here, so loops enclosing less than two units are dropped: a lone pixel
        // gives 2 and is skipped, two adjacent pixels give 4 and stay. The region is already
        // erased, so the search moves on.
        if (std::fabs(area) < 4.0)
            continue;
        // Solid loops end with a positive sum and holes with a negative one, which puts the solid
        // on the same side of the edges in both.
        if ((out.sign == '-' && area > 0) || (out.sign == '+' && area < 0))
            std::reverse(cells.begin(), cells.end());
        for (const auto& c : cells)
        {
            OutlineVertex v;
            v.x = float(c.first);
            v.y = float(c.second);
            out.vertices.push_back(v);
        }
        // Stored without halving, so code that compares it with pixel counts works with twice the
        // enclosed area.
        out.area = float(std::fabs(area));
        return true;
    }
}

// Fills the normal and convexity of each vertex from its two neighbours. The results go stale as
// soon as a vertex is moved or removed, so this has to run again before they are used.
void ComputeOutlineNormals(std::vector<OutlineVertex>& v)
{
    const size_t n = v.size();
    if (n == 0)
        return;
    // For the edge (0,0) to (1,0) of a solid loop this gives (0,-1), pointing away from the solid;
    // in a hole it points into the hole. Edges of almost no length give a zero vector instead of a
    // division by zero.
    auto edgeNormal = [](const OutlineVertex& p, const OutlineVertex& q, float* nx, float* ny)
    {
        const float dx = q.x - p.x, dy = q.y - p.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        if (len <= 1e-5f)
        {
            *nx = *ny = 0.0f;
            return;
        }
        *nx = dy / len;
        *ny = -dx / len;
    };
    for (size_t i = 0; i < n; ++i)
    {
        const OutlineVertex& prev = v[Wrap(long(i) - 1, n)];
        const OutlineVertex& next = v[Wrap(long(i) + 1, n)];
        OutlineVertex& cur = v[i];
        float ax, ay, bx, by;
        edgeNormal(prev, cur, &ax, &ay);
        edgeNormal(cur, next, &bx, &by);
        float sx = ax + bx, sy = ay + by;
        const float len = std::sqrt(sx * sx + sy * sy);
        // Opposite edge normals, as at the tip of a doubled-back line, cancel out; such a vertex
        // gets no normal and extrusion leaves it in place.
        if (len <= 1e-5f)
            cur.nx = cur.ny = 0.0f;
        else
        {
            cur.nx = sx / len;
            cur.ny = sy / len;
        }
        const float a = prev.y - next.y, b = next.x - prev.x;
        // The cross product of the chord prev-next with prev-cur. At (0,0), (1,0), (1,1) it is -1,
        // so a corner where the solid sticks out gets -1 and a dent gets 1. Collinear vertices are
        // decided by the direction of travel: 1 along +y or straight along -x, else -1.
        const float s = a * (cur.x - prev.x) + b * (cur.y - prev.y);
        cur.convexity = (s > 0.0f || (s == 0.0f && (a != 0.0f ? a < 0.0f : b < 0.0f))) ? 1 : -1;
    }
}

namespace
{
// Recursive farthest-point split of the chain from a to b. It appends the vertices after a, up to
// and including b, so chains laid end to end give each joint once.
void SimplifyPolyline(const std::vector<OutlineVertex>& v, size_t a, size_t b, std::vector<OutlineVertex>& out)
{
    const size_t n = v.size();
    if (Wrap(long(a) + 1, n) == b || a == b)
    {
        out.push_back(v[b]);
        return;
    }
    const float dx = v[b].x - v[a].x, dy = v[b].y - v[a].y;
    float best = -1.0f;
    size_t split = a;
    for (size_t i = Wrap(long(a) + 1, n); i != b; i = Wrap(long(i) + 1, n))
    {
        const float c = std::fabs(Cross(dx, dy, v[i].x - v[a].x, v[i].y - v[a].y));
        if (c > best)
        {
            best = c;
            split = i;
        }
    }
    // The cross product is offset times chord length, so this splits when the offset along the
    // minor axis exceeds half a unit. On a chord (10, 0) the limit is 5, which a vertex 0.6 away
    // passes with 6.
    if (best > std::max(std::fabs(dx), std::fabs(dy)) * 0.5f)
    {
        SimplifyPolyline(v, a, split, out);
        SimplifyPolyline(v, split, b, out);
    }
    else
        out.push_back(v[b]);
}
} // namespace

// Replaces the one-cell steps of a traced loop by straight edges, then moves each vertex along its
// normal. It needs the raw output of TraceNextOutline, since the direction codes exist just for
// unit steps.
void StraightenOutline(SpriteOutline& outline, float extrude)
{
    std::vector<OutlineVertex>& v = outline.vertices;
    const size_t n = v.size();
    if (n < 3)
        return;
    std::vector<int> codes(n);
    for (size_t i = 0; i < n; ++i)
    {
        const OutlineVertex& p = v[i];
        const OutlineVertex& q = v[Wrap(long(i) + 1, n)];
        codes[i] = DirectionCode(int(q.x - p.x), int(q.y - p.y));
    }
    // Runs of steps that keep to one direction and its two neighbours.
    std::vector<size_t> starts(1, 0);
    int first = codes[0];
    int used[2] = {first, -1};
    for (size_t i = 1; i < n; ++i)
    {
        const int c = codes[i];
        const bool near = c == first || c == ((first + 1) & 7) || c == ((first + 7) & 7);
        bool fresh = c != used[0] && c != used[1];
        // A straight digital line uses at most two adjacent directions. Codes 1, 1, 2, 1 stay in
        // one run; a following 0 is next to 1, but the second slot is taken by 2, so a new run
        // starts at that vertex.
        if (!near || (fresh && used[1] != -1))
        {
            starts.push_back(i);
            first = c;
            used[0] = c;
            used[1] = -1;
            continue;
        }
        if (fresh)
            used[1] = c;
    }
    std::vector<OutlineVertex> result;
    // Each run ends where the next starts and the last wraps to vertex 0, so run starts are kept
    // whatever their shape.
    for (size_t k = 0; k < starts.size(); ++k)
        SimplifyPolyline(v, starts[k], starts[(k + 1) % starts.size()], result);
    v.swap(result);
    // Normals must come from the straightened edges and be complete before any vertex moves. A
    // unit normal moves the vertex by exactly extrude, so at a right angle the two edges shift by
    // about 0.71 of it.
    ComputeOutlineNormals(v);
    for (OutlineVertex& p : v)
    {
        p.x += extrude * p.nx;
        p.y += extrude * p.ny;
    }
}

namespace
{
float PointSegmentDistance(const OutlineVertex& p, const OutlineVertex& a, const OutlineVertex& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    // Clamping t measures to the nearer end when the foot falls outside the segment; a segment of
    // no length is treated as point a.
    float t = len2 > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0f;
    t = std::min(1.0f, std::max(0.0f, t));
    const float ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

// A stretch of the loop from a to b, with its split vertex in key. The heap orders by span, the
// number of steps covered, and not by distance, so the longest stretch is split first.
struct Chord
{
    size_t a, b, span, key;
    bool operator<(const Chord& o) const { return span < o.span; }
};

// Keeps a subset of the existing vertices without moving them. It starts from two far-apart
// vertices and adds one per round, the vertex farthest from the chord being split.
void SimplifyBySplitting(std::vector<OutlineVertex>& v, size_t budget)
{
    const size_t n = v.size();
    auto distance = [&](size_t i, size_t j)
    {
        const float dx = v[i].x - v[j].x, dy = v[i].y - v[j].y;
        return dx * dx + dy * dy;
    };
    size_t h = 0, l = 0;
    // h is the vertex farthest from vertex 0 and l the one farthest from h, which approximates the
    // loop's longest diagonal; the two chords between them cover the whole loop.
    for (size_t i = 0; i < n; ++i)
        if (distance(i, 0) >= distance(h, 0))
            h = i;
    for (size_t i = 0; i < n; ++i)
        if (distance(i, h) >= distance(l, h))
            l = i;
    std::vector<bool> kept(n, false);
    kept[h] = kept[l] = true;
    std::priority_queue<Chord> heap;
    auto push = [&](size_t a, size_t b)
    {
        if (a == b)
            return;
        size_t key = n;
        float best = -1.0f;
        // The scan includes a itself, so a chord of one step yields its own start, already kept.
        // As wider chords are popped first, such chords come up when there is nothing left to add.
        for (size_t i = a; i != b; i = Wrap(long(i) + 1, n))
        {
            const float d = PointSegmentDistance(v[i], v[a], v[b]);
            if (d >= best)
            {
                best = d;
                key = i;
            }
        }
        // Reached when no distance compares as a number, as with NaN coordinates.
        if (key == n)
            return;
        heap.push(Chord{a, b, Wrap(long(b) - long(a), n), key});
    };
    push(h, l);
    push(l, h);
    // Two vertices are kept beforehand, so a budget of 10 gives 8 rounds and at most 10 vertices;
    // budgets below 5 still allow four.
    const size_t rounds = budget < 5 ? 2 : budget - 2;
    for (size_t r = 0; r < rounds && !heap.empty(); ++r)
    {
        const Chord c = heap.top();
        heap.pop();
        kept[c.key] = true;
        // Chords pushed in the last round would not be popped, so they are not built.
        if (r + 1 < rounds)
        {
            push(c.a, c.key);
            push(c.key, c.b);
        }
    }
    std::vector<OutlineVertex> result;
    for (size_t i = 0; i < n; ++i)
        if (kept[i])
            result.push_back(v[i]);
    v.swap(result);
}

// True for a proper crossing, where each segment has its ends on opposite sides of the other by
// more than eps. Touching ends and collinear overlap do not count.
bool SegmentsCross(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy)
{
    const float eps = 1e-5f;
    const float d1 = Cross(bx - ax, by - ay, cx - ax, cy - ay);
    const float d2 = Cross(bx - ax, by - ay, dx - ax, dy - ay);
    const float d3 = Cross(dx - cx, dy - cy, ax - cx, ay - cy);
    const float d4 = Cross(dx - cx, dy - cy, bx - cx, by - cy);
    return ((d1 > eps && d2 < -eps) || (d1 < -eps && d2 > eps)) && ((d3 > eps && d4 < -eps) || (d3 < -eps && d4 > eps));
}

// Removal cost of vertex i and, for a concave one, where its neighbours go.
bool RemovalCost(const std::vector<OutlineVertex>& v, size_t i, float* cost, float* pushDistance)
{
    const size_t n = v.size();
    const OutlineVertex& P = v[Wrap(long(i) - 1, n)];
    const OutlineVertex& V = v[i];
    const OutlineVertex& N = v[Wrap(long(i) + 1, n)];
    if (V.convexity > 0)
    {
        // Twice the signed area of the triangle P, V, N. Joining P to N fills a dent with it, so
        // the solid stays covered and neither neighbour has to move.
        const float c = (V.y - P.y) * (N.x - P.x) - (P.x - V.x) * (P.y - N.y);
        if (c < 0.0f && !WithinFloatSteps(c, 0.0f, 10))
            return false;
        *cost = std::max(c, 0.0f);
        *pushDistance = 0.0f;
        return true;
    }
    // Here the solid sticks out at V, so P and N are pushed outwards to keep it covered. That is
    // refused when their normals are a right angle or more apart, or practically parallel.
    const float dot = P.nx * N.nx + P.ny * N.ny;
    if (dot < 0.0f || WithinFloatSteps(dot, 0.0f, 10) || WithinFloatSteps(dot, 1.0f, 10))
        return false;
    // D is the push at which the line from P + D * P.n to N + D * N.n passes through V, the root
    // of w*D^2 - A*D + K = 0. With P (-2,0), V (0,-1), N (2,0) and normals (-0.6,-0.8) and
    // (0.6,-0.8), w = -0.96, A = 2 and K = 4, so D = 1.25 and both neighbours land on y = -1.
    const float w = Cross(N.nx, N.ny, P.nx, P.ny);
    const float A = Cross(N.nx - P.nx, N.ny - P.ny, V.x - P.x, V.y - P.y) - Cross(N.x - P.x, N.y - P.y, P.nx, P.ny);
    const float K = Cross(P.x - N.x, P.y - N.y, V.x - P.x, V.y - P.y);
    float D;
    // Without a quadratic term the equation is linear; dividing by w would blow up.
    if (std::fabs(w) < 1e-5f)
    {
        if (std::fabs(A) <= 1e-5f)
            return false;
        D = std::max(K / A, -1.0f);
    }
    else
    {
        const float disc = A * A - 4.0f * w * K;
        if (disc < 0.0f)
            return false;
        const float root = std::sqrt(disc);
        const float r1 = (A - root) * 0.5f / w, r2 = (A + root) * 0.5f / w;
        const float lo = std::min(r1, r2), hi = std::max(r1, r2);
        // The smallest positive root moves the neighbours least; if the two are not both positive,
        // the larger is the sole candidate and is checked below.
        D = lo > 0.0f && hi > 0.0f ? lo : hi;
    }
    if (!(D > 0.0f) && !WithinFloatSteps(D, 0.0f, 10))
        return false;
    const OutlineVertex& Q = v[Wrap(long(i) - 2, n)];
    const OutlineVertex& R = v[Wrap(long(i) + 2, n)];
    const float px = P.x + D * P.nx, py = P.y + D * P.ny, qx = N.x + D * N.nx, qy = N.y + D * N.ny;
    // Twice the signed areas of the four triangles swept beside P and N, out to the next vertices
    // Q and R. Together they measure how much area the push adds.
    const float t1 = (P.y - py) * (V.x - px) - (py - V.y) * (px - P.x);
    const float t2 = (px - Q.x) * (P.y - Q.y) - (Q.x - P.x) * (Q.y - py);
    const float t3 = (N.y - V.y) * (qx - V.x) - (V.x - N.x) * (V.y - qy);
    const float t4 = (N.y - qy) * (R.x - qx) - (qy - R.y) * (qx - N.x);
    *cost = t1 + t2 + t3 + t4;
    *pushDistance = D;
    return true;
}

// Whether a new edge from a to b crosses an edge of the outline, leaving
// out the edges that touch a skipped vertex.
bool CrossesOutline(const std::vector<OutlineVertex>& v, float ax, float ay, float bx, float by, size_t skipFrom,
                    size_t skipCount)
{
    // Edge e runs from vertex e to its follower, so skipCount counts edges: from P, 2 covers P-V
    // and V-N; from Q, 4 covers the edges from Q through to R.
    const size_t n = v.size();
    for (size_t e = 0; e < n; ++e)
    {
        bool skipped = false;
        for (size_t k = 0; k < skipCount && !skipped; ++k)
            skipped = e == Wrap(long(skipFrom + k), n);
        if (skipped)
            continue;
        const OutlineVertex& p = v[e];
        const OutlineVertex& q = v[Wrap(long(e) + 1, n)];
        auto same = [](float x0, float y0, float x1, float y1)
        { return std::fabs(x0 - x1) <= 1e-5f && std::fabs(y0 - y1) <= 1e-5f; };
        // Edges sharing an end with the new one meet it there by design.
        if (same(p.x, p.y, ax, ay) || same(p.x, p.y, bx, by) || same(q.x, q.y, ax, ay) || same(q.x, q.y, bx, by))
            continue;
        if (SegmentsCross(ax, ay, bx, by, p.x, p.y, q.x, q.y))
            return true;
    }
    return false;
}

// Removes one vertex per round, the cheapest by added area, until the target is reached or no
// candidate is left, so the result may stay above the budget. At least five vertices remain.
void SimplifyByArea(SpriteOutline& outline, size_t budget)
{
    std::vector<OutlineVertex>& v = outline.vertices;
    std::vector<bool> removable(v.size(), false);
    // Scratch lists the vertices whose cost must be computed in the next round; the first round
    // needs them all.
    outline.scratch.clear();
    for (size_t i = 0; i < v.size(); ++i)
        outline.scratch.push_back(int(i));
    const size_t target = std::max<size_t>(budget, 5);
    while (v.size() > target)
    {
        const size_t n = v.size();
        ComputeOutlineNormals(v);
        for (int i : outline.scratch)
        {
            float cost = 0.0f, push = 0.0f;
            removable[size_t(i)] = RemovalCost(v, size_t(i), &cost, &push);
            v[size_t(i)].cost = removable[size_t(i)] ? cost : -1.0f;
            v[size_t(i)].push = push;
        }
        outline.scratch.clear();
        bool removed = false;
        for (;;)
        {
            size_t best = n;
            // The cost inherited from earlier removals nearby counts as well, which spreads the
            // removals instead of wearing down one spot.
            for (size_t i = 0; i < n; ++i)
                if (removable[i] && (best == n || v[i].cost + v[i].accumulatedCost <
                                                      v[best].cost + v[best].accumulatedCost))
                    best = i;
            if (best == n)
                break;
            const size_t ip = Wrap(long(best) - 1, n), in = Wrap(long(best) + 1, n);
            const OutlineVertex& P = v[ip];
            const OutlineVertex& N = v[in];
            const float D = v[best].push;
            bool crosses;
            float px = P.x, py = P.y, qx = N.x, qy = N.y;
            if (v[best].convexity > 0)
                crosses = CrossesOutline(v, P.x, P.y, N.x, N.y, ip, 2);
            else
            {
                px = P.x + D * P.nx;
                py = P.y + D * P.ny;
                qx = N.x + D * N.nx;
                qy = N.y + D * N.ny;
                const OutlineVertex& Q = v[Wrap(long(best) - 2, n)];
                const OutlineVertex& R = v[Wrap(long(best) + 2, n)];
                const size_t from = Wrap(long(best) - 2, n);
                crosses = CrossesOutline(v, px, py, qx, qy, from, 4) || CrossesOutline(v, Q.x, Q.y, px, py, from, 4) ||
                          CrossesOutline(v, qx, qy, R.x, R.y, from, 4);
            }
            if (crosses)
            {
                // The candidate is out until its cost is computed again, and the search continues
                // with the next cheapest.
                removable[best] = false;
                v[best].cost = -1.0f;
                continue;
            }
            // Read before the erase below, which shifts the vertices and invalidates references
            // into v.
            const float cost = v[best].cost;
            const bool concave = v[best].convexity < 0;
            v[ip].accumulatedCost += cost;
            v[in].accumulatedCost += cost;
            v[ip].x = px;
            v[ip].y = py;
            v[in].x = qx;
            v[in].y = qy;
            v.erase(v.begin() + long(best));
            // Erased in step with v so that both keep the same indices.
            removable.erase(removable.begin() + long(best));
            const size_t m = v.size();
            // Indices after the removal: the follower took the removed slot.
            const size_t follower = Wrap(long(best), m);
            // P and N have moved, which also changes the edges at their outer neighbours, so those
            // four are costed again. The offsets -2 to 1 are their indices after the removal.
            if (concave)
                for (long k = -2; k <= 1; ++k)
                    outline.scratch.push_back(int(Wrap(long(best) + k, m)));
            else
                outline.scratch.push_back(int(follower));
            removed = true;
            break;
        }
        if (!removed)
            break;
    }
}

// Keeps the part of the outline inside the box (Sutherland-Hodgman, the
// four sides in the order min x, max x, min y, max y).
void ClipOutline(std::vector<OutlineVertex>& v, float minX, float minY, float maxX, float maxY)
{
    for (int side = 0; side < 4 && !v.empty(); ++side)
    {
        auto inside = [&](const OutlineVertex& p)
        {
            switch (side)
            {
            case 0: return p.x >= minX;
            case 1: return p.x <= maxX;
            case 2: return p.y >= minY;
            default: return p.y <= maxY;
            }
        };
        auto cut = [&](const OutlineVertex& p, const OutlineVertex& q)
        {
            const float edge = side == 0 ? minX : side == 1 ? maxX : side == 2 ? minY : maxY;
            const float a = side < 2 ? p.x : p.y, b = side < 2 ? q.x : q.y;
            const float t = b != a ? (edge - a) / (b - a) : 0.0f;
            OutlineVertex r = p;
            r.x = p.x + (q.x - p.x) * t;
            r.y = p.y + (q.y - p.y) * t;
            // Set exactly, so rounding in the interpolation cannot leave the point outside this
            // side.
            if (side < 2)
                r.x = edge;
            else
                r.y = edge;
            return r;
        };
        std::vector<OutlineVertex> out;
        for (size_t i = 0; i < v.size(); ++i)
        {
            const OutlineVertex& p = v[i];
            const OutlineVertex& q = v[(i + 1) % v.size()];
            const bool pin = inside(p), qin = inside(q);
            if (pin)
                out.push_back(p);
            if (pin != qin)
                out.push_back(cut(p, q));
        }
        v.swap(out);
    }
}
} // namespace

// A larger detail keeps fewer vertices: 40 vertices at 0.75 leave a budget of 10, and 0 leaves the
// full count. Mode 1 removes by area and may move vertices; other modes pick a subset. Loops under
// five vertices stay as they are.
void SimplifyOutline(SpriteOutline& outline, float detail, int mode)
{
    const size_t n = outline.vertices.size();
    if (n < 5)
        return;
    detail = std::min(1.0f, std::max(0.0f, detail));
    const size_t budget = size_t(float(n) * (1.0f - detail));
    if (mode == 1)
        SimplifyByArea(outline, budget);
    else
        SimplifyBySplitting(outline.vertices, budget);
}

// A negative detail asks for one derived from the image. That needs the totals of all outlines, so
// simplification waits for a second loop. Null pixels or an empty size leave the set without
// outlines.
void GenerateSpriteOutlines(SpriteOutlineSet& set, const ColorRGBA32* pixels, int width, int height, float detail,
                            int alphaThreshold, int detectHoles, int dilation, float extrude, int simplificationMode)
{
    set.outlines.clear();
    if (!pixels || width <= 0 || height <= 0)
        return;
    BuildOutlineBitmap(set, pixels, width, height, alphaThreshold, dilation);
    const bool automatic = detail < 0.0f;
    double areaSum = 0.0;
    SpriteOutline outline;
    while (TraceNextOutline(set, outline))
    {
        if (outline.sign == '-')
        {
            if (detectHoles != 1)
                continue;
            // The area is doubled, so in a 64 x 64 image, with a limit of 1024, holes enclosing
            // less than 512 units are dropped.
            if (automatic && outline.area < float(width) * float(height) * 0.25f)
                continue;
        }
        StraightenOutline(outline, extrude);
        outline.minX = outline.minY = INFINITY;
        outline.maxX = outline.maxY = -INFINITY;
        for (const OutlineVertex& v : outline.vertices)
        {
            outline.minX = std::min(outline.minX, v.x);
            outline.minY = std::min(outline.minY, v.y);
            outline.maxX = std::max(outline.maxX, v.x);
            outline.maxY = std::max(outline.maxY, v.y);
        }
        // The bounds are taken after extrusion and before simplification, then held to the image;
        // the clipping below and GetSpriteOutlineRect use these values.
        outline.minX = std::min(std::max(outline.minX, 0.0f), float(width));
        outline.maxX = std::min(std::max(outline.maxX, 0.0f), float(width));
        outline.minY = std::min(std::max(outline.minY, 0.0f), float(height));
        outline.maxY = std::min(std::max(outline.maxY, 0.0f), float(height));
        // Keeps the loop as straightened and extruded, before vertices are dropped or rounded.
        outline.original = outline.vertices;
        areaSum += outline.sign == '-' ? -double(outline.area) : double(outline.area);
        set.outlines.push_back(outline);
    }
    if (automatic)
    {
        double t = 0.0;
        for (const SpriteOutline& o : set.outlines)
            t += o.sign == '+' ? double(o.vertices.size()) - 2.0 : 2.0;
        detail = t > 0.0 ? float(1.0 - 0.00040690103 * areaSum / t) : 1.0f;
        detail = std::min(detail, 1.0f);
        if (detail < 0.0f)
            detail = 0.0f;
    }
    for (SpriteOutline& o : set.outlines)
    {
        SimplifyOutline(o, detail, simplificationMode);
        // The pushes of mode 1 can carry an outer loop past its former bounds, so it is cut back
        // to them.
        if (simplificationMode == 1 && o.sign == '+')
            ClipOutline(o.vertices, o.minX, o.minY, o.maxX, o.maxY);
        for (OutlineVertex& v : o.vertices)
        {
            // Rounds to whole units with halves going up: 2.5 becomes 3 and -2.5 becomes -2.
            v.x = std::floor(v.x + 0.5f);
            v.y = std::floor(v.y + 0.5f);
        }
    }
}

// Merges the stored bounds, not the current vertices. Without outlines it returns false and leaves
// rect untouched.
bool GetSpriteOutlineRect(const SpriteOutlineSet& set, Rectf* rect)
{
    if (set.outlines.empty())
        return false;
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const SpriteOutline& o : set.outlines)
    {
        minX = std::min(minX, o.minX);
        minY = std::min(minY, o.minY);
        maxX = std::max(maxX, o.maxX);
        maxY = std::max(maxY, o.maxY);
    }
    *rect = Rectf(minX, minY, maxX - minX, maxY - minY);
    return true;
}

// Tessellates the outlines together into one indexed triangle list. An empty set returns before
// the outputs are cleared, so a caller that reuses its vectors must clear them itself.
void TriangulateSpriteOutlines(const SpriteOutlineSet& set, std::vector<Vector2f>& vertices,
                               std::vector<uint32_t>& indices)
{
    if (set.outlines.empty())
        return;
    vertices.clear();
    indices.clear();
    PolygonTessellator* tess = PolygonTessellator::Create(nullptr);
    if (!tess)
        return;
    for (const SpriteOutline& o : set.outlines)
        if (!o.vertices.empty())
            PolygonTessellator::AddContour(tess, 2, &o.vertices[0].x, int(sizeof(OutlineVertex)),
                                           int(o.vertices.size()));
    // Under the non-zero rule a hole cancels its outer loop because it winds the other way; with
    // equal winding it would be filled.
    if (PolygonTessellator::Tessellate(tess, kTessWindingNonZero, kTessPolygons, 3, 2, nullptr))
    {
        const float* points = PolygonTessellator::GetVertices(tess);
        const int* elements = PolygonTessellator::GetElements(tess);
        const int triangles = PolygonTessellator::GetElementCount(tess);
        for (int t = 0; t < triangles; ++t)
            for (int k = 0; k < 3; ++k)
            {
                const int index = elements[t * 3 + k];
                // A negative element marks an unused corner slot.
                if (index < 0)
                    continue;
                // Rounded before the lookup, so corners that land on the same whole unit share one
                // vertex. The linear search makes the cost grow with the square of the vertex
                // count.
                const Vector2f p(std::floor(points[index * 2] + 0.5f), std::floor(points[index * 2 + 1] + 0.5f));
                size_t found = vertices.size();
                for (size_t i = 0; i < vertices.size(); ++i)
                    if (std::fabs(vertices[i].x - p.x) <= 1e-5f && std::fabs(vertices[i].y - p.y) <= 1e-5f)
                    {
                        found = i;
                        break;
                    }
                if (found == vertices.size())
                    vertices.push_back(p);
                indices.push_back(uint32_t(found));
            }
    }
    // The points and elements read above belong to the tessellator, so it is released after they
    // are copied, whether or not tessellation succeeded.
    PolygonTessellator::Destroy(tess);
}

namespace
{
// Copies positions without the sign, so afterwards a hole is recognisable by its winding alone and
// the vertex order of a path must be kept.
void TraceForSprite(const ColorRGBA32* pixels, int width, int height, float detail, int alphaThreshold,
                    int detectHoles, int dilation, float extrude, int mode, SpriteOutlines& outlines)
{
    SpriteOutlineSet set;
    GenerateSpriteOutlines(set, pixels, width, height, detail, alphaThreshold, detectHoles, dilation, extrude, mode);
    outlines.clear();
    for (const SpriteOutline& o : set.outlines)
    {
        std::vector<Vector2f> path;
        for (const OutlineVertex& v : o.vertices)
            path.push_back(Vector2f(v.x, v.y));
        outlines.push_back(path);
    }
}

// Rebuilds a set with nothing but vertices, which is enough for tessellation; bounds, area and
// sign are not filled in.
void TriangulateForSprite(const SpriteOutlines& outlines, std::vector<Vector2f>& points, std::vector<int>& indices)
{
    SpriteOutlineSet set;
    for (const std::vector<Vector2f>& path : outlines)
    {
        SpriteOutline o;
        for (const Vector2f& p : path)
        {
            OutlineVertex v;
            v.x = p.x;
            v.y = p.y;
            o.vertices.push_back(v);
        }
        set.outlines.push_back(o);
    }
    std::vector<uint32_t> triangles;
    // Needed here because TriangulateSpriteOutlines leaves its outputs alone when there are no
    // outlines.
    points.clear();
    indices.clear();
    TriangulateSpriteOutlines(set, points, triangles);
    indices.assign(triangles.begin(), triangles.end());
}
} // namespace

// Registers the two adapters with the sprite code through function pointers, so their signatures
// must match the members of SpriteOutlineFunctions.
void InstallSpriteOutlineFunctions()
{
    SpriteOutlineFunctions functions;
    functions.traceOutlines = &TraceForSprite;
    functions.triangulate = &TriangulateForSprite;
    SetSpriteOutlineFunctions(functions);
}
