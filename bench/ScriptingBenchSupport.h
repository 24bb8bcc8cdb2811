#pragma once

// What the benchmarks that start the embedded managed runtime share: a fatal
// set-up error, and a fresh data folder whose Managed/ folder holds the
// engine assembly and the bench's script assemblies.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

#include <stdlib.h>
#include "Tests/TempFolders.h"

namespace ScriptingBench
{
[[noreturn]] inline void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

// Makes the folder below /tmp (removed when the process exits, if not
// before) and copies the engine assembly and each given assembly (by path)
// into its Managed/ folder; returns the data folder.
inline std::string MakeDataFolder(const char* engineAssembly, std::initializer_list<const char*> assemblies)
{
    namespace fs = std::filesystem;
    const std::string dataFolder = MakeProcessTempFolder("korva-bench-");
    if (dataFolder.empty())
        Fail("cannot make the data folder");
    const fs::path managed = fs::path(dataFolder) / "Managed";
    fs::create_directories(managed);
    fs::copy_file(engineAssembly, managed / fs::path(engineAssembly).filename());
    for (const char* assembly : assemblies)
        fs::copy_file(assembly, managed / fs::path(assembly).filename());
    return dataFolder;
}
} // namespace ScriptingBench
