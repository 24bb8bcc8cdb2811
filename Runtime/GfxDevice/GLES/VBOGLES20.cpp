/*
 * Draws meshes and short-lived geometry with OpenGL ES 2.0, from buffer objects or, where
 * dynamicGeometryInClientMemory is set, partly from client memory. GLES2VBO uploads a mesh's
 * vertices and indices and, for a dynamic mesh, moves mapped writes round three vertex buffers.
 * DynamicGLES2VBO lends memory in the order GetChunk, ReleaseChunk, DrawChunk, and BufferRingGLES2
 * carries that data into a rotating set of buffers. Both draw paths meet in SetupVertexAttributes,
 * which trusts one shared mask of enabled attributes, so that mask must stay in step with GL.
 * After a context loss the Recreate methods make the buffers anew.
 */
#include "Runtime/GfxDevice/GLES/VBOGLES20.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/ExternalAllocationRegistry.h"
#include "Runtime/GfxDevice/GLES/GLFunctions.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"

namespace
{
// The attribute targets currently enabled, shared by every draw.
uint32_t s_EnabledTargets = 0;

// Attribute index of each channel-map target (-1: none).
int AttributeOfTarget(int target)
{
    // Targets have a gap that attributes do not: 1, 2 and 3 give attributes 0, 1 and 2, target 4
    // gives none, and 5 to 12 give 3 to 10.
    if (target == 1)
        return 0;
    if (target == 2)
        return 1;
    if (target == 3)
        return 2;
    if (target >= 5 && target <= 12)
        return target - 2;
    return -1;
}

// Makes a registry key out of a GL name, which is a small integer and no address: name 5 becomes
// 0xC0000005. The result is a key and must not be dereferenced.
const void* BufferIdentifier(unsigned name)
{
    return reinterpret_cast<const void*>(uintptr_t(name | 0xC0000000u));
}

// Dropping the former entry first lets callers use this each time a buffer's storage is remade:
// the new size replaces the old one instead of standing beside it.
void RegisterBuffer(unsigned name, size_t size, const void* owner)
{
    UnregisterExternalAllocation(BufferIdentifier(name));
    RegisterExternalAllocation(BufferIdentifier(name), size, owner, "", 0);
}

// Takes the name by reference and zeroes it, so a second call does nothing and the upload code
// sees that it must generate a new buffer. The registry entry goes first, while the name still
// gives its key.
void DeleteBuffer(unsigned& name)
{
    if (!name)
        return;
    UnregisterExternalAllocation(BufferIdentifier(name));
    g_GL.DeleteBuffers(1, &name);
    name = 0;
}

// Rounds up by integer division: 5 to a multiple of 8 is (5 + 7) / 8 * 8 = 8, and a value that is
// already a multiple stays. value + multiple - 1 must fit in 32 bits.
uint32_t RoundUp(uint32_t value, uint32_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

// Raw steady-clock units with no fixed start, so just the difference of two calls means something.
int64_t Ticks()
{
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

GLenum GLModeOfTopology(int topology)
{
    switch (topology)
    {
    case kPrimitiveTriangleStrip:
        return GL_TRIANGLE_STRIP;
    case kPrimitiveLines:
        return GL_LINES;
    case kPrimitiveLineStrip:
        return GL_LINE_STRIP;
    case kPrimitivePoints:
        return GL_POINTS;
    // Quads end up here too: GL ES has no quad mode, and DrawVBO has turned their indices into
    // triangles by the time this is asked.
    default:
        return GL_TRIANGLES;
    }
}

// Enables the wanted targets' attributes and points them at their channels.
void SetupVertexAttributes(const VertexChannelMap& channels, const uintptr_t pointers[6], const int strides[6],
                           const int components[6], const GLenum types[6], uint32_t missing)
{
    // Indexed by shader channel: a channel the vertex data lacks takes its target out of the
    // wanted set, so the attribute is switched off rather than pointed at absent data. Channel 1
    // missing, for example, clears target 3.
    static const int kTargetOfMissingChannel[6] = {1, 3, 2, 5, 6, 7};
    uint32_t wanted = channels.targetMask;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (missing & (1u << c))
            wanted &= ~(1u << kTargetOfMissingChannel[c]);
    static const int kTargets[] = {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12};
    for (int target : kTargets)
    {
        const uint32_t bit = 1u << target;
        const int attribute = AttributeOfTarget(target);
        // Attributes the device does not have are left alone, since GL rejects an index at or
        // above its limit.
        if (attribute >= gGraphicsCaps.maxVertexAttribs)
            continue;
        if (wanted & bit)
        {
            const int source = channels.sourceForTarget[target];
            if (source < 0 || source >= kShaderChannelCount)
                continue;
            // The enable call is skipped when the mask says the array is already on, but the
            // pointer is set again for each draw because the buffer, offset or stride may differ.
            if (!(s_EnabledTargets & bit))
                g_GL.EnableVertexAttribArray(attribute);
            // Normalizing maps unsigned bytes 0 to 255 onto 0 to 1 and signed bytes onto -1 to 1.
            // It has no effect on float data.
            const bool normalized = target == 2 || types[source] == GL_BYTE;
            // GL ties the attribute to the buffer bound to GL_ARRAY_BUFFER at this moment, so
            // callers bind it first. With a buffer bound the pointer is a byte offset into it;
            // with buffer 0 it is a client address.
            g_GL.VertexAttribPointer(attribute, components[source], types[source], normalized, strides[source],
                                     reinterpret_cast<const void*>(pointers[source]));
        }
        else if (s_EnabledTargets & bit)
            g_GL.DisableVertexAttribArray(attribute);
    }
    // Stored before the texgen steps below, which add their own bits to it.
    s_EnabledTargets = wanted;

    GfxDeviceGLES20& device = GetGLES20Device();
    const int units = gGraphicsCaps.maxTexUnits;
    // Texture units that generate coordinates from the position read the position channel through
    // their texture-coordinate attribute. This comes after the loop because it replaces whatever
    // pointer the loop gave that attribute.
    if (device.AnyPositionTexGen() && (channels.sourceMask & (1u << kShaderChannelVertex)))
        for (int i = 0; i < units && 3 + i < gGraphicsCaps.maxVertexAttribs; ++i)
            if (device.IsPositionTexGen(i))
            {
                g_GL.EnableVertexAttribArray(3 + i);
                g_GL.VertexAttribPointer(3 + i, components[0], types[0], GL_FALSE, strides[0],
                                         reinterpret_cast<const void*>(pointers[0]));
                // Attribute 3 + i belongs to target 5 + i, so unit 0 marks bit 5. Without the mark
                // a later draw that does not want the target would leave the array enabled.
                s_EnabledTargets |= 1u << (5 + i);
            }
    // The same for units that generate from the normal, read from channel 1. It runs second, so it
    // wins if a unit is flagged for both.
    if (device.AnyNormalTexGen() && (channels.sourceMask & (1u << kShaderChannelNormal)))
        for (int i = 0; i < units && 3 + i < gGraphicsCaps.maxVertexAttribs; ++i)
            if (device.IsNormalTexGen(i))
            {
                g_GL.EnableVertexAttribArray(3 + i);
                g_GL.VertexAttribPointer(3 + i, components[1], types[1], GL_FALSE, strides[1],
                                         reinterpret_cast<const void*>(pointers[1]));
                s_EnabledTargets |= 1u << (5 + i);
            }
}

// Quads are counted as triangles because count is the number of indices after conversion: 2 quads
// arrive as 12, not 8.
void CountDraw(int topology, uint32_t count, uint32_t vertexCount, int64_t ticks)
{
    GfxDeviceStats& stats = GetRealGfxDevice().GetFrameStats();
    stats.AddDrawCall(topology == kPrimitiveQuads ? kPrimitiveTriangles : topology, int(count), int(vertexCount));
    stats.AddTicks(GfxDeviceStats::kDrawTimeLow, ticks);
}
} // namespace

// The disable calls do not consult the mask, so this also works when GL and the mask have drifted
// apart. Clearing the mask is part of the job: with stale bits the next SetupVertexAttributes
// would skip enabling arrays that are now off.
void ResetVertexAttributes()
{
    const int max = gGraphicsCaps.maxVertexAttribs;
    const int order[3] = {0, 2, 1};
    for (int a : order)
        if (a < max)
            g_GL.DisableVertexAttribArray(a);
    for (int i = 0; i < gGraphicsCaps.maxTexUnits && 3 + i < max; ++i)
        g_GL.DisableVertexAttribArray(3 + i);
    s_EnabledTargets = 0;
}

GLES2VBO::~GLES2VBO()
{
    DeleteBuffers();
}

// The old size has to be read before CopyVertexData replaces it. Data that grew gets new storage;
// data of the same or a smaller size is written into the storage already there, which may then be
// larger than needed.
void GLES2VBO::UpdateVertexData(const VertexBufferData& data)
{
    const uint32_t oldUsed = m_CopyUsed;
    CopyVertexData(data);
    std::memcpy(m_Streams, m_PackedStreams, sizeof(m_Streams));
    std::memcpy(m_Channels, data.channels, sizeof(m_Channels));
    UploadVertexData(m_CopyUsed > oldUsed);
}

// The whole copy goes into the first buffer, which is drawn from after it.
// A dynamic VBO's other two buffers take it only when a mapped write first
// moves to them (FillSpareBuffers): a mesh whose geometry changes by whole
// uploads, as most dynamic meshes' does, is drawn from the first buffer
// alone, and three uploads of every change would copy its vertices twice
// for nothing.
void GLES2VBO::UploadVertexData(bool recreate)
{
    const bool dynamic = IsDynamic();
    if (!m_VertexBuffers[0])
    {
        g_GL.GenBuffers(dynamic ? 3 : 1, m_VertexBuffers);
        // A freshly generated name has no storage, and a sub-data call into it would fail, so the
        // full BufferData path is forced.
        recreate = true;
    }
    else if (dynamic && !m_VertexBuffers[1])
        g_GL.GenBuffers(2, m_VertexBuffers + 1);
    else if (!dynamic && m_VertexBuffers[1])
    {
        // The mesh is no longer dynamic: its writes stop rotating, and the two spare buffers would
        // just hold memory.
        DeleteBuffer(m_VertexBuffers[1]);
        DeleteBuffer(m_VertexBuffers[2]);
    }
    // Whatever the spares hold is now older than the copy, so the next mapped write has to fill
    // them again.
    m_SparesHoldCopy = false;
    m_VertexUsage = dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    // Small dynamic geometry can stay in client memory: 1024 bytes are still drawn from the copy,
    // 1025 go into a buffer. The map, unmap and draw methods all branch on this flag.
    m_VertexDataInBuffers = !(dynamic && gGraphicsCaps.dynamicGeometryInClientMemory && m_CopyUsed <= 1024);
    if (m_VertexDataInBuffers && m_Copy)
    {
        g_GL.BindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[0]);
        if (recreate)
        {
            g_GL.BufferData(GL_ARRAY_BUFFER, m_CopyUsed, m_Copy, m_VertexUsage);
            RegisterBuffer(m_VertexBuffers[0], m_CopyUsed, this);
        }
        else
            g_GL.BufferSubData(GL_ARRAY_BUFFER, 0, m_CopyUsed, m_Copy);
        GfxDeviceStats& stats = GetRealGfxDevice().GetFrameStats();
        stats.Add(GfxDeviceStats::kVertexUploads, 1);
        stats.Add(GfxDeviceStats::kVertexUploadBytes, int32_t(m_CopyUsed));
        // With no dynamic or mappable stream the buffer is the sole holder of the vertices from
        // here on, so Recreate cannot bring them back by itself.
        if (!HasStreamWithMode(kVertexStreamDynamicMode) && !HasStreamWithMode(kVertexStreamMappable))
            ReleaseVertexCopy();
    }
    g_GL.BindBuffer(GL_ARRAY_BUFFER, 0);
    // The first buffer holds the newest data, so draws return to it and the next mapped write of a
    // dynamic mesh goes to the second.
    m_CurrentBuffer = 0;
}

// Before a mapped write moves to a dynamic VBO's second or third buffer:
// both take the whole copy of the last upload, so the streams the write
// leaves alone are there in whichever buffer is drawn from (the copy is
// dropped once a stream is mapped).
void GLES2VBO::FillSpareBuffers()
{
    // Runs at most once per upload. Without the copy there is nothing to fill from, and without
    // the spare names there is nowhere to put it.
    if (m_SparesHoldCopy || !m_Copy || !m_VertexBuffers[1] || !m_VertexBuffers[2])
        return;
    GfxDeviceStats& stats = GetRealGfxDevice().GetFrameStats();
    for (int i = 1; i < 3; ++i)
    {
        g_GL.BindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[i]);
        // BufferData and not a sub-data call: a spare may have no storage yet or one of an older
        // size, and the mapping in MapVertexStream spans m_CopyUsed bytes.
        g_GL.BufferData(GL_ARRAY_BUFFER, m_CopyUsed, m_Copy, m_VertexUsage);
        RegisterBuffer(m_VertexBuffers[i], m_CopyUsed, this);
        stats.Add(GfxDeviceStats::kVertexUploads, 1);
        stats.Add(GfxDeviceStats::kVertexUploadBytes, int32_t(m_CopyUsed));
    }
    g_GL.BindBuffer(GL_ARRAY_BUFFER, 0);
    m_SparesHoldCopy = true;
}

// Keeps the caller's pointer, not a copy of the indices. The memory must stay valid as long as the
// VBO is drawn or recreated, because quad draws, client-memory draws and Recreate read it again.
// Null indices count as zero, so DrawVBO then refuses any range that is not empty.
void GLES2VBO::UpdateIndexData(const IndexBufferData& data)
{
    m_Indices = data.indices;
    m_IndexCount = data.indices ? data.count : 0;
    UploadIndexData();
    m_QuadSourceIndices = data.indices;
}

void GLES2VBO::UploadIndexData()
{
    m_IndexUsage = m_IndicesDynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    const uint64_t bytes = uint64_t(m_IndexCount) * 2;
    // Indices take two bytes, so up to 512 dynamic ones stay in the caller's memory and need no
    // buffer; one left from a larger upload is deleted.
    if (m_IndicesDynamic && gGraphicsCaps.dynamicGeometryInClientMemory && bytes <= 1024)
    {
        DeleteBuffer(m_IndexBuffer);
        m_IndicesInBuffer = false;
        return;
    }
    m_IndicesInBuffer = true;
    if (!m_IndexBuffer)
        g_GL.GenBuffers(1, &m_IndexBuffer);
    g_GL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_IndexBuffer);
    // The storage is remade whole on each upload, so a changed index count needs no separate case.
    g_GL.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(bytes), m_Indices, m_IndexUsage);
    RegisterBuffer(m_IndexBuffer, size_t(bytes), this);
    GfxDeviceStats& stats = GetRealGfxDevice().GetFrameStats();
    stats.Add(GfxDeviceStats::kIndexUploads, 1);
    stats.Add(GfxDeviceStats::kIndexUploadBytes, int32_t(bytes));
    m_IndexBufferSize = uint32_t(bytes);
    g_GL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Lends write access to one stream; UnmapVertexStream must follow before the buffer is drawn from.
// A dynamic VBO moves to its next buffer first, so the write does not touch the one recent draws
// may still be reading. Static streams are refused.
bool GLES2VBO::MapVertexStream(VertexStreamMapping& out, int stream)
{
    if (stream < 0 || stream >= kMaxVertexStreams || m_StreamModes[stream] == kVertexStreamStatic)
        return false;
    const bool rotates = IsDynamic();
    // Without buffer mapping the unmap writes the copy into the buffer with
    // a sub-data call, which needs the buffer's storage made first as well.
    if (rotates && m_VertexDataInBuffers)
        FillSpareBuffers();
    // After an upload the current buffer is 0, so successive maps go to 1, 2, 0, 1 and so on. A
    // VBO that is not dynamic stays on its one buffer.
    m_CurrentBuffer = rotates ? (m_CurrentBuffer + 1) % 3 : 0;
    // With the data in client memory, or with no mapping extension, the base class handles the
    // request; in the second case the unmap then sends the copy to the buffer.
    if (!m_VertexDataInBuffers || !(gGraphicsCaps.supportsMapBuffer || gGraphicsCaps.supportsMapBufferRange))
        return BufferedVBO::MapVertexStream(out, stream);
    g_GL.BindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[m_CurrentBuffer]);
    void* mapped = nullptr;
    if (gGraphicsCaps.supportsMapBufferRange)
        mapped = g_GL.MapBufferRangeEXT(GL_ARRAY_BUFFER, 0, m_CopyUsed,
                                        GL_MAP_WRITE_BIT_EXT | GL_MAP_INVALIDATE_BUFFER_BIT_EXT);
    else
        mapped = g_GL.MapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
    if (!mapped)
        return false;
    const VertexStreamInfo& s = m_PackedStreams[stream];
    // The mapping starts at the beginning of the buffer, so the stream's own start is found by
    // adding its packed offset.
    out.data = static_cast<uint8_t*>(mapped) + s.offset;
    out.channelMask = s.channelMask;
    out.stride = s.stride;
    out.vertexCount = m_CopyVertexCount;
    // The caller now writes into the buffer alone, so the copy would no longer match it and must
    // not be uploaded again.
    ReleaseVertexCopy();
    m_StreamMapped[stream] = 1;
    return true;
}

// Works on m_CurrentBuffer, the buffer MapVertexStream moved to, so no upload or other map may
// come between the two calls.
void GLES2VBO::UnmapVertexStream(int stream)
{
    if (stream < 0 || stream >= kMaxVertexStreams)
        return;
    m_StreamMapped[stream] = 0;
    // Draws from client memory read the copy directly, so there is nothing to send.
    if (!m_VertexDataInBuffers)
        return;
    g_GL.BindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[m_CurrentBuffer]);
    if (gGraphicsCaps.supportsMapBuffer || gGraphicsCaps.supportsMapBufferRange)
        g_GL.UnmapBufferOES(GL_ARRAY_BUFFER);
    else if (m_Copy)
        g_GL.BufferSubData(GL_ARRAY_BUFFER, 0, m_CopyUsed, m_Copy);
    g_GL.BindBuffer(GL_ARRAY_BUFFER, 0);
}

// firstIndexByte is a byte offset while indexCount counts 16-bit indices. Quads are converted to
// triangles on each draw; other topologies are drawn from the index buffer or, without one, from
// the caller's memory.
void GLES2VBO::DrawVBO(const VertexChannelMap& channels, uint32_t firstIndexByte, uint32_t indexCount, int topology,
                       uint32_t, uint32_t vertexCount)
{
    const unsigned vertexBuffer = m_VertexDataInBuffers ? m_VertexBuffers[m_CurrentBuffer] : 0;
    // Indices past the end of what the buffer holds are never drawn.
    const uint64_t end = uint64_t(firstIndexByte) + uint64_t(indexCount) * 2;
    // The sum is made in 64 bits so that it cannot wrap. With 6 indices (12 bytes), start 6 and
    // count 3 end at 12 and pass; count 4 ends at 14 and is refused.
    if (end > uint64_t(m_IndexCount) * 2)
    {
        ErrorString("GLES2VBO: the index range to draw is beyond the buffer's indices");
        return;
    }
    if (topology == kPrimitiveQuads)
    {
        const uint32_t quads = indexCount / 4;
        // Four indices become six of two bytes, hence 12 bytes per quad. The division drops an
        // incomplete last quad: 10 indices make 2 quads and 24 bytes.
        const uint32_t bytes = quads * 12;
        // The conversion reads the pointer kept by UpdateIndexData, because ES 2.0 has no call to
        // read a buffer's contents back.
        const uint16_t* source = m_QuadSourceIndices
                                     ? reinterpret_cast<const uint16_t*>(
                                           reinterpret_cast<const uint8_t*>(m_QuadSourceIndices) + firstIndexByte)
                                     : nullptr;
        if (!source)
            return;
        DynamicGLES2VBO* dynamic = gGraphicsCaps.dynamicGeometryInClientMemory
                                       ? nullptr
                                       : static_cast<DynamicGLES2VBO*>(&GetRealGfxDevice().GetDynamicVBO());
        // Null when there is no ring or its staging memory could not be allocated; the draw then
        // goes through a temporary array instead.
        uint16_t* room = dynamic ? dynamic->BeginIndexWrite(bytes) : nullptr;
        if (room)
        {
            ConvertQuadsToTriangles(room, bytes, source, int(quads));
            const unsigned buffer = dynamic->FinishIndexWrite(bytes);
            DrawInternal(vertexBuffer, buffer, channels, nullptr, quads * 6, kPrimitiveQuads, vertexCount);
        }
        else
        {
            // GL reads client-side indices during the draw call itself, so this array may end with
            // the block.
            std::vector<uint16_t> triangles(size_t(quads) * 6);
            ConvertQuadsToTriangles(triangles.data(), bytes, source, int(quads));
            DrawInternal(vertexBuffer, 0, channels, triangles.data(), quads * 6, kPrimitiveQuads, vertexCount);
        }
        return;
    }
    // Both tests count: MarkBuffersLost leaves the flag set with name 0, and the draw then falls
    // back to the caller's indices. With a buffer bound, the index argument is a byte offset
    // instead of an address.
    if (m_IndicesInBuffer && m_IndexBuffer)
        DrawInternal(vertexBuffer, m_IndexBuffer, channels, reinterpret_cast<const void*>(uintptr_t(firstIndexByte)),
                     indexCount, topology, vertexCount);
    else
        DrawInternal(vertexBuffer, 0, channels, reinterpret_cast<const uint8_t*>(m_Indices) + firstIndexByte,
                     indexCount, topology, vertexCount);
}

// Takes indices from the caller's memory, which has to last until the call returns. Unlike DrawVBO
// it converts nothing, so the indices must already suit the GL mode of the topology.
void GLES2VBO::DrawCustomIndexed(const VertexChannelMap& channels, const uint16_t* indices, uint32_t indexCount,
                                 int topology, uint32_t, uint32_t, uint32_t vertexCount)
{
    const unsigned vertexBuffer = m_VertexDataInBuffers ? m_VertexBuffers[m_CurrentBuffer] : 0;
    DrawInternal(vertexBuffer, 0, channels, indices, indexCount, topology, vertexCount);
}

void GLES2VBO::DrawInternal(unsigned vertexBuffer, unsigned indexBuffer, const VertexChannelMap& channels,
                            const void* indices, uint32_t indexCount, int topology, uint32_t vertexCount)
{
    uint32_t present = 0;
    for (const VertexStreamInfo& s : m_Streams)
        present |= s.channelMask;
    // Channels the shader setup asks for but no stream supplies; SetupVertexAttributes switches
    // their targets off.
    const uint32_t missing = channels.sourceMask & ~present;
    GfxDeviceGLES20& device = GetGLES20Device();
    device.SetVertexColorPresent((channels.targetMask & (1u << 2)) &&
                                 channels.sourceForTarget[2] == kShaderChannelColor);
    g_GL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    // Must be bound before SetupVertexAttributes, whose pointer calls refer to this buffer.
    g_GL.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer);

    uintptr_t pointers[6] = {};
    int strides[6] = {};
    int components[6] = {};
    GLenum types[6] = {};
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const VertexChannelInfo& info = m_Channels[c];
        const int stream = info.stream < kMaxVertexStreams ? info.stream : 0;
        const VertexStreamInfo& s = m_PackedStreams[stream];
        strides[c] = int(s.stride);
        // In a buffer the pointer is a plain offset: a stream at 96 with the channel at 12 gives
        // 108. In client memory the address of the copy is added.
        if (vertexBuffer)
            pointers[c] = s.offset + info.offset;
        else if (info.dimension && m_Copy)
            pointers[c] = reinterpret_cast<uintptr_t>(m_Copy) + s.offset + info.offset;
        else
            strides[c] = 0;
        components[c] = info.dimension;
        switch (info.format)
        {
        case 0:
            types[c] = GL_FLOAT;
            break;
        case 1:
            types[c] = GL_HALF_FLOAT_OES;
            break;
        case 2:
            types[c] = GL_UNSIGNED_BYTE;
            // Four components whatever the dimension says, since byte data is read here as a
            // packed group of four.
            components[c] = 4;
            break;
        case 3:
            types[c] = GL_BYTE;
            break;
        default:
            if (info.dimension)
                ErrorString("Vertex channel has invalid type for GLES");
            break;
        }
    }
    SetupVertexAttributes(channels, pointers, strides, components, types, missing);
    device.SetTopology(topology);
    device.BeforeDrawCall(false);
    // Times the GL call on the CPU. GL may carry out the drawing later, so this is not the time
    // the drawing takes.
    const int64_t start = Ticks();
    g_GL.DrawElements(GLModeOfTopology(topology), GLsizei(indexCount), GL_UNSIGNED_SHORT, indices);
    CountDraw(topology, indexCount, vertexCount, Ticks() - start);
}

// Forgets the names without deleting them: they belonged to the lost context, and in a new one the
// same numbers may name other buffers.
void GLES2VBO::MarkBuffersLost()
{
    m_VertexBuffers[0] = m_VertexBuffers[1] = m_VertexBuffers[2] = 0;
    m_SparesHoldCopy = false;
    m_IndexBuffer = 0;
    if (!m_VertexDataInBuffers)
        ReleaseVertexCopy();
    m_VertexDataInBuffers = true;
    m_IndicesInBuffer = true;
}

// Vertices come back just when the copy is still held; a mesh that released it needs a new
// UpdateVertexData. Indices are uploaded again from the caller's pointer.
void GLES2VBO::Recreate()
{
    MarkBuffersLost();
    if (m_CopyUsed > 0 && m_Copy)
        UploadVertexData(true);
    if (m_IndexBufferSize > 0)
        UploadIndexData();
}

void GLES2VBO::DeleteBuffers()
{
    for (unsigned& name : m_VertexBuffers)
        DeleteBuffer(name);
    DeleteBuffer(m_IndexBuffer);
    g_GL.BindBuffer(GL_ARRAY_BUFFER, 0);
    g_GL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Sets up count buffers of one size plus one staging block that writes are composed in. The
// block's size is rounded to 32 because aligned_alloc wants a multiple of the alignment.
void BufferRingGLES2::Create(unsigned ringTarget, int count, uint32_t initialSize)
{
    target = ringTarget;
    initialSize = RoundUp(initialSize, 8);
    names.assign(size_t(count), 0);
    sizes.assign(size_t(count), initialSize);
    staging = static_cast<uint8_t*>(std::aligned_alloc(32, RoundUp(initialSize, 32)));
    std::memset(staging, 0, initialSize);
    stagingCapacity = initialSize;
    Recreate();
}

// Serves both Create and a lost context, so former names are overwritten, not deleted. The sizes
// the buffers have grown to are kept; staging has grown at least as far and can supply that many
// bytes.
void BufferRingGLES2::Recreate()
{
    g_GL.GenBuffers(GLsizei(names.size()), names.data());
    for (size_t i = 0; i < names.size(); ++i)
    {
        g_GL.BindBuffer(target, names[i]);
        g_GL.BufferData(target, sizes[i], staging, GL_STREAM_DRAW);
        RegisterBuffer(names[i], sizes[i], this);
    }
    g_GL.BindBuffer(target, 0);
    next = 0;
    lastWritten = -1;
}

// Empties the lists and the staging pointer, so a second call finds nothing to free.
void BufferRingGLES2::Destroy()
{
    for (unsigned& name : names)
        DeleteBuffer(name);
    names.clear();
    sizes.clear();
    std::free(staging);
    staging = nullptr;
    stagingCapacity = 0;
}

// Returns staging memory to fill before FinishWrite. A ring takes one write at a time: the next
// BeginWrite hands out the same memory, or frees it to grow, without keeping its contents. Null
// means the allocation failed, and the zero capacity makes the next call try again.
uint8_t* BufferRingGLES2::BeginWrite(uint32_t bytes)
{
    pending = bytes;
    const uint32_t needed = RoundUp(bytes, 8);
    if (needed > stagingCapacity)
    {
        std::free(staging);
        staging = static_cast<uint8_t*>(std::aligned_alloc(32, RoundUp(needed, 32)));
        stagingCapacity = staging ? needed : 0;
    }
    return staging;
}

void BufferRingGLES2::FinishWrite(uint32_t bytes)
{
    // Zero stands for everything BeginWrite was asked for. The limit below keeps the upload from
    // reading past the staging memory.
    if (bytes == 0)
        bytes = pending;
    if (bytes > stagingCapacity)
        bytes = stagingCapacity;
    const int taken = next;
    // Moving on with each write gives GL the longest time to finish with a buffer before it is
    // written again: in a ring of 32, write 33 is the first to reuse one.
    next = (next + 1) % int(names.size());
    lastWritten = taken;
    g_GL.BindBuffer(target, names[size_t(taken)]);
    // A buffer grows when the data does not fit and keeps that size: at 8096 bytes, a write of
    // 9216 remakes the storage, and a later one of 4000 goes into its start.
    if (sizes[size_t(taken)] < bytes)
    {
        g_GL.BufferData(target, bytes, staging, GL_STREAM_DRAW);
        sizes[size_t(taken)] = bytes;
        RegisterBuffer(names[size_t(taken)], bytes, this);
    }
    else
        g_GL.BufferSubData(target, 0, bytes, staging);
    g_GL.BindBuffer(target, 0);
    pending = 0;
}

// The choice between rings and client memory is made once here; the other methods follow
// m_UseRings and leave the unused side untouched.
DynamicGLES2VBO::DynamicGLES2VBO()
{
    m_UseRings = !gGraphicsCaps.dynamicGeometryInClientMemory;
    if (m_UseRings)
    {
        m_SmallVertex.Create(GL_ARRAY_BUFFER, 32, 8096);
        m_SmallIndex.Create(GL_ELEMENT_ARRAY_BUFFER, 16, 4096);
        m_LargeVertex.Create(GL_ARRAY_BUFFER, 32, 32768);
        m_LargeIndex.Create(GL_ELEMENT_ARRAY_BUFFER, 32, 16384);
    }
    else
    {
        m_ClientVertexSize = 8096;
        m_ClientVertices = static_cast<uint8_t*>(std::aligned_alloc(32, RoundUp(m_ClientVertexSize, 32)));
        m_ClientIndexSize = 4096;
        m_ClientIndices = static_cast<uint8_t*>(std::aligned_alloc(32, m_ClientIndexSize));
    }
}

DynamicGLES2VBO::~DynamicGLES2VBO()
{
    std::free(m_ClientVertices);
    std::free(m_ClientIndices);
    m_SmallVertex.Destroy();
    m_SmallIndex.Destroy();
    m_LargeVertex.Destroy();
    m_LargeIndex.Destroy();
    DeleteBuffer(m_QuadIndexBuffer);
}

// Takes the small ring while its next buffer, doubled, has room. With next sizes 8096 and 32768,
// room up to 16192 goes to the small ring. Once the doubled size reaches half the large ring's
// next size, the large ring is used, which stops small buffers from growing without end.
BufferRingGLES2* DynamicGLES2VBO::PickRing(BufferRingGLES2& small, BufferRingGLES2& large, uint32_t room)
{
    const uint64_t s2 = uint64_t(small.NextSize()) * 2;
    if (s2 < room || s2 >= large.NextSize() / 2)
        return &large;
    return &small;
}

// Lends memory for a chunk and records its mode, channels and stride for ReleaseChunk and
// DrawChunk. The pointers hold until the next request, which may free or reuse the memory. On
// false there is no chunk to fill.
bool DynamicGLES2VBO::GetChunk(uint32_t shaderChannelMask, uint32_t maxVertices, uint32_t maxIndices, RenderMode mode,
                               void** outVertexMemory, void** outIndexMemory)
{
    m_LendsChunk = true;
    m_PrimitiveType = int(mode);
    m_LastChunkShaderChannelMask = shaderChannelMask;
    m_LastChunkStride = uint32_t(VertexStrideForChannels(shaderChannelMask));
    // Sizes in 64 bits: a huge request fails instead of wrapping.
    const uint64_t vertexRoom64 = (uint64_t(m_LastChunkStride) * (maxVertices ? maxVertices : 8) + 1023) / 1024 * 1024;
    if (vertexRoom64 > 0x7FFFFFFF)
        return false;
    const uint32_t vertexRoom = uint32_t(vertexRoom64);
    if (!m_UseRings)
    {
        if (m_ClientVertexSize < vertexRoom)
        {
            std::free(m_ClientVertices);
            m_ClientVertices = static_cast<uint8_t*>(std::aligned_alloc(32, vertexRoom));
            m_ClientVertexSize = m_ClientVertices ? vertexRoom : 0;
        }
        // A null ring is how ReleaseChunk and DrawChunk know that the vertices are in client
        // memory.
        m_VertexRing = nullptr;
        *outVertexMemory = m_ClientVertices;
        if (!m_ClientVertices)
            return false;
    }
    else
    {
        m_VertexRing = PickRing(m_SmallVertex, m_LargeVertex, vertexRoom);
        *outVertexMemory = m_VertexRing->BeginWrite(vertexRoom);
        if (!*outVertexMemory)
            return false;
    }
    m_IndexRing = nullptr;
    // Plain strips are drawn without indices and quads use the shared index buffer, so neither
    // gets index memory even when maxIndices is set.
    if (maxIndices != 0 && mode != kDrawTriangleStrip && mode != kDrawQuads)
    {
        const uint64_t indexRoom64 = (uint64_t(maxIndices) * 2u + 1023u) / 1024u * 1024u;
        if (indexRoom64 > 0x7FFFFFFF)
            return false;
        const uint32_t indexRoom = uint32_t(indexRoom64);
        if (!m_UseRings)
        {
            if (m_ClientIndexSize < indexRoom)
            {
                std::free(m_ClientIndices);
                m_ClientIndices = static_cast<uint8_t*>(std::aligned_alloc(32, indexRoom));
                m_ClientIndexSize = m_ClientIndices ? indexRoom : 0;
            }
            if (outIndexMemory)
                *outIndexMemory = m_ClientIndices;
            return m_ClientIndices != nullptr;
        }
        m_IndexRing = PickRing(m_SmallIndex, m_LargeIndex, indexRoom);
        void* memory = m_IndexRing->BeginWrite(indexRoom);
        if (outIndexMemory)
            *outIndexMemory = memory;
        return memory != nullptr;
    }
    if (outIndexMemory)
        *outIndexMemory = nullptr;
    return true;
}

// Ends the loan: uploads the part that was filled and works out where each channel lies. The
// actual counts must not exceed those given to GetChunk.
void DynamicGLES2VBO::ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices)
{
    m_LendsChunk = false;
    if (m_PrimitiveType == kDrawQuads && actualVertices > kMaxQuads * 4u)
    {
        // The shared quad index buffer covers this many quads; more would
        // read past it.
        ErrorString("DynamicVBO: a chunk holds at most 16380 quads; the rest are not drawn");
        actualVertices = kMaxQuads * 4u;
    }
    m_LastChunkVertices = actualVertices;
    m_LastChunkIndices = actualIndices;
    if (m_VertexRing)
        m_VertexRing->FinishWrite(actualVertices * m_LastChunkStride);
    if (m_IndexRing)
        m_IndexRing->FinishWrite(actualIndices * 2);
    const bool indexed = m_PrimitiveType != kDrawTriangleStrip && m_PrimitiveType != kDrawQuads;
    if (actualVertices == 0 || (indexed && actualIndices == 0))
    {
        // An empty mask marks an empty chunk, and DrawChunk returns at once on it.
        m_LastChunkShaderChannelMask = 0;
        return;
    }
    // Channels are interleaved in ascending order, so the writer must have laid them out that way.
    // In a ring buffer, channels 0 and 2 get offsets 0 and 12, the position being three floats; in
    // client memory the same steps are added to the block's address.
    uintptr_t position = m_VertexRing ? 0 : reinterpret_cast<uintptr_t>(m_ClientVertices);
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (m_LastChunkShaderChannelMask & (1u << c))
        {
            m_ChannelOffsets[c] = position;
            position += uintptr_t(VertexChannelByteSize(c));
        }
        else
            m_ChannelOffsets[c] = 0;
    }
}

// Made at the first quad draw and then shared by later ones. The index array is kept, so after
// Recreate has zeroed the name it is just uploaded again.
unsigned DynamicGLES2VBO::QuadIndexBuffer()
{
    if (m_QuadIndexBuffer)
        return m_QuadIndexBuffer;
    if (m_QuadIndices.empty())
    {
        m_QuadIndices.resize(size_t(kMaxQuads) * 6);
        for (uint32_t q = 0; q < kMaxQuads; ++q)
        {
            // Vertex numbers must fit in 16 bits, which is what limits the quad count. Quad 1
            // starts at vertex 4 and gives 5, 6, 4 and 6, 7, 4.
            const uint16_t v = uint16_t(q * 4);
            uint16_t* out = &m_QuadIndices[size_t(q) * 6];
            out[0] = uint16_t(v + 1);
            out[1] = uint16_t(v + 2);
            out[2] = v;
            out[3] = uint16_t(v + 2);
            out[4] = uint16_t(v + 3);
            out[5] = v;
        }
    }
    g_GL.GenBuffers(1, &m_QuadIndexBuffer);
    g_GL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_QuadIndexBuffer);
    g_GL.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m_QuadIndices.size() * 2), m_QuadIndices.data(),
                    GL_STATIC_DRAW);
    RegisterBuffer(m_QuadIndexBuffer, m_QuadIndices.size() * 2, this);
    return m_QuadIndexBuffer;
}

// Draws the chunk last released. Nothing is used up, so it can be drawn again, with another
// channel map for instance, until the next GetChunk.
void DynamicGLES2VBO::DrawChunk(const VertexChannelMap& channels)
{
    if (m_LastChunkShaderChannelMask == 0)
        return;
    // The buffer is found as the ring's latest write, so nothing else may write to the same ring
    // between ReleaseChunk and this draw.
    const unsigned vertexBuffer = m_VertexRing ? m_VertexRing->LastWritten() : 0;
    unsigned indexBuffer = 0;
    const void* indices = nullptr;
    if (m_PrimitiveType == kDrawQuads)
        indexBuffer = QuadIndexBuffer();
    else if (m_IndexRing)
        indexBuffer = m_IndexRing->LastWritten();
    else
        indices = m_ClientIndices;
    g_GL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    g_GL.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    int topology = kPrimitiveTriangles;
    if (m_PrimitiveType == kDrawTriangleStrip || m_PrimitiveType == kDrawIndexedTriangleStrip)
        topology = kPrimitiveTriangleStrip;
    else if (m_PrimitiveType == kDrawIndexedLines)
        topology = kPrimitiveLines;
    else if (m_PrimitiveType == kDrawIndexedPoints)
        topology = kPrimitivePoints;
    GfxDeviceGLES20& device = GetGLES20Device();
    device.SetTopology(topology);
    device.SetVertexColorPresent((m_LastChunkShaderChannelMask & (1u << kShaderChannelColor)) != 0);
    device.BeforeDrawCall(false);

    // Chunk channels have fixed formats, indexed by channel. The byte sizes behind the stride and
    // offsets have to agree with these tables.
    static const int kComponents[6] = {3, 3, 4, 2, 2, 4};
    static const GLenum kTypes[6] = {GL_FLOAT, GL_FLOAT, GL_UNSIGNED_BYTE, GL_FLOAT, GL_FLOAT, GL_FLOAT};
    int strides[6];
    for (int& s : strides)
        s = int(m_LastChunkStride);
    SetupVertexAttributes(channels, m_ChannelOffsets, strides, kComponents, kTypes,
                          channels.sourceMask & ~m_LastChunkShaderChannelMask);
    const int64_t start = Ticks();
    uint32_t count = m_LastChunkIndices;
    switch (m_PrimitiveType)
    {
    case kDrawTriangleStrip:
        count = m_LastChunkVertices;
        g_GL.DrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(count));
        CountDraw(kPrimitiveTriangleStrip, count, m_LastChunkVertices, Ticks() - start);
        return;
    case kDrawQuads:
        // Four vertices make six indices: 8 vertices give 8 / 2 * 3 = 12.
        count = m_LastChunkVertices / 2 * 3;
        g_GL.DrawElements(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_SHORT, nullptr);
        break;
    case kDrawIndexedTriangleStrip:
        g_GL.DrawElements(GL_TRIANGLE_STRIP, GLsizei(count), GL_UNSIGNED_SHORT, indices);
        break;
    case kDrawIndexedLines:
        g_GL.DrawElements(GL_LINES, GLsizei(count), GL_UNSIGNED_SHORT, indices);
        break;
    case kDrawIndexedPoints:
        g_GL.DrawElements(GL_POINTS, GLsizei(count), GL_UNSIGNED_SHORT, indices);
        break;
    default:
        g_GL.DrawElements(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_SHORT, indices);
        break;
    }
    CountDraw(topology, count, m_LastChunkVertices, Ticks() - start);
}

// Client memory survives a lost context, so just the GL buffers are remade; the quad buffer waits
// for the next quad draw.
void DynamicGLES2VBO::Recreate()
{
    m_QuadIndexBuffer = 0;
    if (m_UseRings)
    {
        m_SmallVertex.Recreate();
        m_SmallIndex.Recreate();
        m_LargeVertex.Recreate();
        m_LargeIndex.Recreate();
    }
}

// Writes outside the chunk protocol but into the same memory chunks use, so none may be on loan
// meanwhile. With rings this goes to the large one whatever the size.
uint8_t* DynamicGLES2VBO::BeginVertexWrite(uint32_t bytes)
{
    if (m_UseRings)
        return m_LargeVertex.BeginWrite(bytes);
    if (m_ClientVertexSize < bytes)
    {
        std::free(m_ClientVertices);
        m_ClientVertices = static_cast<uint8_t*>(std::aligned_alloc(32, RoundUp(bytes, 32)));
        m_ClientVertexSize = m_ClientVertices ? bytes : 0;
    }
    return m_ClientVertices;
}

// Zero tells the caller to draw from the address BeginVertexWrite returned instead of from a
// buffer.
unsigned DynamicGLES2VBO::FinishVertexWrite(uint32_t bytes)
{
    if (!m_UseRings)
        return 0;
    m_LargeVertex.FinishWrite(bytes);
    return m_LargeVertex.LastWritten();
}

uint16_t* DynamicGLES2VBO::BeginIndexWrite(uint32_t bytes)
{
    if (!m_UseRings)
        return nullptr;
    return reinterpret_cast<uint16_t*>(m_LargeIndex.BeginWrite(bytes));
}

// Call it just after BeginIndexWrite returned memory. In client-memory mode the index ring has no
// buffers, and FinishWrite would divide by their count of zero.
unsigned DynamicGLES2VBO::FinishIndexWrite(uint32_t bytes)
{
    m_LargeIndex.FinishWrite(bytes);
    return m_LargeIndex.LastWritten();
}
