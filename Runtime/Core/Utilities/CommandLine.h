#pragma once

#include <string>
#include <vector>

// The process's argument vector, kept as handed over at process start, and
// the switches and option values read from it. A switch or option "name" is
// the argument "-name", compared ignoring ASCII case.

// Stores the count and vector (the vector must stay valid for the run, as the
// process's own does), then evaluates the "batchmode" and "automated" switches.
void RecordCommandLine(int count, const char* const* vector);

bool HasArgument(const char* name);

// The arguments after the first "-name", up to the next one that begins with
// "-"; empty when the option is missing or has no values.
std::vector<std::string> GetValuesForArgument(const char* name);
std::string GetFirstValueForArgument(const char* name);

// False when "-batchmode" or "-automated" was given at start.
bool IsInteractiveSession();
