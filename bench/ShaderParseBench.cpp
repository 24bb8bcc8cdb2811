/*
 * Measures the time to turn a generated shader source into a parser tree and to free that tree
 * again. The source is built once, before the timed loop, so its string building stays out of the
 * figure. Each iteration parses the same text with a fresh error list and deletes the tree it
 * gets. A missing tree or a reported error ends the run as failed, so no time is reported for text
 * that did not parse.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "Runtime/Shaders/Parser/ParserTypes.h"
#include "Runtime/Shaders/Parser/ShaderParser.h"
#include "Runtime/Shaders/ShaderErrors.h"

// Parsing a shader description of about 2,000 lines: properties, tagged
// sub-shaders with inherited state, fixed-function stages and program blocks
// with named and unnamed variants, comments included.
static std::string MakeShaderText(int lines)
{
    std::string text = "// generated for the parse benchmark\nShader \"Bench/Generated\" {\nProperties {\n";
    // The lines already in text: the comment, the Shader line and the Properties line. From here
    // count follows each newline added, because the size limits below rely on it.
    int count = 3;
    for (int i = 0; i < 40; ++i, ++count)
        text +=
            "    _Color" + std::to_string(i) + " (\"Colour " + std::to_string(i) + "\", Color) = (1, 0.5, 0.25, 1)\n";
    for (int i = 0; i < 10; ++i, ++count)
        text += "    _Tex" + std::to_string(i) + " (\"Texture\", 2D) = \"white\" { TexGen CubeReflect }\n";
    text += "}\n";
    ++count;
    // Each entry ends in exactly one newline, so the array's length is also its line count; an
    // entry with two would upset the count. The GLES program is one quoted string that runs over
    // several entries.
    static const char* const kPass[] = {
        "        Pass {\n",
        "            Name \"Base\"\n",
        "            Tags { \"LightMode\" = \"ForwardBase\" }\n",
        "            ZWrite Off Blend SrcAlpha OneMinusSrcAlpha\n",
        "            Fog { Mode Linear Range 1, [_FogFar] }\n",
        "            /* state for the stencil-masked variant */\n",
        "            Stencil { Ref [_Ref] Comp NotEqual Pass Replace }\n",
        "            BindChannels { Bind \"Vertex\", vertex Bind \"texcoord\", texcoord0 }\n",
        "            Program \"vp\" {\n",
        "                SubProgram \"gles \" {\n",
        "                    Keywords { \"DIRECTIONAL\" \"SHADOWS_OFF\" }\n",
        "                    Bind \"vertex\" Vertex\n",
        "                    Matrix 0 [glstate_matrix_mvp]\n",
        "                    Vector 4 [_MainTex_ST]\n",
        "                    \"!!GLES\n",
        "#ifdef VERTEX\n",
        "attribute vec4 _glesVertex;\n",
        "void main() { gl_Position = _glesVertex; }\n",
        "#endif\"\n",
        "                }\n",
        "                SubProgram \"opengl \" { \"!!GLSL\" }\n",
        "            }\n",
        "            SetTexture [_Tex0] { constantColor [_Color0] combine texture * primary double, texture alpha }\n",
        "            SetTexture [_Tex1] { combine previous lerp(texture) constant }\n",
        "        }\n",
    };
    const int passLines = int(sizeof(kPass) / sizeof(kPass[0]));
    // Stops early enough to leave room for the closing lines. For 2000 lines, count starts at 54,
    // nine full sub-shaders of 204 lines bring it to 1890, and a tenth with four passes ends at
    // 1994; the two last lines make 1996.
    while (count + passLines + 6 < lines)
    {
        text += "    SubShader {\n        Tags { \"Queue\" = \"Transparent\" }\n        LOD 200\n";
        count += 3;
        for (int p = 0; p < 8 && count + passLines + 4 < lines; ++p)
        {
            for (const char* line : kPass)
                text += line;
            count += passLines;
        }
        text += "    }\n";
        ++count;
    }
    text += "Fallback \"Diffuse\"\n}\n";
    return text;
}

static int CountLines(const std::string& text)
{
    int n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}

static void BM_ParseShaderText(benchmark::State& state)
{
    const std::string text = MakeShaderText(int(state.range(0)));
    for (auto _ : state)
    {
        ShaderErrors errors;
        Glimweave::ParserShader* tree = ParseShaderText(text.data(), text.size(), 8, errors);
        if (!tree || errors.HasErrors())
        {
            state.SkipWithError("the generated shader text did not parse");
            // The tree may be null here, which delete accepts, or partly useful with errors beside
            // it.
            delete tree;
            break;
        }
        benchmark::DoNotOptimize(tree->subShaders.size());
        // Inside the timed loop, so the figure includes destroying the tree.
        delete tree;
    }
    // The lines really generated, 1996 for an argument of 2000.
    state.counters["lines"] = CountLines(text);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseShaderText)->Arg(2000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
