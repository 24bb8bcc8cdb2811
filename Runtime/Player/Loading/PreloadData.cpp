/*
 * Ties PreloadData into serialization through one macro, with the reader, writer, remapper and
 * type-tree headers included.
 */
#include "Runtime/Player/Loading/PreloadData.h"

#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"

IMPLEMENT_OBJECT_SERIALIZE(PreloadData)
