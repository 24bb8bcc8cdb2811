#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/Serialize/TransferFlags.h"

struct SortingLayerEntry
{
    EngineString name;
    uint32_t userID = 0; // 0 is the default layer
    uint32_t uniqueID = 0;

    SortingLayerEntry() = default;
    SortingLayerEntry(const char* n, uint32_t user, uint32_t unique) : name(n), userID(user), uniqueID(unique) {}

    static const char* GetTypeString() { return "SortingLayerEntry"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(userID, "userID");
        transfer.Transfer(uniqueID, "uniqueID");
        transfer.Align();
    }
};

// The global manager whose data defines the user tags, the user layer names
// and the sorting layers; reading it fills the engine-wide registries.
class TagManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(TagManager, GlobalGameManager, 78, "TagManager", false)
public:
    TagManager(MemLabel label, ObjectCreationMode mode);
    bool SkipReferenceWalk() const override { return true; }
    DECLARE_OBJECT_SERIALIZE()

    std::vector<SortingLayerEntry>& GetSortingLayers() { return m_SortingLayers; }
    int GetDefaultSortingLayerIndex() const { return m_DefaultLayerIndex; }
    void EnsureDefaultSortingLayer();
    void FindDefaultSortingLayerIndex();
    void ResetSortingLayers();

private:
    std::vector<SortingLayerEntry> m_SortingLayers;
    int m_DefaultLayerIndex;
};

// The tag manager in its manager slot, or null before it is loaded.
TagManager* GetTagManagerPtr();

// Engine-wide tag and layer registries (made at engine start).
void InitializeTagAndLayerRegistries();
void CleanupTagAndLayerRegistries();

enum
{
    kUntagged = 0,
    kFirstUserTag = 20000,
    kLastUserTag = 30000,
    kNumLayers = 32,
    kFirstUserLayer = 8
};

int TagFromName(const char* name);
const EngineString& TagName(uint32_t tag);
void AddTag(uint32_t tag, const char* name);

int LayerFromName(const char* name);
const EngineString& LayerName(uint32_t layer);
void AddLayerName(uint32_t layer, const char* name);

void ResetTagsAndLayers();

EngineString SortingLayerName(int value);
uint32_t SortingLayerUserID(int value);
int SortingLayerValueForUserID(uint32_t userID);
int SortingLayerValueForName(const char* name);
void EnsureDefaultSortingLayer();
void FindDefaultSortingLayerIndex();
