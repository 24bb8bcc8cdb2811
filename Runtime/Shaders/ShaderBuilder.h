#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Shaders/IntShader.h"

class ShaderErrors;
struct ProgramPropertySizes;

namespace Glimweave
{
struct ParserShader;
struct ParserSubShader;
struct ParserPass;
struct ParserGrabPass;
struct ParserProgram;
struct ParserSubProgram;
class Program;
class SubProgram;

// Parses a shader text and builds its runtime form. The parse tree goes to
// tree (null when there is none); the caller owns both and destroys the
// tree. Null when the text does not build or no sub-shader can run.
IntShader* ParseShader(const char* text, size_t length, ShaderDependencies& dependencies, bool isBaked,
                       ParserShader** tree, ShaderErrors& errors, int rendererId);

IntShader* BuildIntShader(const ParserShader& parsed, ShaderDependencies& dependencies, bool isBaked,
                          ShaderErrors& errors);
// Null when the sub-shader is dropped (a pass used by name was not found).
SubShader* BuildSubShader(const ParserSubShader& parsed, ShaderDependencies& dependencies, bool isBaked,
                          ShaderErrors& errors);
Pass* BuildPass(const ParserPass& parsed, ShaderErrors& errors, std::vector<int32_t>& subShaderUsed);
Pass* BuildGrabPass(const ParserGrabPass& parsed);

// The variants of one program slot that this device can run, one per
// keyword set (the first usable variant of a set wins).
Program* BuildProgram(const ParserProgram& parsed, ShaderErrors& errors, ProgramPropertySizes& sizes);
SubProgram* BuildSubProgram(const ParserSubProgram& parsed, ShaderErrors& errors, ProgramPropertySizes& sizes);
} // namespace Glimweave
