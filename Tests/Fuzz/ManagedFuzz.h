#pragma once

// The targets whose loaders are scripts: each feeds its input to the Run
// method of a harness class in the harness assembly (Managed/), driven
// through the embedded managed runtime, started once per process.
#include <cstddef>
#include <cstdint>
#include <vector>

// Runs <harnessClass>.Run(byte[]) on the input. The harness answers null when
// its loader read the input or refused it with its own error, and otherwise
// a description of the fault; that, or a managed exception escaping the
// harness, is reported with the input's size and aborts the process so the
// driver keeps the input.
int RunManagedFuzzHarness(const char* harnessClass, const uint8_t* data, size_t size);

// The seeds <harnessClass>.Seeds() makes from the game's scripts as they are
// built today; false (with a line on the error stream) when the harness has
// none or raised.
bool ManagedFuzzHarnessSeeds(const char* harnessClass, std::vector<std::vector<uint8_t>>& out);
