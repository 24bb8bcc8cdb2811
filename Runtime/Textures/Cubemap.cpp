#include "Runtime/Textures/Cubemap.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/TextureFormat.h"

void Cubemap::ReadBinary(BinaryStreamReader& reader)
{
    Transfer(reader);
    // A cube map holds exactly six faces: any other stored count is refused.
    if (GetRawImageData() && GetImageCount() != 6)
    {
        ErrorStringObject(FormatString("The cube map '%s' in the file '%s' holds %d faces instead of 6; it is left "
                                       "empty.",
                                       GetName(), reader.GetCachedReader().GetPathName().c_str(), GetImageCount())
                              .c_str(),
                          GetInstanceID());
        ResetToEmpty();
    }
}

void Cubemap::WriteBinary(BinaryStreamWriter& writer)
{
    Transfer(writer);
}

void Cubemap::RemapReferences(ReferenceRemapper& remapper)
{
    Transfer(remapper);
}

void Cubemap::DescribeFields(TypeTreeBuilder& builder)
{
    builder.BeginNode("Base", GetClassStringStatic(), this, 0);
    Transfer(builder);
    builder.EndNode();
}

Cubemap::Cubemap(MemLabel label, ObjectCreationMode mode) : Texture2D(label, mode), m_SourceTextures(6) {}

bool Cubemap::InitCubemap(int width, int height, int format, int initFlags)
{
    auto powerOfTwo = [](int v) { return v > 0 && (v & (v - 1)) == 0; };
    if (!powerOfTwo(width) || !powerOfTwo(height))
    {
        ErrorStringObject("Texture has non-power of two size", GetInstanceID());
        return false;
    }
    if (width != height)
    {
        ErrorStringObject("Cubemap faces must be square", GetInstanceID());
        return false;
    }
    return InitStorage(width, width, format, initFlags, 6, 0);
}

void Cubemap::UploadPixels(bool forceFullUpload)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (!device || !GetRawImageData())
        return;
    if (GetGLWidth() != GetGLHeight() || GetImageCount() != 6)
    {
        AssertString("GetGLWidth() != GetGLHeight() || m_ImageCount != 6");
        // Uploading six faces from fewer stored images would read past the
        // pixel buffer.
        if (GetImageCount() < 6)
            return;
    }
    const int colorSpace = GetActiveTextureColorSpace();
    device->UploadTextureCube(GetTextureID(), GetRawImageData(), 6 * GetCompleteImageSize(), GetCompleteImageSize(),
                              GetGLWidth(), GetTextureFormat(), GetMipCount(),
                              (forceFullUpload || !IsUploaded()) ? 1u : 0u, colorSpace);
    RegisterTextureID(GetTextureID(), this);
    m_TextureSettings.m_WrapMode = 1;
    ReapplySamplerSettings();
    SetUploaded(true);
    if (!IsReadable())
        DropCpuCopy();
}

void Cubemap::RegenerateMips()
{
    if (!GetRawImageData() || !HasMipChain())
        return;
    if (IsCompressedTextureFormat(GetTextureFormat()))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    if (GetImageCount() != 6)
    {
        ErrorStringObject("Cubemap must have 6 faces", GetInstanceID());
        return;
    }
    for (int face = 0; face < 6; ++face)
        CreateMipMap(GetRawImageData() + size_t(face) * GetCompleteImageSize(), GetPixelWidth(), GetPixelWidth(), 1,
                     GetTextureFormat());
}
