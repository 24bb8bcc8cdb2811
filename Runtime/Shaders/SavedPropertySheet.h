#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Serialize/SerializeTraits.h"
#include "Runtime/Shaders/SerializedPropertyName.h"
#include "Runtime/Shaders/StampedMap.h"

class Texture;
namespace Glimweave
{
class PropertySheet;
}

// Texture objects from their instance ids and back. The texture classes sit
// above the shader system, so the player installs these at start-up; without
// them no saved texture resolves and a texture saves as none.
struct SavedTextureServices
{
    Texture* (*fromInstanceID)(int32_t instanceID) = nullptr;
    int32_t (*toInstanceID)(Texture* texture) = nullptr;
};
void SetSavedTextureServices(const SavedTextureServices& services);
Texture* TextureFromInstanceID(int32_t instanceID);
int32_t TextureInstanceID(Texture* texture);

// A texture reference saved with a material, held as the texture's instance
// id. The texture classes live above the shader system, so whoever needs the
// object resolves the id through the object table.
struct SavedTextureReference
{
    int32_t m_InstanceID = 0;

    static const char* GetTypeString() { return "PPtr<Texture>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(m_InstanceID); }
};

// The saved placement of a texture property: the texture and its scale and
// offset in texture coordinates.
struct KorvaTexEnv
{
    // Scale and offset are stored with this meta flag.
    static const uint32_t kPlacementMetaFlag = 0x200000;

    SavedTextureReference m_Texture;
    Vector2f m_Scale = Vector2f(1.0f, 1.0f);
    Vector2f m_Offset = Vector2f(0.0f, 0.0f);

    static const char* GetTypeString() { return "KorvaTexEnv"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_Scale, "m_Scale", kPlacementMetaFlag);
        transfer.Transfer(m_Offset, "m_Offset", kPlacementMetaFlag);
    }
};

// The property values a material keeps in its file: texture placements,
// floats and colours by property id, in ascending id order. Colours are kept
// as authored (gamma space); conversion to linear happens only when they are
// handed to a runtime sheet.
class KorvaPropertySheet
{
public:
    typedef std::map<int32_t, KorvaTexEnv> TexEnvMap;
    // Floats carry a stamp of their key set (see the runtime sheet's).
    typedef StampedMap<int32_t, float> FloatMap;
    typedef std::map<int32_t, ColorRGBAf> ColorMap;

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;

    static const char* GetTypeString() { return "KorvaPropertySheet"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Adds the shader's defaults this sheet lacks (existing entries are never
    // changed); true when anything was added.
    bool AddNewShaderProperties(const Glimweave::PropertySheet& defaults);
    // Copies the saved values of the properties the runtime sheet defines
    // into it; colours of colour properties go in as linear values when the
    // player runs in linear colour space.
    void AssignDefinedPropertiesTo(Glimweave::PropertySheet& sheet) const;
    // Adds the other sheet's entries whose ids this sheet lacks.
    void AddMissingFrom(const KorvaPropertySheet& other);

    // The entry of the id, inserted with its defaults when absent.
    KorvaTexEnv& GetOrInsertTexEnv(int32_t id) { return m_TexEnvs[id]; }
    ColorRGBAf& GetOrInsertColor(int32_t id) { return m_Colors[id]; }

    void Clear()
    {
        m_TexEnvs.clear();
        m_Floats.clear();
        m_Colors.clear();
    }

private:
    // Whether the default sheet's vector of the id is the scale-and-offset
    // or texel-size vector of one of its texture properties.
    static bool IsTexturePlacementVector(const Glimweave::PropertySheet& defaults, int32_t id);

    // One map as stored: a "map" of ("first" property name, "second" value)
    // pairs.
    template <class Value> struct StoredMap
    {
        std::vector<std::pair<FastPropertyName, Value>> entries;
        static const char* GetTypeString() { return "map"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.TransferSTLStyleArray(entries);
        }
    };

    template <class MapType, class TransferFunction>
    static void TransferMap(MapType& map, const char* name, TransferFunction& transfer);
};

template <class MapType, class TransferFunction>
void KorvaPropertySheet::TransferMap(MapType& map, const char* name, TransferFunction& transfer)
{
    typedef typename MapType::mapped_type Value;
    StoredMap<Value> stored;
    if (!transfer.IsReading())
    {
        stored.entries.reserve(map.size());
        for (auto& entry : map)
        {
            FastPropertyName id;
            id.index = entry.first;
            stored.entries.emplace_back(id, entry.second);
        }
    }
    transfer.Transfer(stored, name);
    if (transfer.IsReading())
    {
        // The first of several entries with one name wins.
        map.clear();
        for (auto& entry : stored.entries)
            map.emplace(entry.first.index, entry.second);
    }
    else if (transfer.IsRemapping())
    {
        for (auto& entry : stored.entries)
            map[entry.first.index] = entry.second;
    }
}

template <class TransferFunction> void KorvaPropertySheet::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TransferMap(m_TexEnvs, "m_TexEnvs", transfer);
    TransferMap(m_Floats, "m_Floats", transfer);
    TransferMap(m_Colors, "m_Colors", transfer);
}
