#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Serialize/CacheReaderBase.h"
#include "Runtime/Core/Serialize/TransferFlags.h"
#include "Runtime/Core/Serialize/TypeTree.h"

class Object;
class CachedReader;

// The newest file format this player reads and writes, and the engine version
// text its files carry.
enum
{
    kSerializedFileVersion = 9,
    kSerializedFileHeaderSize = 20,
    kSerializedFileBuildTarget = 9
};
extern const char* const kSerializedFileEngineVersion; // "4.3.1f1"

// Path ids an object of a file can have: positive (0 is the null
// reference), and small enough that twice the id is still an int32, as the
// instance ids made from them need. A file whose object table holds any
// other path id is refused.
const int32_t kMinSerializedPathID = 1;
const int32_t kMaxSerializedPathID = 0x3FFFFFFF;
inline bool IsValidSerializedPathID(int64_t pathID)
{
    return pathID >= kMinSerializedPathID && pathID <= kMaxSerializedPathID;
}

// One row of a file's object table. byteStart already includes the data
// offset (but not the read offset). A plain row: `SerializedObjectEntry
// entry{}` is all zeros, a default-initialised one is left unset (the
// table's rows are sized first and then written whole).
struct SerializedObjectEntry
{
    int32_t pathID;
    int32_t byteStart;
    int32_t byteSize;
    int32_t typeID;
    int16_t classID;
    int16_t destroyed;
};

// The storage of a file's object table: its rows are sized to the stored
// row count and then each written in full by the table's decoding, so they
// are left uninitialised when the table is sized (no fill of the whole
// table, which on a large file costs about as much as decoding it). Rows
// made one by one (an entry marked destroyed) are initialised as usual.
//
// A table of kPageAlignedTableBytes or more starts on a page: such a table
// is read from the file straight into its rows, and the kernel's copy runs
// at a tenth of its speed (1.7 against 15 GB/s, measured on the processors
// the player runs on) when the destination lies 1 to 31 bytes past the
// source's offset in a page. A table 44 bytes into the file, as a build
// writes it, met that in one heap block out of a few, and then its copy
// took a fifth of a 10,000-object load. From a page's start the copy is
// slow only for a table that starts in the last 31 bytes of a page.
static const size_t kPageAlignedTableBytes = 65536;
template <class T> struct UninitialisedOnResize : std::allocator<T>
{
    template <class U> struct rebind
    {
        typedef UninitialisedOnResize<U> other;
    };
    UninitialisedOnResize() = default;
    template <class U> UninitialisedOnResize(const UninitialisedOnResize<U>&) {}
    // A large table's rows start at the first page boundary of a system
    // block a page larger, whose address is kept in the word before them
    // (an aligned request of the system heap maps and faults in fresh pages
    // for every large table, where a plain one reuses what the last freed).
    T* allocate(size_t n)
    {
        if (n * sizeof(T) < kPageAlignedTableBytes)
            return std::allocator<T>::allocate(n);
        void* block = ::operator new(n * sizeof(T) + 4096);
        const uintptr_t rows = (reinterpret_cast<uintptr_t>(block) + 4096) & ~uintptr_t(4095);
        reinterpret_cast<void**>(rows)[-1] = block;
        return reinterpret_cast<T*>(rows);
    }
    void deallocate(T* at, size_t n)
    {
        if (n * sizeof(T) < kPageAlignedTableBytes)
            std::allocator<T>::deallocate(at, n);
        else
            ::operator delete(reinterpret_cast<void**>(at)[-1]);
    }
    template <class U> void construct(U* at) { ::new (static_cast<void*>(at)) U; }
    template <class U, class... Args> void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};
typedef std::vector<SerializedObjectEntry, UninitialisedOnResize<SerializedObjectEntry>> SerializedObjectTable;

// A file that the objects of a serialised file refer to.
struct FileIdentifier
{
    std::string pathName;
    int32_t type = 0;
    uint32_t guid[4] = {0, 0, 0, 0};
};

// A type tree stored in a file for one class of its objects.
struct SerializedTypeRecord
{
    int32_t classID = 0;
    std::unique_ptr<TypeTree> tree;
};

// One serialised file opened for reading, from disk or from memory blocks,
// possibly at an offset inside a larger file. The header and the metadata
// (engine version, build target, object table, externals) are read and
// checked when it is initialised; objects are produced from it on request.
class ObjectArena;
struct ClassRecord;

class SerializedFile
{
public:
    SerializedFile();
    ~SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // `images` are taken over (any may be null).
    bool InitializeRead(const std::string& path, ResourceImage* images[kResourceImageCount], int32_t blockSize,
                        int32_t maxBlocks, uint32_t options, uint32_t readOffset);
    bool InitializeMemoryBlocks(const std::string& path, uint8_t** blocks, uint32_t length, uint32_t readOffset,
                                uint32_t options);

    bool IsAvailable(int32_t pathID) const;
    int32_t GetClassID(int32_t pathID) const;
    // Path ids of the entries that are not destroyed and whose class can be made.
    void GetAllFileIDs(std::vector<int32_t>& out) const;
    int32_t GetHighestID() const;
    bool MarkDestroyed(int32_t pathID);
    void AddExternal(const FileIdentifier& identifier) { m_Externals.push_back(identifier); }
    const std::vector<FileIdentifier>& GetExternals() const { return m_Externals; }
    const SerializedObjectTable& GetObjects() const { return m_Objects; }
    const std::vector<SerializedTypeRecord>& GetTypeRecords() const { return m_TypeRecords; }

    // Produces (when `object` is null) and reads the object of a path id.
    // mode is the creation mode of CreateObjectFromClassID. A missing or
    // destroyed entry reads nothing. An object whose bytes cannot be read
    // (they run past its range, or a count in them is corrupt) is reported
    // with the file's name and not kept: `object` is left null.
    void ReadObject(int32_t pathID, int32_t instanceID, ObjectCreationMode mode, bool isPersistent, Object*& object);
    // Produces and reads the objects of the path ids firstPathID,
    // firstPathID + 1, ... (`count` of them, instanceIDs[k] the id of the
    // k-th) as ReadObject does each, setting objects[k], for as long as they
    // run one row after another in the table, all of one class whose
    // fixed-size read this file's reads have learned, each whole in a block
    // of the source: one class look-up for the run and one loop an object.
    // Returns how many of them it read (0 when the first is not such an
    // object); the caller reads the next one with ReadObject, which reads
    // and reports whatever the run read leaves. An object the run read
    // made that read another number of bytes than its class's is read
    // again by the checked reader, as ReadObject does, and counts as read.
    int ReadObjectRun(int32_t firstPathID, const int32_t* instanceIDs, int count, ObjectCreationMode mode,
                      bool isPersistent, Object** objects);

    const std::string& GetPathName() const { return m_PathName; }
    uint32_t GetOptions() const { return m_Options; }
    int32_t GetBuildTarget() const { return m_BuildTarget; }
    const std::string& GetEngineVersion() const { return m_EngineVersion; }
    uint32_t GetFormatVersion() const { return m_FormatVersion; }
    bool IsSwapped() const { return m_Swapped; }
    bool IsDirty() const { return m_Dirty; }
    bool IsMemory() const { return m_Memory; }
    bool IsExplicit() const { return m_Explicit; }
    void SetExplicit(bool value) { m_Explicit = value; }
    bool IsBuiltinResources() const { return (m_Options & kTransferBuiltinResources) != 0; }
    CacheReaderBase* GetReader() { return m_Reader.get(); }
    // Lets go of the blocks the reads keep locked from one object to the
    // next (the cursor's, the fixed-size reads'), so the block cache can
    // free them once a load pass is over; the next read locks what it
    // needs again. Does nothing while an object is being read.
    void ReleaseBlocks();

private:
    bool FinalizeInit(uint32_t options);
    bool ReadHeader();
    // An object table already read into m_Objects as stored: its size in
    // bytes (0: none), its position in the source, and whether any of its
    // rows failed the checks made as it was read.
    struct TableInPlace
    {
        uint32_t bytes;
        uint32_t position;
        bool bad;
    };
    // Reads the table (m_Objects, sized to its rows) from `position` of the
    // source part by part, each part's rows checked and completed as the
    // metadata's decoding of a table in this machine's byte order does once
    // it is read; `bad` when any check failed (the rows are then decoded
    // again from the source, row by row). False when a read fails.
    bool ReadTableInPlace(uint32_t position, uint32_t dataOffset, uint32_t objectLimit, bool& bad);
    // The same read shared with the job system's workers, for a large table
    // while workers are running: false, having read nothing, when it is not
    // taken (the caller reads the table itself); otherwise `read` is whether
    // every part's read succeeded and `bad` as above.
    bool ReadSharedTable(uint32_t position, uint32_t dataOffset, uint32_t objectLimit, bool& read, bool& bad);
    // `data` is the metadata, less the table's bytes when they are in place.
    bool ParseMetadata(const uint8_t* data, uint32_t size, uint32_t dataOffset, uint32_t objectLimit,
                       const TableInPlace& inPlace);
    const SerializedObjectEntry* FindEntry(int32_t pathID) const;
    // Whether the table's path ids run without a gap (m_DenseRows).
    void NoteDenseTable();
    // Takes the record and learned fixed size of `classID` for the short path.
    void TakeShortClass(int classID, int index, uint32_t tearDowns);
    void ReadObjectInGeneral(const SerializedObjectEntry& entry, int32_t pathID, int32_t instanceID,
                             ObjectCreationMode mode, bool isPersistent, Object*& object);
    bool ReadWithOwnCursor(Object& object, uint32_t start, uint32_t size, uint32_t options, int32_t& consumed);
    bool FindStoredTree(const SerializedObjectEntry& entry, int32_t pathID, const TypeTree*& storedTree) const;
    void ReportCorruptObject(const SerializedObjectEntry& entry, int32_t pathID) const;
    bool ReadStoredLayout(Object& object, const TypeTree& storedTree, const SerializedObjectEntry& entry,
                          uint32_t start, uint32_t options, int32_t& consumed, int32_t& expectedSize);
    // Copies [position, position + size) of the source through its block cache.
    bool ReadRange(uint32_t position, uint32_t size, uint8_t* dst);
    // Locks the block holding `start` for the fixed-size reads (letting go
    // of the one held); the bytes [start, start + size) in it, or null when
    // they do not all lie in it.
    const uint8_t* HoldBlockOf(uint32_t start, int32_t size);
    // The bytes [start, start + size) in the held block, or null when they
    // do not all lie in it.
    const uint8_t* HeldBytes(uint32_t start, int32_t size) const;
    void ReleaseHeldBlock();
    // After a fixed-size read that read another number of bytes than its
    // class's stored size: the class is read by the checked reader from
    // then on, this object first.
    void RereadFixedSize(const SerializedObjectEntry& entry, int32_t pathID, ObjectCreationMode mode, Object*& object,
                         bool produced);
    // An object's read through the file's cursor by the checked reader.
    void ReadThroughCursor(const SerializedObjectEntry& entry, int32_t pathID, ObjectCreationMode mode, Object*& object,
                           bool produced);
    // Learns the stored size of the class of an object the checked reader
    // read whole from a 4-byte boundary.
    void NoteCheckedRead(const SerializedObjectEntry& entry, uint32_t start, int32_t consumed, int index);

    std::string m_PathName;
    uint32_t m_ReadOffset = 0;
    SerializedObjectTable m_Objects;
    bool m_Swapped = false;
    bool m_Dirty = false;
    bool m_Memory = false;
    bool m_Explicit = false;
    uint32_t m_Options = 0;
    int32_t m_BuildTarget = -2;
    uint32_t m_FormatVersion = 0;
    std::string m_EngineVersion;
    std::vector<FileIdentifier> m_Externals;
    std::vector<SerializedTypeRecord> m_TypeRecords;
    std::unique_ptr<CacheReaderBase> m_Reader;
    // The cursor the objects are read through, one after another, made on
    // the first read (after m_Reader, so it lets go of its block first). A
    // read that starts while it is in use (an object read from inside
    // another's) makes a cursor of its own.
    std::unique_ptr<CachedReader> m_Cursor;
    // The slots of the objects this file's reads make (made on first use).
    std::unique_ptr<ObjectArena> m_Arena;
    bool m_CursorBusy = false;
    // Set when the file is opened: the options of an object's read (index
    // 1 for objects made unregistered), and whether every object of the
    // file is read as stored, in this byte order, with no flags added.
    uint32_t m_ObjectReadOptions[2] = {0, 0};
    bool m_PlainReads = false;
    // What the short path reads the objects of one class with, taken for
    // the class of the object before (objects mostly come in runs of one
    // class) and looked up again when the class, the read-options index or
    // the registry's tear-down count differs: the class record objects are
    // made from, and the stored size the class's fixed-size read applies
    // to (-1: its objects take the checked reader). m_ShortClassID is
    // kNoShortClass, which no stored class id equals, when nothing is
    // taken, and is reset to it when a stored size is learned or given up.
    static constexpr int32_t kNoShortClass = INT32_MIN;
    const ClassRecord* m_Record = nullptr;
    int32_t m_ShortClassID = kNoShortClass;
    int32_t m_ShortIndex = 0;
    int32_t m_ShortFixedSize = -1;
    uint32_t m_RecordTearDowns = 0;
    // When the table's path ids run without a gap from its first row's
    // (as a build writes them): its first path id and row count, so an
    // entry is found at its path id's offset with one compare. 0 rows when
    // the ids have gaps.
    int32_t m_DenseFirstPathID = 0;
    uint32_t m_DenseRows = 0;
    // The block of the source the fixed-size reads take their bytes from
    // (-1: none locked): its first byte's position, its valid bytes and
    // where they are.
    int32_t m_HeldBlock = -1;
    uint32_t m_HeldStart = 0;
    uint32_t m_HeldValid = 0;
    uint8_t* m_HeldBegin = nullptr;
    // By read-options index and class id, the stored size of the class's
    // objects in this file for its fixed-size read: 0 not known yet, -1 none
    // (the class has no such read, or it read another size). Made on first
    // use.
    std::unique_ptr<int32_t[]> m_FixedSizes;
    ResourceImage* m_Images[kResourceImageCount] = {nullptr, nullptr, nullptr};
};
