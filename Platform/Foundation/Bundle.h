#pragma once

#include <string>

// The application bundle: the engine's bundle folder (KORVA_BUNDLE_PATH when
// it is set, else the folder that holds the executable), so the shell and the
// engine follow one rule.
std::string MainBundlePath();
