#pragma once

#include <cstddef>

// Installs what the shader system's texture environments need of texture
// objects (their ids, dimensions, sizes and user lists). The textures sit
// above the shader system, so the shell joins the two at start-up.
void InstallShaderTextureServices();

// Takes every texture environment still registered out of its texture's user
// list and frees the records; the player's shut-down runs it last.
void ReleaseShaderTextureUsers();
// How many texture environments are registered with a texture right now.
size_t GetShaderTextureUserCount();

// Re-creates the engine's graphics resources after the context was lost or
// replaced (the device runs it with flags 7): bit 2 reuploads every texture,
// bit 1 rebuilds every shader from its text, bit 0 releases the render
// textures' surfaces for re-creation on next use.
void ReloadGraphicsResources(int flags);
