// The game's markup: a text tokenised, laid out at a width taken from the
// first bytes, drawn and hit-tested (Managed/MarkupFuzzHarness.cs).
#include "Tests/Fuzz/ManagedFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RunManagedFuzzHarness("MarkupFuzzHarness", data, size);
}
