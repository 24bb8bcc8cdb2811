#pragma once

#include <string>

#include "Runtime/Core/Containers/EngineString.h"

// Text as the platform layer hands it over: UTF-16 code units, like the
// platform's string objects. An absent string is a null pointer.
typedef std::u16string PlatformString;

// UTF-8 text of a platform string. An absent string, and one that is not
// valid UTF-16 (an unpaired surrogate), give the empty text.
EngineString CFStringToString(const PlatformString* string);

// UTF-8 text of `count` UTF-16 units, embedded NULs included. Text that is
// not valid UTF-16 (an unpaired surrogate) gives the empty text.
EngineString UTF16ToUTF8(const char16_t* units, size_t count);
