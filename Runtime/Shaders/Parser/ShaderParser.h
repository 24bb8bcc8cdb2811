#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Shaders/Parser/ParserTypes.h"

class ShaderErrors;

// Token texts of one parse: bump-allocated in blocks of 32 KiB and discarded
// as a whole when the parse ends. Giving back the most recent text lets the
// next one reuse its bytes.
class ShaderTempStrings
{
public:
    enum
    {
        kBlockSize = 0x8000
    };
    ShaderTempStrings() = default;
    ShaderTempStrings(const ShaderTempStrings&) = delete;
    ShaderTempStrings& operator=(const ShaderTempStrings&) = delete;
    ~ShaderTempStrings();

    // A zero-terminated copy of length bytes of text.
    char* Copy(const char* text, size_t length);
    void Release(char* text);
    size_t GetBlockCount() const { return m_Blocks.size(); }

private:
    struct Block
    {
        char* data;
        size_t size;
        size_t used;
    };
    std::vector<Block> m_Blocks;
    char* m_Last = nullptr;
};

namespace ShaderParser
{
// The process-wide context of the one parse that may run at a time.
struct Context
{
    int rendererId = 0;
    ShaderErrors* errors = nullptr;
    Glimweave::ParserShader* tree = nullptr;
    std::vector<Glimweave::ParserPassState> states;
    Glimweave::ParserProgram* programSlots[Glimweave::kProgramKindCount] = {};
    bool skipSubProgram = false;
    ShaderTempStrings* strings = nullptr;
};
Context& GetContext();

// Runs the grammar over the scanner's input: 0 accepted, 1 syntax error, 2 the
// parser stack would have grown beyond 10000 entries.
int Parse();
// Pushes a complete copy of the top state; pops and frees the top state.
void PushState();
void PopState();
Glimweave::ParserPassState& TopState();
// Adds "Parse error: <text>" as an error at the scanner's current line.
void ReportParseError(const char* text);
// Frees and empties the program slots.
void ClearProgramSlots();
} // namespace ShaderParser

namespace ShaderScanner
{
// Copies length bytes into the scanner's own buffer and starts at line 1 in
// the initial mode; EndScan frees the buffer.
void BeginScan(const char* text, size_t length);
void EndScan();
// The next token kind (0 at the end); its value goes to the parser's cell.
int Scan();
// The next raw input byte (0-255), or -1 at the end of the input.
int ReadChar();
// The line the scanner stands on.
int32_t GetLine();
void SetLine(int32_t line);
} // namespace ShaderScanner

// Runs the scanner and grammar over a shader description (a leading UTF-8
// byte-order mark is skipped). Returns the parse tree, owned by the caller,
// or null when the grammar failed; every problem goes to errors.
Glimweave::ParserShader* ParseShaderText(const char* text, size_t length, int rendererId, ShaderErrors& errors);

// Whether a named sub-program's platform text is meant for another renderer
// than rendererId (the device's renderer kind; this system's device is 8).
bool IsRendererExcluded(int rendererId, const char* platform);

// The name of the shader being (or last) parsed, for messages that name it.
const std::string& GetCurrentShaderName();
void SetCurrentShaderName(const std::string& name);

// Float to int by truncation toward zero, saturated at the int32 range.
int32_t TruncateParserNumber(float value);
