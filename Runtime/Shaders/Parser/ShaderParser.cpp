/*
 * Drives one parse from raw shader text to a ParserShader tree. ParseShaderText fills a
 * process-wide context, seeds the state stack with the root defaults, runs the grammar over the
 * scanner's input and then clears the context again, returning the tree only on success. Token
 * texts live in a pool local to that call and die with it. Because the context and the shader name
 * are static, a second parse must not start before the first has ended.
 */
#include "Runtime/Shaders/Parser/ShaderParser.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Shaders/ShaderErrors.h"

// ---- temporary token texts ----

ShaderTempStrings::~ShaderTempStrings()
{
    for (Block& b : m_Blocks)
        std::free(b.data);
}

namespace
{
char* AllocateOrDie(size_t size)
{
    char* p = static_cast<char*>(std::malloc(size));
    if (!p)
    {
        fputs("out of dynamic memory in ShaderTempStrings::Copy()\n", stderr);
        std::exit(2);
    }
    return p;
}
} // namespace

char* ShaderTempStrings::Copy(const char* text, size_t length)
{
    const size_t need = length + 1;
    char* out;
    if (need > kBlockSize)
    {
        // A text longer than a block (a long program text) gets a block of
        // its own, kept in front of the block short texts are filling.
        Block block{AllocateOrDie(need), need, need};
        // Inserting before the last block keeps back() the one being filled. If there is no other
        // block this one becomes back(), but its used equals its size, so the next short text
        // opens a new block.
        m_Blocks.insert(m_Blocks.empty() ? m_Blocks.end() : m_Blocks.end() - 1, block);
        out = block.data;
        m_Last = nullptr;
    }
    else
    {
        if (m_Blocks.empty() || m_Blocks.back().size - m_Blocks.back().used < need)
            m_Blocks.push_back(Block{AllocateOrDie(kBlockSize), kBlockSize, 0});
        Block& b = m_Blocks.back();
        out = b.data + b.used;
        b.used += need;
        m_Last = out;
    }
    std::memcpy(out, text, length);
    out[length] = 0;
    return out;
}

void ShaderTempStrings::Release(char* text)
{
    // Only the most recent text can be handed back for reuse; any other stays
    // until the whole pool goes at the end of the parse.
    if (text && text == m_Last && !m_Blocks.empty())
    {
        // Rewinds to the start of the text, so its bytes and terminator are handed out again;
        // clearing m_Last makes a repeated Release do nothing.
        m_Blocks.back().used = size_t(text - m_Blocks.back().data);
        m_Last = nullptr;
    }
}

// ---- parse context ----

namespace
{
ShaderParser::Context s_Context;
std::string s_ShaderName;
} // namespace

namespace ShaderParser
{
Context& GetContext()
{
    return s_Context;
}

// The reference can dangle after PushState, since growth past the reserved 16 states moves them.
Glimweave::ParserPassState& TopState()
{
    return s_Context.states.back();
}

void PushState()
{
    Glimweave::ParserPassState copy = s_Context.states.back();
    s_Context.states.push_back(std::move(copy));
}

void PopState()
{
    // The root state is never popped, so surplus pops leave TopState valid.
    if (s_Context.states.size() > 1)
        s_Context.states.pop_back();
}

void ReportParseError(const char* text)
{
    if (s_Context.errors)
        s_Context.errors->AddError(std::string("Parse error: ") + text, ShaderScanner::GetLine(), false);
}

void ClearProgramSlots()
{
    for (Glimweave::ParserProgram*& slot : s_Context.programSlots)
    {
        delete slot;
        slot = nullptr;
    }
}
} // namespace ShaderParser

Glimweave::ParserShader* ParseShaderText(const char* text, size_t length, int rendererId, ShaderErrors& errors)
{
    if (!text)
    {
        text = "";
        length = 0;
    }
    if (length > 2 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF)
    {
        text += 3;
        length -= 3;
    }
    // The scanner's buffer holds the text and two end markers in an int.
    if (length > size_t(INT_MAX) - 2)
    {
        errors.AddError("Parse error: the shader text is too large", -1, false);
        return nullptr;
    }

    ShaderTempStrings strings;
    ShaderParser::Context& ctx = s_Context;
    ctx.rendererId = rendererId;
    ctx.errors = &errors;
    ctx.tree = new Glimweave::ParserShader();
    ctx.strings = &strings;
    ctx.skipSubProgram = false;
    ctx.states.clear();
    ctx.states.reserve(16);
    ctx.states.emplace_back();
    Glimweave::InitDefaultParserState(ctx.states.back());
    s_ShaderName.clear();
    s_ShaderName.reserve(99);

    ShaderScanner::BeginScan(text, length);
    const int result = ShaderParser::Parse();
    ShaderScanner::EndScan();

    Glimweave::ParserShader* tree = ctx.tree;
    // Frees programs still sitting in the slots. One handed to a ParserPass must have left its
    // slot by now, or it would be deleted twice.
    ShaderParser::ClearProgramSlots();
    ctx.states.clear();
    ctx.tree = nullptr;
    ctx.errors = nullptr;
    ctx.strings = nullptr;
    ctx.skipSubProgram = false;
    s_ShaderName.shrink_to_fit();

    if (result != 0)
    {
        delete tree;
        return nullptr;
    }
    return tree;
}

// Ids 4, 7 and those outside 0-10 are never excluded, while 5 is whenever a text is given. The
// rest need their name as a substring, trailing space included: for id 8, "glesdesktop " does not
// contain "gles " and is excluded.
bool IsRendererExcluded(int rendererId, const char* platform)
{
    if (!platform)
        return false;
    static const char* const kNames[] = {"opengl",  "d3d9",  "d3d11", "ps3",   nullptr,       nullptr,
                                         "xbox360", nullptr, "gles ", "flash", "glesdesktop "};
    if (rendererId < 0 || rendererId > 10 || rendererId == 4 || rendererId == 7)
        return false;
    if (rendererId == 5)
        return true;
    return std::strstr(platform, kNames[rendererId]) == nullptr;
}

const std::string& GetCurrentShaderName()
{
    return s_ShaderName;
}

void SetCurrentShaderName(const std::string& name)
{
    s_ShaderName = name;
}

int32_t TruncateParserNumber(float value)
{
    // The negated test also catches NaN, which gives INT32_MIN; converting NaN or an out-of-range
    // float directly would be undefined. In range, -3.7 gives -3.
    if (!(value > -2147483648.0f))
        return INT32_MIN;
    if (!(value < 2147483648.0f))
        return INT32_MAX;
    return int32_t(value);
}
