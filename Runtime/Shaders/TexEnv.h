#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Texture;

namespace Glimweave
{
class PropertySheet;
class TexEnv;
struct ParserTexEnv;

// What a texture environment needs of a texture object. The textures
// subsystem sits above this one, so it installs these at start-up; without
// them a texture object reads as a 2D texture of id 0 with unit scales.
struct TexEnvTextureServices
{
    TextureID (*getTextureID)(Texture* texture) = nullptr;
    int (*getDimension)(Texture* texture) = nullptr;
    // UV scale (x, y) and mip bias.
    void (*getSampling)(Texture* texture, float uvScale[2], float* mipBias) = nullptr;
    // Texel width and height, then the device width and height.
    void (*getTexelSize)(Texture* texture, float out[4]) = nullptr;
    // Enters the environment in the texture's user list; the texture answers
    // through TexEnv::SetUsedTexture. removeUser takes it out again.
    void (*addUser)(Texture* texture, TexEnv* env) = nullptr;
    void (*removeUser)(Texture* texture, TexEnv* env) = nullptr;
    // The engine's stand-in texture for a dimension (a sampler with nothing
    // assigned still samples something).
    TextureID (*getDefaultTexture)(int dimension) = nullptr;
    // Marks the material that owns a sheet as changed.
    void (*markOwnerChanged)(void* owner) = nullptr;
};
void SetTexEnvTextureServices(const TexEnvTextureServices& services);
const TexEnvTextureServices& GetTexEnvTextureServices();

// "NONE", "1D", "2D", "3D", "cubemap", "any"; "unknown" past the table.
const char* GetTextureDimensionName(int dimension);

// What a texture property holds: the texture assigned to it and how it is
// sampled and addressed (dimension, scale and offset, a matrix of its own or
// taken from another property, coordinate generation, mip bias).
class TexEnv
{
public:
    TexEnv();
    explicit TexEnv(const ParserTexEnv& parsed);
    TexEnv(const TexEnv& other);
    TexEnv& operator=(const TexEnv&) = delete;
    ~TexEnv();

    // Assigns a texture by id; with a texture object the environment also
    // registers with it and takes its UV scale and mip bias.
    void SetTexture(TextureID id, int dimension, Texture* texture, float* stVector);
    // A raw device texture without a texture object.
    void SetTextureID(TextureID id, float uvScaleX, float uvScaleY);
    // A texture object (or none); the texel-size vector goes to texelSize and,
    // when builtinVector is not -1, to the device's built-in vector.
    void SetTextureFromObject(Texture* texture, float* texelSize, int builtinVector);

    void SetScale(float x, float y);
    void SetOffset(float x, float y);
    void SetScaleOffsetComponent(int index, float value);
    void SetMatrix(const float matrix[16]);
    void SetTexGen(int mode)
    {
        NoteOwnerValuesChanged();
        m_TexGenMode = mode;
    }
    void SetMipBias(float bias);
    void SetUVScale(float x, float y);

    // Fills the binding record the device's texture binding reads.
    void PrepareData(int unit, int32_t matrixProperty, const PropertySheet* sheet, TexEnvData* out);

    // Called by the texture's user list when it (re)places this environment.
    void SetUsedTexture(Texture* texture, int index)
    {
        NoteOwnerValuesChanged();
        m_Texture = texture;
        m_UserIndex = index;
    }

    int32_t m_TextureDimension;
    int32_t m_DeclaredDimension;
    TextureID m_AssignedTextureID;
    TextureID m_TextureID;
    Texture* m_Texture;
    int32_t m_UserIndex;
    PropertySheet* m_OwnerSheet;
    float* m_STVector;
    float m_UVScale[2];
    float m_MipBias;
    float m_Matrix[16];
    int32_t m_MatrixPropertyID;
    float m_Scale[2];
    float m_Offset[2];
    bool m_IdentityMatrix;
    int32_t m_TexGenMode;
    int32_t m_DefaultTextureID;

private:
    void Register(Texture* texture);
    void Unregister();
    void MarkOwnerChanged();
    // The owning sheet counts every change of an environment as a change of
    // its values.
    void NoteOwnerValuesChanged();
};

// The six environments without a texture, one per dimension (index =
// dimension), that lookups fall back to.
TexEnv& GetDefaultTexEnv(int dimension);
void CleanupDefaultTexEnvs();
} // namespace Glimweave
