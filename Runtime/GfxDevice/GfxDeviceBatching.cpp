/*
 * Merges many small draws into few, runs skinning jobs on workers, and draws two immediate-mode
 * shapes. Static batching only gathers indices, leaving vertices in the caller's VBO and drawing
 * them under one world matrix. Dynamic batching copies vertices, already moved to world space, and
 * rebased indices into a chunk of the shared dynamic buffer. Both keep their progress in
 * file-level state between a begin call, add calls that return the running mesh count, and an end
 * call that draws and records statistics. Skinning follows the same begin, add, end order, with
 * destination buffers staying mapped until the end call has completed the job group.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/MathKernels.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"

namespace
{
enum
{
    kMaxStaticBatchIndices = 49152,
    kSpriteVertexSize = 20 // position (3 floats) and texture coordinate (2 floats)
};

// Steady clock ticks, so a change of the system time cannot produce a negative batch duration. The
// begin and end calls subtract two of these, which means the time the caller spends between meshes
// is counted too.
int64_t BatchTicks()
{
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

// The one static batch and the one dynamic batch of the process (main
// thread, one at a time).
struct StaticBatchState
{
    VertexChannelMap channels;
    int primitiveType = 0;
    uint32_t indexCount = 0;
    uint32_t vertexTotal = 0;
    int meshCount = 0;
    // Starts at the largest value so that the first mesh lowers it. Together with vertexEnd, which
    // is exclusive, it bounds the vertices the batch refers to.
    uint32_t firstVertex = 0xFFFFFFFFu;
    uint32_t vertexEnd = 0;
    int64_t start = 0;
    bool inProgress = false;
};
StaticBatchState s_Static;
uint16_t* s_StaticIndices = nullptr; // 98304 bytes, 32-byte aligned

struct DynamicBatchState
{
    VertexChannelMap channels;
    uint32_t availableChannels = 0;
    uint32_t maxVertices = 0;
    uint32_t maxIndices = 0;
    uint32_t stride = 0;
    int primitiveType = 0;
    uint8_t* vertexWrite = nullptr;
    uint16_t* indexWrite = nullptr;
    uint32_t verticesWritten = 0;
    uint32_t indicesWritten = 0;
    int meshCount = 0;
    int64_t start = 0;
    // True only between a successful GetChunk and the end call. The add calls and
    // EndDynamicBatching do nothing without it, so a failed begin needs no cleanup.
    bool chunkHeld = false;
};
DynamicBatchState s_Dynamic;

// Also clears inProgress, so a batch that was open when the indices went away is dropped: later
// StaticBatchMesh and EndStaticBatching calls return early instead of using the null buffer.
void FreeStaticIndices()
{
    std::free(s_StaticIndices);
    s_StaticIndices = nullptr;
    s_Static.inProgress = false;
}

// Appends indices, rebased by `offset` (16-bit wrap-around), joining
// triangle strips with degenerate triangles; line strips become line lists.
// Returns false (nothing written) when they do not fit in `capacity`.
bool AppendIndices(uint16_t* buffer, uint32_t& count, uint32_t capacity, const uint16_t* indices, uint32_t n,
                   int primitiveType, uint16_t offset)
{
    // Returning here also protects the strip join below, which reads indices[0].
    if (n == 0)
        return true;
    // 64-bit, so that count + needed cannot wrap around and slip past the capacity test. The sum
    // must match exactly what is written below: two joining indices when the buffer is not empty,
    // and one repeat for an odd strip.
    uint64_t needed = n;
    if (primitiveType == kPrimitiveTriangleStrip)
        needed += (count ? 2 : 0) + (n & 1);
    else if (primitiveType == kPrimitiveLineStrip)
        needed = n > 1 ? uint64_t(n - 1) * 2 : 0;
    if (count + needed > capacity)
        return false;
    if (primitiveType == kPrimitiveLineStrip)
    {
        // Each neighbouring pair becomes one line: 5 6 7 turns into 5 6 6 7. A strip with a single
        // index writes nothing and still succeeds.
        for (uint32_t i = 0; i + 1 < n; ++i)
        {
            buffer[count++] = uint16_t(indices[i] + offset);
            buffer[count++] = uint16_t(indices[i + 1] + offset);
        }
        return true;
    }
    // Repeating the last old index and the first new one gives zero-area triangles between the
    // strips. Adding 0 1 2 and then 3 4 5 leaves 0 1 2 2 2 3 3 4 5 5.
    if (primitiveType == kPrimitiveTriangleStrip && count)
    {
        const uint16_t last = buffer[count - 1];
        buffer[count++] = last;
        buffer[count++] = uint16_t(indices[0] + offset);
    }
    for (uint32_t i = 0; i < n; ++i)
        buffer[count++] = uint16_t(indices[i] + offset);
    // Padding to an even length keeps the buffer's count even after every strip. The next strip
    // then begins at an even position (index 6 in the example above), where its triangles keep
    // their own winding; an odd start would flip them.
    if (primitiveType == kPrimitiveTriangleStrip && (n & 1))
    {
        const uint16_t last = buffer[count - 1];
        buffer[count++] = last;
    }
    return true;
}

// The dynamic buffer's chunk kind for a primitive type: quads are written as
// triangles and line strips as lines, so every batch uses a kind the buffer
// draws.
DynamicVBO::RenderMode ChunkModeFor(int primitiveType)
{
    switch (primitiveType)
    {
    case kPrimitiveTriangleStrip:
        return DynamicVBO::kDrawIndexedTriangleStrip;
    case kPrimitiveLines:
    case kPrimitiveLineStrip:
        return DynamicVBO::kDrawIndexedLines;
    case kPrimitivePoints:
        return DynamicVBO::kDrawIndexedPoints;
    default:
        return DynamicVBO::kDrawTriangles;
    }
}

// The topology to draw and count with once indices are in the buffer. A line strip has to be drawn
// as a line list because AppendIndices has already split it into pairs.
int TopologyOfChunk(int primitiveType)
{
    switch (primitiveType)
    {
    case kPrimitiveQuads:
        return kPrimitiveTriangles;
    case kPrimitiveLineStrip:
        return kPrimitiveLines;
    default:
        return primitiveType;
    }
}

// All three inputs are read before any output is written, so in and out may be the same array.
// DynamicBatchMesh relies on this.
void TransformPoint(const Matrix4x4f& m, const float* in, float* out)
{
    const Vector3f p = m.MultiplyPoint3(Vector3f(in[0], in[1], in[2]));
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

// Works in place like TransformPoint. Only three floats are written, so the fourth component of a
// tangent keeps its value.
void TransformDirection(const Matrix4x4f& m, const float* in, float* out)
{
    const Vector3f d = m.MultiplyVector3(Vector3f(in[0], in[1], in[2]));
    out[0] = d.x;
    out[1] = d.y;
    out[2] = d.z;
}
} // namespace

namespace
{
GfxSkinningServices s_Skinning;

// The open batch of skinning jobs: one block with room for the claimed
// number of records, so a record never moves while its job runs. A record is
// the mesh code's description copied whole, then the destination buffer.
struct SkinJobList
{
    std::vector<std::max_align_t> storage;
    size_t recordSize = 0;
    int capacity = 0;
    int count = 0;
    int group = -1;
    bool open = false;

    uint8_t* Record(int i) { return reinterpret_cast<uint8_t*>(storage.data()) + size_t(i) * recordSize; }
    // The pointer takes the last bytes of the record, so any padding lies between the job
    // description and the pointer. SkinRecordSize keeps this position aligned.
    VBO*& Destination(int i) { return *reinterpret_cast<VBO**>(Record(i) + recordSize - sizeof(VBO*)); }
};
SkinJobList s_SkinJobs;

// Rounds the job size up to pointer alignment, adds the pointer, then rounds up to the strictest
// alignment so that consecutive records are all aligned. With 8-byte pointers and 16-byte maximum
// alignment, a 108-byte job goes to 112, then 120, then 128, and its pointer sits at offset 120.
size_t SkinRecordSize(size_t jobSize)
{
    const size_t align = alignof(std::max_align_t);
    const size_t withDestination = (jobSize + alignof(VBO*) - 1) / alignof(VBO*) * alignof(VBO*) + sizeof(VBO*);
    return (withDestination + align - 1) / align * align;
}
} // namespace

void ReleaseStaticBatchIndices()
{
    FreeStaticIndices();
}

// Must not change the job size while a skinning batch is open: BeginSkinning lays out its records
// from the size at that moment, whereas SkinOnGPU copies with the current one.
void SetGfxSkinningServices(const GfxSkinningServices& services)
{
    s_Skinning = services;
}

const GfxSkinningServices& GetGfxSkinningServices()
{
    return s_Skinning;
}

void GfxDevice::BeginSkinning(int maxJobs)
{
    // An open batch has to be finished first, because the assign below may free or overwrite
    // records that workers are still reading.
    if (s_SkinJobs.open)
        EndSkinning();
    SkinJobList& list = s_SkinJobs;
    list.recordSize = SkinRecordSize(s_Skinning.jobSize);
    list.capacity = std::max(maxJobs, 0);
    list.count = 0;
    // The storage is counted in max_align_t elements, not bytes, so the byte total is rounded up
    // to whole elements. The full room is reserved here and the vector is not resized before the
    // next begin.
    list.storage.assign((list.recordSize * size_t(list.capacity) + sizeof(std::max_align_t) - 1) /
                            sizeof(std::max_align_t),
                        std::max_align_t());
    JobScheduler* scheduler = GetJobScheduler();
    // A group of -1 means there are no workers to use; SkinOnGPU then runs each job on the calling
    // thread.
    list.group = scheduler && list.capacity > 0 ? scheduler->ClaimGroup(list.capacity) : -1;
    list.open = true;
}

// Takes over the job's source whatever the outcome: each refusal releases it at once, and an
// accepted job's source is released in EndSkinning. A caller that gets false must therefore not
// release it again. The destination may be null, in which case nothing is mapped and no output is
// set.
bool GfxDevice::SkinOnGPU(const GfxSkinJob& job, VBO* destination)
{
    SkinJobList& list = s_SkinJobs;
    void* description = const_cast<GfxSkinJob*>(&job);
    if (!s_Skinning.jobSize || !s_Skinning.skinJob)
    {
        ErrorString("GfxDevice: skinning jobs are not available without the mesh code's skinning routine");
        if (s_Skinning.releaseSource)
            s_Skinning.releaseSource(description);
        return false;
    }
    VertexStreamMapping mapping = {};
    if (destination && !destination->MapVertexStream(mapping, 0))
    {
        if (s_Skinning.releaseSource)
            s_Skinning.releaseSource(description);
        return false;
    }
    if (!list.open || list.count >= list.capacity)
    {
        // More jobs than the batch made room for: the records already
        // handed to workers must not move, so this one is refused and the
        // caller skins it another way.
        ErrorString("GfxDevice: a skinning job beyond the batch's room is not queued");
        // The stream was mapped above, before the room was checked, so this refusal has to undo
        // the mapping as well.
        if (destination)
            destination->UnmapVertexStream(0);
        if (s_Skinning.releaseSource)
            s_Skinning.releaseSource(description);
        return false;
    }
    const int index = list.count++;
    uint8_t* record = list.Record(index);
    // Copies jobSize bytes, a size given by the skinning services and not by GfxSkinJob, so the
    // job passed in must be the start of an object at least that large. The output address is then
    // set in the copy, leaving the caller's job unchanged.
    std::memcpy(record, &job, s_Skinning.jobSize);
    list.Destination(index) = destination;
    if (destination && s_Skinning.setOutput)
        s_Skinning.setOutput(record, mapping.data);
    JobScheduler* scheduler = GetJobScheduler();
    // When the job cannot be queued it runs right here, so the result is still true and the record
    // is finished in EndSkinning like the others.
    if (list.group < 0 || !scheduler || !scheduler->AddJob(list.group, s_Skinning.skinJob, record, nullptr))
        s_Skinning.skinJob(record);
    return true;
}

// Calling this with nothing open is harmless: the group is -1 and the count is zero, so both steps
// are skipped.
void GfxDevice::EndSkinning()
{
    SkinJobList& list = s_SkinJobs;
    // Completing the group must come before the loop, since the loop unmaps the buffers the jobs
    // write to and releases the sources they read.
    if (list.group >= 0)
        if (JobScheduler* scheduler = GetJobScheduler())
            scheduler->CompleteGroup(list.group);
    list.group = -1;
    for (int i = 0; i < list.count; ++i)
    {
        if (VBO* destination = list.Destination(i))
            destination->UnmapVertexStream(0);
        if (s_Skinning.releaseSource)
            s_Skinning.releaseSource(list.Record(i));
    }
    list.count = 0;
    list.open = false;
}

bool GfxDevice::BeginStaticBatching(const VertexChannelMap& channels, int primitiveType)
{
    if (!s_StaticIndices)
    {
        // The size given to aligned_alloc should be a multiple of the alignment: 49152 indices
        // take 98304 bytes, which is 3072 blocks of 32. The buffer is kept for later batches.
        s_StaticIndices = static_cast<uint16_t*>(std::aligned_alloc(32, kMaxStaticBatchIndices * 2));
        // The static initialiser registers the handler once, even if the buffer is released and
        // allocated again. Freeing a null pointer does nothing, so an earlier explicit release
        // does not clash with it.
        static const int s_FreedAtExit = std::atexit(FreeStaticIndices);
        (void)s_FreedAtExit;
    }
    s_Static.start = BatchTicks();
    s_Static.channels = channels;
    s_Static.indexCount = 0;
    s_Static.vertexTotal = 0;
    s_Static.meshCount = 0;
    s_Static.firstVertex = 0xFFFFFFFFu;
    s_Static.vertexEnd = 0;
    s_Static.primitiveType = primitiveType;
    s_Static.inProgress = true;
    return true;
}

// Returns the number of meshes accepted so far. A refused mesh leaves the batch as it was, so the
// caller recognises a refusal by an unchanged count and can go on adding smaller meshes.
int GfxDevice::StaticBatchMesh(uint32_t firstVertex, uint32_t vertexCount, const IndexBufferData& indices,
                               int firstIndexByte, int indexCount)
{
    if (!s_Static.inProgress || !s_StaticIndices)
        return s_Static.meshCount;
    // The start is a byte offset while the limit counts 16-bit indices, hence the division: byte 6
    // is index 3. The sum is made in 64 bits so that large arguments cannot wrap.
    if (indexCount < 0 || firstIndexByte < 0 || !indices.indices ||
        uint64_t(firstIndexByte) / 2 + uint64_t(indexCount) > indices.count)
    {
        ErrorString("GfxDevice: a batched mesh's index range is outside its indices; the mesh is not batched");
        return s_Static.meshCount;
    }
    const uint16_t* source = indices.indices + firstIndexByte / 2;
    // The offset is 0 because the vertices stay where they are in the VBO and the indices already
    // point at them.
    if (!AppendIndices(s_StaticIndices, s_Static.indexCount, kMaxStaticBatchIndices, source, uint32_t(indexCount),
                       s_Static.primitiveType, 0))
    {
        ErrorString("GfxDevice: a static batch holds at most 49152 indices; the mesh is not batched");
        return s_Static.meshCount;
    }
    // The total counts vertices used, whereas the range spans them. Meshes at 100 with 50 vertices
    // and at 300 with 20 give a total of 70 and a range from 100 up to, but not including, 320.
    s_Static.vertexTotal += vertexCount;
    if (firstVertex < s_Static.firstVertex)
        s_Static.firstVertex = firstVertex;
    if (firstVertex + vertexCount > s_Static.vertexEnd)
        s_Static.vertexEnd = firstVertex + vertexCount;
    return ++s_Static.meshCount;
}

void GfxDevice::EndStaticBatching(VBO& vbo, const Matrix4x4f& world, int transformType, int, int)
{
    if (!s_Static.inProgress)
        return;
    // One matrix serves the whole batch, so every mesh added must share this world transform.
    SetWorldMatrixAndType(world, transformType);
    const int topology = TopologyOfChunk(s_Static.primitiveType);
    vbo.DrawCustomIndexed(s_Static.channels, s_StaticIndices, s_Static.indexCount, topology, s_Static.firstVertex,
                          s_Static.vertexEnd, s_Static.vertexTotal);
    m_Stats.Add(GfxDeviceStats::kBatches, 1);
    m_Stats.Add(GfxDeviceStats::kBatchedDrawCalls, s_Static.meshCount);
    m_Stats.Add(GfxDeviceStats::kBatchedTriangles,
                GetPrimitiveTriangleCount(s_Static.primitiveType, int(s_Static.indexCount)));
    m_Stats.Add(GfxDeviceStats::kBatchedVertices, int32_t(s_Static.vertexTotal));
    m_Stats.AddTicks(GfxDeviceStats::kBatchTimeLow, BatchTicks() - s_Static.start);
    s_Static.inProgress = false;
}

bool GfxDevice::BeginDynamicBatching(const VertexChannelMap& channels, uint32_t availableChannels, uint32_t maxVertices,
                                     uint32_t maxIndices, int primitiveType)
{
    s_Dynamic.start = BatchTicks();
    s_Dynamic.channels = channels;
    s_Dynamic.availableChannels = availableChannels;
    s_Dynamic.maxVertices = maxVertices;
    // Grows the caller's limit to what AppendIndices may write after conversion. Ten quad indices
    // hold two whole quads and become 12. A line strip of n indices needs 2(n - 1), which is below
    // 2n. A triangle strip of n gains at most three, and doubling covers that from n = 3 upwards:
    // 3 becomes 6.
    if (primitiveType == kPrimitiveQuads)
        maxIndices = maxIndices / 4 * 6;
    else if (primitiveType == kPrimitiveLineStrip)
        maxIndices = maxIndices * 2;
    else if (primitiveType == kPrimitiveTriangleStrip)
        maxIndices = maxIndices * 2 + 8; // joins and odd-strip repeats
    s_Dynamic.maxIndices = maxIndices;
    s_Dynamic.verticesWritten = 0;
    s_Dynamic.indicesWritten = 0;
    s_Dynamic.meshCount = 0;
    s_Dynamic.stride = uint32_t(VertexStrideForChannels(availableChannels));
    s_Dynamic.primitiveType = primitiveType;
    void* vertices = nullptr;
    void* indices = nullptr;
    s_Dynamic.chunkHeld = GetDynamicVBO().GetChunk(availableChannels, maxVertices, maxIndices,
                                                   ChunkModeFor(primitiveType), &vertices, &indices);
    s_Dynamic.vertexWrite = static_cast<uint8_t*>(vertices);
    s_Dynamic.indexWrite = static_cast<uint16_t*>(indices);
    return s_Dynamic.chunkHeld;
}

// Adds one mesh, or leaves both write positions untouched and returns the old count. Everything
// that can refuse the mesh, including the index append, comes before the first vertex is written.
int GfxDevice::DynamicBatchMesh(const Matrix4x4f& world, const VertexBufferData& vertices, uint32_t firstVertex,
                                uint32_t vertexCount, const IndexBufferData& indices, int firstIndexByte,
                                int indexCount)
{
    DynamicBatchState& b = s_Dynamic;
    if (!b.chunkHeld || !b.vertexWrite || !b.indexWrite)
        return b.meshCount;
    if (indexCount < 0 || firstIndexByte < 0 || !indices.indices ||
        uint64_t(firstIndexByte) / 2 + uint64_t(indexCount) > indices.count ||
        uint64_t(firstVertex) + vertexCount > vertices.source.vertexCount ||
        b.verticesWritten + uint64_t(vertexCount) > b.maxVertices)
    {
        ErrorString("GfxDevice: a batched mesh does not fit its data or the batch; the mesh is not batched");
        return b.meshCount;
    }
    const uint16_t* source = indices.indices + firstIndexByte / 2;
    std::vector<uint16_t> triangles;
    int type = b.primitiveType;
    uint32_t n = uint32_t(indexCount);
    if (type == kPrimitiveQuads)
    {
        // Indices left over after the last whole quad are dropped. The type then changes to
        // triangles, so that AppendIndices copies the converted list as it is.
        const uint32_t quads = n / 4;
        triangles.resize(size_t(quads) * 6);
        ConvertQuadsToTriangles(triangles.data(), triangles.size() * 2, source, int(quads));
        source = triangles.data();
        n = quads * 6;
        type = kPrimitiveTriangles;
    }
    // Moves indices from the mesh's own numbering to its place in the chunk, relying on 16-bit
    // wrap-around when the offset is negative. With 10 vertices written and firstVertex 100 the
    // offset is 65446, and index 100 becomes 65546 - 65536 = 10.
    const uint16_t offset = uint16_t(b.verticesWritten - firstVertex);
    if (!AppendIndices(b.indexWrite, b.indicesWritten, b.maxIndices, source, n, type, offset))
    {
        ErrorString("GfxDevice: a batched mesh does not fit its data or the batch; the mesh is not batched");
        return b.meshCount;
    }
    // Each vertex: the available channels in channel order, positions and
    // directions moved to world space, the rest copied.
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        uint8_t* out = b.vertexWrite + size_t(b.verticesWritten + v) * b.stride;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if (!(b.availableChannels & (1u << c)))
                continue;
            const int size = VertexChannelByteSize(c);
            const VertexChannelInfo& info = vertices.channels[c];
            const VertexStreamInfo& stream = vertices.source.streams[info.stream < kMaxVertexStreams ? info.stream : 0];
            // A channel the mesh does not have is zeroed, not skipped, because every vertex in the
            // chunk has the same layout and the chunk's old contents would otherwise show through.
            if (info.dimension == 0 || !vertices.source.data)
                std::memset(out, 0, size_t(size));
            else
            {
                const uint8_t* in =
                    vertices.source.data + stream.offset + size_t(firstVertex + v) * stream.stride + info.offset;
                float f[4];
                // Goes through a local float array, so neither the source nor the chunk has to be
                // aligned for floats, and the chunk is only written to, never read back.
                std::memcpy(f, in, size_t(size));
                if (c == kShaderChannelVertex)
                    TransformPoint(world, f, reinterpret_cast<float*>(f));
                else if (c == kShaderChannelNormal || c == kShaderChannelTangent)
                    TransformDirection(world, f, reinterpret_cast<float*>(f));
                std::memcpy(out, f, size_t(size));
            }
            out += size;
        }
    }
    b.verticesWritten += vertexCount;
    return ++b.meshCount;
}

void GfxDevice::EndDynamicBatching(int transformType)
{
    DynamicBatchState& b = s_Dynamic;
    if (!b.chunkHeld)
        return;
    DynamicVBO& dynamic = GetDynamicVBO();
    // Reports the amounts really written, which may be less than was requested, and has to precede
    // the draw.
    dynamic.ReleaseChunk(b.verticesWritten, b.indicesWritten);
    // The vertices are already in world space, so the draw takes a default matrix; a mesh's own
    // matrix here would transform them twice.
    SetWorldMatrixAndType(Matrix4x4f(), transformType);
    dynamic.DrawChunk(b.channels);
    const int countedType = b.primitiveType == kPrimitiveQuads ? kPrimitiveTriangles : TopologyOfChunk(b.primitiveType);
    m_Stats.Add(GfxDeviceStats::kBatches, 1);
    m_Stats.Add(GfxDeviceStats::kBatchedDrawCalls, b.meshCount);
    m_Stats.Add(GfxDeviceStats::kBatchedTriangles, GetPrimitiveTriangleCount(countedType, int(b.indicesWritten)));
    m_Stats.Add(GfxDeviceStats::kBatchedVertices, int32_t(b.verticesWritten));
    m_Stats.AddTicks(GfxDeviceStats::kBatchTimeLow, BatchTicks() - b.start);
    b.chunkHeld = false;
}

// Adds a sprite to an open dynamic batch, under the same rule as DynamicBatchMesh: refusal changes
// nothing and returns the old count. A null world matrix means the positions are used as they are.
int GfxDevice::DynamicBatchSprite(const Matrix4x4f* world, const SpriteGeometry* sprite, ColorRGBA32 color)
{
    DynamicBatchState& b = s_Dynamic;
    if (!b.chunkHeld || !b.vertexWrite || !b.indexWrite || !sprite)
        return b.meshCount;
    const size_t vertexBytes =
        sprite->verticesEnd > sprite->verticesBegin ? size_t(sprite->verticesEnd - sprite->verticesBegin) : 0;
    // Only whole vertices count: 50 bytes give two 20-byte vertices.
    const uint32_t vertexCount = uint32_t(vertexBytes / kSpriteVertexSize);
    const uint32_t indexCount =
        sprite->indicesEnd > sprite->indicesBegin ? uint32_t(sprite->indicesEnd - sprite->indicesBegin) : 0;
    // Sprite vertices are written as position, colour and texture
    // coordinate: the batch must have been opened with exactly those.
    const uint32_t spriteChannels =
        (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    if (b.availableChannels != spriteChannels || b.verticesWritten + uint64_t(vertexCount) > b.maxVertices ||
        b.indicesWritten + uint64_t(indexCount) > b.maxIndices)
    {
        ErrorString("GfxDevice: a batched sprite does not fit the batch; the sprite is not batched");
        return b.meshCount;
    }
    const Matrix4x4f identity;
    const uint8_t* positions = sprite->verticesBegin;
    // The texture coordinate follows the three position floats, hence the 12-byte step. The one
    // colour is applied to all of the sprite's vertices.
    TransformVerticesWithColor(positions, positions + size_t(vertexCount) * kSpriteVertexSize, positions + 12,
                               world ? world : &identity, b.vertexWrite + size_t(b.verticesWritten) * b.stride,
                               int(kSpriteVertexSize), color.GetUInt32());
    const uint16_t offset = uint16_t(b.verticesWritten);
    uint16_t* out = b.indexWrite + b.indicesWritten;
    // The indices are only rebased, without the strip joins or quad conversion of AppendIndices,
    // so they must already suit the batch's primitive type.
    for (uint32_t i = 0; i < indexCount; ++i)
        out[i] = offset ? uint16_t(sprite->indicesBegin[i] + offset) : sprite->indicesBegin[i];
    b.verticesWritten += vertexCount;
    b.indicesWritten += indexCount;
    return ++b.meshCount;
}

// Counts one batch per call but, unlike the two end calls, adds no time.
void GfxDevice::AddBatchingStats(int triangles, int vertices, int batchedDraws)
{
    m_Stats.Add(GfxDeviceStats::kBatches, 1);
    m_Stats.Add(GfxDeviceStats::kBatchedDrawCalls, batchedDraws);
    m_Stats.Add(GfxDeviceStats::kBatchedTriangles, triangles);
    m_Stats.Add(GfxDeviceStats::kBatchedVertices, vertices);
}

namespace
{
const float kDodecahedronCorners[20][3] = {
    {0.607f, 0, 0.795f},        {0.188f, 0.577f, 0.795f},    {-0.491f, 0.357f, 0.795f},   {-0.491f, -0.357f, 0.795f},
    {0.188f, -0.577f, 0.795f},  {0.982f, 0, 0.188f},         {0.304f, 0.934f, 0.188f},    {-0.795f, 0.577f, 0.188f},
    {-0.795f, -0.577f, 0.188f}, {0.304f, -0.934f, 0.188f},   {0.795f, 0.577f, -0.188f},   {-0.304f, 0.934f, -0.188f},
    {-0.982f, 0, -0.188f},      {-0.304f, -0.934f, -0.188f}, {0.795f, -0.577f, -0.188f},  {0.491f, 0.357f, -0.795f},
    {-0.188f, 0.577f, -0.795f}, {-0.607f, 0, -0.795f},       {-0.188f, -0.577f, -0.795f}, {0.491f, -0.357f, -0.795f}};

// The 12 pentagons of the corner list, each as five corner indices in order
// around the face: the faces are the groups of five corners farthest along
// each face direction (the normalised centre of a corner's three nearest
// neighbours' plane).
struct DodecahedronFaces
{
    int corners[12][5];
    DodecahedronFaces()
    {
        std::vector<Vector3f> c;
        for (const auto& p : kDodecahedronCorners)
            c.push_back(Vector3f(p[0], p[1], p[2]));
        std::vector<std::vector<int>> found;
        int faceCount = 0;
        for (int i = 0; i < 20 && faceCount < 12; ++i)
        {
            // The three nearest corners are joined to corner i by edges; each
            // pair of them spans one face with it.
            int near[3] = {-1, -1, -1};
            float nearD[3] = {1e9f, 1e9f, 1e9f};
            for (int j = 0; j < 20; ++j)
            {
                if (j == i)
                    continue;
                const float d = SqrMagnitude(c[size_t(j)] - c[size_t(i)]);
                // Insertion into a short list sorted by distance: with 0.5, 0.7 and 0.9 held, 0.6
                // pushes 0.7 down and drops 0.9. Squared distances are enough for ranking.
                for (int k = 0; k < 3; ++k)
                    if (d < nearD[k])
                    {
                        for (int m = 2; m > k; --m)
                        {
                            nearD[m] = nearD[m - 1];
                            near[m] = near[m - 1];
                        }
                        nearD[k] = d;
                        near[k] = j;
                        break;
                    }
            }
            for (int a = 0; a < 3; ++a)
                for (int b = a + 1; b < 3; ++b)
                {
                    const Vector3f guess = Normalize(c[size_t(near[a])] + c[size_t(near[b])] + c[size_t(i)]);
                    // The face's five corners: the ones farthest along the
                    // guessed direction; a face found before is skipped.
                    std::vector<std::pair<float, int>> along;
                    for (int j = 0; j < 20; ++j)
                        along.push_back({-Dot(c[size_t(j)], guess), j});
                    std::sort(along.begin(), along.end());
                    std::vector<int> members;
                    for (int k = 0; k < 5; ++k)
                        members.push_back(along[size_t(k)].second);
                    // Sorted by index so that two groups with the same corners compare equal,
                    // whatever order they were found in.
                    std::sort(members.begin(), members.end());
                    bool seen = false;
                    for (const std::vector<int>& f : found)
                        seen = seen || f == members;
                    if (seen || faceCount >= 12)
                        continue;
                    found.push_back(members);
                    Vector3f centre(0, 0, 0);
                    for (int k = 0; k < 5; ++k)
                        centre += c[size_t(along[size_t(k)].second)];
                    centre /= 5.0f;
                    const Vector3f n = Normalize(centre);
                    const Vector3f u = Normalize(c[size_t(along[0].second)] - centre);
                    const Vector3f v = Cross(n, u);
                    std::vector<std::pair<float, int>> around;
                    for (int k = 0; k < 5; ++k)
                    {
                        const Vector3f d = c[size_t(along[size_t(k)].second)] - centre;
                        // The angle of each corner around the group's centre, measured in the
                        // plane of u and v. Sorting by it gives the walk around the border that
                        // the triangle fan in ImmediateShape needs.
                        around.push_back({std::atan2(Dot(d, v), Dot(d, u)), along[size_t(k)].second});
                    }
                    std::sort(around.begin(), around.end());
                    for (int k = 0; k < 5; ++k)
                        corners[faceCount][k] = around[size_t(k)].second;
                    ++faceCount;
                }
        }
    }
};
} // namespace

void GfxDevice::ImmediateShape(float x, float y, float z, float size, int shape)
{
    if (shape == 1)
    {
        // Built on the first request for this shape and then reused, as the search is far costlier
        // than the drawing.
        static const DodecahedronFaces s_Faces;
        // The listed corners lie about one unit from the origin (0.607 squared plus 0.795 squared
        // is roughly 1), so k is the distance from the centre to a corner: about 2.52 for size 2.
        const float k = size * 1.258408f;
        ImmediateBegin(kPrimitiveTriangles);
        ImmediateNormal(0, 0, 0);
        for (const auto& face : s_Faces.corners)
            for (int t = 1; t <= 3; ++t)
                for (int corner : {face[0], face[t], face[t + 1]})
                {
                    const float* p = kDodecahedronCorners[corner];
                    ImmediateVertex(x + k * p[0], y + k * p[1], z + k * p[2]);
                }
        ImmediateEnd();
        return;
    }
    if (shape != 0)
    {
        ErrorString("Unknown ImmediateShape");
        return;
    }
    // The cube's six faces (-z, +z, -x, +x, -y, +y), four corners each.
    static const float kFaces[6][4][3] = {
        {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}}, {{-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}, {1, -1, 1}},
        {{-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}}, {{1, -1, -1}, {1, -1, 1}, {1, 1, 1}, {1, 1, -1}},
        {{-1, -1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, -1, -1}}, {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}};
    ImmediateBegin(kPrimitiveQuads);
    ImmediateNormal(0, 0, 0);
    // The corners are at plus and minus one, so size is half the edge length: size 0.5 around x =
    // 3 spans 2.5 to 3.5.
    for (const auto& face : kFaces)
        for (const auto& corner : face)
            ImmediateVertex(x + corner[0] * size, y + corner[1] * size, z + corner[2] * size);
    ImmediateEnd();
}
