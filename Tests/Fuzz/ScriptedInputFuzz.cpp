// The scripted input file: parsed, and its events taken frame by frame as
// the player loop takes them.
#include <limits>
#include <string>

#include "Platform/Input/ScriptedInput.h"
#include "Tests/Fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScriptedInput input;
    std::string error;
    if (input.Parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz.input", &error))
    {
        for (int frame = 1; !input.Empty() && frame < 1000; ++frame)
            input.TakeNextFrameUpTo(frame);
        while (!input.Empty())
            input.TakeNextFrameUpTo(std::numeric_limits<int>::max());
    }
    return 0;
}
