// The socket channel's codec: received bytes cut into packets and each
// packet read by the reader of its message (Managed/SocketCodecFuzzHarness.cs).
#include "Tests/Fuzz/ManagedFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return RunManagedFuzzHarness("SocketCodecFuzzHarness", data, size);
}
