#pragma once

#include <cstdint>
#include <functional>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Texture2D;
class Texture3D;
class Cubemap;

// The engine's fixed set of small textures (solid colours, a flat normal
// map, ramps, a random-rotation texture, the light attenuation and halo
// lookups, default textures per dimension and a level-of-detail dither
// mask), made once after the graphics device exists and installed as the
// built-in global texture properties ("white", "bump", ...).
void InitializeBuiltinTextures();

Texture2D* GetBuiltinWhiteTexture();
Texture2D* GetBuiltinBlackTexture();
Texture2D* GetBuiltinAttenuationTexture();
Texture2D* GetBuiltinHaloTexture();
TextureID GetBuiltinBlackTextureID();
// The default texture id of a texture dimension (0 for none).
TextureID GetBuiltinDefaultTextureID(int dimension);

// Creation routines: a hidden runtime texture (hide flags 13, no
// anisotropic filtering) whose texels are written by the callback in row
// order, then uploaded (with its mip chain rebuilt when mipmapped).
typedef std::function<void(uint8_t* texel, int x, int y, int width, int height)> BuiltinTexelFunction;
typedef std::function<uint16_t(int x, int y, int width, int height)> BuiltinTexel16Function;
typedef std::function<void(uint8_t* texel, int x, int y, int z, int width, int height, int depth)>
    BuiltinTexel3DFunction;
typedef std::function<void(uint8_t* texel, const Vector3f& direction)> BuiltinCubeTexelFunction;

Texture2D* CreateBuiltinTexture2D(int width, int height, int format, bool mipmapped, int wrapMode,
                                  const BuiltinTexelFunction& texel);
Texture2D* CreateBuiltinTexture2D16(int width, int height, int format, int wrapMode,
                                    const BuiltinTexel16Function& texel);
Texture3D* CreateBuiltinTexture3D(int width, int height, int depth, int format, int wrapMode, int filterMode,
                                  const BuiltinTexel3DFunction& texel);
Cubemap* CreateBuiltinCubemap(int size, int format, int wrapMode, const BuiltinCubeTexelFunction& texel);

// Texel (0..15, row order) of slice (0..15) of the level-of-detail dither
// mask: 255 lit, 0 not.
uint8_t DitherMaskTexel(int texel, int slice);

// The direction a cube-map texel faces (face 0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z,
// 5 -Z), not normalised.
Vector3f CubemapTexelDirection(int face, int x, int y, int size);
