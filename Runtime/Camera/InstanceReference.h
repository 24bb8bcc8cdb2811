#pragma once

#include <cstdint>

// A reference kept as an instance id in memory and as a (file id, path id)
// pair in files, for classes that belong to other modules: only the stored
// type name tells which class it refers to.
template <const char* TypeName> struct InstanceReference
{
    int32_t m_InstanceID = 0;
    static const char* GetTypeString() { return TypeName; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(m_InstanceID); }
};

inline constexpr char kFlareReferenceType[] = "PPtr<Flare>";
inline constexpr char kRendererReferenceType[] = "PPtr<Renderer>";
inline constexpr char kOcclusionPortalReferenceType[] = "PPtr<OcclusionPortal>";
inline constexpr char kTexture2DReferenceType[] = "PPtr<Texture2D>";
inline constexpr char kMaterialReferenceType[] = "PPtr<Material>";

typedef InstanceReference<kFlareReferenceType> FlareReference;
typedef InstanceReference<kRendererReferenceType> RendererReference;
typedef InstanceReference<kOcclusionPortalReferenceType> OcclusionPortalReference;
typedef InstanceReference<kTexture2DReferenceType> Texture2DReference;
typedef InstanceReference<kMaterialReferenceType> MaterialReference;
