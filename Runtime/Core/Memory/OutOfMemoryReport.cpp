#include "Runtime/Core/Memory/OutOfMemoryReport.h"

#include <cstdarg>
#include <cstdio>
#include <sys/mman.h>
#include <unistd.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/AllocatorRouter.h"
#include "Runtime/Core/Memory/BaseAllocator.h"

namespace
{
const size_t kReportCapacity = 30720;
const size_t kFragmentCapacity = 10240;
// Used when even a fresh page mapping fails: the first lines still fit.
const size_t kEmergencyCapacity = 1024;

// Appends formatted fragments to a fixed buffer; a fragment longer than the
// fragment limit, or than the space left, is cut.
struct ReportText
{
    char* buffer;
    size_t capacity;
    size_t length;

    void Append(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        if (length + 1 >= capacity)
            return;
        size_t room = capacity - length;
        if (room > kFragmentCapacity)
            room = kFragmentCapacity;
        va_list args;
        va_start(args, format);
        int written = std::vsnprintf(buffer + length, room, format, args);
        va_end(args);
        if (written > 0)
            length += size_t(written) < room ? size_t(written) : room - 1;
    }
};

void AppendOverview(ReportText& text)
{
    text.Append("Memory overview\n\n");
    AllocatorRouter& router = GetAllocatorRouter();
    for (int i = 0; i < router.GetRegisteredAllocatorCount(); ++i)
    {
        BaseAllocator* allocator = router.GetRegisteredAllocator(i);
        text.Append("\n[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", allocator->GetName(),
                    allocator->AllocatedBytes(), allocator->PeakAllocatedBytes(), allocator->ReservedBytes());
    }
}

void AppendRequest(ReportText& text, size_t size, size_t alignment, MemLabel label, int line, const char* file)
{
    text.Append("Could not allocate memory: System out of memory!\n");
    text.Append("Trying to allocate: %zuB with %d alignment. MemoryLabel: %s\n", size, int(alignment),
                GetReportLabelName(label));
    text.Append("Allocation happend at: Line:%d in %s\n", line, file ? file : "");
}

// The console and the log may themselves allocate; a request that fails
// while this thread reports is written straight to the error stream.
thread_local bool t_Reporting = false;
} // namespace

const char* GetReportLabelName(MemLabel label)
{
    return label >= 0 && label < kMemLabelCount ? GetMemoryLabelName(label) : "Custom";
}

void ReportOutOfMemory(size_t size, size_t alignment, MemLabel label, int line, const char* file)
{
    if (t_Reporting)
    {
        char line_buffer[kEmergencyCapacity];
        ReportText text = {line_buffer, sizeof(line_buffer), 0};
        AppendRequest(text, size, alignment, label, line, file);
        ssize_t ignored = write(STDERR_FILENO, text.buffer, text.length);
        (void)ignored;
        return;
    }
    t_Reporting = true;

    // The text lives in its own page mapping, not in any engine heap.
    void* mapping = mmap(nullptr, kReportCapacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    char emergency[kEmergencyCapacity];
    ReportText text = mapping != MAP_FAILED ? ReportText{static_cast<char*>(mapping), kReportCapacity, 0}
                                            : ReportText{emergency, sizeof(emergency), 0};
    text.buffer[0] = '\0';
    AppendRequest(text, size, alignment, label, line, file);
    AppendOverview(text);

    ConsolePrint("%s", text.buffer);
    EmitLogMessage(text.buffer, 0, "", 793, kLogModeFatal, 0, 0);

    if (mapping != MAP_FAILED)
        munmap(mapping, kReportCapacity);
    t_Reporting = false;
}

void PrintMemoryOverview(TempString& text)
{
    char buffer[kFragmentCapacity];
    ReportText fragment = {buffer, sizeof(buffer), 0};
    buffer[0] = '\0';
    AppendOverview(fragment);
    text.append(buffer, fragment.length);
}
