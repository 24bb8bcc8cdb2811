#pragma once

// Installs what the shader system's texture environments need of texture
// objects (their ids, dimensions, sizes and user lists). The textures sit
// above the shader system, so the shell joins the two at start-up.
void InstallShaderTextureServices();
