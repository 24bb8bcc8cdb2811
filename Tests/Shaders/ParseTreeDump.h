#pragma once

#include <string>

namespace Glimweave
{
struct ParserShader;
}

// A parse tree as indented text: properties, sub-shaders and passes, with
// property references as [name], tags as words and, for each pass, only the
// state fields that differ from the root state every parse starts from.
std::string DumpParseTree(const Glimweave::ParserShader& shader);
