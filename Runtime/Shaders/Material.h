#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/TagManager/NamedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/SavedPropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class Shader;
class Texture;
namespace Glimweave
{
class IntShader;
class Pass;
class PropertySheet;
} // namespace Glimweave

namespace Korva
{
// A reference to the shader as stored: the instance id in memory, a
// file-local reference in files.
struct ShaderReference
{
    int32_t m_InstanceID = 0;

    static const char* GetTypeString() { return "PPtr<Shader>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(m_InstanceID); }
};

// A shader bound to values for its properties, a list of shader keywords and
// an optional render-queue override. The values live twice: as saved (what
// was authored or set, written to files) and in the runtime sheet built from
// the shader's defaults overlaid with the saved values, which passes read.
class Material : public NamedObject
{
    DECLARE_OBJECT_CLASS(Material, NamedObject, 21, "Material", false)
public:
    Material(MemLabel label, ObjectCreationMode mode);
    ~Material() override;

    void PostLoad(int mode) override;
    void Reset() override;
    size_t GetRuntimeMemorySize() const override;
    DECLARE_OBJECT_SERIALIZE()

    // Creation.
    static Material* NewMaterialObject(int mode, MemLabel label);
    static Material* CreateMaterial(Shader* shader, int hideFlags);
    static Material* CreateMaterialFromString(const char* shaderText, int hideFlags);
    static Material* CreateMaterialFromMaterial(Material* source, int hideFlags);
    // The copy of a material that belongs to one owner (a renderer); the
    // material itself when it already belongs to that owner.
    static Material* GetInstantiated(Material* material, Object* owner, bool quiet);
    // A derived material class that copies itself (the procedural material)
    // registers its copy here; GetInstantiated then starts from that copy.
    typedef Material* (*CloneFunction)(Material& source);
    static void SetCloneFunction(int classID, CloneFunction function);
    static Material* GetDefault();
    static Material* GetBlankMaterial();

    // Shader and queue.
    void SetShader(Shader* shader);
    // The resolved shader, or the default shader when it does not resolve.
    Shader* GetShader() const;
    int32_t GetShaderPPtr() const { return m_Shader.m_InstanceID; }
    int GetPassCount();
    int GetActualRenderQueue() const;
    int GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int queue) { m_CustomRenderQueue = queue; }
    EngineString GetTag(const char* tag, bool activeOnly, const char* defaultText) const;

    // Properties by property id.
    void SetFloat(int32_t id, float value);
    float GetFloat(int32_t id);
    void SetColor(int32_t id, const ColorRGBAf& color);
    void SetColorIndexed(int32_t id, int component, float value);
    ColorRGBAf GetColor(int32_t id);
    void SetMatrix(int32_t id, const float matrix[16]);
    void GetMatrix(int32_t id, float out[16]);
    void SetTexture(int32_t id, Texture* texture);
    Texture* GetTexture(int32_t id);
    void SetTextureOffset(int32_t id, const Vector2f& offset);
    void SetTextureScale(int32_t id, const Vector2f& scale);
    void SetTextureScaleOffsetIndexed(int32_t id, int index, float value);
    Vector2f GetTextureOffset(int32_t id);
    Vector2f GetTextureScale(int32_t id);
    void SetComputeBuffer(int32_t id, ComputeBufferID buffer);
    bool HasProperty(int32_t id);
    // One property's float, vector or matrix value in the runtime sheet and
    // in the stored properties, kept so that a temporary override (a
    // renderer's property block) can be undone exactly.
    struct PropertySnapshot
    {
        int32_t id = 0;
        bool hadFloat = false, hadVector = false, hadArray = false;
        bool hadSavedFloat = false, hadSavedColor = false;
        float floatValue = 0.0f;
        float vectorValue[4] = {};
        std::vector<float> arrayValues;
        ColorRGBAf savedColor;
        float savedFloat = 0.0f;
    };
    void SnapshotProperty(int32_t id, PropertySnapshot& out);
    void RestoreProperty(const PropertySnapshot& snapshot);
    void CopyPropertiesFrom(Material& other);
    // Blends two materials' floats and vectors into this one's, t clamped
    // to [0, 1].
    void Lerp(Material& from, Material& to, float t);

    // Keywords.
    void SetShaderKeywords(const std::vector<EngineString>& keywords);
    void EnableKeyword(const EngineString& keyword);
    void DisableKeyword(const EngineString& keyword);
    const std::vector<EngineString>& GetShaderKeywords() const { return m_ShaderKeywords; }
    ShaderKeywordSet GetKeywordMask() const { return m_ShaderKeywordMask; }

    // Passes: each answers the channels the draw must use, or null.
    const VertexChannelMap* SetPass(int passIndex, int subShaderIndex = 0);
    const VertexChannelMap* SetPassWithShader(int passIndex, Shader* shader, int subShaderIndex);
    const VertexChannelMap* SetShadowCasterPass(int subShaderIndex);
    const VertexChannelMap* SetShadowCasterPassWithShader(Shader* shader, int subShaderIndex);
    const VertexChannelMap* SetShadowCollectorPass(int subShaderIndex);
    const VertexChannelMap* SetShadowCollectorPassWithShader(Shader* shader, int subShaderIndex);

    // Upkeep.
    void BuildProperties();
    void InvalidateProperties();
    void ClearPassCache() { m_PropertiesChanged = false; }
    void UpdateKeywordMask();
    void UpdateHashes();
    void UpdateHashesForProperty(int32_t id);
    // Marks the runtime sheet as changed in place (by code outside the
    // material).
    void SetPropertiesChanged() { m_PropertiesChanged = true; }
    bool ArePropertiesChanged() const { return m_PropertiesChanged; }

    // The runtime sheet, built first when there is none (null when the
    // shader has no runtime form).
    Glimweave::PropertySheet* GetProperties();
    Glimweave::PropertySheet* GetPropertiesIfBuilt() const { return m_Properties; }
    KorvaPropertySheet& GetSavedProperties() { return m_SavedProperties; }
    int32_t GetOwner() const { return m_Owner; }
    uint32_t GetShadowCasterHash() const { return m_ShadowCasterHash; }
    uint32_t GetShadowCollectorHash() const { return m_ShadowCollectorHash; }
    uint32_t GetStateKey() const { return m_StateKey; }

private:
    // The shader m_Shader names, or null (the default shader does not count).
    Shader* ResolveOwnShader() const;
    Glimweave::IntShader* GetRuntimeShader() const;
    // Replaces the runtime sheet with a copy of another, owned by this one.
    void CopySheetFrom(const Glimweave::PropertySheet& source);
    void ReleaseProperties();
    // Enters the material in its shader's users (leaving any shader it was
    // in), or only leaves.
    void LinkToShader();
    void UnlinkFromShader();
    // Applies a pass (null: none to apply) with this material's state key and
    // sheet.
    const VertexChannelMap* ApplyShaderPass(Glimweave::Pass* pass);
    // A shadow pass (caster or collector light mode) of a shader's
    // sub-shader, under this material's keywords.
    const VertexChannelMap* ApplyShadowPass(Shader* shader, int subShaderIndex, bool caster);
    // Whether colours of the id are converted between gamma and linear.
    bool ConvertsColor(int32_t id) const;

    ShaderReference m_Shader;
    Glimweave::PropertySheet* m_Properties = nullptr;
    bool m_PropertiesChanged = false;
    int32_t m_CustomRenderQueue = -1;
    int32_t m_Owner = 0;
    KorvaPropertySheet m_SavedProperties;
    // The shader whose users list holds this material, 0 for none.
    int32_t m_LinkedShader = 0;
    std::vector<EngineString> m_ShaderKeywords;
    ShaderKeywordSet m_ShaderKeywordMask;
    uint32_t m_ShadowCollectorHash = 0;
    uint32_t m_ShadowCasterHash = 0;
    uint32_t m_StateKey = 0;
    // Properties last set that neither the render state nor a shadow pass of
    // the shader reads: setting them again updates no hash, as long as the
    // shader and its runtime form are the ones this was learnt with.
    struct HashFreeProperty
    {
        int32_t id = 0;
        int32_t shader = 0;
        uint32_t generation = 0;
    };
    HashFreeProperty m_HashFree[4];
    uint32_t m_HashFreeNext = 0;
    // Where the float last set through SetFloat lives, when no hash reads
    // it: its saved value (null without a saved entry) and its runtime
    // value. Good while both float maps keep their stamps and the property
    // stays hash-free (the shader and its property use unchanged); a zero
    // sheet stamp is no slot.
    struct FloatSlot
    {
        int32_t id = 0;
        int32_t shader = 0;
        uint32_t generation = 0;
        uint64_t savedStamp = 0;
        uint64_t sheetStamp = 0;
        float* saved = nullptr;
        float* sheet = nullptr;
    };
    FloatSlot m_FloatSlot;
    // Whether the hash-free memory holds the id for the current shader and
    // generation.
    bool IsKnownHashFree(int32_t id, uint32_t generation) const;
};

template <class TransferFunction> void Material::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Shader, "m_Shader");
    transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
    transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");
    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
}
} // namespace Korva
