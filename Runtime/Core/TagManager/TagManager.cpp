/*
 * Keeps the tables that map tags and layers to names and back, and the ordered list of sorting
 * layers. Tags and layers live in global registries that exist without a TagManager, while sorting
 * layers belong to the manager object. TagManager::Transfer joins the two: when writing it
 * collects names from the registries, and when reading it resets them and registers the stored
 * names again. Sorting layers are addressed from outside by a value relative to the default entry,
 * which has user id 0.
 */
#include "Runtime/Core/TagManager/TagManager.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"

namespace
{
// Each direction has its own table, filled separately, so they need not mirror each other: two
// tags sharing a name both appear in nameByTag, but tagByName leads to the first.
struct TagAndLayerRegistries
{
    std::map<std::string, uint32_t> tagByName;
    std::map<uint32_t, EngineString> nameByTag;
    std::map<std::string, uint32_t> layerByName;
    EngineString layerNames[kNumLayers];
};

// Created on first use and freed by CleanupTagAndLayerRegistries; a lookup after that creates it
// again, empty.
TagAndLayerRegistries* g_Registries = nullptr;

TagAndLayerRegistries& Registries()
{
    // Lookups before engine start answer from empty registries.
    if (!g_Registries)
        InitializeTagAndLayerRegistries();
    return *g_Registries;
}

const EngineString& EmptyText()
{
    // Gives functions that return a reference something lasting to refer to when there is no name.
    static const EngineString empty;
    return empty;
}

void LogRegistryNote(const std::string& text, int line)
{
    TagManager* tagManager = GetTagManagerPtr();
    EmitLogMessage(text.c_str(), 0, "", line, kLogModeLog, tagManager ? tagManager->GetInstanceID() : 0, 0);
}
} // namespace

void InitializeTagAndLayerRegistries()
{
    // A repeated call keeps the existing contents.
    if (!g_Registries)
        g_Registries = new TagAndLayerRegistries();
}

void CleanupTagAndLayerRegistries()
{
    // Ends the life of the strings that TagName and LayerName return by reference.
    delete g_Registries;
    g_Registries = nullptr;
}

TagManager* GetTagManagerPtr()
{
    return CastToClass<TagManager>(GetGameManagerOrNull(kTagManager));
}

int TagFromName(const char* name)
{
    TagAndLayerRegistries& r = Registries();
    // Null is looked up as the empty name, which can be found if an empty tag was registered.
    auto it = r.tagByName.find(name ? name : "");
    return it == r.tagByName.end() ? -1 : int(it->second);
}

const EngineString& TagName(uint32_t tag)
{
    TagAndLayerRegistries& r = Registries();
    auto it = r.nameByTag.find(tag);
    return it == r.nameByTag.end() ? EmptyText() : it->second;
}

void AddTag(uint32_t tag, const char* name)
{
    TagAndLayerRegistries& r = Registries();
    std::string text = name ? name : "";
    // The first registration stays. With "Enemy" at 20000 and again at 20001, the name still leads
    // to 20000 and a note is logged; repeated empty names are normal and stay quiet.
    if (!r.tagByName.insert(std::make_pair(text, tag)).second && !text.empty())
        LogRegistryNote("Default GameObject Tag: " + text + " already registered", 68);
    if (!r.nameByTag.insert(std::make_pair(tag, EngineString(text.c_str()))).second)
        LogRegistryNote("Default GameObject Tag for name: " + text + " already registered", 71);
}

int LayerFromName(const char* name)
{
    TagAndLayerRegistries& r = Registries();
    auto it = r.layerByName.find(name ? name : "");
    return it == r.layerByName.end() ? -1 : int(it->second);
}

const EngineString& LayerName(uint32_t layer)
{
    if (layer >= kNumLayers)
    {
        EmitLogMessage("Layer index out of bounds", 0, "", 151, kLogModeError, 0, 0);
        return EmptyText();
    }
    return Registries().layerNames[layer];
}

void AddLayerName(uint32_t layer, const char* name)
{
    if (layer >= kNumLayers)
    {
        EmitLogMessage("Layer index out of bounds", 0, "", 151, kLogModeError, 0, 0);
        return;
    }
    TagAndLayerRegistries& r = Registries();
    std::string text = name ? name : "";
    if (!r.layerByName.insert(std::make_pair(text, layer)).second && !text.empty())
        LogRegistryNote("Default GameObject BitMask: " + text + " already registered", 170);
    // An empty name marks a free slot, so a layer keeps the first real name it gets until the
    // registries are reset.
    if (r.layerNames[layer].empty())
        r.layerNames[layer] = text.c_str();
    else
        LogRegistryNote("Default GameObject BitMask for name: " + text + " already registered", 175);
}

void ResetTagsAndLayers()
{
    // Everything is cleared before the built-in names are added, because AddTag and AddLayerName
    // keep earlier entries and would log duplicates instead of replacing them.
    TagAndLayerRegistries& r = Registries();
    r.tagByName.clear();
    r.nameByTag.clear();
    r.layerByName.clear();
    for (EngineString& name : r.layerNames)
        name.clear();
    if (TagManager* tagManager = GetTagManagerPtr())
        tagManager->ResetSortingLayers();

    AddTag(0, "Untagged");
    AddTag(1, "Respawn");
    AddTag(2, "Finish");
    AddTag(3, "EditorOnly");
    AddTag(5, "MainCamera");
    AddTag(7, "GameController");
    AddTag(6, "Player");
    AddLayerName(0, "Default");
    AddLayerName(1, "TransparentFX");
    AddLayerName(2, "Ignore Raycast");
    AddLayerName(4, "Water");
}

TagManager::TagManager(MemLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode), m_DefaultLayerIndex(0)
{
}

void TagManager::ResetSortingLayers()
{
    m_SortingLayers.clear();
    m_SortingLayers.push_back(SortingLayerEntry("Default", 0, 0));
    m_DefaultLayerIndex = 0;
}

void TagManager::EnsureDefaultSortingLayer()
{
    // The user id marks the default entry, not its name. If it exists, the index is left alone, so
    // callers that changed the list must also call FindDefaultSortingLayerIndex.
    for (const SortingLayerEntry& entry : m_SortingLayers)
        if (entry.userID == 0)
            return;
    m_SortingLayers.insert(m_SortingLayers.begin(), SortingLayerEntry("Default", 0, 0));
    m_DefaultLayerIndex = 0;
}

void TagManager::FindDefaultSortingLayerIndex()
{
    m_DefaultLayerIndex = 0;
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        if (m_SortingLayers[i].userID == 0)
        {
            m_DefaultLayerIndex = int(i);
            return;
        }
    }
}

template <class TransferFunction> void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Must precede the reads below, or names from an earlier load would win over the stored ones.
    if (transfer.IsReading())
        ResetTagsAndLayers();

    // User tags: the names of the ids from 20000, always ending with an
    // empty name.
    std::vector<EngineString> tags;
    if (!transfer.IsReading())
    {
        for (uint32_t id = kFirstUserTag; id <= kLastUserTag; ++id)
        {
            auto it = Registries().nameByTag.find(id);
            if (it != Registries().nameByTag.end())
                tags.push_back(it->second);
        }
        // Tags "A" and "B" are written as "A", "B" and an empty name. Reading registers that empty
        // name as 20002, so the next write finds it last and adds no second one.
        if (tags.empty() || !tags.back().empty())
            tags.push_back(EngineString());
    }
    transfer.Transfer(tags, "tags", 0x800);
    if (transfer.IsReading())
        for (size_t i = 0; i < tags.size(); ++i)
            AddTag(uint32_t(kFirstUserTag + i), tags[i].c_str());

    for (int layer = 0; layer < kNumLayers; ++layer)
    {
        char fieldName[32];
        bool builtin = layer < kFirstUserLayer;
        // The number is the layer's absolute index: the first user field carries kFirstUserLayer,
        // not 0. These names identify the fields in the type tree.
        std::snprintf(fieldName, sizeof(fieldName), builtin ? "Builtin Layer %d" : "User Layer %d", layer);
        // A local copy, so that a name read goes through AddLayerName and reaches both layer
        // tables.
        EngineString name;
        if (!transfer.IsReading())
            name = Registries().layerNames[layer];
        transfer.Transfer(name, fieldName, builtin ? uint32_t(kMetaNotEditable) : 0u);
        // The names read for the built-in layers are not used.
        if (transfer.IsReading() && !builtin)
            AddLayerName(uint32_t(layer), name.c_str());
    }

    transfer.Transfer(m_SortingLayers, "m_SortingLayers");
    if (transfer.IsReading())
    {
        // The order matters: the entry is added if missing, and then its position is found, since
        // the stored list may hold it anywhere.
        EnsureDefaultSortingLayer();
        FindDefaultSortingLayerIndex();
    }
}

IMPLEMENT_OBJECT_SERIALIZE(TagManager)

namespace
{
// The sorting-layer entry at value v (a position relative to the default
// entry), or null when out of range or no tag manager is loaded.
const SortingLayerEntry* EntryAtValue(int value)
{
    TagManager* tagManager = GetTagManagerPtr();
    if (!tagManager)
        return nullptr;
    // With the default at index 2 of five entries, values -2 to 2 are valid, and -3 gives position
    // -1 and so null.
    long position = long(value) + tagManager->GetDefaultSortingLayerIndex();
    const std::vector<SortingLayerEntry>& entries = tagManager->GetSortingLayers();
    if (position < 0 || position >= long(entries.size()))
        return nullptr;
    // Points into the manager's list, so use it before the list changes.
    return &entries[size_t(position)];
}
} // namespace

EngineString SortingLayerName(int value)
{
    const SortingLayerEntry* entry = EntryAtValue(value);
    return entry ? entry->name : EngineString();
}

uint32_t SortingLayerUserID(int value)
{
    const SortingLayerEntry* entry = EntryAtValue(value);
    // 0 is also the default entry's id, so the result does not tell an invalid value from the
    // default layer.
    return entry ? entry->userID : 0;
}

int SortingLayerValueForUserID(uint32_t userID)
{
    TagManager* tagManager = GetTagManagerPtr();
    if (userID == 0 || !tagManager)
        return 0;
    const std::vector<SortingLayerEntry>& entries = tagManager->GetSortingLayers();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].userID == userID)
            return int(i) - tagManager->GetDefaultSortingLayerIndex();
    // An unknown id falls back to the default layer's value.
    return 0;
}

int SortingLayerValueForName(const char* name)
{
    TagManager* tagManager = GetTagManagerPtr();
    if (!name || !*name || !tagManager)
        return 0;
    size_t length = std::strlen(name);
    const std::vector<SortingLayerEntry>& entries = tagManager->GetSortingLayers();
    // When names repeat, the first entry in the list is taken.
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name.size() == length && std::memcmp(entries[i].name.data(), name, length) == 0)
            return int(i) - tagManager->GetDefaultSortingLayerIndex();
    return 0;
}

void EnsureDefaultSortingLayer()
{
    // Does nothing while no tag manager is loaded.
    if (TagManager* tagManager = GetTagManagerPtr())
        tagManager->EnsureDefaultSortingLayer();
}

void FindDefaultSortingLayerIndex()
{
    if (TagManager* tagManager = GetTagManagerPtr())
        tagManager->FindDefaultSortingLayerIndex();
}
