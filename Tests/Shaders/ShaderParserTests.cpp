#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Parser/ParserTypes.h"
#include "Runtime/Shaders/Parser/ShaderParser.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/Shaders/ParseTreeDump.h"

using namespace Glimweave;

namespace
{
const int kGLES = 8;

std::string ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(KORVA_TEST_FIXTURES) + "/Fixtures/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Parsed
{
    std::unique_ptr<ParserShader> tree;
    ShaderErrors errors;
};

Parsed Parse(const std::string& text, int renderer = kGLES)
{
    Parsed p;
    p.tree.reset(ParseShaderText(text.data(), text.size(), renderer, p.errors));
    return p;
}

std::string Errors(const ShaderErrors& errors)
{
    std::string out;
    for (const ShaderError& e : errors.GetErrors())
        out += std::to_string(e.line) + (e.warning ? " warning: " : " error: ") + e.message + "\n";
    return out;
}

int32_t ID(const char* name)
{
    FastPropertyName p;
    return p.SetFromString(name);
}

// The single pass of a text holding one sub-shader with one normal pass.
const ParserPass& OnlyPass(const Parsed& p)
{
    EXPECT_TRUE(p.tree) << Errors(p.errors);
    EXPECT_EQ(p.tree->subShaders.size(), 1u);
    EXPECT_EQ(p.tree->subShaders[0]->passes.size(), 1u);
    EXPECT_EQ(p.tree->subShaders[0]->passes[0]->kind, kParserPassNormal);
    return *static_cast<const ParserPass*>(p.tree->subShaders[0]->passes[0]);
}

std::string InPass(const std::string& commands)
{
    return "Shader \"T\" { SubShader { Pass { " + commands + " } } }";
}
} // namespace

TEST(ShaderParser, FixtureTextsParseToTheExpectedTree)
{
    for (const char* name : {"FixedFunction", "Programs"})
    {
        SCOPED_TRACE(name);
        Parsed p = Parse(ReadFixture(std::string(name) + ".txt"));
        ASSERT_TRUE(p.tree) << Errors(p.errors);
        EXPECT_EQ(Errors(p.errors), "");
        EXPECT_EQ(DumpParseTree(*p.tree), ReadFixture(std::string(name) + ".tree.txt"));
    }
}
