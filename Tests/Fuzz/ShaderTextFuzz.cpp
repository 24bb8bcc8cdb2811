// Shader description texts through the scanner and grammar, for the
// device's renderer; the parse tree is destroyed after each input.
#include <vector>

#include "Runtime/Shaders/Parser/ShaderParser.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Tests/Fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzEngine();
    // The text in a buffer of its own length: the scanner must not need a
    // terminator past it.
    std::vector<char> text(data, data + size);
    ShaderErrors errors;
    delete ParseShaderText(text.data(), text.size(), 8, errors);
    return 0;
}
