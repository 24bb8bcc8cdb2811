#pragma once

#include <string>

// printf-style formatting into a string, for the streams' and bundles'
// error texts.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
