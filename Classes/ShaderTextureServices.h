#pragma once

// Installs what the shader system's texture environments need of texture
// objects (their ids, dimensions, sizes and user lists). The textures sit
// above the shader system, so the shell joins the two at start-up.
void InstallShaderTextureServices();

// Re-creates the engine's graphics resources after the context was lost or
// replaced (the device runs it with flags 7): bit 2 reuploads every texture,
// bit 1 rebuilds every shader from its text, bit 0 releases the render
// textures' surfaces for re-creation on next use.
void ReloadGraphicsResources(int flags);
