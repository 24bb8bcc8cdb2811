#pragma once

#include <string>

// The application bundle: the folder that holds the executable, or the folder
// named by the environment variable KORVA_BUNDLE_PATH when it is set.
std::string MainBundlePath();
// The folder of the running executable.
std::string ExecutableFolder();
