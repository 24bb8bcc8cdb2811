#pragma once

// The shell's copy of an off-screen target onto the screen framebuffer. The
// raw GL texture is wrapped in one process-wide texture record whose engine
// texture id the graphics device resolves to the target's GL name.
struct LowerResBlitTexture
{
    int textureID = 0;
    int width = 0;
    int height = 0;
    float texelSizeX = 0.0f;
    float texelSizeY = 0.0f;
};

LowerResBlitTexture* GetLowerResBlitTexture();
void SetLowerResBlitSource(LowerResBlitTexture* texture, unsigned glName, int width, int height);
// Clears the bound (screen) framebuffer to transparent black and stretches
// the texture over all of it; the viewport is restored afterwards.
void BlitLowerResToScreen(unsigned glName, unsigned width, unsigned height, unsigned screenW, unsigned screenH);
