/*
 * Sets an object's name, treating null as empty.
 */
#include "Runtime/Core/TagManager/NamedObject.h"

#include <cstring>

#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"

void NamedObject::SetName(const char* name)
{
    if (!name)
        name = "";
    size_t length = std::strlen(name);
    // An unchanged name is not assigned again. Comparing lengths first keeps memcmp within both
    // strings.
    if (m_Name.size() == length && std::memcmp(m_Name.data(), name, length) == 0)
        return;
    m_Name.assign(name, length);
}

IMPLEMENT_OBJECT_SERIALIZE(NamedObject)
