// The asset loader's bundle index: a text read into the loader's bundle and
// asset tables (Managed/BundleIndexFuzzHarness.cs).
#include "Tests/Fuzz/ManagedFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RunManagedFuzzHarness("BundleIndexFuzzHarness", data, size);
}
