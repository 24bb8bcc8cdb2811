#pragma once

#include <string>

// Writes tightly packed 8-bit RGBA rows (top row first) as a PNG file.
// False, with the reason in error, when the file cannot be written.
bool WritePngFile(const std::string& path, const std::string& rgba, unsigned width, unsigned height,
                  std::string* error);
