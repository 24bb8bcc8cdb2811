#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/SerializeTraits.h"
#include "Runtime/Core/Serialize/TransferFlags.h"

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
class FixedSizeReader
{
public:
    // `at` is the object's first byte and `end` the byte after its last;
    // `origin` the address the stream's position 0 would have, so padding is
    // counted from the stream's start as the checked reader counts it.
    FixedSizeReader(const uint8_t* at, const uint8_t* end, uintptr_t origin, uint32_t options)
        : m_At(reinterpret_cast<uintptr_t>(at)), m_End(reinterpret_cast<uintptr_t>(end)), m_Origin(origin),
          m_Options(options)
    {
    }

    uint32_t GetFlags() const { return m_Options; }
    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    bool IsRemapping() const { return false; }
    bool IsDescribing() const { return false; }
    void SetVersion(int) {}
    bool HasFailed() const { return m_At > m_End; }

    template <class T> void Transfer(T& data, const char*, uint32_t = 0) { SerializeTraits<T>::Transfer(data, *this); }

    template <class T> void TransferBasicData(T& data)
    {
        static_assert(sizeof(T) <= 8, "a basic value past the end reads from eight zero bytes");
        T v;
        std::memcpy(&v, Take(sizeof(T)), sizeof(T));
        data = v;
    }
    // As the checked reader: bit 0 of the stored byte.
    void TransferBasicData(bool& data) { data = (*Take(1) & 1) != 0; }
    void TransferPPtr(int32_t& instanceID)
    {
        int32_t fileID, pathID;
        const uint8_t* at = Take(2 * sizeof(int32_t));
        std::memcpy(&fileID, at, sizeof(fileID));
        std::memcpy(&pathID, at + sizeof(fileID), sizeof(pathID));
        instanceID = BinaryStreamReader::StoredReferenceInstanceID(fileID, pathID, m_Options);
    }
    void Align() { m_At += (m_Origin - m_At) & 3; }

    // Whether the read stopped at the object's end without asking for a
    // byte past it, as every read of a class whose stored size is fixed
    // does (the cursor only moves forward, so a read that went past the
    // end never comes back to it).
    bool EndedAtObjectEnd() const { return m_At == m_End; }

private:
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
    uint32_t m_Options;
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
#define KORVA_FIXED_SIZE_READ_NAME2(a, b) a##b
#define KORVA_FIXED_SIZE_READ_NAME(a, b) KORVA_FIXED_SIZE_READ_NAME2(a, b)

// Registers `Class`'s transfer as its fixed-size read (at start-up); put it
// beside the class's IMPLEMENT_OBJECT_SERIALIZE, where its Transfer is
// defined.
#define IMPLEMENT_FIXED_SIZE_READ(Class)                                                                               \
    static const bool KORVA_FIXED_SIZE_READ_NAME(g_FixedSizeRead, __COUNTER__) =                                       \
        (RegisterFixedSizeRead(Class::GetClassIDStatic(), &ReadFixedSizeObject<Class>), true);
