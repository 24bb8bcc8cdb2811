/*
 * Chooses at compile time which call a pass receives for a field, from the field's type alone.
 * Basic values end in TransferBasicData, strings in TransferString and both sequence types in
 * TransferSTLStyleArray, while a pair is split into two named fields and any other type runs its
 * own Transfer. A pass therefore has to provide those calls for the field types it meets. Nothing
 * here holds state, and the constants and type names can be read without an object.
 */
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"

// How one field type takes part in the four serialisation passes. The
// default forwards to the type's own Transfer and type name; basic values,
// strings, sequences and pairs are handled here so that classes only list
// their fields.
template <class T> struct SerializeTraits
{
    static const char* GetTypeString() { return T::GetTypeString(); }
    // Stays false even for a class of one byte, which keeps sequences of it out of the raw-byte
    // case of IsByteSizedBasicType.
    static const bool kIsBasicType = false;
    template <class TransferFunction> static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

#define KORVA_BASIC_SERIALIZE_TRAITS(Type, Name)                                                                       \
    template <> struct SerializeTraits<Type>                                                                           \
    {                                                                                                                  \
        static const char* GetTypeString() { return Name; }                                                            \
        static const bool kIsBasicType = true;                                                                         \
        template <class TransferFunction> static void Transfer(Type& data, TransferFunction& transfer)                 \
        {                                                                                                              \
            transfer.TransferBasicData(data);                                                                          \
        }                                                                                                              \
    };

// int8_t, uint8_t and char are three distinct types, so each has its own row. An arithmetic type
// without a row falls to the default template and fails to compile there, as it has no members to
// call.
KORVA_BASIC_SERIALIZE_TRAITS(int32_t, "int")
KORVA_BASIC_SERIALIZE_TRAITS(uint32_t, "unsigned int")
KORVA_BASIC_SERIALIZE_TRAITS(int16_t, "SInt16")
KORVA_BASIC_SERIALIZE_TRAITS(uint16_t, "UInt16")
KORVA_BASIC_SERIALIZE_TRAITS(int8_t, "SInt8")
KORVA_BASIC_SERIALIZE_TRAITS(uint8_t, "UInt8")
KORVA_BASIC_SERIALIZE_TRAITS(char, "char")
KORVA_BASIC_SERIALIZE_TRAITS(bool, "bool")
KORVA_BASIC_SERIALIZE_TRAITS(float, "float")
KORVA_BASIC_SERIALIZE_TRAITS(double, "double")
KORVA_BASIC_SERIALIZE_TRAITS(int64_t, "SInt64")
KORVA_BASIC_SERIALIZE_TRAITS(uint64_t, "UInt64")

#undef KORVA_BASIC_SERIALIZE_TRAITS

template <class Traits, class Alloc> struct SerializeTraits<std::basic_string<char, Traits, Alloc>>
{
    static const char* GetTypeString() { return "string"; }
    static const bool kIsBasicType = false;
    template <class TransferFunction>
    static void Transfer(std::basic_string<char, Traits, Alloc>& data, TransferFunction& transfer)
    {
        transfer.TransferString(data);
    }
};

template <class T, class Alloc> struct SerializeTraits<std::vector<T, Alloc>>
{
    static const char* GetTypeString() { return "vector"; }
    static const bool kIsBasicType = false;
    template <class TransferFunction> static void Transfer(std::vector<T, Alloc>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
    }
};

template <class T, size_t Align> struct SerializeTraits<dynamic_array<T, Align>>
{
    // The same name as std::vector gives, without the alignment, so swapping one container for the
    // other leaves the type name unchanged.
    static const char* GetTypeString() { return "vector"; }
    static const bool kIsBasicType = false;
    template <class TransferFunction> static void Transfer(dynamic_array<T, Align>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
    }
};

template <class A, class B> struct SerializeTraits<std::pair<A, B>>
{
    static const char* GetTypeString() { return "pair"; }
    static const bool kIsBasicType = false;
    template <class TransferFunction> static void Transfer(std::pair<A, B>& data, TransferFunction& transfer)
    {
        // A pass meets the two halves in this order, so swapping the lines would change the layout
        // of stored pairs.
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
};

// Whether a sequence of T is stored as raw bytes, which are padded to four
// bytes after the last element.
template <class T> struct IsByteSizedBasicType
{
    // True for uint8_t, char and bool; false for int16_t, whose size is 2, and for a one-byte
    // struct, which is not basic.
    static const bool value = SerializeTraits<T>::kIsBasicType && sizeof(T) == 1;
};
