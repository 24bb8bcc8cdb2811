#pragma once

#include <string>

// Fills `folder` with the system font files a dynamic font may ask for,
// under the device's file names, as links to the free fonts this machine
// has (Liberation for the Latin families, WenQuanYi Zen Hei for CJK and
// Hangul, Unifont as the last resort). False with a message naming the
// file in `error`; a missing source font is skipped with a warning.
bool WriteSystemFontFolder(const std::string& folder, std::string& error);
