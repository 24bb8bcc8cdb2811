/*
 * Keeps the sampling state of one texture property and flattens it into the TexEnvData record that
 * PrepareData fills. Setters change the stored ids, scales, offset and matrix and tell the owning
 * sheet that its values changed. Texture objects are reached only through the hooks in s_Services,
 * which have to be installed before real ids, dimensions or sampling values can be read. Register
 * and Unregister keep m_Texture in step with the texture's user list, so they have to stay paired.
 * Default environments are created on demand and live until CleanupDefaultTexEnvs.
 */
#include "Runtime/Shaders/TexEnv.h"

#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Parser/ParserTypes.h"
#include "Runtime/Shaders/PropertySheet.h"

namespace Glimweave
{
namespace
{
// Shared by all environments. A hook may be null, so callers test it before the call and fall back
// to a neutral value or do nothing.
TexEnvTextureServices s_Services;
TexEnv* s_DefaultTexEnvs[6] = {};

void SetIdentity(float m[16])
{
    std::memset(m, 0, sizeof(float) * 16);
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}
} // namespace

void SetTexEnvTextureServices(const TexEnvTextureServices& services)
{
    s_Services = services;
}

const TexEnvTextureServices& GetTexEnvTextureServices()
{
    return s_Services;
}

const char* GetTextureDimensionName(int dimension)
{
    static const char* const kNames[6] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
    return dimension >= 0 && dimension < 6 ? kNames[dimension] : "unknown";
}

// -1 means "none" for both property ids: no matrix property, and no default to resolve when
// texture id 0 is assigned. The declared dimension starts as "any", which turns off the mismatch
// check in SetTexture.
TexEnv::TexEnv()
    : m_TextureDimension(kTexDimNone), m_DeclaredDimension(kTexDimAny), m_AssignedTextureID(0), m_TextureID(0),
      m_Texture(nullptr), m_UserIndex(-1), m_OwnerSheet(nullptr), m_STVector(nullptr), m_UVScale{1, 1},
      m_MipBias(0), m_MatrixPropertyID(-1), m_Scale{1, 1}, m_Offset{0, 0}, m_IdentityMatrix(true), m_TexGenMode(0),
      m_DefaultTextureID(-1)
{
    SetIdentity(m_Matrix);
}

TexEnv::TexEnv(const ParserTexEnv& parsed) : TexEnv()
{
    FastPropertyName name;
    m_DefaultTextureID = name.SetFromString(parsed.defaultTexture.c_str());
    if (!parsed.matrixName.empty())
    {
        FastPropertyName matrix;
        m_MatrixPropertyID = matrix.SetFromString(parsed.matrixName.c_str());
    }
    // With a named matrix the content is unknown until PrepareData looks it up, so the environment
    // can't be flagged as identity.
    m_IdentityMatrix = parsed.matrixName.empty();
    m_TexGenMode = parsed.texGenMode;
    m_TextureDimension = m_DeclaredDimension = parsed.dimension;
}

// The copy enters the texture's user list under its own address rather than sharing the source's
// entry, which is why m_Texture starts null and is set through Register. It belongs to no sheet
// and has no scale-offset vector to write to until those are set.
TexEnv::TexEnv(const TexEnv& other)
    : m_TextureDimension(other.m_TextureDimension), m_DeclaredDimension(other.m_DeclaredDimension),
      m_AssignedTextureID(other.m_AssignedTextureID), m_TextureID(other.m_TextureID), m_Texture(nullptr),
      m_UserIndex(-1), m_OwnerSheet(nullptr), m_STVector(nullptr),
      m_UVScale{other.m_UVScale[0], other.m_UVScale[1]}, m_MipBias(other.m_MipBias),
      m_MatrixPropertyID(other.m_MatrixPropertyID), m_Scale{other.m_Scale[0], other.m_Scale[1]},
      m_Offset{other.m_Offset[0], other.m_Offset[1]}, m_IdentityMatrix(other.m_IdentityMatrix),
      m_TexGenMode(other.m_TexGenMode), m_DefaultTextureID(other.m_DefaultTextureID)
{
    std::memcpy(m_Matrix, other.m_Matrix, sizeof(m_Matrix));
    if (other.m_Texture)
        Register(other.m_Texture);
}

TexEnv::~TexEnv()
{
    // The user list holds this address, so it has to be taken out before the memory goes. The
    // owner sheet, if set, is still notified here and must outlive the environment.
    Unregister();
}

void TexEnv::Register(Texture* texture)
{
    NoteOwnerValuesChanged();
    // Set before addUser runs, because the texture answers through SetUsedTexture, which writes
    // m_Texture and m_UserIndex again.
    m_Texture = texture;
    if (s_Services.addUser)
        s_Services.addUser(texture, this);
}

void TexEnv::Unregister()
{
    NoteOwnerValuesChanged();
    if (!m_Texture)
        return;
    if (s_Services.removeUser)
        s_Services.removeUser(m_Texture, this);
    m_Texture = nullptr;
    m_UserIndex = -1;
}

void TexEnv::NoteOwnerValuesChanged()
{
    if (m_OwnerSheet)
        m_OwnerSheet->NoteValuesChanged();
}

void TexEnv::MarkOwnerChanged()
{
    if (m_OwnerSheet && m_OwnerSheet->m_Owner && s_Services.markOwnerChanged)
        s_Services.markOwnerChanged(m_OwnerSheet->m_Owner);
}

// Id 0 means "use the default", resolved through m_DefaultTextureID. Without a texture object the
// call ends after the ids, dimension and neutral sampling values are stored.
void TexEnv::SetTexture(TextureID id, int dimension, Texture* texture, float* stVector)
{
    NoteOwnerValuesChanged();
    m_STVector = stVector;
    m_AssignedTextureID = id;
    if (id != 0)
        m_TextureID = id;
    else if (m_DefaultTextureID == -1)
        m_TextureID = 0;
    else
    {
        // The group bits of the default's id choose the table: none set means a global property,
        // the builtin group means a builtin environment indexed by the remaining bits. The id
        // found is copied, so a later change of that global shows up only at the next SetTexture.
        const TexEnv* other = nullptr;
        if ((m_DefaultTextureID & FastPropertyName::kGroupMask) == 0)
            other = GetGlobalProperties().FindTexEnv(m_DefaultTextureID);
        else if ((m_DefaultTextureID & FastPropertyName::kGroupMask) == FastPropertyName::kBuiltinTextureGroup)
            other = FindBuiltinTexEnv(m_DefaultTextureID & ~FastPropertyName::kGroupMask);
        m_TextureID = other ? other->m_TextureID : 0;
    }
    m_TextureDimension = dimension;
    m_UVScale[0] = m_UVScale[1] = 1.0f;
    m_MipBias = 0.0f;
    if (!texture)
        return;
    if (s_Services.getSampling)
        s_Services.getSampling(texture, m_UVScale, &m_MipBias);
    // Register overwrites m_Texture, so the previous texture must be left first or its user list
    // would keep this environment.
    Unregister();
    Register(texture);
    const int textureDimension = s_Services.getDimension ? s_Services.getDimension(texture) : kTexDim2D;
    // A mismatch is only reported; the texture stays assigned.
    if (textureDimension != m_DeclaredDimension && m_DeclaredDimension != kTexDimAny)
        ErrorString(std::string("Error assigning ") + GetTextureDimensionName(textureDimension) + " texture to " +
                    GetTextureDimensionName(m_DeclaredDimension) + " texture property: Dimensions must match");
}

void TexEnv::SetTextureID(TextureID id, float uvScaleX, float uvScaleY)
{
    NoteOwnerValuesChanged();
    m_TextureID = id;
    m_MipBias = 0.0f;
    Unregister();
    m_UVScale[0] = uvScaleX;
    m_UVScale[1] = uvScaleY;
    // Dropped so that a later SetUVScale doesn't write into the vector of the earlier assignment.
    m_STVector = nullptr;
}

void TexEnv::SetTextureFromObject(Texture* texture, float* texelSize, int builtinVector)
{
    NoteOwnerValuesChanged();
    if (!texture)
    {
        SetTexture(0, 0, nullptr, nullptr);
        return;
    }
    const TextureID id = s_Services.getTextureID ? s_Services.getTextureID(texture) : 0;
    const int dimension = s_Services.getDimension ? s_Services.getDimension(texture) : kTexDim2D;
    SetTexture(id, dimension, texture, nullptr);
    // Ones are what the callers receive when no texel-size hook is installed.
    float size[4] = {1, 1, 1, 1};
    if (s_Services.getTexelSize)
        s_Services.getTexelSize(texture, size);
    if (texelSize)
        std::memcpy(texelSize, size, sizeof(size));
    if (builtinVector != -1 && builtinVector >= 0 && builtinVector < BuiltinParamValues::kVectorCount &&
        GetGfxDevicePtr())
        std::memcpy(GetGfxDevice().GetBuiltinParamValues().vectors[builtinVector], size, sizeof(size));
}

void TexEnv::SetScale(float x, float y)
{
    NoteOwnerValuesChanged();
    // Values within a millionth of 1 snap to exactly 1, for example 1.0000005. The identity flag
    // is left alone, since an offset or a custom matrix may still be in force.
    if (std::fabs(x - 1.0f) < 0.000001f && std::fabs(y - 1.0f) < 0.000001f)
    {
        m_Scale[0] = m_Scale[1] = 1.0f;
        m_Matrix[0] = m_Matrix[5] = 1.0f;
        return;
    }
    m_Scale[0] = x;
    m_Scale[1] = y;
    m_IdentityMatrix = false;
    // Elements 0 and 5 are the diagonal of a column-major matrix, and SetOffset uses 12 and 13,
    // its translation column, so scale and offset can be set in either order.
    m_Matrix[0] = x;
    m_Matrix[5] = y;
}

void TexEnv::SetOffset(float x, float y)
{
    NoteOwnerValuesChanged();
    if (std::fabs(x) < 0.000001f && std::fabs(y) < 0.000001f)
    {
        m_Offset[0] = m_Offset[1] = 0.0f;
        m_Matrix[12] = m_Matrix[13] = 0.0f;
        return;
    }
    m_Offset[0] = x;
    m_Offset[1] = y;
    m_IdentityMatrix = false;
    m_Matrix[12] = x;
    m_Matrix[13] = y;
}

// Index 0 and 1 address the scale, 2 and 3 the offset: index 3 writes m_Offset[1], which lands in
// m_Matrix[13]. Other indices change nothing.
void TexEnv::SetScaleOffsetComponent(int index, float value)
{
    NoteOwnerValuesChanged();
    if (index < 0 || index > 3)
        return;
    m_IdentityMatrix = false;
    if (index < 2)
        m_Scale[index] = value;
    else
        m_Offset[index - 2] = value;
    m_Matrix[0] = m_Scale[0];
    m_Matrix[5] = m_Scale[1];
    m_Matrix[12] = m_Offset[0];
    m_Matrix[13] = m_Offset[1];
}

void TexEnv::SetMatrix(const float matrix[16])
{
    NoteOwnerValuesChanged();
    // PrepareData prefers a matrix property over m_Matrix, so the property has to be cleared for
    // this matrix to take effect.
    m_MatrixPropertyID = -1;
    std::memcpy(m_Matrix, matrix, sizeof(m_Matrix));
    m_IdentityMatrix = false;
}

void TexEnv::SetMipBias(float bias)
{
    NoteOwnerValuesChanged();
    m_MipBias = bias;
    MarkOwnerChanged();
}

void TexEnv::SetUVScale(float x, float y)
{
    NoteOwnerValuesChanged();
    m_UVScale[0] = x;
    m_UVScale[1] = y;
    // The vector receives the combined scale: a UV scale of 0.5 with a property scale of 2 stores
    // 1.
    if (m_STVector)
    {
        m_STVector[0] = x * m_Scale[0];
        m_STVector[1] = y * m_Scale[1];
        m_STVector[2] = m_Offset[0];
        m_STVector[3] = m_Offset[1];
    }
    MarkOwnerChanged();
}

void TexEnv::PrepareData(int unit, int32_t matrixProperty, const PropertySheet* sheet, TexEnvData* out)
{
    std::memset(out, 0, sizeof(*out));
    // An environment without a texture samples the stand-in of its dimension,
    // asked for on every use and never kept: the stand-ins are made again
    // when their objects are gone (the process-wide default environments
    // outlive them), and a kept id would name a deleted texture, binding
    // nothing and leaving the previous draw's texture on the unit.
    TextureID textureID = m_TextureID;
    if (textureID == 0)
    {
        textureID = s_Services.getDefaultTexture ? s_Services.getDefaultTexture(m_DeclaredDimension) : 0;
        if (m_TextureDimension == kTexDimNone || m_TextureDimension == kTexDimAny)
            m_TextureDimension = kTexDim2D;
    }
    out->textureID = textureID;
    out->unit = unit;
    out->mipBias = m_MipBias;
    // Dimension in bits 0 to 3, coordinate generation in bits 4 to 7, identity in bit 8. Dimension
    // 2 with mode 1 and an identity matrix gives 2 + 16 + 256 = 274.
    out->flags = (uint32_t(m_TextureDimension) & 15u) | ((uint32_t(m_TexGenMode) & 15u) << 4);
    bool identity;
    // The caller's property wins over the environment's own.
    const int32_t fromProperty = matrixProperty != -1 ? matrixProperty : m_MatrixPropertyID;
    if (fromProperty != -1)
    {
        int count = 0;
        const float* values = FindPropertyValueArray(sheet, fromProperty, 16, &count, nullptr);
        // An array shorter than 16 values overwrites only the front; the rest stays identity.
        SetIdentity(out->matrix);
        std::memcpy(out->matrix, values, sizeof(float) * size_t(count < 16 ? count : 16));
        identity = false;
    }
    else
    {
        std::memcpy(out->matrix, m_Matrix, sizeof(m_Matrix));
        identity = m_IdentityMatrix;
    }
    if (m_UVScale[0] != 1.0f || m_UVScale[1] != 1.0f)
    {
        for (int i = 0; i < 4; ++i)
        {
            // Scales the first two rows, translation included: scale 2 and offset 0.5 under a UV
            // scale of 0.5 become 1 and 0.25.
            out->matrix[i * 4 + 0] *= m_UVScale[0];
            out->matrix[i * 4 + 1] *= m_UVScale[1];
        }
        identity = false;
    }
    if (identity)
        out->flags |= 1u << 8;
}

TexEnv& GetDefaultTexEnv(int dimension)
{
    // Out-of-range dimensions share the "any" environment, which keeps the array index valid.
    if (dimension < 0 || dimension > 5)
        dimension = kTexDimAny;
    if (!s_DefaultTexEnvs[dimension])
    {
        s_DefaultTexEnvs[dimension] = new TexEnv();
        s_DefaultTexEnvs[dimension]->m_TextureDimension = dimension;
        s_DefaultTexEnvs[dimension]->m_DeclaredDimension = dimension;
    }
    return *s_DefaultTexEnvs[dimension];
}

void CleanupDefaultTexEnvs()
{
    // Iterating by reference clears the array slots themselves, so a later GetDefaultTexEnv
    // creates a new environment. References handed out earlier are dead after this.
    for (TexEnv*& env : s_DefaultTexEnvs)
    {
        delete env;
        env = nullptr;
    }
}
} // namespace Glimweave
