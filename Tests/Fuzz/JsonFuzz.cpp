// The scripts' JSON readers (the plain reader, the node reader's text and
// binary forms, the game's reader, the payment library's reader, the
// social-network library's codec, the purchase bridge's document as text and
// binary): the first byte picks the reader, the rest is its input
// (Managed/JsonFuzzHarness.cs).
#include "Tests/Fuzz/ManagedFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RunManagedFuzzHarness("JsonFuzzHarness", data, size);
}
