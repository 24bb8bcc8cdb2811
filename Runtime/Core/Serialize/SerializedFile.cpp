#include "Runtime/Core/Serialize/SerializedFile.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>


#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/BaseClasses/ClassRecordCreation.h"
#include "Runtime/Core/BaseClasses/ObjectArena.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/CachedReader.h"
#include "Runtime/Core/Serialize/FixedSizeRead.h"
#include "Runtime/Core/Serialize/MetadataBytes.h"
#include "Runtime/Core/Serialize/SerializeUtility.h"
#include "Runtime/Core/Serialize/TransferFlags.h"
#include "Runtime/Core/Serialize/TypeTreeIO.h"
#include "Runtime/Core/Serialize/TypeTreeValue.h"

const char* const kSerializedFileEngineVersion = "4.3.1f1";

static const int32_t kMemoryBlockSize = 102400;
static const int kScriptBehaviourClassID = 114;

static std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
static std::string Format(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

SerializedFile::SerializedFile() = default;

// The classes' fixed-size reads, of one object and of a run, by class id,
// filled while the program starts.
template <typename Function>
struct ReadsByClassID
{
    Function entries[kClassIDCount];
    void Set(int classID, Function read)
    {
        if (classID >= 0 && classID < kClassIDCount)
            entries[classID] = read;
    }
    Function Find(int classID) const { return classID >= 0 && classID < kClassIDCount ? entries[classID] : nullptr; }
};

static ReadsByClassID<FixedSizeReadFunction> g_FixedSizeReads;
static ReadsByClassID<FixedSizeRunReadFunction> g_FixedSizeRunReads;

void RegisterFixedSizeRead(int classID, FixedSizeReadFunction read) { g_FixedSizeReads.Set(classID, read); }

FixedSizeReadFunction FindFixedSizeRead(int classID) { return g_FixedSizeReads.Find(classID); }

void RegisterFixedSizeRunRead(int classID, FixedSizeRunReadFunction read) { g_FixedSizeRunReads.Set(classID, read); }

FixedSizeRunReadFunction FindFixedSizeRunRead(int classID) { return g_FixedSizeRunReads.Find(classID); }

Object* CreateRunObjectAlone(const FixedSizeRun& run, int32_t instanceID)
{
    return CreateObjectFromClassRecord(run.record, instanceID, kMemBaseObject, run.mode, run.arena);
}

SerializedFile::~SerializedFile()
{
    ReleaseHeldBlock();
    for (ResourceImage*& image : m_Images)
    {
        delete image;
        image = nullptr;
    }
}

bool SerializedFile::InitializeRead(const std::string& path, ResourceImage* images[kResourceImageCount],
                                    int32_t blockSize, int32_t maxBlocks, uint32_t options, uint32_t readOffset)
{
    m_PathName = path;
    m_ReadOffset = readOffset;
    for (int i = 0; i < kResourceImageCount; ++i)
        m_Images[i] = images ? images[i] : nullptr;
    m_Cursor.reset();
    ReleaseHeldBlock();
    m_FixedSizes.reset();
    m_ShortClassID = kNoShortClass;
    m_Reader.reset(new FileCacherRead(path, blockSize, maxBlocks));
    return FinalizeInit(options);
}

bool SerializedFile::InitializeMemoryBlocks(const std::string& path, uint8_t** blocks, uint32_t length,
                                            uint32_t readOffset, uint32_t options)
{
    m_PathName = path;
    m_ReadOffset = readOffset;
    m_Memory = true;
    m_Cursor.reset();
    ReleaseHeldBlock();
    m_FixedSizes.reset();
    m_ShortClassID = kNoShortClass;
    m_Reader.reset(new MemoryCacherReadBlocks(blocks, length, kMemoryBlockSize));
    return FinalizeInit(options);
}

bool SerializedFile::FinalizeInit(uint32_t options)
{
    m_Options = options | kTransferFromDataFile;
    m_Swapped = ((options >> 9) & 1) != 0;
    const bool ok = ReadHeader();
    // What every object's read takes from the file: its options (objects
    // made unregistered are read on a loading thread), and whether its
    // objects are read as they are stored, with nothing to carry over
    // and no flags to add.
    m_ObjectReadOptions[0] = m_Options | kTransferFileRefs;
    m_ObjectReadOptions[1] = m_ObjectReadOptions[0] | kTransferLoadingThread;
    m_PlainReads = ok && !m_Swapped && m_TypeRecords.empty() && !IsBuiltinResources();
    return ok;
}

// A file whose header is refused gets one error naming it and the reason, so
// that a damaged level or asset file is not taken for a missing one.
static bool RefuseHeader(const std::string& path, const std::string& reason)
{
    ErrorString(Format("The file '%s' is not a readable serialized file: %s.", path.c_str(), reason.c_str()));
    return false;
}

// Stored size of one object-table entry with 4-byte path ids.
static const uint32_t kObjectEntrySize = 4 + 4 + 4 + 4 + 2 + 2;
// Metadata from this size on has its object table read straight into the
// table's entries (smaller metadata is read whole, in one read), when the
// table starts within the metadata's first kMetadataLead bytes.
static const uint32_t kTableInPlaceMinimum = 65536;
static const uint32_t kMetadataLead = 4096;

// Where the object table starts in metadata of this byte order whose first
// bytes are `lead`, and its row count: false (nothing logged) unless the
// fields before it lie in those bytes, the file stores no type trees and its
// rows have 4-byte path ids, the table that is laid out as its entries are.
// The metadata's parse checks all of these fields again.
static bool FindPlainObjectTable(const uint8_t* lead, uint32_t size, uint32_t version, uint32_t& tableAt, int32_t& rows)
{
    MetadataReader in(lead, size, false);
    if (version >= 7)
        in.ReadString();
    if (version >= 8)
        in.ReadInt32();
    if (in.ReadInt32() != 0)
        return false;
    if (version >= 7 && in.ReadInt32() != 0)
        return false;
    rows = in.ReadInt32();
    tableAt = in.GetPosition();
    return !in.HasFailed() && rows > 0;
}

bool SerializedFile::ReadHeader()
{
    m_DenseRows = 0;
    const uint32_t length = m_Reader->GetFileLength();
    if (length < kSerializedFileHeaderSize || m_ReadOffset > length - kSerializedFileHeaderSize)
        return RefuseHeader(m_PathName, "it is shorter than its header");

    // The header with the bytes after it, as far as the file holds them:
    // the metadata of the current layout starts there, so its first bytes
    // (or the whole of a small one) come with the header's read, one system
    // read less for every file opened. A read that fails is made again for
    // the header alone, so that a file is refused as it was.
    uint8_t first[kSerializedFileHeaderSize + kMetadataLead];
    uint32_t firstBytes = uint32_t(std::min<uint64_t>(sizeof(first), uint64_t(length) - m_ReadOffset));
    if (!m_Reader->DirectRead(first, m_ReadOffset, firstBytes))
    {
        firstBytes = 0;
        if (!m_Reader->DirectRead(first, m_ReadOffset, kSerializedFileHeaderSize))
            return RefuseHeader(m_PathName, "its header cannot be read");
    }
    const uint8_t* const header = first;
    // Bytes of the file from `position` (from the read offset): copied from
    // the first read when it holds them, else read.
    const auto readAt = [&](uint8_t* dst, uint32_t position, uint32_t size)
    {
        if (uint64_t(position) + size <= firstBytes)
        {
            std::memcpy(dst, first + position, size);
            return true;
        }
        return m_Reader->DirectRead(dst, m_ReadOffset + position, size);
    };
    MetadataReader headerReader(header, kSerializedFileHeaderSize, true);
    uint32_t metadataSize = headerReader.ReadUInt32();
    uint32_t fileSize = headerReader.ReadUInt32();
    uint32_t version = headerReader.ReadUInt32();
    uint32_t dataOffset = headerReader.ReadUInt32();

    if (metadataSize == 0xFFFFFFFFu)
        return RefuseHeader(m_PathName, "its metadata size is invalid");
    if (version <= 1 || version > kSerializedFileVersion)
        return RefuseHeader(m_PathName, Format("its format version %u is not supported", version));
    m_FormatVersion = version;

    uint64_t available = uint64_t(length) - m_ReadOffset;
    uint32_t metadataPosition, metadataLength, objectLimit;
    uint8_t endianness;
    if (version == kSerializedFileVersion)
    {
        if (uint64_t(fileSize) > available || dataOffset > fileSize)
            return RefuseHeader(m_PathName, "its sizes run past the end of the file");
        // Added, not subtracted: a file size below the header's own would
        // wrap round and let any metadata size through.
        if (uint64_t(metadataSize) + kSerializedFileHeaderSize > uint64_t(fileSize))
            return RefuseHeader(m_PathName, "its metadata runs past the end of the file");
        metadataPosition = kSerializedFileHeaderSize;
        metadataLength = metadataSize;
        endianness = header[16];
        objectLimit = fileSize;
    }
    else
    {
        if (metadataSize == 0 || uint64_t(fileSize) > available || metadataSize > fileSize)
            return RefuseHeader(m_PathName, "its sizes run past the end of the file");
        uint32_t p = fileSize - metadataSize;
        if (!m_Reader->DirectRead(&endianness, m_ReadOffset + p, 1))
            return RefuseHeader(m_PathName, "its metadata cannot be read");
        metadataPosition = p + 1;
        metadataLength = metadataSize - 1;
        dataOffset = 0;
        objectLimit = p;
    }
    if (endianness > 1)
        return RefuseHeader(m_PathName, Format("its byte-order mark %u is neither 0 nor 1", unsigned(endianness)));
    m_Swapped = endianness == 1;

    // The metadata is bounded by the file size checked above, so this never
    // allocates more than the file holds.
    // Not zero-filled first: the read either fills it or refuses the file.
    std::unique_ptr<uint8_t[]> metadata;
    uint32_t parsedLength = metadataLength;
    TableInPlace inPlace = {0, 0, false};
    if (!m_Swapped && metadataLength >= kTableInPlaceMinimum)
    {
        // Mostly the metadata of a large file is its object table, stored
        // as the table's entries are laid out: the table is read straight
        // into its entries, and only the bytes before and after it are read
        // into the buffer the metadata is parsed from.
        metadata.reset(new uint8_t[kMetadataLead]);
        if (!readAt(metadata.get(), metadataPosition, kMetadataLead))
            return RefuseHeader(m_PathName, "its metadata cannot be read");
        uint32_t tableAt;
        int32_t rows;
        if (FindPlainObjectTable(metadata.get(), kMetadataLead, version, tableAt, rows) &&
            uint64_t(rows) * kObjectEntrySize <= metadataLength - tableAt)
        {
            const uint32_t tableBytes = uint32_t(rows) * kObjectEntrySize;
            const uint32_t after = metadataLength - tableAt - tableBytes;
            std::unique_ptr<uint8_t[]> joined(new uint8_t[tableAt + after]);
            std::memcpy(joined.get(), metadata.get(), tableAt);
            m_Objects.clear();
            m_Objects.resize(size_t(rows));
            inPlace.bytes = tableBytes;
            inPlace.position = m_ReadOffset + metadataPosition + tableAt;
            if (!ReadTableInPlace(inPlace.position, dataOffset, objectLimit, inPlace.bad) ||
                (after && !m_Reader->DirectRead(joined.get() + tableAt, inPlace.position + tableBytes, after)))
            {
                m_Objects.clear();
                return RefuseHeader(m_PathName, "its metadata cannot be read");
            }
            metadata = std::move(joined);
            parsedLength = tableAt + after;
        }
        else
            metadata.reset();
    }
    if (!metadata)
    {
        metadata.reset(new uint8_t[metadataLength]);
        if (metadataLength && !readAt(metadata.get(), metadataPosition, metadataLength))
            return RefuseHeader(m_PathName, "its metadata cannot be read");
    }
    if (!ParseMetadata(metadata.get(), parsedLength, dataOffset, objectLimit, inPlace))
    {
        ErrorString(Format("Failed to read file '%s' because it is corrupted.", m_Reader->GetPathName().c_str()));
        m_Objects.clear();
        m_Externals.clear();
        m_TypeRecords.clear();
        NoteDenseTable();
        return false;
    }
    NoteDenseTable();
    return true;
}

// A type or class id stored as kRetiredClassID is read as kItsClassID.
static const int32_t kRetiredClassID = 1012;
static const int32_t kItsClassID = 1011;

namespace
{
enum ObjectRowResult
{
    kObjectRowsDecoded,
    kObjectRowBadPathID,
    kObjectRowBad
};

template <bool Swapped> inline uint32_t ObjectRowWord(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return Swapped ? __builtin_bswap32(v) : v;
}

template <bool Swapped> inline uint16_t ObjectRowHalf(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return Swapped ? __builtin_bswap16(v) : v;
}

// The object table's rows, checked and stored in order into `out` (sized
// to the row count): one loop per byte order and path-id width, so that the
// loop itself tests neither. A row that fails stops the decoding; a bad
// path id is handed back for the message.
template <bool Swapped, bool LongIDs>
ObjectRowResult DecodeObjectRows(const uint8_t* table, int32_t count, uint32_t dataOffset, uint32_t objectLimit,
                                 SerializedObjectTable& out, int64_t& badPathID, int32_t first = 0,
                                 int32_t previous = 0 /* path ids are at least 1 */)
{
    constexpr size_t kRowSize = kObjectEntrySize + (LongIDs ? 4 : 0);
    for (int32_t i = first; i < count; ++i)
    {
        const uint8_t* row = table + size_t(i) * kRowSize;
        int64_t pathID;
        if (LongIDs)
        {
            const uint64_t low = ObjectRowWord<Swapped>(row + (Swapped ? 4 : 0));
            const uint64_t high = ObjectRowWord<Swapped>(row + (Swapped ? 0 : 4));
            pathID = int64_t((high << 32) | low);
            row += 8;
        }
        else
        {
            pathID = int32_t(ObjectRowWord<Swapped>(row));
            row += 4;
        }
        if (!IsValidSerializedPathID(pathID))
        {
            badPathID = pathID;
            return kObjectRowBadPathID;
        }
        const int32_t byteStart = int32_t(ObjectRowWord<Swapped>(row));
        const int32_t byteSize = int32_t(ObjectRowWord<Swapped>(row + 4));
        int32_t typeID = int32_t(ObjectRowWord<Swapped>(row + 8));
        int16_t classID = int16_t(ObjectRowHalf<Swapped>(row + 12));
        const int16_t destroyed = int16_t(ObjectRowHalf<Swapped>(row + 14));
        if (byteStart < 0 || byteSize < 0)
            return kObjectRowBad;
        const int64_t start = int64_t(byteStart) + dataOffset;
        if (start + byteSize > int64_t(objectLimit) || start > INT32_MAX)
            return kObjectRowBad;
        if (typeID == kRetiredClassID)
            typeID = kItsClassID;
        if (classID == kRetiredClassID)
            classID = kItsClassID;
        // Lookups are binary searches: the table must be in path-id order.
        if (int32_t(pathID) <= previous)
            return kObjectRowBad;
        previous = int32_t(pathID);
        SerializedObjectEntry& entry = out[size_t(i)];
        entry.pathID = int32_t(pathID);
        entry.byteStart = int32_t(start);
        entry.byteSize = byteSize;
        entry.typeID = typeID;
        entry.classID = classID;
        entry.destroyed = destroyed;
    }
    return kObjectRowsDecoded;
}

// The common table (this machine's byte order, 4-byte path ids), whose rows
// are laid out as the entries are: each row is copied whole and its start
// and class ids completed in place, with no branch per row on its checks:
// the checks of all rows are gathered and tested once at the end. A table that fails any of them is decoded again
// from its first row by the row-by-row loop above, so a bad table is
// refused exactly as that loop refuses it (the same row, the same message).
//
// The gathered checks are those of that loop, less two that follow from
// the rest: path ids strictly increase from above 0, so only the last one
// can be the highest; and in a file of less than 2 GB an object that ends
// inside it also starts below 2 GB. A larger file takes the loop above.
//
// A table read straight into its entries (InPlace: `table` is the entries'
// storage) needs no copy, and each row's fields are read before its entry's
// are written; a bad one is read again as stored before that loop decodes
// it (DecodeNativeObjectRowsInPlace). `bad` is set when any check fails.
static_assert(sizeof(SerializedObjectEntry) == kObjectEntrySize, "an entry is laid out as a stored row");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "unswapped rows are in this machine's byte order");

// The rows [first, end) of the table, carried on from the rows before them
// (`previousPathID`, the last one's path id, 0 before the first row;
// `anyBad`, whether any earlier row failed), so that a table read in parts
// is checked part by part as each arrives.
template <bool InPlace>
void DecodeNativeObjectRowsPart(const uint8_t* table, int32_t first, int32_t end, uint32_t dataOffset,
                                uint32_t objectLimit, SerializedObjectEntry* entries, int32_t& previousPathID,
                                bool& anyBadSoFar)
{
    const int64_t limit = int64_t(objectLimit) - int64_t(dataOffset);
    int32_t previous = previousPathID;
    bool anyBad = false;
    // The furthest end of the part's objects, compared with the limit once.
    int64_t furthest = 0;
    const uint8_t* row = table + size_t(first) * kObjectEntrySize;
    const uint8_t* const rowsEnd = table + size_t(end) * kObjectEntrySize;
    SerializedObjectEntry* entry = entries + first;
    // Four rows a turn: the loop's own steps are a fifth of a row's work.
#pragma GCC unroll 4
    for (; row != rowsEnd; row += kObjectEntrySize, ++entry)
    {
        // The checks read the row, not the entry just written: a load from
        // a wide store that crosses a cache line waits for it to land.
        if (!InPlace)
            std::memcpy(entry, row, kObjectEntrySize);
        const int32_t pathID = int32_t(ObjectRowWord<false>(row));
        const uint32_t byteStart = ObjectRowWord<false>(row + 4);
        const uint32_t byteSize = ObjectRowWord<false>(row + 8);
        // The start and size taken unsigned: a negative one is then 2 GB or
        // more, past the limit (itself below 2 GB), so the furthest sum
        // checks that all are non-negative and that every object ends
        // inside the file.
        anyBad |= pathID <= previous;
        furthest = std::max(furthest, int64_t(uint64_t(byteStart) + byteSize));
        previous = pathID;
        entry->byteStart = int32_t(byteStart + dataOffset);
        // Rows of the retired class are rare: one test of both ids.
        const int32_t typeID = int32_t(ObjectRowWord<false>(row + 12));
        const int16_t classID = int16_t(ObjectRowHalf<false>(row + 16));
        if (__builtin_expect((typeID == kRetiredClassID) | (classID == kRetiredClassID), 0))
        {
            if (typeID == kRetiredClassID)
                entry->typeID = kItsClassID;
            if (classID == kRetiredClassID)
                entry->classID = kItsClassID;
        }
    }
    anyBad |= furthest > limit;
    previousPathID = previous;
    anyBadSoFar |= anyBad;
}

template <bool InPlace>
void DecodeNativeObjectRowsOnce(const uint8_t* table, int32_t count, uint32_t dataOffset, uint32_t objectLimit,
                                SerializedObjectTable& out, bool& bad)
{
    int32_t previous = 0;
    bool anyBad = false;
    DecodeNativeObjectRowsPart<InPlace>(table, 0, count, dataOffset, objectLimit, out.data(), previous, anyBad);
    bad = anyBad || previous > kMaxSerializedPathID;
}

ObjectRowResult DecodeNativeObjectRows(const uint8_t* table, int32_t count, uint32_t dataOffset, uint32_t objectLimit,
                                       SerializedObjectTable& out, int64_t& badPathID)
{
    bool bad = objectLimit > uint32_t(INT32_MAX);
    if (!bad)
        DecodeNativeObjectRowsOnce<false>(table, count, dataOffset, objectLimit, out, bad);
    if (__builtin_expect(bad, 0))
        return DecodeObjectRows<false, false>(table, count, dataOffset, objectLimit, out, badPathID);
    return kObjectRowsDecoded;
}

// The same for a table read straight into its entries from `position` of
// `source` and checked as it was read (`bad`: whether any check failed, see
// ReadTableInPlace): a table that failed a check is read again from there
// and decoded row by row (each row read whole before its entry is written),
// so that it is refused as a table read into the metadata is.
ObjectRowResult DecodeNativeObjectRowsInPlace(SerializedObjectTable& out, bool bad, uint32_t dataOffset,
                                              uint32_t objectLimit, int64_t& badPathID, CacheReaderBase& source,
                                              uint32_t position)
{
    const int32_t count = int32_t(out.size());
    uint8_t* const rows = reinterpret_cast<uint8_t*>(out.data());
    if (__builtin_expect(!bad, 1))
        return kObjectRowsDecoded;
    if (!source.DirectRead(rows, position, uint32_t(count) * kObjectEntrySize))
        return kObjectRowBad;
    return DecodeObjectRows<false, false>(rows, count, dataOffset, objectLimit, out, badPathID);
}
} // namespace

// The table is read into its entries in parts of kTableReadPart bytes, each
// checked and completed while it is still in the processor's cache, rather
// than read whole and then walked again from memory: a table of a million
// objects (20 MB) outgrows the cache before its checks reach it. Parts this
// large add a system call for every megabyte, next to nothing.
static const uint32_t kTableReadPart = 1024 * 1024;
// From this size on (about 400,000 objects), the job system's workers read
// and check the table's parts beside the reading thread, each taking the
// next part. One thread moves the file cache's pages into a table at about
// 4.5 GB/s here, a fixed cost of the system read, whatever the size of its
// parts; four threads sharing the memory bus move them more than twice as
// fast. Smaller tables are read in well under a millisecond by the reading
// thread alone.
static const uint32_t kTableSharedMinimum = 8 * 1024 * 1024;

namespace
{
// One part of a table read by several threads: whether its read succeeded,
// whether a check of its own rows failed, and its first and last path ids,
// which the parts' bounds are checked with once all are read.
struct SharedTablePart
{
    bool read;
    bool bad;
    int32_t firstPathID;
    int32_t lastPathID;
};

struct SharedTableRead
{
    CacheReaderBase* source;
    SerializedObjectEntry* entries;
    int32_t count;
    int32_t rowsAPart;
    uint32_t position;
    uint32_t dataOffset;
    uint32_t objectLimit;
    SharedTablePart* parts;
    std::atomic<int32_t> next{0};
};

// A job: reads and checks the next part nobody has taken. Each part is
// checked from a path id of 0, which every valid id is above, so a part's
// checks do not wait for the part before it.
int ReadNextTablePart(void* userData)
{
    SharedTableRead& table = *static_cast<SharedTableRead*>(userData);
    const int32_t index = table.next.fetch_add(1, std::memory_order_relaxed);
    const int32_t first = index * table.rowsAPart;
    const int32_t end = std::min(table.count, first + table.rowsAPart);
    SharedTablePart& part = table.parts[index];
    part.read = table.source->DirectRead(table.entries + first,
                                         table.position + uint32_t(first) * kObjectEntrySize,
                                         uint32_t(end - first) * kObjectEntrySize);
    if (!part.read)
        return 0;
    int32_t previous = 0;
    bool bad = false;
    DecodeNativeObjectRowsPart<true>(reinterpret_cast<const uint8_t*>(table.entries), first, end, table.dataOffset,
                                     table.objectLimit, table.entries, previous, bad);
    part.firstPathID = table.entries[first].pathID;
    part.lastPathID = previous;
    part.bad = bad;
    return 0;
}
} // namespace

bool SerializedFile::ReadSharedTable(uint32_t position, uint32_t dataOffset, uint32_t objectLimit, bool& read,
                                     bool& bad)
{
    JobScheduler* scheduler = GetJobScheduler();
    const int32_t count = int32_t(m_Objects.size());
    if (!scheduler || scheduler->GetWorkerCount() == 0 || uint64_t(count) * kObjectEntrySize < kTableSharedMinimum)
        return false;
    // On one processor the workers would only take turns with this thread.
    if (!MayRunOnSeveralProcessors())
        return false;
    const int32_t rowsAPart = int32_t(kTableReadPart / kObjectEntrySize);
    const int32_t partCount = (count + rowsAPart - 1) / rowsAPart;
    // With every group in use, this thread reads the table alone.
    const int group = scheduler->TryClaimGroup(partCount);
    if (group < 0)
        return false;
    std::unique_ptr<SharedTablePart[]> parts(new SharedTablePart[size_t(partCount)]);
    SharedTableRead table;
    table.source = m_Reader.get();
    table.entries = m_Objects.data();
    table.count = count;
    table.rowsAPart = rowsAPart;
    table.position = position;
    table.dataOffset = dataOffset;
    table.objectLimit = objectLimit;
    table.parts = parts.get();
    const bool submitted = scheduler->AddJobs(group, &ReadNextTablePart, &table, partCount);
    // Frees the group, running on this thread whatever jobs no worker took.
    scheduler->CompleteGroup(group);
    if (!submitted)
        return false;
    read = true;
    bool anyBad = false;
    for (int32_t k = 0; k < partCount; ++k)
    {
        const SharedTablePart& part = parts[size_t(k)];
        if (!part.read)
        {
            read = false;
            return true;
        }
        anyBad |= part.bad | (k > 0 && part.firstPathID <= parts[size_t(k - 1)].lastPathID);
    }
    bad = anyBad || parts[size_t(partCount - 1)].lastPathID > kMaxSerializedPathID;
    return true;
}

bool SerializedFile::ReadTableInPlace(uint32_t position, uint32_t dataOffset, uint32_t objectLimit, bool& bad)
{
    const int32_t count = int32_t(m_Objects.size());
    SerializedObjectEntry* const entries = m_Objects.data();
    const int32_t rowsAPart = int32_t(kTableReadPart / kObjectEntrySize);
    // A file of 2 GB or more takes the row-by-row decoder (its checks need
    // 64-bit starts); its table is read whole.
    bad = objectLimit > uint32_t(INT32_MAX);
    bool read = false;
    if (!bad && ReadSharedTable(position, dataOffset, objectLimit, read, bad))
        return read;
    int32_t previous = 0;
    bool anyBad = false;
    for (int32_t first = 0; first < count;)
    {
        const int32_t end = bad ? count : std::min(count, first + rowsAPart);
        if (!m_Reader->DirectRead(entries + first, position + uint32_t(first) * kObjectEntrySize,
                                  uint32_t(end - first) * kObjectEntrySize))
            return false;
        if (!bad)
            DecodeNativeObjectRowsPart<true>(reinterpret_cast<const uint8_t*>(entries), first, end, dataOffset,
                                             objectLimit, entries, previous, anyBad);
        first = end;
    }
    bad = bad || anyBad || previous > kMaxSerializedPathID;
    return true;
}

bool SerializedFile::ParseMetadata(const uint8_t* data, uint32_t size, uint32_t dataOffset, uint32_t objectLimit,
                                   const TableInPlace& inPlace)
{
    MetadataReader in(data, size, m_Swapped);
    const uint32_t version = m_FormatVersion;

    if (version >= 7)
        m_EngineVersion = in.ReadString();
    if (version >= 8)
    {
        m_BuildTarget = in.ReadInt32();
        if (in.HasFailed())
            return false;
        if (m_BuildTarget != kSerializedFileBuildTarget)
        {
            ErrorString(Format("The file can not be loaded because it was created for another build target that is "
                               "not compatible with this platform.\nPlease make sure to build asset bundles using "
                               "the build target platform that it is used by.\nFile's Build target is: %d\n",
                               m_BuildTarget));
            return false;
        }
    }

    int32_t typeTreeCount = in.ReadInt32();
    if (in.HasFailed() || typeTreeCount < 0 || uint64_t(typeTreeCount) * 8 > in.Remaining())
        return false;
    if (typeTreeCount != 0)
    {
        WarningString("Serialized file contains typetrees but the target can't use them. Will ignore typetrees.");
        // The trees are read (and kept only to check object sizes against)
        // so that the fields after them are found.
        for (int32_t i = 0; i < typeTreeCount; ++i)
        {
            SerializedTypeRecord record;
            record.classID = in.ReadInt32();
            record.tree.reset(new TypeTree());
            if (in.HasFailed() || !ReadTypeTree(in, *record.tree))
                return false;
            m_TypeRecords.push_back(std::move(record));
        }
    }

    bool longIDs = false;
    if (version >= 7)
        longIDs = in.ReadInt32() != 0;

    int32_t objectCount = in.ReadInt32();
    const uint32_t entrySize = kObjectEntrySize + (longIDs ? 4 : 0);
    if (in.HasFailed() || objectCount < 0 || uint64_t(objectCount) * entrySize > in.Remaining() + inPlace.bytes)
        return false;
    int64_t badPathID = 0;
    const bool swapped = m_Swapped;
    ObjectRowResult result;
    if (inPlace.bytes)
    {
        // The rows are the entries, as stored (the fields before them, read
        // again here, are those the table was found after).
        if (swapped || longIDs || uint64_t(objectCount) * entrySize != inPlace.bytes)
            return false;
        result = DecodeNativeObjectRowsInPlace(m_Objects, inPlace.bad, dataOffset, objectLimit, badPathID, *m_Reader,
                                               inPlace.position);
    }
    else
    {
        // The whole table was checked to lie inside the metadata: its rows are
        // decoded straight from the bytes.
        const uint8_t* table = in.TakeBytes(uint32_t(objectCount) * entrySize);
        if (!table && objectCount != 0)
            return false;
        // Each row is decoded once into its entry (a failure leaves the table
        // to the caller, which clears it).
        m_Objects.clear();
        m_Objects.resize(size_t(objectCount));
        if (swapped)
            result =
                longIDs
                    ? DecodeObjectRows<true, true>(table, objectCount, dataOffset, objectLimit, m_Objects, badPathID)
                    : DecodeObjectRows<true, false>(table, objectCount, dataOffset, objectLimit, m_Objects, badPathID);
        else
            result =
                longIDs
                    ? DecodeObjectRows<false, true>(table, objectCount, dataOffset, objectLimit, m_Objects, badPathID)
                    : DecodeNativeObjectRows(table, objectCount, dataOffset, objectLimit, m_Objects, badPathID);
    }
    if (result == kObjectRowBadPathID)
    {
        ErrorString(Format("The file '%s' holds an object with path id %lld, outside 1 to %d.", m_PathName.c_str(),
                           (long long)badPathID, kMaxSerializedPathID));
        return false;
    }
    if (result != kObjectRowsDecoded)
        return false;

    if (!m_Objects.empty() && typeTreeCount == 0 && !IsBuiltinResources())
    {
        const std::string& text = m_EngineVersion;
        size_t newline = text.find('\n');
        bool ok = newline != std::string::npos ? text.compare(newline + 1, std::string::npos, "1") == 0
                                               : text == kSerializedFileEngineVersion;
        if (!ok)
        {
            ErrorString(Format("Invalid serialized file version. File: \"%s\". Expected version: 4.3.1f1. Actual "
                               "version: %s.",
                               m_PathName.c_str(), text.c_str()));
            return false;
        }
    }

    int32_t externalsCount = in.ReadInt32();
    // Every external takes at least its identifier (four GUID words and the
    // type) from version 5 on, before that its path name's zero byte.
    const uint64_t externalSize = version >= 5 ? 20 : 1;
    if (in.HasFailed() || externalsCount < 0 || uint64_t(externalsCount) * externalSize > in.Remaining())
        return false;
    m_Externals.reserve(size_t(externalsCount));
    for (int32_t i = 0; i < externalsCount; ++i)
    {
        FileIdentifier identifier;
        if (version >= 6)
            in.ReadString();
        if (version >= 5)
        {
            for (uint32_t& word : identifier.guid)
                word = in.ReadUInt32();
            identifier.type = in.ReadInt32();
        }
        identifier.pathName = in.ReadString();
        if (in.HasFailed())
            return false;
        m_Externals.push_back(identifier);
    }
    if (version >= 5)
        in.ReadString();
    return !in.HasFailed();
}

bool SerializedFile::ReadRange(uint32_t position, uint32_t size, uint8_t* dst)
{
    if (size == 0)
        return true;
    const uint32_t length = m_Reader->GetFileLength();
    if (position > length || size > length - position)
        return false;
    const uint32_t blockSize = uint32_t(m_Reader->GetCacheSize());
    // Long reads go around the cache in one direct read.
    if (size >= 2 * blockSize)
        return m_Reader->DirectRead(dst, position, size);
    while (size)
    {
        int32_t block = int32_t(position / blockSize);
        uint8_t *begin, *end;
        m_Reader->LockCacheBlock(block, &begin, &end);
        uint32_t inBlock = position - uint32_t(block) * blockSize;
        if (!begin || begin + inBlock >= end)
        {
            m_Reader->UnlockCacheBlock(block);
            return false;
        }
        uint32_t n = std::min<uint32_t>(size, uint32_t(end - begin) - inBlock);
        std::memcpy(dst, begin + inBlock, n);
        m_Reader->UnlockCacheBlock(block);
        dst += n;
        position += n;
        size -= n;
    }
    return true;
}

// FindEntry's look-up in a table whose path ids have gaps, out of line:
// an entry at its dense position, else a binary search.
__attribute__((noinline)) static const SerializedObjectEntry*
SearchEntry(const SerializedObjectTable& objects, int32_t pathID)
{
    // The table is in strictly increasing path-id order, so an entry found
    // at its dense position is the one a binary search would find (a path
    // id below the first wraps round to a huge offset).
    if (!objects.empty())
    {
        const uint64_t guess = uint64_t(int64_t(pathID) - objects.front().pathID);
        if (guess < objects.size() && objects[size_t(guess)].pathID == pathID)
            return &objects[size_t(guess)];
    }
    auto it = std::lower_bound(objects.begin(), objects.end(), pathID,
                               [](const SerializedObjectEntry& e, int32_t id) { return e.pathID < id; });
    return it != objects.end() && it->pathID == pathID ? &*it : nullptr;
}

// Path ids strictly increase down the table (its decoding refuses a table
// where they do not), so they run without a gap exactly when the last is
// the first plus the rows less one.
void SerializedFile::NoteDenseTable()
{
    m_DenseRows = 0;
    if (!m_Objects.empty() &&
        int64_t(m_Objects.back().pathID) - m_Objects.front().pathID == int64_t(m_Objects.size()) - 1)
    {
        m_DenseFirstPathID = m_Objects.front().pathID;
        m_DenseRows = uint32_t(m_Objects.size());
    }
}

inline const SerializedObjectEntry* SerializedFile::FindEntry(int32_t pathID) const
{
    // A path id below the first wraps round to a huge offset.
    const uint32_t offset = uint32_t(pathID) - uint32_t(m_DenseFirstPathID);
    if (offset < m_DenseRows)
        return m_Objects.data() + offset;
    return SearchEntry(m_Objects, pathID);
}

bool SerializedFile::IsAvailable(int32_t pathID) const
{
    const SerializedObjectEntry* entry = FindEntry(pathID);
    return entry && !entry->destroyed;
}

int32_t SerializedFile::GetClassID(int32_t pathID) const
{
    const SerializedObjectEntry* entry = FindEntry(pathID);
    return entry ? entry->classID : -1;
}

void SerializedFile::GetAllFileIDs(std::vector<int32_t>& out) const
{
    for (const SerializedObjectEntry& entry : m_Objects)
    {
        if (entry.destroyed)
            continue;
        const ClassRecord* record = FindClassRecord(entry.classID);
        if (record && record->factory)
            out.push_back(entry.pathID);
    }
}

int32_t SerializedFile::GetHighestID() const
{
    return m_Objects.empty() ? 0 : m_Objects.back().pathID;
}

bool SerializedFile::MarkDestroyed(int32_t pathID)
{
    m_Dirty = true;
    auto it = std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID,
                               [](const SerializedObjectEntry& e, int32_t id) { return e.pathID < id; });
    if (it != m_Objects.end() && it->pathID == pathID)
    {
        it->destroyed = 1;
        return true;
    }
    SerializedObjectEntry entry{};
    entry.pathID = pathID;
    entry.destroyed = 1;
    m_Objects.insert(it, entry);
    NoteDenseTable();
    return false;
}

static void DiscardObject(Object* object, ObjectCreationMode mode)
{
    if (mode == kCreateObjectDontRegister)
        Object::DestroyAndFree(object);
    else if (mode == kCreateObjectLockHeld)
        DeleteObjectUnlocked(object);
    else
        DeleteObject(object);
}

// An object read while the file's cursor is in use (from inside another
// object's read): a cursor of its own over the same block cache.
__attribute__((noinline)) bool SerializedFile::ReadWithOwnCursor(Object& object, uint32_t start, uint32_t size,
                                                                 uint32_t options, int32_t& consumed)
{
    CachedReader cache(*m_Reader, start, size);
    cache.SetResourceImages(m_Images);
    BinaryStreamReader reader(cache, options);
    object.ReadBinary(reader);
    const bool readOk = !cache.HasFailed();
    consumed = int32_t(cache.End() - start);
    return readOk;
}

// An object whose file stores a type tree of its class: read straight when
// the tree is the object's own layout, else carried over field by field
// (renamed fields from their old names). The entry was checked against the
// file size when the table was read, so the buffer is never larger than the
// file.
__attribute__((noinline)) bool SerializedFile::ReadStoredLayout(Object& object, const TypeTree& storedTree,
                                                                const SerializedObjectEntry& entry, uint32_t start,
                                                                uint32_t options, int32_t& consumed,
                                                                int32_t& expectedSize)
{
    TypeTree current;
    GenerateTypeTree(object, current, 0);
    if (TypeTreesEqual(storedTree, current))
        return ReadWithOwnCursor(object, start, uint32_t(entry.byteSize), options, consumed);

    dynamic_array<uint8_t> bytes(kMemSerialization);
    bytes.resize(size_t(entry.byteSize));
    if (!ReadRange(start, uint32_t(entry.byteSize), bytes.data()))
        return false;
    TypeTreeValue stored, converted;
    size_t position = 0;
    dynamic_array<uint8_t> defaults(kMemSerialization);
    WriteObjectToVector(object, defaults, 0);
    size_t defaultPosition = 0;
    if (!ReadTypeTreeValue(storedTree, bytes.data(), bytes.size(), position, stored) || position != bytes.size() ||
        !ReadTypeTreeValue(current, defaults.data(), defaults.size(), defaultPosition, converted))
        return false;
    ConvertTypeTreeValue(ClassIDToName(entry.classID).c_str(), stored, converted);
    std::vector<uint8_t> out;
    WriteTypeTreeValue(converted, out);
    bytes.assign(out.begin(), out.end());
    expectedSize = int32_t(out.size());
    CachedReader cache(bytes.data(), bytes.size(), m_PathName.c_str());
    cache.SetResourceImages(m_Images);
    BinaryStreamReader reader(cache, options);
    object.ReadBinary(reader);
    const bool readOk = !cache.HasFailed();
    consumed = int32_t(cache.End());
    return readOk;
}

// The stored type tree of an object's class, or null; false (logged) when
// a tree that fixes its size disagrees with the object's bytes, or the
// fields would be read from the wrong places.
__attribute__((noinline)) bool SerializedFile::FindStoredTree(const SerializedObjectEntry& entry, int32_t pathID,
                                                              const TypeTree*& storedTree) const
{
    storedTree = nullptr;
    for (const SerializedTypeRecord& record : m_TypeRecords)
    {
        if (record.classID != entry.classID)
            continue;
        storedTree = record.tree.get();
        if (record.tree->m_ByteSize < 0)
            continue;
        if (record.tree->m_ByteSize != entry.byteSize)
        {
            ErrorString(Format("The type tree of class %d in file '%s' describes %d bytes but object %d holds %d "
                               "bytes; the object is not loaded.",
                               entry.classID, m_PathName.c_str(), record.tree->m_ByteSize, pathID, entry.byteSize));
            return false;
        }
    }
    return true;
}

// The messages of a read that went wrong, kept out of the read's own path.
__attribute__((noinline, cold)) static void ReportUnproducedClass(int classID)
{
    ErrorString("Could not produce class with ID " + std::to_string(classID));
}

__attribute__((noinline, cold)) void SerializedFile::ReportCorruptObject(const SerializedObjectEntry& entry,
                                                                         int32_t pathID) const
{
    ErrorString(Format("The data of object %d (class %d) in file '%s' is corrupted; the object is not "
                       "loaded.",
                       pathID, entry.classID, m_PathName.c_str()));
}

__attribute__((noinline, cold)) static void ReportMismatchedSize(int classID, int32_t consumed, int32_t expectedSize)
{
    if (classID == kScriptBehaviourClassID)
        ErrorString(Format("A script behaviour has a different serialization layout when loading. (Read %d "
                           "bytes but expected %d bytes)\nDid you #ifdef KORVA_EDITOR a section of your "
                           "serialized properties in any of your scripts?",
                           consumed, expectedSize));
    else
        ErrorString(Format("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected "
                           "%d bytes)",
                           ClassIDToName(classID).c_str(), consumed, expectedSize));
}

inline const uint8_t* SerializedFile::HeldBytes(uint32_t start, int32_t size) const
{
    const uint32_t offset = start - m_HeldStart;
    return offset < m_HeldValid && uint32_t(size) <= m_HeldValid - offset ? m_HeldBegin + offset : nullptr;
}

__attribute__((noinline)) void SerializedFile::TakeShortClass(int classID, int index, uint32_t tearDowns)
{
    m_Record = FindClassRecord(classID);
    // A class without a record is looked up again at its next object.
    m_ShortClassID = m_Record ? classID : kNoShortClass;
    m_ShortIndex = index;
    m_RecordTearDowns = tearDowns;
    // A size is learned only for a class with a fixed-size read.
    m_ShortFixedSize = -1;
    if (uint32_t(classID) < uint32_t(kClassIDCount) && m_FixedSizes)
    {
        const int32_t known = m_FixedSizes[size_t(index * kClassIDCount + classID)];
        if (known > 0)
            m_ShortFixedSize = known;
    }
}

void SerializedFile::ReadObject(int32_t pathID, int32_t instanceID, ObjectCreationMode mode, bool isPersistent,
                                Object*& object)
{
    const SerializedObjectEntry* entry = FindEntry(pathID);
    if (!entry || entry->destroyed)
        return;
    // Most reads are of a file in this machine's byte order that stores no
    // layouts, through the file's own cursor once the first read has made
    // it: that read alone is kept here, with what it needs of the file
    // worked out once when the file was opened. Everything else (and the
    // first read) takes the general path.
    if (__builtin_expect(!m_PlainReads || m_CursorBusy || !m_Cursor, 0))
    {
        ReadObjectInGeneral(*entry, pathID, instanceID, mode, isPersistent, object);
        return;
    }
    // The objects of a file mostly come in runs of one class: what the
    // last one's class is read with is kept and its class compared with
    // the entry's, so the arena's look-ups that depend on the record start
    // before the entry has arrived instead of after it.
    const int classID = entry->classID;
    const int index = mode == kCreateObjectDontRegister;
    const uint32_t tearDowns = g_ClassRegistryTearDowns.load(std::memory_order_relaxed);
    if (__builtin_expect(classID != m_ShortClassID || index != m_ShortIndex || tearDowns != m_RecordTearDowns, 0))
        TakeShortClass(classID, index, tearDowns);
    const bool produced = !object;
    if (produced)
    {
        object = CreateObjectFromClassRecord(m_Record, instanceID, kMemBaseObject, mode, m_Arena.get());
        if (!object)
        {
            ReportUnproducedClass(classID);
            return;
        }
    }
    object->SetPersistentFlag(isPersistent);
    const uint32_t start = m_ReadOffset + uint32_t(entry->byteStart);
    const int32_t size = entry->byteSize;
    // A class with a fixed-size read whose stored size this file's reads
    // have learned: one check that the object has that size, starts at a
    // 4-byte boundary and lies in the held block, then its fields are read
    // straight from the block, each bounded by the object's end.
    if (size == m_ShortFixedSize && (start & 3) == 0 && (produced || object->GetCachedClassID() == classID))
    {
        const uint8_t* at = HeldBytes(start, size);
        if (!at)
            at = HoldBlockOf(start, size);
        if (at)
        {
            m_CursorBusy = true;
            const bool whole = g_FixedSizeReads.entries[classID](
                *object, at, at + size, reinterpret_cast<uintptr_t>(at) - start, m_ObjectReadOptions[index]);
            m_CursorBusy = false;
            if (__builtin_expect(!whole, 0))
                RereadFixedSize(*entry, pathID, mode, object, produced);
            return;
        }
    }
    ReadThroughCursor(*entry, pathID, mode, object, produced);
}

int SerializedFile::ReadObjectRun(int32_t firstPathID, const int32_t* instanceIDs, int count, ObjectCreationMode mode,
                                  bool isPersistent, Object** objects)
{
    // Only a file whose objects ReadObject's short path reads, once its
    // cursor is made, and whose table has no gaps, so the run's rows follow
    // one another.
    const uint32_t first = uint32_t(firstPathID) - uint32_t(m_DenseFirstPathID);
    if (count <= 0 || !m_PlainReads || m_CursorBusy || !m_Cursor || first >= m_DenseRows)
        return 0;
    count = int(std::min<uint32_t>(uint32_t(count), m_DenseRows - first));
    const SerializedObjectEntry* rows = m_Objects.data() + first;
    const int classID = rows->classID;
    const int index = mode == kCreateObjectDontRegister;
    const uint32_t tearDowns = g_ClassRegistryTearDowns.load(std::memory_order_relaxed);
    if (classID != m_ShortClassID || index != m_ShortIndex || tearDowns != m_RecordTearDowns)
        TakeShortClass(classID, index, tearDowns);
    if (m_ShortClassID != classID || m_ShortFixedSize <= 0)
        return 0;
    const FixedSizeRunReadFunction read = FindFixedSizeRunRead(classID);
    if (!read)
        return 0;
    FixedSizeRun run;
    run.classID = classID;
    run.size = m_ShortFixedSize;
    run.record = m_Record;
    run.arena = m_Arena.get();
    run.mode = mode;
    run.isPersistent = isPersistent;
    run.options = m_ObjectReadOptions[index];
    run.readOffset = m_ReadOffset;
    int done = 0;
    while (done < count)
    {
        // The block of the next object, when the held one does not have it.
        const SerializedObjectEntry& next = rows[done];
        const uint32_t start = m_ReadOffset + uint32_t(next.byteStart);
        if (next.classID != classID || next.byteSize != run.size || next.destroyed)
            break;
        if (!HeldBytes(start, run.size) && !HoldBlockOf(start, run.size))
            break;
        run.rows = rows + done;
        run.instanceIDs = instanceIDs + done;
        run.objects = objects + done;
        run.count = count - done;
        run.heldStart = m_HeldStart;
        run.heldValid = m_HeldValid;
        run.heldBegin = m_HeldBegin;
        run.shortRead = false;
        m_CursorBusy = true;
        const int made = read(run);
        m_CursorBusy = false;
        done += made;
        if (__builtin_expect(run.shortRead, 0))
        {
            // As ReadObject: this object, and the class's later ones, by
            // the checked reader.
            const int last = done - 1;
            RereadFixedSize(rows[last], firstPathID + last, mode, objects[last], true);
            break;
        }
        if (made == 0)
            break;
    }
    return done;
}

// The checked read of an object through the file's cursor.
inline void SerializedFile::ReadThroughCursor(const SerializedObjectEntry& entry, int32_t pathID,
                                              ObjectCreationMode mode, Object*& object, bool produced)
{
    const uint32_t start = m_ReadOffset + uint32_t(entry.byteStart);
    const int32_t size = entry.byteSize;
    const int index = mode == kCreateObjectDontRegister;
    CachedReader& cursor = *m_Cursor;
    cursor.Reposition(start, uint32_t(size));
    m_CursorBusy = true;
    BinaryStreamReader reader(cursor, m_ObjectReadOptions[index]);
    object->ReadBinary(reader);
    m_CursorBusy = false;
    if (__builtin_expect(cursor.HasFailed(), 0))
    {
        ReportCorruptObject(entry, pathID);
        if (produced)
        {
            DiscardObject(object, mode);
            object = nullptr;
        }
        return;
    }
    const int32_t consumed = int32_t(cursor.GetPosition() - start);
    if (__builtin_expect(consumed != size, 0))
        ReportMismatchedSize(entry.classID, consumed, size);
    else if (uint32_t(entry.classID) < uint32_t(kClassIDCount) &&
             (!m_FixedSizes || m_FixedSizes[index * kClassIDCount + entry.classID] == 0))
        NoteCheckedRead(entry, start, consumed, index);
}

// The class read another number of bytes than its objects before, or asked
// for bytes past the object's end: its stored size is not fixed after all.
// The object is read again by the checked reader, which reports what it
// finds, and so are the class's later objects.
__attribute__((noinline, cold)) void SerializedFile::RereadFixedSize(const SerializedObjectEntry& entry, int32_t pathID,
                                                                     ObjectCreationMode mode, Object*& object,
                                                                     bool produced)
{
    m_FixedSizes[(mode == kCreateObjectDontRegister) * kClassIDCount + entry.classID] = -1;
    m_ShortClassID = kNoShortClass;
    ReadThroughCursor(entry, pathID, mode, object, produced);
}

__attribute__((noinline)) void SerializedFile::NoteCheckedRead(const SerializedObjectEntry& entry, uint32_t start,
                                                               int32_t consumed, int index)
{
    if (!m_FixedSizes)
        m_FixedSizes.reset(new int32_t[2 * kClassIDCount]());
    int32_t& known = m_FixedSizes[size_t(index * kClassIDCount + entry.classID)];
    const int32_t before = known;
    if (!FindFixedSizeRead(entry.classID) || consumed <= 0)
        known = -1;
    // Padding counts from the stream's start: a size learned at a 4-byte
    // boundary holds for every object that starts at one.
    else if ((start & 3) == 0)
        known = consumed;
    if (known != before)
        m_ShortClassID = kNoShortClass;
}

void SerializedFile::ReleaseHeldBlock()
{
    if (m_HeldBlock != -1 && m_Reader)
        m_Reader->UnlockCacheBlock(m_HeldBlock);
    m_HeldBlock = -1;
    m_HeldBegin = nullptr;
    m_HeldStart = m_HeldValid = 0;
}

__attribute__((noinline)) const uint8_t* SerializedFile::HoldBlockOf(uint32_t start, int32_t size)
{
    ReleaseHeldBlock();
    if (start >= m_Reader->GetFileLength())
        return nullptr;
    // The cursor lets go of its block too, so a pass through the file holds
    // one block, not a stale one beside it.
    if (m_Cursor)
        m_Cursor->End();
    const uint32_t blockSize = uint32_t(m_Reader->GetCacheSize());
    const int32_t block = int32_t(start / blockSize);
    uint8_t* end = nullptr;
    m_Reader->LockCacheBlock(block, &m_HeldBegin, &end);
    m_HeldBlock = block;
    m_HeldStart = uint32_t(block) * blockSize;
    m_HeldValid = m_HeldBegin ? uint32_t(end - m_HeldBegin) : 0;
    return HeldBytes(start, size);
}

void SerializedFile::ReleaseBlocks()
{
    if (m_CursorBusy)
        return;
    ReleaseHeldBlock();
    if (m_Cursor)
        m_Cursor->End();
    // Nor does the reader keep a window being read ahead for the pass.
    if (m_Reader)
        m_Reader->EndPass();
}

__attribute__((noinline)) void SerializedFile::ReadObjectInGeneral(const SerializedObjectEntry& entryRef,
                                                                   int32_t pathID, int32_t instanceID,
                                                                   ObjectCreationMode mode, bool isPersistent,
                                                                   Object*& object)
{
    const SerializedObjectEntry* entry = &entryRef;
    const TypeTree* storedTree = nullptr;
    if (!m_TypeRecords.empty() && !FindStoredTree(*entry, pathID, storedTree))
        return;

    bool produced = false;
    if (!object)
    {
        if (!m_Arena)
            m_Arena.reset(new ObjectArena);
        object = CreateObjectFromClassID(entry->classID, instanceID, kMemBaseObject, mode, m_Arena.get());
        if (!object)
        {
            ReportUnproducedClass(entry->classID);
            return;
        }
        produced = true;
    }
    object->SetPersistentFlag(isPersistent);

    if (!m_Swapped)
    {
        const uint32_t options = m_ObjectReadOptions[mode == kCreateObjectDontRegister];

        const uint32_t start = m_ReadOffset + uint32_t(entry->byteStart);
        int32_t expectedSize = entry->byteSize;
        int32_t consumed = 0;
        bool readOk = true;

        // The object's own layout is described only when the file stores
        // one to compare it with; data stored under another layout is
        // carried over field by field.
        if (storedTree)
            readOk = ReadStoredLayout(*object, *storedTree, *entry, start, options, consumed, expectedSize);
        else if (!m_CursorBusy)
        {
            // The object's fields are read straight through the file's block
            // cache; positions stay absolute, so padding lands where the
            // writer put it. The file's own cursor keeps the block it ended
            // in locked for the next object, which mostly starts in it.
            if (!m_Cursor)
            {
                m_Cursor.reset(new CachedReader(*m_Reader, start, uint32_t(entry->byteSize)));
                m_Cursor->SetResourceImages(m_Images);
                // The reads after this one take the path above, which
                // places the objects it makes in the file's arena.
                if (!m_Arena)
                    m_Arena.reset(new ObjectArena);
            }
            else
                m_Cursor->Reposition(start, uint32_t(entry->byteSize));
            m_CursorBusy = true;
            BinaryStreamReader reader(*m_Cursor, options);
            object->ReadBinary(reader);
            m_CursorBusy = false;
            readOk = !m_Cursor->HasFailed();
            consumed = int32_t(m_Cursor->GetPosition() - start);
        }
        else
            readOk = ReadWithOwnCursor(*object, start, uint32_t(entry->byteSize), options, consumed);
        if (!readOk)
        {
            ReportCorruptObject(*entry, pathID);
            if (produced)
            {
                DiscardObject(object, mode);
                object = nullptr;
            }
            return;
        }
        if (consumed != expectedSize)
            ReportMismatchedSize(entry->classID, consumed, expectedSize);
    }

    if (IsBuiltinResources())
        object->SetHideFlags(object->GetHideFlags() | 0xF);
}
