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

// The run's rows, each checked and then made and read in one pass, one loop
// for each value of the persistent mark so the loop tests none. A row is
// taken while it is of the run's class (class id in the low half of a word
// whose high half is the destroyed mark, 0), of the run's size, at a 4-byte
// boundary of the stream and inside the held block (start - heldStart <=
// lastOffset, as unsigned: a start before the block wraps round past it);
// the first row that is not ends the run before its object is made.
template <class Class, bool IsPersistent, bool FixedExtent> inline int ReadFixedSizeRows(FixedSizeRun& run)
{
    static_assert(offsetof(SerializedObjectEntry, destroyed) == offsetof(SerializedObjectEntry, classID) + 2,
                  "a row's class and destroyed mark are one word");
    const SerializedObjectEntry* row = run.rows;
    const int32_t* id = run.instanceIDs;
    Object** out = run.objects;
    Object** const outEnd = out + run.count;
    const int32_t size = run.size;
    const uint32_t classWord = uint32_t(uint16_t(run.classID));
    const uint32_t lastOffset = run.heldValid - uint32_t(size);
    const uint32_t readOffset = run.readOffset;
    const uint32_t firstOffset = readOffset - run.heldStart;
    const uint8_t* const heldBegin = run.heldBegin;
    const uintptr_t originOfBlock = reinterpret_cast<uintptr_t>(heldBegin) - run.heldStart;
    const uint32_t options = run.options;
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
    for (; out != outEnd; ++out, ++row, ++id)
    {
        uint32_t word;
        std::memcpy(&word, &row->classID, sizeof(word));
        const uint32_t start = uint32_t(row->byteStart);
        if (word != classWord || row->byteSize != size || ((readOffset + start) & 3) != 0 ||
            firstOffset + start > lastOffset)
            break;
        const int32_t instanceID = *id;
        Object* object;
        void* slot = instanceID != 0 ? placement.Next() : nullptr;
        if (__builtin_expect(slot != nullptr, 1))
            object = ConstructUnregisteredInSlot<Class>(slot, classID, instanceID);
        else
        {
            placement.End();
            object = CreateRunObjectAlone(run, instanceID);
            if (!object)
                break;
            if (inPlace)
                placement.Start(run.arena, size_t(record->size), kMemBaseObject);
        }
        object->SetPersistentFlag(IsPersistent);
        *out = object;
        const uint8_t* at = heldBegin + (firstOffset + start);
        bool whole;
        if (FixedExtent)
        {
            FixedExtentReader reader(at, options);
            static_cast<Class&>(*object).Transfer(reader);
            whole = reader.Extent() == size_t(size);
        }
        else
        {
            FixedSizeReader reader(at, at + size, originOfBlock, options);
            static_cast<Class&>(*object).Transfer(reader);
            whole = reader.EndedAtObjectEnd();
        }
        if (__builtin_expect(!whole, 0))
        {
            run.shortRead = true;
            return int(out - run.objects) + 1;
        }
    }
    return int(out - run.objects);
}

// One call for the run: one loop that checks a row, makes its object and
// reads it, the object's making and the class's transfer inlined and
// nothing stored between objects but the object itself.
template <class Class, bool FixedExtent = false> __attribute__((flatten)) int ReadFixedSizeRun(FixedSizeRun& run)
{
    if (run.count <= 0 || uint32_t(run.size) > run.heldValid)
        return 0;
    return run.isPersistent ? ReadFixedSizeRows<Class, true, FixedExtent>(run)
                            : ReadFixedSizeRows<Class, false, FixedExtent>(run);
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
