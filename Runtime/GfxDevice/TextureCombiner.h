#pragma once

#include <cstdint>

// A fixed-function texture stage's combine operation, unpacked from its
// 32-bit word: an operation code over up to three operands (A, B, C), each a
// source (0 previous stage, 1 this stage's texture, 2 its constant colour,
// 3 the vertex colour) with a modifier (0 colour, 1 alpha, 2 one minus
// colour, 3 one minus alpha), and an integer scale.
struct TextureCombiner
{
    int operation;
    int sources[3];
    int modifiers[3];
    int scale;
};

enum
{
    kCombinerReplace = 0,
    kCombinerModulate = 1,
    kCombinerAdd = 2,
    kCombinerAddSigned = 3,
    kCombinerSubtract = 4,
    kCombinerLerp = 5,
    kCombinerDot3 = 6,
    kCombinerDot3Rgba = 7,
    kCombinerMultiplyAdd = 8,
    kCombinerMultiplySubtract = 9,
    kCombinerThreeOperandExtra = 10
};

// Bits 16-23 give A, bits 0-7 give B, bits 24-31 the scale. With bit 15 set
// the word has three operands: C's source in bits 8-9, C's modifier from bits
// 11-12 (always taken by its alpha) and the operation from the selector in
// bits 13-14; selector 2 gives operation 10 only when the caller allows it.
// Otherwise bits 8-15 are the operation. The fixed-function program
// generator decodes every stage's colour and alpha words with it.
TextureCombiner DecodeTextureCombiner(uint32_t word, bool allowExtraOperation);
