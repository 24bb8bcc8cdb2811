#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// The device-owned record behind a RenderSurfaceHandle: a colour or depth
// buffer the OpenGL ES 2.0 device can attach to a framebuffer.
struct RenderSurfaceBase
{
    TextureID textureID = 0; // 0: renderbuffer only
    int width = 0;
    int height = 0;
    int samples = 1;
    uint32_t flags = 0; // colour: 2 mipmaps, 4 sRGB, 0x80 automatic mipmaps; depth: 8 shadow comparison
    bool colorSurface = true;
    bool backBuffer = false;
    bool shouldDiscard = false;
    bool shouldClear = false;
    unsigned renderbuffer = 0;
    int format = 0; // colour: RenderTextureFormat; depth: 0 none, 1 16-bit, 2 24-bit
    int dimension = kTexDim2D;
    bool stencil = false;
    // The window's framebuffer for the back-buffer surfaces (their GL
    // objects belong to the shell).
    unsigned framebuffer = 0;
    // The GL texture name of the shell's own colour texture (back-buffer
    // surfaces that render into a texture), 0 otherwise.
    unsigned backBufferTexture = 0;
};
typedef RenderSurfaceBase RenderSurfaceGLES;

// The shell's back-buffer surfaces over its framebuffer: a new record, or
// `existing` refilled. Colour: the texture or renderbuffer the framebuffer
// draws into; depth: its depth renderbuffer.
RenderSurfaceHandle CreateBackBufferColorSurfaceGLES(RenderSurfaceHandle existing, unsigned texture,
                                                     unsigned framebuffer, unsigned colorRenderbuffer, int width,
                                                     int height, bool is32bit);
RenderSurfaceHandle CreateBackBufferDepthSurfaceGLES(RenderSurfaceHandle existing, unsigned framebuffer,
                                                     unsigned depthRenderbuffer, int width, int height, bool is24bit);
void DestroyBackBufferSurfaceGLES(RenderSurfaceHandle surface);
