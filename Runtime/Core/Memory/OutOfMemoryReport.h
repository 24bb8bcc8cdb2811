#pragma once

#include <cstddef>

#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

// Writes one message with the failed request, its call site and an overview
// of every registered allocator to the console and the engine log. It takes
// no memory from the engine heaps, so it is safe to call from the failing
// allocation itself.
void ReportOutOfMemory(size_t size, size_t alignment, MemLabel label, int line, const char* file);

// Appends the "Memory overview" of every registered allocator to a text.
void PrintMemoryOverview(TempString& text);

// Label name as the report prints it: "Custom" beyond the label table.
const char* GetReportLabelName(MemLabel label);
