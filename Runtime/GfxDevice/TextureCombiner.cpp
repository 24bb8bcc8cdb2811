/*
 * Unpacks a 32-bit combiner word with shifts and masks, keeping no state between calls.
 */
#include "Runtime/GfxDevice/TextureCombiner.h"

TextureCombiner DecodeTextureCombiner(uint32_t word, bool allowExtraOperation)
{
    // Zeroing leaves the third operand at 0 for two-operand words.
    TextureCombiner c = {};
    c.sources[0] = int((word >> 16) & 3);
    c.modifiers[0] = int((word >> 18) & 0x3F);
    c.sources[1] = int(word & 3);
    c.modifiers[1] = int((word >> 2) & 0x3F);
    c.scale = int(word >> 24);
    if (word & 0x8000)
    {
        static const int kSelected[4] = {kCombinerLerp, kCombinerMultiplyAdd, kCombinerThreeOperandExtra,
                                         kCombinerMultiplySubtract};
        c.sources[2] = int((word >> 8) & 3);
        // The set low bit selects an alpha modifier: field value 1 becomes 3, one minus alpha.
        c.modifiers[2] = int(((word >> 11) & 3) << 1) | 1;
        // For example, 0xA000 has bits 15 and 13 set, so the selector is 1, multiply-add.
        const int selector = int((word >> 13) & 3);
        c.operation = selector == 2 && !allowExtraOperation ? kCombinerLerp : kSelected[selector];
    }
    else
        c.operation = int((word >> 8) & 0xFF);
    return c;
}
