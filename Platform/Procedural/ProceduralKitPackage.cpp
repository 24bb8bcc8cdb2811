// The kit's package formats: the authoring package the data builder writes
// and the linked graph a handle reads, both read with every length checked.
#include "Platform/Procedural/ProceduralKitInternal.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace
{
using namespace ProcKitInternal;

// Reads and writes two binary forms of a graph: the authoring package and the linked graph.
// ProcWriter appends fields and ProcReader takes them back in the same order, so a change to a
// record's layout must be made on both sides, including the minimum record sizes given to Count.
// The readers append to the caller's graph as they go, so after a false return it may hold some
// records and should be dropped. ProcHash, which the evaluator's noise uses, also lives here.
const char kProcPackageMagic[4] = {'K', 'P', 'K', '1'};

bool ProcValidKind(int kind)
{
    return (kind >= 0 && kind <= 5) || (kind >= 8 && kind <= 10);
}

// The pixel formats an image generator may ask its input in: 8-bit RGBA or
// RGB, 16-bit RGBA or RGB.
bool ProcValidImageFormat(int format)
{
    return format == 0 || format == 8 || format == 16 || format == 24;
}

// Applied by both readers. The generator comes from a single byte, so only its upper end needs a
// test; for image generators colorB[0] is a pixel format and is limited to the known ones.
bool ProcValidBase(const ProcBase& base)
{
    if (base.generator > kProcGenImage)
        return false;
    return base.generator != kProcGenImage || ProcValidImageFormat(base.colorB[0]);
}

// Bounds-checked little-endian reading of a byte range.
class ProcReader
{
public:
    // Keeps only the pointer, so the data must outlive the reader. m_Offset stays at or below
    // m_Size throughout, which is why m_Size - m_Offset cannot wrap.
    ProcReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool Bytes(void* out, size_t count)
    {
        // Compared with what is left rather than by adding to the offset, which could overflow. At
        // offset 8 of 10, a request for 4 fails and the offset stays put.
        if (count > m_Size - m_Offset)
            return false;
        std::memcpy(out, m_Data + m_Offset, count);
        m_Offset += count;
        return true;
    }
    bool U32(uint32_t& v) { return Bytes(&v, 4); }
    bool U8(int& v)
    {
        uint8_t b = 0;
        if (!Bytes(&b, 1))
            return false;
        v = b;
        return true;
    }
    bool Name(std::string& out)
    {
        // One length byte, then that many characters without a terminator; length 0 gives an empty
        // name.
        int length = 0;
        if (!U8(length) || size_t(length) > m_Size - m_Offset)
            return false;
        out.assign(reinterpret_cast<const char*>(m_Data + m_Offset), size_t(length));
        m_Offset += size_t(length);
        return true;
    }
    // A count of records of at least minimumRecord bytes each that the rest
    // of the data can hold.
    bool Count(uint32_t& count, size_t minimumRecord)
    {
        // Stops a corrupt count before the record loop starts. Dividing avoids the overflow a
        // multiplication could have: with 100 bytes left and records of at least 22, a count above
        // 4 is refused. Names make records longer, so each field is still checked as it is read.
        return U32(count) && count <= (m_Size - m_Offset) / minimumRecord;
    }
    bool AtEnd() const { return m_Offset == m_Size; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Offset = 0;
};

// Growing byte buffer with the same field kinds as ProcReader.
class ProcWriter
{
public:
    void Bytes(const void* data, size_t count)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), p, p + count);
    }
    void U32(uint32_t v) { Bytes(&v, 4); }
    void U8(int v)
    {
        const uint8_t b = uint8_t(v);
        Bytes(&b, 1);
    }
    void Name(const std::string& name)
    {
        // The length has to fit its single byte: a name of 256 characters would otherwise be
        // written with length 0 and its text read as the next fields. Longer names are cut to 255.
        const size_t length = std::min<size_t>(name.size(), 255);
        U8(int(length));
        Bytes(name.data(), length);
    }
    std::vector<uint8_t> m_Bytes;
};
} // namespace

namespace ProcKitInternal
{
bool ProcReadPackage(const uint8_t* data, size_t size, ProcGraph& graph)
{
    ProcReader reader(data, size);
    char magic[4];
    if (!data || !reader.Bytes(magic, 4) || std::memcmp(magic, kProcPackageMagic, 4) != 0)
        return false;
    uint32_t count = 0;
    // Smallest input record, with an empty name: identifier, kind, name length and four floats, 22
    // bytes.
    if (!reader.Count(count, 4 + 1 + 1 + 16))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        ProcInput input;
        // Identifier 0 is refused because a generator's colorInput of 0 means that no input is
        // attached.
        if (!reader.U32(input.identifier) || !reader.U8(input.kind) || !reader.Name(input.name) ||
            !reader.Bytes(input.value, 16) || !ProcValidKind(input.kind) || input.identifier == 0)
            return false;
        graph.inputs.push_back(input);
    }
    // Smallest generator record: identifier, generator, name length, then two colours and
    // colorInput, 18 bytes.
    if (!reader.Count(count, 4 + 1 + 1 + 12))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        ProcBase base;
        if (!reader.U32(base.identifier) || !reader.U8(base.generator) || !reader.Name(base.name) ||
            !reader.Bytes(base.colorA, 4) || !reader.Bytes(base.colorB, 4) || !reader.U32(base.colorInput) ||
            !ProcValidBase(base) || base.identifier == 0)
            return false;
        graph.bases.push_back(base);
    }
    // A package has no padding, so even one byte left over makes it invalid.
    return reader.AtEnd();
}

void ProcWriteGraph(const ProcGraph& graph, std::vector<uint8_t>& out)
{
    ProcWriter writer;
    writer.Bytes(kProcLinkedMagic, 4);
    writer.U32(0); // total size, patched below
    writer.U32(uint32_t(graph.inputs.size()));
    for (const ProcInput& input : graph.inputs)
    {
        writer.U32(input.identifier);
        writer.U8(input.kind);
        writer.U8(input.constant ? 1 : 0);
        writer.Name(input.name);
        writer.Bytes(input.value, 16);
    }
    writer.U32(uint32_t(graph.bases.size()));
    for (const ProcBase& base : graph.bases)
    {
        writer.U32(base.identifier);
        writer.U8(base.generator);
        writer.Name(base.name);
        writer.Bytes(base.colorA, 4);
        writer.Bytes(base.colorB, 4);
        writer.U32(base.colorInput);
    }
    writer.U32(uint32_t(graph.outputs.size()));
    for (const ProcOutput& output : graph.outputs)
    {
        writer.U32(output.identifier);
        writer.U8(output.format);
        writer.U8(output.direct ? 1 : 0);
        writer.Name(output.name);
        // Written as the struct lies in memory, and ProcReadGraph copies it back the same way, so
        // writer and reader must agree on the layout of ProcShuffleDescriptor.
        writer.Bytes(&output.descriptor, sizeof(output.descriptor));
    }
    // Linked data is handed around 4-byte aligned; pad it to a multiple of 4.
    while (writer.m_Bytes.size() % 4)
        writer.U8(0);
    // Taken after the padding, since ProcReadGraph compares it with the full size it is given: 41
    // bytes of content are padded to 44 and 44 is stored at offset 4.
    const uint32_t total = uint32_t(writer.m_Bytes.size());
    std::memcpy(writer.m_Bytes.data() + 4, &total, 4);
    // Replaces whatever out held before; nothing is appended to it.
    out.swap(writer.m_Bytes);
}

bool ProcReadGraph(const uint8_t* data, size_t size, ProcGraph& graph)
{
    // The size test comes before the magic and the total are read, as together they take the first
    // 8 bytes.
    if (!data || size < 8 || std::memcmp(data, kProcLinkedMagic, 4) != 0)
        return false;
    uint32_t total = 0;
    std::memcpy(&total, data + 4, 4);
    // Must match exactly, so data that was cut short or has extra bytes after it is refused before
    // any record is read.
    if (total != size)
        return false;
    ProcReader reader(data + 8, size - 8);
    uint32_t count = 0;
    // One byte more than in a package, for the constant flag: 23 in all.
    if (!reader.Count(count, 4 + 3 + 16))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        ProcInput input;
        int constant = 0;
        if (!reader.U32(input.identifier) || !reader.U8(input.kind) || !reader.U8(constant) ||
            !reader.Name(input.name) || !reader.Bytes(input.value, 16) || !ProcValidKind(input.kind))
            return false;
        input.constant = constant != 0;
        graph.inputs.push_back(input);
    }
    if (!reader.Count(count, 4 + 2 + 12))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        ProcBase base;
        if (!reader.U32(base.identifier) || !reader.U8(base.generator) || !reader.Name(base.name) ||
            !reader.Bytes(base.colorA, 4) || !reader.Bytes(base.colorB, 4) || !reader.U32(base.colorInput) ||
            !ProcValidBase(base))
            return false;
        graph.bases.push_back(base);
    }
    // Identifier, then one byte each for format, direct flag and name length, then 68 for the
    // descriptor.
    if (!reader.Count(count, 4 + 3 + 68))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        ProcOutput output;
        int direct = 0;
        if (!reader.U32(output.identifier) || !reader.U8(output.format) || !reader.U8(direct) ||
            !reader.Name(output.name) || !reader.Bytes(&output.descriptor, sizeof(output.descriptor)))
            return false;
        output.direct = direct != 0;
        graph.outputs.push_back(output);
    }
    return true; // trailing bytes are alignment padding
}

// Mixes the bits by shifts and odd multipliers, with unsigned wrap-around. Each step can be
// undone, so different inputs give different results, and 0 stays 0. Changing any constant changes
// all noise images.
uint32_t ProcHash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}
} // namespace ProcKitInternal

// Field order has to follow ProcReadPackage. Nothing is validated here: an identifier of 0 or an
// unknown kind is written as given and makes the package fail when it is read.
std::vector<uint8_t> WriteProceduralPackage(const std::vector<ProceduralPackageInput>& inputs,
                                            const std::vector<ProceduralPackageOutput>& outputs)
{
    ProcWriter writer;
    writer.Bytes(kProcPackageMagic, 4);
    writer.U32(uint32_t(inputs.size()));
    for (const ProceduralPackageInput& input : inputs)
    {
        writer.U32(input.identifier);
        writer.U8(input.kind);
        writer.Name(input.name);
        writer.Bytes(input.defaultValue, 16);
    }
    writer.U32(uint32_t(outputs.size()));
    for (const ProceduralPackageOutput& output : outputs)
    {
        writer.U32(output.identifier);
        writer.U8(output.generator);
        writer.Name(output.name);
        writer.Bytes(output.colorA, 4);
        writer.Bytes(output.colorB, 4);
        writer.U32(output.colorInput);
    }
    return writer.m_Bytes;
}
