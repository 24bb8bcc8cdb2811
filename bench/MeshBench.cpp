// Mesh data paths: decoding a compressed mesh against a plain copy of the
// same decoded bytes (each alone, and the two alternated in short shuffled
// rounds, bench/AlternatedPair.h), and list-to-strip conversion of a large
// grid.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Geometry/Mesh/CompressedMesh.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Utilities/TriangleStripper.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"

namespace
{
// Fixes the constructor arguments so that a benchmark can hold a mesh as an ordinary local,
// destroyed when the function returns.
struct BenchMesh : Mesh
{
    BenchMesh() : Mesh(kMemGeometry, kCreateObjectDontRegister) {}
};

// A w x h grid of quads: positions, normals and one UV set.
void FillGrid(Mesh& mesh, int w, int h)
{
    std::vector<Vector3f> p, n;
    std::vector<Vector2f> uv;
    // The bounds are inclusive because w quads need w + 1 vertices per row. A side of 100 gives
    // 10201 vertices and a side of 250 gives 63001.
    for (int y = 0; y <= h; ++y)
        for (int x = 0; x <= w; ++x)
        {
            // The height follows a repeating pattern from 0 to 1.0, so the surface is uneven but
            // the same on every run. For x = 2, y = 1 it is 17 % 11 = 6, or 0.6.
            p.push_back(Vector3f(float(x), float((x * 7 + y * 3) % 11) * 0.1f, float(y)));
            // The middle component is 4 before normalising, so the vector never has zero length.
            n.push_back(Normalize(Vector3f(float(x % 5) - 2, 4, float(y % 3) - 1)));
            // Divides by the grid size, so w and h must be above zero.
            uv.push_back(Vector2f(x / float(w), y / float(h)));
        }
    std::vector<uint32_t> idx;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // The corners of one quad, with rows w + 1 vertices apart. For w = 100, x = 2, y = 1
            // they are a = 103, b = 104, c = 204, d = 205. Both triangles share the edge b-c and
            // wind the same way.
            uint32_t a = uint32_t(y * (w + 1) + x), b = a + 1, c = a + uint32_t(w + 1), d = c + 1;
            idx.insert(idx.end(), {a, c, b, b, c, d});
        }
    mesh.SetVertices(p.data(), int(p.size()));
    mesh.SetNormals(n.data(), int(n.size()));
    mesh.SetUV(0, uv.data(), int(uv.size()));
    mesh.SetIndices(idx.data(), int(idx.size()), 0, kPrimitiveTriangles);
}

// The same index pattern as in FillGrid, without a mesh, so that the stripper can be timed on a
// bare list.
std::vector<uint32_t> GridIndices(int w, int h)
{
    std::vector<uint32_t> idx;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            uint32_t a = uint32_t(y * (w + 1) + x), b = a + 1, c = a + uint32_t(w + 1), d = c + 1;
            idx.insert(idx.end(), {a, c, b, b, c, d});
        }
    return idx;
}

void BM_DecompressMesh(benchmark::State& state)
{
    const int side = int(state.range(0));
    BenchMesh source;
    FillGrid(source, side, side);
    CompressedMesh packed;
    // Compression is set-up and stays outside the loop. Only decoding into the one reused target
    // is timed.
    packed.Compress(source, 1);
    BenchMesh target;
    for (auto _ : state)
    {
        packed.Decompress(target);
        benchmark::DoNotOptimize(target.GetVertexData().GetDataPtr());
    }
    // Throughput is counted in decoded bytes, not compressed ones, so that it can be set beside
    // the rate of the plain copy.
    const size_t bytes = target.GetVertexData().GetDataSize() + target.GetIndexBuffer().size();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["vertices"] = double(target.GetVertexCount());
}
BENCHMARK(BM_DecompressMesh)->Arg(100)->Arg(250);

// The floor: copying the decoded vertex and index bytes.
void BM_MemcpyDecodedMesh(benchmark::State& state)
{
    const int side = int(state.range(0));
    BenchMesh source;
    FillGrid(source, side, side);
    // The sizes and bytes come from the uncompressed source, so no decoding takes part in this
    // benchmark.
    const size_t vertexBytes = source.GetVertexData().GetDataSize();
    const size_t indexBytes = source.GetIndexBuffer().size();
    std::vector<uint8_t> out(vertexBytes + indexBytes);
    for (auto _ : state)
    {
        std::memcpy(out.data(), source.GetVertexData().GetDataPtr(), vertexBytes);
        // The indices go straight after the vertex bytes, filling the buffer exactly.
        std::memcpy(out.data() + vertexBytes, source.GetIndexBuffer().data(), indexBytes);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(vertexBytes + indexBytes));
}
BENCHMARK(BM_MemcpyDecodedMesh)->Arg(100)->Arg(250);

void BM_DecompressMeshOverMemcpy(benchmark::State& state)
{
    const int side = int(state.range(0));
    BenchMesh source;
    FillGrid(source, side, side);
    CompressedMesh packed;
    packed.Compress(source, 1);
    BenchMesh target;
    const size_t vertexBytes = source.GetVertexData().GetDataSize();
    const size_t indexBytes = source.GetIndexBuffer().size();
    std::vector<uint8_t> out(vertexBytes + indexBytes);
    // The two sides of the pair do the same work as the separate benchmarks above and write to
    // different destinations, so neither disturbs the other's data.
    const auto decode = [&]
    {
        packed.Decompress(target);
        benchmark::DoNotOptimize(target.GetVertexData().GetDataPtr());
    };
    const auto copy = [&]
    {
        std::memcpy(out.data(), source.GetVertexData().GetDataPtr(), vertexBytes);
        std::memcpy(out.data() + vertexBytes, source.GetIndexBuffer().data(), indexBytes);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    };
    AlternatedPairResult pair;
    // The larger grid gets fewer calls per round, 5 against 30. It has about six times the
    // vertices and triangles, so a round handles a similar amount of data at either size.
    for (auto _ : state)
        pair = RunAlternatedPair(decode, copy, KorvaBenchCount(31, 1), KorvaBenchCount(side > 100 ? 5 : 30, 1));
    SetAlternatedPairCounters(state, "ratio_to_floor", "decompress_us", "memcpy_us", pair, 1e3);
}
BENCHMARK(BM_DecompressMeshOverMemcpy)->Arg(100)->Arg(250)->Iterations(1)->Unit(benchmark::kMillisecond);

// 256 x 128 quads: 65536 triangles.
void BM_TriangleListToStrip(benchmark::State& state)
{
    // 256 * 128 * 2 triangles make 196608 list indices, the figure to hold strip_indices against.
    const std::vector<uint32_t> idx = GridIndices(256, 128);
    std::vector<uint32_t> strip;
    for (auto _ : state)
    {
        // The strip vector is reused between iterations, so the size reported after the loop is
        // that of the last conversion.
        if (!TriangleListToStrip(idx.data(), int(idx.size()), strip))
            state.SkipWithError("stripping failed");
        benchmark::DoNotOptimize(strip.data());
    }
    state.counters["triangles"] = double(idx.size() / 3);
    state.counters["strip_indices"] = double(strip.size());
}
BENCHMARK(BM_TriangleListToStrip)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
