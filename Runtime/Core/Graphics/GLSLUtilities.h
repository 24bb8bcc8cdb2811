#pragma once

#include <cstddef>

#include "Runtime/Core/Containers/EngineString.h"

// Small scanners and editors over GLSL source text, used when programs are
// prepared for the device. White space means the bytes 9 to 13 and 32.

// The number of a leading "#version" directive, or 0 when the first
// directive is another one or the text does not start with a directive.
int GetGLSLVersion(const EngineString& source, size_t start = 0);

// Skips white space and every line starting with '#'; returns the position
// of the first other character, or the length of the text.
size_t SkipGLSLPreamble(const EngineString& source, size_t start = 0);

// True when one more varying fits: 2 + the number of "varying "
// declarations is at most the device's maximum number of varying vectors.
bool HasRoomForVarying(const EngineString& source, int maxVaryingVectors);

// True for an array uniform: array size above 1, or a name ending in "[0]"
// (which is also stored in *outIsElementZero when given).
bool IsArrayUniformName(const char* name, int length, int arraySize, bool* outIsElementZero);

// Moves past the next ';' (or to the end), then past any CR and LF; true
// while the position is before the end.
bool SkipPastStatement(const EngineString& source, size_t& position);

// Replaces every occurrence of `find` from `start` on, resuming after each
// inserted replacement (so a replacement containing `find` cannot loop). An
// empty `find` changes nothing.
void ReplaceAllInString(EngineString& text, const EngineString& find, const EngineString& replacement,
                        size_t start = 0);
