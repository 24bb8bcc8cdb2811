#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/BaseClasses/ClassRecordCreation.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/ObjectArena.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/SerializeTraits.h"
#include "Runtime/Core/Serialize/SerializedFile.h"
#include "Runtime/Core/Serialize/TransferFlags.h"

// What the two run readers share: the transfer's questions and each kind of
// field, read from the bytes `Reader::Take(size)` gives; the readers differ
// only in where those bytes come from and how far they may go.
template <class Reader> class FixedFieldsReader
{
public:
    uint32_t GetFlags() const { return m_Options; }
    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    bool IsRemapping() const { return false; }
    bool IsDescribing() const { return false; }
    void SetVersion(int) {}

    template <class T> void Transfer(T& data, const char*, uint32_t = 0)
    {
        SerializeTraits<T>::Transfer(data, static_cast<Reader&>(*this));
    }

    template <class T> void TransferBasicData(T& data)
    {
        static_assert(sizeof(T) <= 8, "a basic value past the end reads from eight zero bytes");
        T v;
        std::memcpy(&v, Bytes(sizeof(T)), sizeof(T));
        data = v;
    }
    // As the checked reader: bit 0 of the stored byte.
    void TransferBasicData(bool& data) { data = (*Bytes(1) & 1) != 0; }
    void TransferPPtr(int32_t& instanceID)
    {
        int32_t fileID, pathID;
        const uint8_t* at = Bytes(2 * sizeof(int32_t));
        std::memcpy(&fileID, at, sizeof(fileID));
        std::memcpy(&pathID, at + sizeof(fileID), sizeof(pathID));
        instanceID = BinaryStreamReader::StoredReferenceInstanceID(fileID, pathID, m_Options);
    }

protected:
    explicit FixedFieldsReader(uint32_t options) : m_Options(options) {}

    uint32_t m_Options;

private:
    const uint8_t* Bytes(size_t size) { return static_cast<Reader&>(*this).Take(size); }
};

// The read pass for the objects of a class whose stored form is a fixed run
// of plain values, references and padding: a file's read checks once that
// the object's whole range lies in the block it holds and that its stored
// size is the one the class's objects take, then reads the fields with one
// compare each against the object's end and no cursor stored between them.
// It reads the same bytes into the same fields as BinaryStreamReader does.
// It has no strings, arrays or untyped bytes: a class whose transfer uses
// any of them does not compile against it, so only classes whose transfer
// reads nothing of a stored length can register their read. A class whose
// fields still depend on its state or on a value just read (a layout that
// follows a setting) can ask for more bytes than the object has: such a
// read stops at the object's end, reads zeros from then on, and fails, and
// the file's read then reads the object with the checked reader.
class FixedSizeReader : public FixedFieldsReader<FixedSizeReader>
{
public:
    // `at` is the object's first byte and `end` the byte after its last;
    // `origin` the address the stream's position 0 would have, so padding is
    // counted from the stream's start as the checked reader counts it.
    FixedSizeReader(const uint8_t* at, const uint8_t* end, uintptr_t origin, uint32_t options)
        : FixedFieldsReader(options), m_At(reinterpret_cast<uintptr_t>(at)), m_End(reinterpret_cast<uintptr_t>(end)),
          m_Origin(origin)
    {
    }

    bool HasFailed() const { return m_At > m_End; }
    void Align() { m_At += (m_Origin - m_At) & 3; }

    // Whether the read stopped at the object's end without asking for a
    // byte past it, as every read of a class whose stored size is fixed
    // does (the cursor only moves forward, so a read that went past the
    // end never comes back to it).
    bool EndedAtObjectEnd() const { return m_At == m_End; }

private:
    friend class FixedFieldsReader<FixedSizeReader>;

    // Where the next `size` bytes come from: the object's, when it has
    // them, else zeros; the cursor moves past them either way. A select,
    // not a branch: one compare a field.
    const uint8_t* Take(size_t size)
    {
        static const uint8_t kZeros[8] = {};
        const uintptr_t at = m_At;
        m_At += size;
        return m_At <= m_End ? reinterpret_cast<const uint8_t*>(at) : kZeros;
    }

    // Addresses as numbers: past the object's end the cursor is only
    // compared, never read through.
    uintptr_t m_At;
    uintptr_t m_End;
    uintptr_t m_Origin;
};

// The run read's reader for a class whose every object, whatever its state,
// reads the same fields (IMPLEMENT_FIXED_EXTENT_READ): once the row's stored
// size is checked against the size the file's checked reads learned for the
// class, its fields are read at offsets from the object's first byte with
// no check of each against the object's end; the offsets are constants once
// the class's transfer is inlined. Padding counts from the stream's start,
// as the checked reader counts it: the run takes only objects that start at
// a 4-byte boundary of the stream, so the object's own offset aligns alike.
// The offset reached is compared with the object's size once, after the
// last field: a class that reads another extent after all ends the run
// there, and its object is read again by the checked reader.
class FixedExtentReader : public FixedFieldsReader<FixedExtentReader>
{
public:
    FixedExtentReader(const uint8_t* at, uint32_t options) : FixedFieldsReader(options), m_At(at) {}

    bool HasFailed() const { return false; }
    void Align() { m_Offset += (0 - m_Offset) & 3; }

    // The bytes the fields took.
    size_t Extent() const { return m_Offset; }

private:
    friend class FixedFieldsReader<FixedExtentReader>;

    const uint8_t* Take(size_t size)
    {
        const uint8_t* at = m_At + m_Offset;
        m_Offset += size;
        return at;
    }

    const uint8_t* m_At;
    size_t m_Offset = 0;
};

// A class's read through FixedSizeReader of the object whose bytes are
// [at, end): true when it stopped at `end`. Registered by class id: only the
// class itself, never one derived from it, is read this way.
typedef bool (*FixedSizeReadFunction)(Object& object, const uint8_t* at, const uint8_t* end, uintptr_t origin,
                                      uint32_t options);
void RegisterFixedSizeRead(int classID, FixedSizeReadFunction read);
FixedSizeReadFunction FindFixedSizeRead(int classID);

// The class's transfer is inlined here and reads through a reader that
// nothing else can see, so its cursor stays in a register instead of being
// stored after every field.
template <class Class>
__attribute__((flatten)) bool ReadFixedSizeObject(Object& object, const uint8_t* at, const uint8_t* end,
                                                  uintptr_t origin, uint32_t options)
{
    FixedSizeReader reader(at, end, origin, options);
    static_cast<Class&>(object).Transfer(reader);
    return reader.EndedAtObjectEnd();
}

// A run of objects of one class, one row after another in a file's table,
// for the class's run read: what each object is made with, the stored size
// and block its bytes must have, and where the objects go.
struct FixedSizeRun
{
    const SerializedObjectEntry* rows; // the run's first row; `count` rows follow
    const int32_t* instanceIDs;        // one an object
    Object** objects;                  // one an object, set as each is made
    int count;
    int32_t classID;
    int32_t size;
    const ClassRecord* record;
    ObjectArena* arena;
    ObjectCreationMode mode;
    bool isPersistent;
    uint32_t options;
    uint32_t readOffset;
    // The held block: its first byte's position, its valid bytes and where they are.
    uint32_t heldStart;
    uint32_t heldValid;
    const uint8_t* heldBegin;
    // Set when the last object made read another number of bytes than `size`.
    bool shortRead;
};

// A class's read of a run: from the run's first row on, while the row is of
// the run's class, not destroyed, of the run's size, at a 4-byte boundary and
// inside the held block, the object is made and its fields read as
// ReadFixedSizeObject reads them. Returns how many objects it made; when the
// last one made read another size, `shortRead` is set and that object (made,
// partly read) is the last of the count's.
typedef int (*FixedSizeRunReadFunction)(FixedSizeRun& run);
void RegisterFixedSizeRunRead(int classID, FixedSizeRunReadFunction read);
FixedSizeRunReadFunction FindFixedSizeRunRead(int classID);

// An object of `Class` made in an arena slot taken for it, with the id given
// and not entered in the table: what CreateObjectFromClassRecord makes with
// kCreateObjectDontRegister and a non-zero id from the class's record whose
// constructor is ConstructObjectIn<Class>, with the constructor inlined.
template <class Class> inline Object* ConstructUnregisteredInSlot(void* slot, int classID, int32_t instanceID)
{
    Object* object = ConstructInArenaSlot(
        slot, [](void* at) { return ConstructObjectIn<Class>(at, kMemBaseObject, kCreateObjectDontRegister); });
    object->SetInstanceID(instanceID);
    object->SetCachedClassID(classID);
    return object;
}

// A run's object made the ordinary way, when its slot cannot be taken with
// the run's (the arena's next block, the heap, or a new id from the table).
// The caller ends the run's placement before it and starts it again after
// it, in whatever block the lane then holds, so the placement's address
// never leaves the run's loop. Out of the loop, which it would crowd.
__attribute__((noinline)) Object* CreateRunObjectAlone(const FixedSizeRun& run, int32_t instanceID);

// How far ahead of the row it makes an object for the run's loop asks for
// the table's rows.
const uintptr_t kRunRowPrefetchBytes = 1024;

// One run object's fields read from its bytes at `at` (`size` of them, the
// row's): true when the read took exactly those bytes.
template <class Class, bool FixedExtent>
inline bool ReadRunObjectFields(Object& object, const uint8_t* at, int32_t size, uintptr_t originOfBlock,
                                uint32_t options)
{
    if (FixedExtent)
    {
        FixedExtentReader reader(at, options);
        static_cast<Class&>(object).Transfer(reader);
        return reader.Extent() == size_t(size);
    }
    FixedSizeReader reader(at, at + size, originOfBlock, options);
    static_cast<Class&>(object).Transfer(reader);
    return reader.EndedAtObjectEnd();
}

// The run's rows, checked first and then made and read, one loop for each
// value of the persistent mark so the loops test none. A row is taken while
// it is of the run's class (class id in the low half of a word whose high
// half is the destroyed mark, 0), of the run's size, at a 4-byte boundary
// of the stream and inside the held block (start - heldStart <= lastOffset,
// as unsigned: a start before the block wraps round past it); the first row
// that is not ends the run before its object is made. The rows are checked
// in a loop of their own, ahead of the making: nothing the making does
// changes them or the held block, and the making's loop, which calls the
// object's constructor, then carries only what it needs across that call
// instead of every check's bounds. An object made in the run's own slot
// has its fields read on a path of its own, where the compiler knows the
// state its constructor left (the game-object link it compares is still
// empty) rather than the state of one made by CreateRunObjectAlone.
template <class Class, bool IsPersistent, bool FixedExtent, bool FileReadOptions>
inline int ReadFixedSizeRows(FixedSizeRun& run)
{
    static_assert(offsetof(SerializedObjectEntry, destroyed) == offsetof(SerializedObjectEntry, classID) + 2,
                  "a row's class and destroyed mark are one word");
    const SerializedObjectEntry* const rows = run.rows;
    const int count = run.count;
    const int32_t size = run.size;
    const uint32_t classWord = uint32_t(uint16_t(run.classID));
    const uint32_t lastOffset = run.heldValid - uint32_t(size);
    const uint32_t readOffset = run.readOffset;
    const uint32_t firstOffset = readOffset - run.heldStart;
    int taken = 0;
    for (; taken < count; ++taken)
    {
        const SerializedObjectEntry& row = rows[taken];
        uint32_t word;
        std::memcpy(&word, &row.classID, sizeof(word));
        const uint32_t start = uint32_t(row.byteStart);
        if ((word != classWord) | (row.byteSize != size) | (((readOffset + start) & 3) != 0) |
            (firstOffset + start > lastOffset))
            break;
    }
    const int32_t* const ids = run.instanceIDs;
    Object** const out = run.objects;
    // A taken row's object lies firstOffset + start bytes into the held
    // block, which the checks above bounded.
    const uint8_t* const heldBegin = run.heldBegin;
    const uintptr_t originOfBlock = reinterpret_cast<uintptr_t>(heldBegin) - run.heldStart;
    // With FileReadOptions the run's options take file references and are
    // not a copy's (as every read of a file's objects for a load): the two
    // bits spelt out here are known to the inlined transfer, which then
    // tests neither for each object or reference.
    const uint32_t options =
        FileReadOptions ? (run.options | kTransferFileRefs) & ~uint32_t(kTransferCopy) : run.options;
    const ClassRecord* const record = run.record;
    // The run's objects take their slots together when the load makes them
    // unregistered in its arena with the class's own constructor, as
    // CreateObjectFromClassRecord would place them one by one.
    const bool inPlace =
        run.arena && run.mode == kCreateObjectDontRegister && record->construct == &ConstructObjectIn<Class>;
    const int classID = record->classID;
    ObjectArena::RunPlacement placement;
    if (inPlace)
        placement.Start(run.arena, size_t(record->size), kMemBaseObject);
    for (int k = 0; k < taken; ++k)
    {
        // The rows a kilobyte on, which the next run's checks read: a large
        // table has left the cache since its read, and between runs the
        // load frees the objects it read, so the processor's own look-ahead
        // loses the stream of rows. A prefetch does not fault, also past
        // the table's end.
        __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(rows + k) + kRunRowPrefetchBytes));
        const int32_t instanceID = ids[k];
        const uint8_t* const at = heldBegin + (firstOffset + uint32_t(rows[k].byteStart));
        void* slot = instanceID != 0 ? placement.Next() : nullptr;
        bool whole;
        if (__builtin_expect(slot != nullptr, 1))
        {
            Object* const object = ConstructUnregisteredInSlot<Class>(slot, classID, instanceID);
            object->SetPersistentFlag(IsPersistent);
            out[k] = object;
            whole = ReadRunObjectFields<Class, FixedExtent>(*object, at, size, originOfBlock, options);
        }
        else
        {
            placement.End();
            Object* const object = CreateRunObjectAlone(run, instanceID);
            if (!object)
                return k;
            if (inPlace)
                placement.Start(run.arena, size_t(record->size), kMemBaseObject);
            object->SetPersistentFlag(IsPersistent);
            out[k] = object;
            whole = ReadRunObjectFields<Class, FixedExtent>(*object, at, size, originOfBlock, options);
        }
        if (__builtin_expect(!whole, 0))
        {
            run.shortRead = true;
            return k + 1;
        }
    }
    return taken;
}

// One call for the run: one loop that checks its rows and one that makes
// their objects and reads them, the object's making and the class's
// transfer inlined and nothing stored between objects but the object
// itself; one pair of loops for each value of the persistent mark and for
// whether the options are a load's plain ones.
template <class Class, bool FixedExtent = false> __attribute__((flatten)) int ReadFixedSizeRun(FixedSizeRun& run)
{
    if (run.count <= 0 || uint32_t(run.size) > run.heldValid)
        return 0;
    if ((run.options & (kTransferFileRefs | kTransferCopy)) == kTransferFileRefs)
        return run.isPersistent ? ReadFixedSizeRows<Class, true, FixedExtent, true>(run)
                                : ReadFixedSizeRows<Class, false, FixedExtent, true>(run);
    return run.isPersistent ? ReadFixedSizeRows<Class, true, FixedExtent, false>(run)
                            : ReadFixedSizeRows<Class, false, FixedExtent, false>(run);
}

#define KORVA_FIXED_SIZE_READ_NAME2(a, b) a##b
#define KORVA_FIXED_SIZE_READ_NAME(a, b) KORVA_FIXED_SIZE_READ_NAME2(a, b)

// Registers `Class`'s transfer as its fixed-size read and its run read (at
// start-up); put it beside the class's IMPLEMENT_OBJECT_SERIALIZE, where its
// Transfer is defined.
#define KORVA_REGISTER_FIXED_SIZE_READS(Class, FixedExtent)                                                           \
    static const bool KORVA_FIXED_SIZE_READ_NAME(g_FixedSizeRead, __COUNTER__) =                                       \
        (RegisterFixedSizeRead(Class::GetClassIDStatic(), &ReadFixedSizeObject<Class>),                                \
         RegisterFixedSizeRunRead(Class::GetClassIDStatic(), &ReadFixedSizeRun<Class, FixedExtent>), true);
#define IMPLEMENT_FIXED_SIZE_READ(Class) KORVA_REGISTER_FIXED_SIZE_READS(Class, false)

// The same for a class whose every object reads the same fields whatever its
// state (no field, count or layout that follows a setting or a value read):
// its run read takes FixedExtentReader, with no check of each field against
// the object's end. A class whose fields can change with its state takes
// IMPLEMENT_FIXED_SIZE_READ.
#define IMPLEMENT_FIXED_EXTENT_READ(Class) KORVA_REGISTER_FIXED_SIZE_READS(Class, true)
