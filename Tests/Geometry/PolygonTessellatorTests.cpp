// The polygon tessellator checked against independent facts: the filled area
// per winding rule equals the area a polygon-clipping library computes for the
// same contours, no two output triangles overlap, and every triangle's centre
// has a winding number the rule counts as inside.

#include <gtest/gtest.h>

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "Runtime/Geometry/Tessellation/PolygonTessellator.h"
#include "Runtime/Geometry/Tessellation/TessSweepStructures.h"

namespace
{
// Plain x, y pair handed to AddContour as raw floats with sizeof(Pt) as the stride, so x and y
// must stay the first two members and in this order.
struct Pt { float x, y; };
typedef std::vector<Pt> Contour;
typedef std::vector<Contour> ContourSet;

// Copy of one tessellation's output that outlives the tessellator. After a failed Create or
// Tessellate the members keep their defaults, so ok is 0 and the arrays are empty.
struct Result
{
    int ok = 0;
    std::vector<float> vertices; // vertexSize floats each
    // An index of -1 marks a vertex made at a crossing, which has no input point of its own.
    std::vector<int> indices;    // input index per vertex
    // The layout depends on the element type: polySize corners per polygon, padded with -1; the
    // same followed by as many neighbour numbers for connected polygons; or a start and count pair
    // per boundary contour.
    std::vector<int> elements;
    int elementCount = 0;
    int vertexCount = 0;
};

// Runs one whole cycle of create, add, tessellate, copy and destroy. A null normal lets the
// tessellator work out the plane from the contours, and a null allocator selects its default one.
Result Tessellated(const ContourSet& set, int rule, int type = kTessPolygons, int polySize = 3, int vertexSize = 2,
    const float* normal = nullptr, const TessellatorAllocator* allocator = nullptr)
{
    Result r;
    PolygonTessellator* tess = PolygonTessellator::Create(allocator);
    if (!tess)
        return r;
    // The results of AddContour are dropped here, so a refused contour shows up only through what
    // Tessellate returns or leaves out. Empty contours are passed over before their data pointer
    // is taken.
    for (const Contour& c : set)
        if (!c.empty())
            PolygonTessellator::AddContour(tess, 2, c.data(), sizeof(Pt), int(c.size()));
    r.ok = PolygonTessellator::Tessellate(tess, rule, type, polySize, vertexSize, normal);
    if (r.ok)
    {
        r.vertexCount = PolygonTessellator::GetVertexCount(tess);
        r.elementCount = PolygonTessellator::GetElementCount(tess);
        // Repeats the tessellator's own clamp of the vertex size to 2 or 3. With vertexSize 4 the
        // buffer holds three floats per vertex, so copying four would read past its end.
        const int vs = vertexSize < 2 ? 2 : (vertexSize > 3 ? 3 : vertexSize);
        const float* v = PolygonTessellator::GetVertices(tess);
        r.vertices.assign(v, v + r.vertexCount * vs);
        const int* idx = PolygonTessellator::GetVertexIndices(tess);
        r.indices.assign(idx, idx + r.vertexCount);
        // Polygon sizes below 3 count as 3, again as in the tessellator; otherwise the copy would
        // cut the elements short.
        const int ps = polySize < 3 ? 3 : polySize;
        // Ints per element: 2 for a boundary contour, 3 for a plain triangle, 6 for a connected
        // one (three corners, then three neighbours). An unknown type takes the plain polygon
        // size.
        const int per = type == kTessBoundaryContours ? 2 : ps * (type == kTessConnectedPolygons ? 2 : 1);
        const int* e = PolygonTessellator::GetElements(tess);
        r.elements.assign(e, e + r.elementCount * per);
    }
    // The vertex, index and element pointers belong to the tessellator, so it is destroyed after
    // the copies are made.
    PolygonTessellator::Destroy(tess);
    return r;
}

// Fixing the normal to +z makes counter-clockwise in x-y the positive direction, which WindingAt
// and the clipping library also use. A computed normal can turn with the input and swap the
// positive and negative rules.
const float kUp[3] = {0, 0, 1};

// Signed area as half the cross product of two sides: (0,0), (4,0), (0,3) gives 0.5 * (4 * 3 - 0 *
// 0) = 6, and the reverse order gives -6. The fixed strides need a result made with polygon size 3
// and vertex size 2.
double TriangleArea(const Result& r, int t)
{
    const int* tri = &r.elements[t * 3];
    const float* a = &r.vertices[tri[0] * 2];
    const float* b = &r.vertices[tri[1] * 2];
    const float* c = &r.vertices[tri[2] * 2];
    return 0.5 * ((double(b[0]) - a[0]) * (double(c[1]) - a[1]) - (double(c[0]) - a[0]) * (double(b[1]) - a[1]));
}

// Winding number of p about the contours, each taken in point order.
int WindingAt(const ContourSet& set, double px, double py)
{
    // Casts a ray from p towards +x and counts the edges that cross it, upward ones as +1 and
    // downward ones as -1. For the square (0,0) to (4,4) and p = (2,2) the right side counts and
    // the left side does not, giving 1.
    int w = 0;
    for (const Contour& c : set)
        for (size_t i = 0; i < c.size(); ++i)
        {
            const Pt& a = c[i];
            // The modulo closes the contour by joining the last point to the first.
            const Pt& b = c[(i + 1) % c.size()];
            // Positive when p lies to the left of the line from a to b.
            const double cross = (double(b.x) - a.x) * (py - a.y) - (px - a.x) * (double(b.y) - a.y);
            // An edge owns its lower end but not its upper one. A vertex exactly at height py is
            // therefore not counted twice when two edges pass through it, and horizontal edges do
            // not count.
            if (a.y <= py)
            {
                if (b.y > py && cross > 0)
                    ++w;
            }
            else if (b.y <= py && cross < 0)
                --w;
        }
    return w;
}

const double kScale = 1024.0;

// Area the clipping library finds for the filled region. The rule indexes a table of four, so it
// must lie between the odd and the negative rule; CheckAgainstOracle tests this before calling.
double OracleArea(const ContourSet& set, int rule)
{
    ClipperLib::Paths paths;
    for (const Contour& c : set)
    {
        ClipperLib::Path p;
        for (const Pt& q : c)
            p.push_back(ClipperLib::IntPoint(ClipperLib::cInt(std::lround(q.x * kScale)), ClipperLib::cInt(std::lround(q.y * kScale))));
        paths.push_back(p);
    }
    // The order must match the numeric values of the tessellator's winding rules, since the rule
    // is used directly as the index.
    static const ClipperLib::PolyFillType fills[] = {ClipperLib::pftEvenOdd, ClipperLib::pftNonZero,
        ClipperLib::pftPositive, ClipperLib::pftNegative};
    ClipperLib::Clipper clipper;
    clipper.AddPaths(paths, ClipperLib::ptSubject, true);
    ClipperLib::Paths out;
    // A union with nothing but subject paths resolves the contours' own crossings and overlaps
    // under the chosen fill rule.
    clipper.Execute(ClipperLib::ctUnion, out, fills[rule], fills[rule]);
    // Outer paths have positive area and holes negative, so a plain sum takes the holes away: a 10
    // by 10 square with a 4 by 4 hole gives 100 - 16 = 84.
    double area = 0;
    for (const ClipperLib::Path& p : out)
        area += ClipperLib::Area(p);
    return area / (kScale * kScale);
}

// Area of the union of the output triangles: equal to their summed area only
// when no two of them overlap.
double TriangleUnionArea(const Result& r)
{
    // The triangles go in as separate closed paths. Two identical triangles of area 2 have a
    // summed area of 4 but a union of 2, and that gap is what the caller looks for.
    ClipperLib::Paths paths;
    for (int t = 0; t < r.elementCount; ++t)
    {
        ClipperLib::Path p;
        for (int k = 0; k < 3; ++k)
        {
            const float* v = &r.vertices[r.elements[t * 3 + k] * 2];
            p.push_back(ClipperLib::IntPoint(ClipperLib::cInt(std::llround(v[0] * kScale)), ClipperLib::cInt(std::llround(v[1] * kScale))));
        }
        paths.push_back(p);
    }
    ClipperLib::Clipper clipper;
    clipper.AddPaths(paths, ClipperLib::ptSubject, true);
    ClipperLib::Paths out;
    // Non-zero filling counts a doubly covered spot once. Even-odd would drop it altogether.
    clipper.Execute(ClipperLib::ctUnion, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    double area = 0;
    for (const ClipperLib::Path& p : out)
        area += ClipperLib::Area(p);
    return area / (kScale * kScale);
}

// Checks the three facts for one contour set and rule; returns the summed
// triangle area.
double CheckAgainstOracle(const ContourSet& set, int rule, const std::string& label)
{
    // Adds the shape's name and the rule to failures reported from this scope, which matters
    // because many shapes share these expectations.
    SCOPED_TRACE(label + " rule " + std::to_string(rule));
    // Polygon size 3 and vertex size 2 match the strides fixed in TriangleArea and
    // TriangleUnionArea.
    const Result r = Tessellated(set, rule, kTessPolygons, 3, 2, kUp);
    EXPECT_EQ(r.ok, 1);
    double sum = 0;
    for (int t = 0; t < r.elementCount; ++t)
    {
        const double a = TriangleArea(r, t);
        // The small negative allowance is for slivers: a crossing vertex is rounded to float,
        // which can turn a nearly flat triangle slightly the wrong way.
        EXPECT_GE(a, -1e-4) << "triangle " << t << " is clockwise";
        sum += a;
        // The centre of a tiny or very thin triangle can lie so close to a contour edge that
        // rounding decides its winding number, so the centre test is kept for triangles above this
        // area.
        if (a > 1e-3)
        {
            const int* tri = &r.elements[t * 3];
            const double cx = (r.vertices[tri[0] * 2] + r.vertices[tri[1] * 2] + r.vertices[tri[2] * 2]) / 3.0;
            const double cy = (r.vertices[tri[0] * 2 + 1] + r.vertices[tri[1] * 2 + 1] + r.vertices[tri[2] * 2 + 1]) / 3.0;
            // Ties the output to the input contours: WindingAt works from the original points and
            // knows nothing of the sweep.
            EXPECT_TRUE(IsTessWindingInside(rule, WindingAt(set, cx, cy)))
                << "triangle " << t << " centre (" << cx << ", " << cy << ") winds " << WindingAt(set, cx, cy);
        }
    }
    // Part absolute, part relative: a sum of 0 allows 0.001 and a sum of 100 allows 0.101.
    const double tolerance = 1e-3 * (1 + std::fabs(sum));
    // The clipping library has no fill type for an absolute winding of two or more. That rule is
    // still covered by the centre and overlap checks.
    if (rule <= kTessWindingNegative)
        EXPECT_NEAR(sum, OracleArea(set, rule), tolerance);
    // Each triangle's corners are rounded to the 1/1024 grid on their own account, so the allowed
    // error grows with the number of triangles.
    EXPECT_NEAR(TriangleUnionArea(r), sum, tolerance + 1e-3 * r.elementCount) << "triangles overlap";
    return sum;
}

// Both directions start at (x0, y0). Clockwise goes up the left side first, which gives the same
// outline with winding -1 instead of +1.
Contour Square(float x0, float y0, float x1, float y1, bool ccw = true)
{
    Contour c = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    if (!ccw)
        c = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    return c;
}

// The name ends up in the trace of a failing check.
struct NamedSet { const char* name; ContourSet set; };

// Shapes picked for their winding numbers and degeneracies. The bow tie has one lobe of winding +1
// and one of -1, each of area 4, so non-zero fills 8 and positive 4. Three nested squares wind 1,
// 2 and 3 from the outside in, so odd fills 144 - 64 + 16 = 96 and two-or-more fills 64.
std::vector<NamedSet> OracleTable()
{
    return {
        {"convex square", {Square(0, 0, 4, 4)}},
        {"convex hexagon", {{{2, 0}, {4, 1}, {4, 3}, {2, 4}, {0, 3}, {0, 1}}}},
        {"concave arrow", {{{0, 0}, {6, 3}, {0, 6}, {2, 3}}}},
        {"concave comb", {{{0, 0}, {9, 0}, {9, 5}, {7, 5}, {7, 1}, {5, 1}, {5, 5}, {3, 5}, {3, 1}, {1, 1}, {1, 5}, {0, 5}}}},
        {"clockwise concave", {{{0, 0}, {0, 5}, {5, 5}, {2, 2}, {5, 0}}}},
        {"bow tie", {{{0, 0}, {4, 4}, {4, 0}, {0, 4}}}},
        {"pentagram", {{{0, 3}, {8, 3}, {1, -2}, {4, 7}, {7, -2}}}},
        {"hole counter-clockwise", {Square(0, 0, 10, 10), Square(3, 3, 7, 7)}},
        {"hole clockwise", {Square(0, 0, 10, 10), Square(3, 3, 7, 7, false)}},
        {"overlapping squares", {Square(0, 0, 4, 4), Square(2, 2, 6, 6)}},
        {"opposite overlapping squares", {Square(0, 0, 4, 4), Square(2, 2, 6, 6, false)}},
        {"squares sharing an edge", {Square(0, 0, 2, 2), Square(2, 0, 4, 2)}},
        {"squares touching at a corner", {Square(0, 0, 2, 2), Square(2, 2, 4, 4)}},
        {"coincident vertices", {{{0, 0}, {0, 0}, {4, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 4}}}},
        {"collinear runs", {{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {3, 3}, {2, 3}, {0, 3}, {0, 2}}}},
        {"edge touching a vertex", {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{4, 2}, {6, 0}, {6, 4}}}},
        {"same square twice", {Square(0, 0, 3, 3), Square(0, 0, 3, 3)}},
        {"square and its reverse", {Square(0, 0, 3, 3), Square(0, 0, 3, 3, false)}},
        {"three collinear points", {{{0, 0}, {1, 1}, {2, 2}}}},
        {"two points", {{{0, 0}, {5, 1}}}},
        {"one point", {{{3, 3}}}},
        {"all points equal", {{{1, 1}, {1, 1}, {1, 1}, {1, 1}}}},
        {"spike", {{{0, 0}, {4, 0}, {4, 4}, {2, 4}, {2, 8}, {2, 4}, {0, 4}}}},
        {"nested three deep", {Square(0, 0, 12, 12), Square(2, 2, 10, 10), Square(4, 4, 8, 8)}},
        {"vertical collinear points", {{{2, 0}, {2, 5}, {2, 3}}}},
        {"vertical slit and a square", {{{2, 0}, {2, 5}, {2, 3}}, Square(0, 1, 4, 4)}},
        // A crossing computed just left of the event: it is moved onto the event.
        {"crossing at the event", {{{0.74000001f, 1.85000002f}, {2.59000015f, 3.32999992f}, {0.370000005f, 1.11000001f},
            {1.11000001f, 1.85000002f}, {0.74000001f, 2.22000003f}, {2.59000015f, 2.96000004f}}}},
        {"fractional crossing", {{{0.5f, 0.25f}, {7.75f, 3.5f}, {0.25f, 6.5f}}, {{6.5f, 0.5f}, {7, 6}, {1, 2.75f}}}},
    };
}

TEST(PolygonTessellatorTests, FilledAreaMatchesOracleForEveryRule)
{
    // The rule loop relies on the winding constants being consecutive integers from odd to
    // two-or-more.
    for (const NamedSet& entry : OracleTable())
        for (int rule = kTessWindingOdd; rule <= kTessWindingAbsGeqTwo; ++rule)
            CheckAgainstOracle(entry.set, rule, entry.name);
}

TEST(PolygonTessellatorTests, RandomContoursMatchOracle)
{
    // The fixed seed gives the same shapes on each run, so the round number in a failure is enough
    // to reproduce it. The generator is reduced with % because the standard distributions may give
    // different values on different platforms.
    std::mt19937 rng(12345);
    // Rounds 0 to 149 use an 8 by 8 grid, 150 to 249 a 1000 by 1000 grid, and 250 to 299
    // fractional coordinates from 0 to 99.999.
    for (int round = 0; round < 300; ++round)
    {
        ContourSet set;
        const int contours = 1 + int(rng() % 3);
        for (int c = 0; c < contours; ++c)
        {
            Contour contour;
            // Between 3 and 12 points, with repeats and self-crossings left in on purpose by not
            // filtering them.
            const int n = 3 + int(rng() % 10);
            // Small integer grid: many collinear, coincident and touching cases.
            const int grid = round < 150 ? 8 : 1000;
            for (int i = 0; i < n; ++i)
            {
                if (round < 250)
                    contour.push_back({float(int(rng() % grid)), float(int(rng() % grid))});
                else // arbitrary floats: crossings land between grid points
                    contour.push_back({float(rng() % 100000) / 1000.0f, float(rng() % 100000) / 1000.0f});
            }
            set.push_back(contour);
        }
        for (int rule = kTessWindingOdd; rule <= kTessWindingAbsGeqTwo; ++rule)
            CheckAgainstOracle(set, rule, "random " + std::to_string(round));
        // Stops after the first failing round, once its five rules have run, so that the log stays
        // readable.
        if (HasFailure())
            return;
    }
}

TEST(PolygonTessellatorTests, NoContourFailsAndDegenerateContoursGiveNothing)
{
    PolygonTessellator* tess = PolygonTessellator::Create(nullptr);
    ASSERT_NE(tess, nullptr);
    // With no contour at all the call fails. This differs from the contours below, which are
    // accepted and succeed with an empty result.
    EXPECT_EQ(PolygonTessellator::Tessellate(tess, kTessWindingOdd, kTessPolygons, 3, 2, nullptr), 0);
    PolygonTessellator::Destroy(tess);

    for (const ContourSet& set : {ContourSet{{{1, 1}}}, ContourSet{{{0, 0}, {2, 2}}}, ContourSet{{{0, 0}, {1, 1}, {2, 2}}},
             ContourSet{{{5, 5}, {5, 5}, {5, 5}}}})
    {
        const Result r = Tessellated(set, kTessWindingNonZero);
        EXPECT_EQ(r.ok, 1);
        EXPECT_EQ(r.elementCount, 0);
        // Points that border no filled area are not written out, so the vertex count is zero too,
        // not just the element count.
        EXPECT_EQ(r.vertexCount, 0);
    }
}

TEST(PolygonTessellatorTests, RejectsNonFinitePointsAndKeepsEarlierContours)
{
    PolygonTessellator* tess = PolygonTessellator::Create(nullptr);
    const Contour good = Square(0, 0, 2, 2);
    // Finite but huge coordinates are refused too: their products overflow
    // inside the sweep.
    const Contour bad[] = {{{0, 0}, {NAN, 1}, {1, 1}}, {{0, 0}, {INFINITY, 1}, {1, 1}}, {{0, 0}, {1, -INFINITY}, {1, 1}},
                           {{0, 0}, {1e20f, 1}, {1, 1}}, {{0, 0}, {1, -3e38f}, {1, 1}}};
    // The good contour goes in first, so its points hold input indices 0 to 3 and later refusals
    // have something to damage.
    EXPECT_TRUE(PolygonTessellator::AddContour(tess, 2, good.data(), sizeof(Pt), 4));
    for (const Contour& c : bad)
        EXPECT_FALSE(PolygonTessellator::AddContour(tess, 2, c.data(), sizeof(Pt), 3));
    // One coordinate per point is refused, even though the points themselves are fine.
    EXPECT_FALSE(PolygonTessellator::AddContour(tess, 1, good.data(), sizeof(Pt), 4));
    // Six refused calls must leave the tessellator usable: the result is the lone square, two
    // triangles on four vertices.
    ASSERT_EQ(PolygonTessellator::Tessellate(tess, kTessWindingOdd, kTessPolygons, 3, 2, kUp), 1);
    EXPECT_EQ(PolygonTessellator::GetElementCount(tess), 2);
    EXPECT_EQ(PolygonTessellator::GetVertexCount(tess), 4);
    // An index of 4 or more would mean that a point of a refused contour had been kept.
    const int* idx = PolygonTessellator::GetVertexIndices(tess);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(idx[i] >= 0 && idx[i] < 4);
    PolygonTessellator::Destroy(tess);
}

// A square and a self-crossing contour at the largest accepted magnitude
// still tessellate under every rule and mode, and a point just past it is
// refused instead of taking the sweep apart.
TEST(PolygonTessellatorTests, LargestCoordinatesStillTessellate)
{
    // The first magnitude is the largest one accepted; the other two lie beyond it and take the
    // refusal path.
    for (const float s : {kTessMaxCoordinate, 1e20f, 1e30f})
        for (int rule = kTessWindingOdd; rule <= kTessWindingAbsGeqTwo; ++rule)
            for (int type = kTessPolygons; type <= kTessBoundaryContours; ++type)
            {
                PolygonTessellator* tess = PolygonTessellator::Create(nullptr);
                const Contour square = {{-s, -s}, {s, -s}, {s, s}, {-s, s}};
                // Its slanted edges cross near (-0.54s, 0.12s), and its two vertical edges lie on
                // the square's sides, so the sweep meets both a crossing and overlapping edges at
                // this size.
                const Contour crossing = {{-s, 0}, {s, s * 0.5f}, {s, -s * 0.5f}, {-s, s * 0.3f}};
                const bool accepted = s <= kTessMaxCoordinate;
                EXPECT_EQ(PolygonTessellator::AddContour(tess, 2, square.data(), sizeof(Pt), 4), accepted);
                EXPECT_EQ(PolygonTessellator::AddContour(tess, 2, crossing.data(), sizeof(Pt), 4), accepted);
                // When both contours are refused nothing has been added, so Tessellate returns 0
                // as it does for an empty tessellator.
                EXPECT_EQ(PolygonTessellator::Tessellate(tess, rule, type, 3, 2, kUp), accepted ? 1 : 0);
                // Boundary elements are start and count pairs rather than vertex numbers, so the
                // range check below does not apply to them.
                if (accepted && type != kTessBoundaryContours)
                {
                    const int per = type == kTessConnectedPolygons ? 6 : 3;
                    const int* e = PolygonTessellator::GetElements(tess);
                    // For connected triangles, slots 3 to 5 of each group of six name neighbouring
                    // elements, so only the first three are compared with the vertex count.
                    for (int i = 0; i < PolygonTessellator::GetElementCount(tess) * per; ++i)
                        if (i % per < 3)
                            EXPECT_LT(e[i], PolygonTessellator::GetVertexCount(tess));
                }
                PolygonTessellator::Destroy(tess);
            }
}

TEST(PolygonTessellatorTests, SharedPointsMergeAndCrossingsMakeWeightedVertices)
{
    // Two triangles sharing the point (2, 2), given with different z.
    {
        // The normal is +z, so points that differ in z alone fall on the same spot in the sweep
        // and merge.
        PolygonTessellator* tess = PolygonTessellator::Create(nullptr);
        const float a[] = {0, 0, 0, 2, 2, 1, 0, 4, 0};
        const float b[] = {2, 2, 5, 4, 0, 0, 4, 4, 0};
        PolygonTessellator::AddContour(tess, 3, a, 12, 3);
        PolygonTessellator::AddContour(tess, 3, b, 12, 3);
        ASSERT_EQ(PolygonTessellator::Tessellate(tess, kTessWindingNonZero, kTessPolygons, 3, 3, kUp), 1);
        // Six input points less the one merged pair leave five vertices.
        EXPECT_EQ(PolygonTessellator::GetVertexCount(tess), 5);
        int shared = 0;
        const float* v = PolygonTessellator::GetVertices(tess);
        // Input indices run on across contours: the shared point is number 1 in the first triangle
        // and number 3 in the second. Index and z must come from the same one of the two.
        for (int i = 0; i < 5; ++i)
            if (v[i * 3] == 2 && v[i * 3 + 1] == 2)
            {
                ++shared;
                // The surviving record keeps its own input index and position.
                const int index = PolygonTessellator::GetVertexIndices(tess)[i];
                EXPECT_TRUE((index == 1 && v[i * 3 + 2] == 1) || (index == 3 && v[i * 3 + 2] == 5)) << index;
            }
        EXPECT_EQ(shared, 1);
        PolygonTessellator::Destroy(tess);
    }
    // An X of two crossing edges: the crossing at (2, 2) has input index -1
    // and an average of the four ends (z 0, 4, 8, 12 at equal distances).
    {
        PolygonTessellator* tess = PolygonTessellator::Create(nullptr);
        // The edges (0,0)-(4,4) and (4,0)-(0,4) meet at (2,2), equally far from their four ends,
        // so the weights are equal and z is (0 + 4 + 8 + 12) / 4 = 6.
        const float bowtie[] = {0, 0, 0, 4, 4, 4, 4, 0, 8, 0, 4, 12};
        PolygonTessellator::AddContour(tess, 3, bowtie, 12, 4);
        ASSERT_EQ(PolygonTessellator::Tessellate(tess, kTessWindingOdd, kTessPolygons, 3, 3, kUp), 1);
        // Four input points plus the crossing; the two lobes then give one triangle each.
        ASSERT_EQ(PolygonTessellator::GetVertexCount(tess), 5);
        EXPECT_EQ(PolygonTessellator::GetElementCount(tess), 2);
        int crossings = 0;
        for (int i = 0; i < 5; ++i)
            if (PolygonTessellator::GetVertexIndices(tess)[i] == -1)
            {
                const float* p = PolygonTessellator::GetVertices(tess) + i * 3;
                EXPECT_FLOAT_EQ(p[0], 2);
                EXPECT_FLOAT_EQ(p[1], 2);
                EXPECT_FLOAT_EQ(p[2], 6);
                ++crossings;
            }
        EXPECT_EQ(crossings, 1);
        PolygonTessellator::Destroy(tess);
    }
}

TEST(PolygonTessellatorTests, HoleDirectionAgainstRules)
{
    // With both squares in the same direction the ring winds 1 and the middle 2. Reversing the
    // inner square makes the middle 0, so the expected areas are combinations of 84 for the ring
    // and 16 for the middle.
    const ContourSet sameWay = {Square(0, 0, 10, 10), Square(3, 3, 7, 7)};
    const ContourSet opposite = {Square(0, 0, 10, 10), Square(3, 3, 7, 7, false)};
    struct Case { const ContourSet* set; int rule; double area; };
    const Case cases[] = {
        {&sameWay, kTessWindingOdd, 84}, {&sameWay, kTessWindingNonZero, 100}, {&sameWay, kTessWindingAbsGeqTwo, 16},
        {&opposite, kTessWindingOdd, 84}, {&opposite, kTessWindingNonZero, 84}, {&opposite, kTessWindingPositive, 84},
        {&opposite, kTessWindingAbsGeqTwo, 0}, {&opposite, kTessWindingNegative, 0}, {&opposite, 7, 0},
    };
    for (const Case& c : cases)
    {
        // Rule 7 is not one of the defined rules. It still succeeds but counts no winding number
        // as inside, so its expected area is 0.
        const Result r = Tessellated(*c.set, c.rule, kTessPolygons, 3, 2, kUp);
        ASSERT_EQ(r.ok, 1);
        double area = 0;
        for (int t = 0; t < r.elementCount; ++t)
            area += TriangleArea(r, t);
        EXPECT_NEAR(area, c.area, 1e-4) << "rule " << c.rule;
    }
}

TEST(PolygonTessellatorTests, OrientationFollowsComputedOrGivenNormal)
{
    const ContourSet clockwise = {Square(0, 0, 3, 2, false)};
    // Without a normal the plane's direction follows the contour, so the output stays clockwise
    // when seen in x-y.
    const Result computed = Tessellated(clockwise, kTessWindingNonZero);
    // Against +z this square winds -1. Non-zero still fills it, whereas the positive rule would
    // leave it empty, and the triangles come out counter-clockwise.
    const Result given = Tessellated(clockwise, kTessWindingNonZero, kTessPolygons, 3, 2, kUp);
    ASSERT_EQ(computed.elementCount, 2);
    ASSERT_EQ(given.elementCount, 2);
    for (int t = 0; t < 2; ++t)
    {
        EXPECT_LT(TriangleArea(computed, t), 0);
        EXPECT_GT(TriangleArea(given, t), 0);
    }
}

TEST(PolygonTessellatorTests, ContoursOffTheXyPlaneUseTheirOwnPlane)
{
    // A 4 x 3 rectangle with a notch in the x-z plane, and the same shape
    // along a tilted plane: the computed normal finds the plane, and the
    // triangles cover the shape's area there.
    const float xz[] = {0, 5, 0, 4, 5, 0, 4, 5, 3, 2, 5, 1, 0, 5, 3};
    float tilted[15];
    for (int i = 0; i < 5; ++i)
    {
        // Maps (x, z) to (x, z, z), which stretches lengths along z by the square root of 2 and so
        // multiplies the area by the same factor.
        tilted[i * 3] = xz[i * 3];
        tilted[i * 3 + 1] = xz[i * 3 + 2];
        tilted[i * 3 + 2] = xz[i * 3 + 2];
    }
    struct Case { const float* pts; double scale; };
    for (const Case& c : {Case{xz, 1.0}, Case{tilted, std::sqrt(2.0)}})
    {
        PolygonTessellator* tess = PolygonTessellator::Create(nullptr);
        PolygonTessellator::AddContour(tess, 3, c.pts, 12, 5);
        // Vertex size 3 is needed here, because the area is measured from the full 3D positions.
        ASSERT_EQ(PolygonTessellator::Tessellate(tess, kTessWindingNonZero, kTessPolygons, 3, 3, nullptr), 1);
        const float* v = PolygonTessellator::GetVertices(tess);
        const int* e = PolygonTessellator::GetElements(tess);
        double area = 0;
        for (int t = 0; t < PolygonTessellator::GetElementCount(tess); ++t)
        {
            const float* a = v + e[t * 3] * 3;
            const float* b = v + e[t * 3 + 1] * 3;
            const float* d = v + e[t * 3 + 2] * 3;
            const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const double w[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
            // The length of the cross product is twice the triangle's area in whatever plane it
            // lies. It has no sign, so this test checks coverage and not direction.
            const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
            area += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        }
        // The notch is a triangle 4 wide and 2 deep: 12 - 4 = 8 for the upright shape, and about
        // 11.31 for the tilted one.
        EXPECT_NEAR(area, (12 - 0.5 * 4 * 2) * c.scale, 1e-4);
        PolygonTessellator::Destroy(tess);
    }
}

TEST(PolygonTessellatorTests, PolygonSizeVertexSizeAndConvexMerging)
{
    const ContourSet convexQuad = {{{0, 0}, {4, 0}, {5, 3}, {1, 4}}};
    const ContourSet dart = {{{0, 0}, {6, 3}, {0, 6}, {2, 3}}};
    struct Case { const ContourSet* set; int polySize; int elements; };
    // Size 1 is treated as 3 and gives two triangles, while sizes 4 and 8 merge them into one
    // quad. The dart stays at two, as joining its halves would leave a reflex corner at (2, 3).
    const Case cases[] = {{&convexQuad, 1, 2}, {&convexQuad, 3, 2}, {&convexQuad, 4, 1}, {&convexQuad, 8, 1}, {&dart, 4, 2}};
    for (const Case& c : cases)
    {
        const Result r = Tessellated(*c.set, kTessWindingOdd, kTessPolygons, c.polySize, 2, kUp);
        ASSERT_EQ(r.ok, 1);
        EXPECT_EQ(r.elementCount, c.elements) << "polygon size " << c.polySize;
    }
    // A ring merged into convex polygons of at most 8 corners: each one is
    // convex and the -1 padding follows the corners.
    const Result ring = Tessellated({Square(0, 0, 10, 10), Square(3, 3, 7, 7, false)}, kTessWindingOdd, kTessPolygons, 8, 2, kUp);
    ASSERT_EQ(ring.ok, 1);
    for (int e = 0; e < ring.elementCount; ++e)
    {
        const int* poly = &ring.elements[e * 8];
        // Number of real corners: counting stops at the first -1 or at the full eight slots.
        int n = 0;
        while (n < 8 && poly[n] != -1)
            ++n;
        EXPECT_GE(n, 3);
        for (int k = n; k < 8; ++k)
            EXPECT_EQ(poly[k], -1);
        // Takes three corners in a row, wrapping round at n, and requires a left turn or a
        // straight line. The coordinates are small whole numbers, so the products are exact and
        // need no tolerance.
        for (int k = 0; k < n; ++k)
        {
            const float* a = &ring.vertices[poly[k] * 2];
            const float* b = &ring.vertices[poly[(k + 1) % n] * 2];
            const float* c = &ring.vertices[poly[(k + 2) % n] * 2];
            EXPECT_GE((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]), 0) << "polygon " << e << " not convex";
        }
    }
    // An unknown element type writes plain polygons.
    const Result unknownType = Tessellated(convexQuad, kTessWindingOdd, 9, 4, 2, kUp);
    ASSERT_EQ(unknownType.ok, 1);
    EXPECT_EQ(unknownType.elementCount, 1);
    // One element of four slots must name each of the four vertices once; a repeated corner or a
    // -1 would change the set.
    EXPECT_EQ(std::set<int>(unknownType.elements.begin(), unknownType.elements.end()), (std::set<int>{0, 1, 2, 3}));
    // Vertex size 1 writes two floats per vertex and 4 writes three.
    const float z3[] = {0, 0, 7, 1, 0, 7, 0, 1, 7};
    // The input z is 7 while x and y are 0 or 1, so a 7 shows where z was written. If size 1 wrote
    // three floats, v[2] would be the first vertex's z.
    for (int vs : {1, 4})
    {
        PolygonTessellator* tess = PolygonTessellator::Create(nullptr);
        PolygonTessellator::AddContour(tess, 3, z3, 12, 3);
        ASSERT_EQ(PolygonTessellator::Tessellate(tess, kTessWindingOdd, kTessPolygons, 3, vs, kUp), 1);
        const float* v = PolygonTessellator::GetVertices(tess);
        if (vs == 4)
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(v[i * 3 + 2], 7);
        else
            EXPECT_TRUE((v[2] == 0 || v[2] == 1) && (v[3] == 0 || v[3] == 1)); // the second vertex's x, y
        PolygonTessellator::Destroy(tess);
    }
}

TEST(PolygonTessellatorTests, ConnectedPolygonsNameTheirNeighbours)
{
    const Result r = Tessellated({Square(0, 0, 4, 4)}, kTessWindingOdd, kTessConnectedPolygons, 3, 2, kUp);
    ASSERT_EQ(r.elementCount, 2);
    int outer = 0;
    for (int e = 0; e < 2; ++e)
        for (int k = 0; k < 3; ++k)
        {
            // Each group of six holds three corners and then three neighbours, so the neighbours
            // begin at offset 3. With two triangles, the one next to e is 1 - e.
            const int n = r.elements[e * 6 + 3 + k];
            if (n == -1)
                ++outer;
            else
                EXPECT_EQ(n, 1 - e);
        }
    // Six triangle sides in all: the diagonal is seen once from each triangle, which leaves four
    // with no neighbour.
    EXPECT_EQ(outer, 4); // the square's four sides
}

TEST(PolygonTessellatorTests, BoundaryOfTwoSquaresSharingAnEdge)
{
    const Result r = Tessellated({Square(0, 0, 2, 2), Square(2, 0, 4, 2)}, kTessWindingNonZero, kTessBoundaryContours, 3, 2, kUp);
    ASSERT_EQ(r.ok, 1);
    ASSERT_EQ(r.elementCount, 1);
    // The element reads as first vertex 0 and vertex count 6: one outline, since the shared edge
    // has filled area on both sides and is not a boundary.
    EXPECT_EQ(r.elements[0], 0);
    // Eight input corners with two merged pairs leave six. This is an ASSERT because the loop
    // below reads exactly six vertices.
    ASSERT_EQ(r.elements[1], 6);
    double area = 0;
    bool hasTop = false, hasBottom = false;
    for (int i = 0; i < 6; ++i)
    {
        const float* a = &r.vertices[i * 2];
        const float* b = &r.vertices[((i + 1) % 6) * 2];
        // Shoelace sum over the closed outline. It comes to +8 for the 4 by 2 rectangle when the
        // outline runs counter-clockwise.
        area += 0.5 * (a[0] * b[1] - b[0] * a[1]);
        // The points (2, 2) and (2, 0) lie in the middle of straight sides and must still appear
        // in the outline.
        hasTop |= a[0] == 2 && a[1] == 2;
        hasBottom |= a[0] == 2 && a[1] == 0;
    }
    EXPECT_DOUBLE_EQ(area, 8);
    EXPECT_TRUE(hasTop && hasBottom);
}

// An allocator that fails once a budget of allocations is used up, and counts
// what is still live.
struct BudgetAllocator
{
    // Alloc and Realloc calls draw on the same budget.
    int budget;
    // Blocks not yet freed, by address. Anything left after Destroy is a leak.
    std::map<void*, size_t> live;
    static void* Alloc(void* u, size_t n)
    {
        BudgetAllocator* b = static_cast<BudgetAllocator*>(u);
        // Tested before the decrement: a budget of 2 allows two calls and fails the third. It then
        // stays at or below zero, so later calls fail as well.
        if (b->budget-- <= 0)
            return nullptr;
        // malloc(0) may return null, which would look like a failed allocation, so at least one
        // byte is requested.
        void* p = std::malloc(n ? n : 1);
        b->live[p] = n;
        return p;
    }
    static void* Realloc(void* u, void* p, size_t n)
    {
        BudgetAllocator* b = static_cast<BudgetAllocator*>(u);
        // Returning before the entry is erased keeps the old block live, as realloc does when it
        // fails. The caller still owns p and must free it.
        if (b->budget-- <= 0)
            return nullptr;
        // The old address is dropped first because realloc may release it or hand the same one
        // back.
        b->live.erase(p);
        void* q = std::realloc(p, n ? n : 1);
        b->live[q] = n;
        return q;
    }
    static void Free(void* u, void* p)
    {
        static_cast<BudgetAllocator*>(u)->live.erase(p);
        std::free(p);
    }
};

TEST(PolygonTessellatorTests, FailedAllocationsReturnZeroAndLeakNothing)
{
    const ContourSet set = {{{0, 3}, {8, 3}, {1, -2}, {4, 7}, {7, -2}}, Square(1, 1, 6, 5, false)};
    const double expected = OracleArea(set, kTessWindingNonZero);
    bool succeeded = false;
    // Budgets rise from 0, so the first failing call moves one step further each time until a run
    // gets everything it asks for. This visits each allocation point in turn, including those
    // inside Create.
    for (int budget = 0; budget < 200 && !succeeded; ++budget)
    {
        BudgetAllocator b{budget, {}};
        // Small pool blocks make the tessellator ask for memory more often, which gives more
        // places to fail.
        TessellatorAllocator a = {&BudgetAllocator::Alloc, &BudgetAllocator::Realloc, &BudgetAllocator::Free, &b, 16, 16, 16, 16, 16, 0};
        const Result r = Tessellated(set, kTessWindingNonZero, kTessPolygons, 3, 2, kUp, &a);
        if (r.ok)
        {
            double area = 0;
            for (int t = 0; t < r.elementCount; ++t)
                area += TriangleArea(r, t);
            EXPECT_NEAR(area, expected, 1e-2); // the oracle rounds crossings to its grid
            succeeded = true;
        }
        // Checked after failed and successful runs alike. When Create itself returns null, nobody
        // outside holds a pointer, so it must have released its own partial work.
        EXPECT_TRUE(b.live.empty()) << "budget " << budget << " leaves " << b.live.size() << " blocks";
    }
    // Shows that the loop reached a full run. Without this, 200 failures in a row would pass with
    // the area left unchecked.
    EXPECT_TRUE(succeeded);
}

TEST(PolygonTessellatorTests, QueueGrowthNeedsRealloc)
{
    // A star whose every edge crosses most others: more crossings wait in the
    // queue at once than its spare room holds.
    Contour star;
    const int n = 101;
    for (int i = 0; i < n; ++i)
    {
        // Steps of 50 around 101 points reach each point once, as 50 and 101 share no factor. Each
        // edge then crosses the 98 that do not share an end with it, or 101 * 98 / 2 = 4949
        // crossings in total.
        const double a = 2 * M_PI * double((i * 50) % n) / n;
        star.push_back({float(100 * std::cos(a)), float(100 * std::sin(a))});
    }
    const ContourSet set = {star};
    // A null realloc means the queue cannot grow, so the first run must fail cleanly instead of
    // writing past its end.
    TessellatorAllocator noRealloc = {[](void*, size_t n) { return std::malloc(n ? n : 1); }, nullptr,
        [](void*, void* p) { std::free(p); }, nullptr, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Tessellated(set, kTessWindingOdd, kTessPolygons, 3, 2, kUp, &noRealloc).ok, 0);
    // Ample room reserved up front removes the need to grow, so the same allocator now succeeds.
    noRealloc.extraVertices = 20000;
    EXPECT_EQ(Tessellated(set, kTessWindingOdd, kTessPolygons, 3, 2, kUp, &noRealloc).ok, 1);
    // These runs use the default allocator, so the queue grows on the way and the result is
    // checked after that growth.
    for (int rule = kTessWindingOdd; rule <= kTessWindingAbsGeqTwo; ++rule)
        CheckAgainstOracle(set, rule, "star");
}

// ---------------------------------------------------------------------------
// The containers and the mesh on their own.

struct CountingAllocator
{
    int allocations = 0;
    static void* Alloc(void* u, size_t n) { ++static_cast<CountingAllocator*>(u)->allocations; return std::malloc(n ? n : 1); }
    static void Free(void*, void* p) { std::free(p); }
};

TEST(TessPoolTests, SecondBlockComesWhenTheFreeListIsDownToOneItem)
{
    CountingAllocator c;
    TessellatorAllocator a = {&CountingAllocator::Alloc, nullptr, &CountingAllocator::Free, &c, 0, 0, 0, 0, 0, 0};
    // Items of 24 bytes, 16 to a block.
    TessPool* pool = TessPoolCreate(&a, 24, 16, "Test");
    ASSERT_EQ(c.allocations, 2); // record and first block
    std::vector<char*> items;
    for (int i = 0; i < 15; ++i)
        items.push_back(static_cast<char*>(TessPoolAlloc(pool)));
    EXPECT_EQ(c.allocations, 2);
    for (int i = 1; i < 15; ++i)
        EXPECT_EQ(items[i] - items[i - 1], 24); // the block's first item comes out first
    // The sixteenth request finds one free item left and fetches a new block first, although the
    // list could still have served it.
    items.push_back(static_cast<char*>(TessPoolAlloc(pool)));
    EXPECT_EQ(c.allocations, 3);
    // The first block's last item is still at the end of the free list.
    char* last = items[0] + 15 * 24;
    // Free items are linked through a pointer stored in their own first bytes, so the list can be
    // walked without any other record.
    void* walk = pool->freeList;
    void* tail = nullptr;
    while (walk)
    {
        tail = walk;
        walk = *static_cast<void**>(walk);
    }
    // The new block was linked in front of the old remainder, so the sixteenth item came from the
    // new block.
    EXPECT_EQ(tail, last);
    TessPoolDestroy(pool);
}

TEST(TessVertexQueueTests, OrderHeapTiesAndRemoval)
{
    TessellatorAllocator a = {[](void*, size_t n) { return std::malloc(n ? n : 1); },
        [](void*, void* p, size_t n) { return std::realloc(p, n); }, [](void*, void* p) { std::free(p); }, nullptr, 0, 0, 0, 0, 0, 0};
    // The queue keeps pointers into this vector, so it is sized once and must not grow afterwards.
    std::vector<TessVertex> v(60);
    std::mt19937 rng(7);
    for (TessVertex& x : v)
    {
        // Keys come from a 10 by 10 grid, which makes equal ones likely.
        x.s = float(rng() % 10);
        x.t = float(rng() % 10);
    }
    TessVertexQueue* q = TessVertexQueue::Create(&a, 4); // grows on insert
    // Entries added before Start become the sorted part; those added after it go to the heap. The
    // handle is stored because Remove identifies an entry by it.
    for (int i = 0; i < 50; ++i)
        v[i].queueHandle = TessVertexQueue::Insert(q, &v[i]);
    ASSERT_TRUE(TessVertexQueue::Start(q));
    // Remove a few sorted entries, then add heap entries (one tying a sorted key).
    for (int i = 0; i < 50; i += 7)
        TessVertexQueue::Remove(q, v[i].queueHandle);
    // Vertex 1 was not among the removed multiples of 7, so it is still queued and now ties with a
    // heap entry.
    v[50].s = v[1].s;
    v[50].t = v[1].t;
    for (int i = 50; i < 60; ++i)
        v[i].queueHandle = TessVertexQueue::Insert(q, &v[i]);
    // Removes from the heap part, whereas the loop above removed from the sorted part.
    TessVertexQueue::Remove(q, v[55].queueHandle);
    TessVertex* prev = nullptr;
    int count = 0;
    bool heapFirstOnTie = false;
    while (TessVertex* x = TessVertexQueue::ExtractMinimum(q))
    {
        if (prev)
            EXPECT_TRUE(VertexLessEqual(prev, x));
        // The tie is looked at from both sides: here when v[1] comes out straight after v[50], and
        // below when v[1] is the next minimum once v[50] is out.
        if (x == &v[1] && prev && VerticesEqual(prev, x))
            heapFirstOnTie |= prev == &v[50];
        if (x == &v[50])
        {
            TessVertex* next = TessVertexQueue::Minimum(q);
            heapFirstOnTie |= next == &v[1];
        }
        prev = x;
        ++count;
    }
    // The multiples of 7 below 50 are 0, 7, ... 49, eight in number, and v[55] makes one more: 51
    // remain.
    EXPECT_EQ(count, 60 - 8 - 1);
    EXPECT_TRUE(heapFirstOnTie);
    EXPECT_EQ(TessVertexQueue::ExtractMinimum(q), nullptr);
    TessVertexQueue::Destroy(q);

    // Removing the only sorted entry leaves the heap in charge.
    q = TessVertexQueue::Create(&a, 8);
    v[0].queueHandle = TessVertexQueue::Insert(q, &v[0]);
    TessVertexQueue::Start(q);
    v[1].queueHandle = TessVertexQueue::Insert(q, &v[1]);
    TessVertexQueue::Remove(q, v[0].queueHandle);
    // This size covers the sorted part alone: v[1] is still waiting in the heap, as the next
    // extraction shows.
    EXPECT_EQ(q->size, 0);
    EXPECT_EQ(TessVertexQueue::ExtractMinimum(q), &v[1]);
    EXPECT_EQ(TessVertexQueue::ExtractMinimum(q), nullptr);
    TessVertexQueue::Destroy(q);
}

TEST(TessEdgeDictTests, InsertBelowEveryKeyGoesJustAfterTheHead)
{
    TessellatorAllocator a = {[](void*, size_t n) { return std::malloc(n ? n : 1); }, nullptr,
        [](void*, void* p) { std::free(p); }, nullptr, 0, 0, 0, 3, 0, 0};
    // The frame pointer can be null because this comparison ignores its first argument. Keys are
    // stored as pointers, so the ints must outlive the dictionary.
    TessEdgeDict* dict = TessEdgeDict::Create(&a, nullptr,
        [](void*, void* k1, void* k2) { return *static_cast<int*>(k1) <= *static_cast<int*>(k2); });
    // The requested block size of 3 was raised to 16, and the new value was written back into the
    // caller's struct.
    EXPECT_EQ(a.dictPoolBlockSize, 16);
    // The final key, 1, is smaller than all those present, so its search for a place runs back to
    // the head.
    int keys[] = {5, 9, 7, 1};
    for (int& k : keys)
        TessEdgeDict::Insert(dict, &k);
    std::vector<int> order;
    // The head node has a null key, which ends the walk.
    for (TessDictNode* n = TessEdgeDict::Min(dict); n->key; n = n->next)
        order.push_back(*static_cast<int*>(n->key));
    EXPECT_EQ(order, (std::vector<int>{1, 5, 7, 9}));
    int probe = 6;
    // Search returns the first node whose key is not below the probe, so 6 finds 7.
    EXPECT_EQ(*static_cast<int*>(TessEdgeDict::Search(dict, &probe)->key), 7);
    TessEdgeDict::Destroy(dict);
}

TEST(TessMeshTests, SpliceAndDeleteOnALoop)
{
    TessellatorAllocator a = {[](void*, size_t n) { return std::malloc(n ? n : 1); }, nullptr,
        [](void*, void* p) { std::free(p); }, nullptr, 0, 5000, 0, 0, 0, 0};
    TessMesh* mesh = TessMesh::Create(&a);
    // Block sizes are brought into range in the caller's struct: 0 becomes 16, and the 5000 given
    // for vertices becomes 4096.
    EXPECT_EQ(a.edgePoolBlockSize, 16);
    EXPECT_EQ(a.vertexPoolBlockSize, 4096);
    // Walks the vertex and face rings from their heads, which are sentinels and not counted.
    auto count = [&](int& vs, int& fs) {
        vs = fs = 0;
        for (TessVertex* v = mesh->vHead.next; v != &mesh->vHead; v = v->next) ++vs;
        for (TessFace* f = mesh->fHead.next; f != &mesh->fHead; f = f->next) ++fs;
    };
    // A new edge stands alone with two end vertices and one face that lies on both of its sides.
    TessHalfEdge* e = TessMesh::MakeEdge(mesh);
    int vs, fs;
    count(vs, fs);
    EXPECT_EQ(vs, 2);
    EXPECT_EQ(fs, 1);
    // Splicing an edge with itself must change nothing.
    EXPECT_TRUE(TessMesh::Splice(mesh, e, e));
    count(vs, fs);
    EXPECT_EQ(vs, 2);
    // Joining the edge's two ends merges its vertices into one and closes it into a loop, which
    // splits the single face into an inside and an outside.
    EXPECT_TRUE(TessMesh::Splice(mesh, e, e->sym));
    count(vs, fs);
    EXPECT_EQ(vs, 1);
    EXPECT_EQ(fs, 2);
    EXPECT_EQ(e->org, e->dst());
    EXPECT_NE(e->lface, e->rface());
    // The loop is the last edge at its vertex, so deleting it must also remove that vertex and
    // both faces.
    EXPECT_TRUE(TessMesh::DeleteEdge(mesh, e));
    count(vs, fs);
    EXPECT_EQ(vs, 0);
    EXPECT_EQ(fs, 0);
    // An empty edge list is a head that points to itself.
    EXPECT_EQ(mesh->eHead.e.next, &mesh->eHead.e);
    TessMesh::Destroy(mesh);
}
} // namespace
