#pragma once

#include "Runtime/Textures/Texture.h"

// The shell's copy of an off-screen target onto the screen framebuffer. The
// raw GL texture is wrapped in one process-wide engine texture whose texture
// id the graphics device resolves to the target's GL name, so that the
// engine's own blit can draw it.
class LowerResBlitTexture : public Texture
{
public:
    LowerResBlitTexture(MemLabel label, ObjectCreationMode mode) : Texture(label, mode) {}
    int GetDimension() const override { return kTexDim2D; }
    int GetPixelWidth() const override { return width; }
    int GetPixelHeight() const override { return height; }

    int width = 0;
    int height = 0;
};

LowerResBlitTexture* GetLowerResBlitTexture();
void SetLowerResBlitSource(LowerResBlitTexture* texture, unsigned glName, int width, int height);
// Clears the bound (screen) framebuffer to transparent black and stretches
// the texture over all of it with the engine's copy material; the viewport
// and the render manager's window rectangle are restored afterwards.
void BlitLowerResToScreen(unsigned glName, unsigned width, unsigned height, unsigned screenW, unsigned screenH);
