/*
 * Keeps two process-wide lookup tables, one from old type names to the names they may be read as,
 * the other from a class's current field to its old names. Registration fills them and the queries
 * search them by text, each call holding the registry's one mutex throughout. Only the pointers
 * are stored, so a registered string must stay alive and unchanged until the tables are cleared.
 */
#include "Runtime/Core/Serialize/SerializationRenames.h"

#include <cstring>
#include <map>

#include "Runtime/Core/Threads/Mutex.h"

namespace
{
// Compares the text, not the address, so a key built at run time finds an entry registered from a
// literal.
struct TextLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
struct PairLess
{
    bool operator()(const std::pair<const char*, const char*>& a, const std::pair<const char*, const char*>& b) const
    {
        int c = std::strcmp(a.first, b.first);
        return c != 0 ? c < 0 : std::strcmp(a.second, b.second) < 0;
    }
};

struct RenameRegistry
{
    Mutex mutex;
    // One old name may have several entries: "Vector3f" leads to both "Vector2f" and "Vector4f".
    // Registering the same pair twice keeps both.
    std::multimap<const char*, const char*, TextLess> typeConversions;
    // Keyed by class and current field name; the set drops a repeated old name and orders the
    // names by text, not by registration.
    std::map<std::pair<const char*, const char*>, std::set<const char*, TextLess>, PairLess> fieldRenames;
};

// Made on first use, so classes may register from any static set-up.
RenameRegistry& Registry()
{
    // Never deleted, so it also stays usable while other statics are being destroyed.
    static RenameRegistry* registry = new RenameRegistry();
    return *registry;
}
} // namespace

void RegisterTypeNameConversion(const char* oldTypeName, const char* newTypeName)
{
    RenameRegistry& r = Registry();
    Mutex::AutoLock lock(r.mutex);
    r.typeConversions.emplace(oldTypeName, newTypeName);
}

void RegisterFieldRename(const char* className, const char* oldFieldName, const char* currentFieldName)
{
    RenameRegistry& r = Registry();
    Mutex::AutoLock lock(r.mutex);
    r.fieldRenames[std::make_pair(className, currentFieldName)].insert(oldFieldName);
}

void ClearSerializationRenames()
{
    RenameRegistry& r = Registry();
    Mutex::AutoLock lock(r.mutex);
    r.typeConversions.clear();
    r.fieldRenames.clear();
}

std::vector<const char*> GetTypeNameConversions(const char* oldTypeName)
{
    RenameRegistry& r = Registry();
    Mutex::AutoLock lock(r.mutex);
    // Results are copied out under the lock, so the caller can walk them while other threads
    // register.
    std::vector<const char*> out;
    auto range = r.typeConversions.equal_range(oldTypeName);
    for (auto it = range.first; it != range.second; ++it)
        out.push_back(it->second);
    return out;
}

std::vector<const char*> GetOldFieldNames(const char* className, const char* currentFieldName)
{
    RenameRegistry& r = Registry();
    Mutex::AutoLock lock(r.mutex);
    std::vector<const char*> out;
    auto it = r.fieldRenames.find(std::make_pair(className, currentFieldName));
    if (it != r.fieldRenames.end())
        out.assign(it->second.begin(), it->second.end());
    return out;
}

const char* FindCurrentFieldName(const char* className, const char* storedFieldName)
{
    RenameRegistry& r = Registry();
    Mutex::AutoLock lock(r.mutex);
    // The map is keyed by current name, so a search by old name walks every entry. If two fields
    // of a class share an old name, the one whose current name sorts first wins.
    for (const auto& entry : r.fieldRenames)
        if (std::strcmp(entry.first.first, className) == 0 && entry.second.count(storedFieldName))
            return entry.first.second;
    return nullptr;
}

// Conversions are single steps: looking up "TypelessData" gives "dynamic_array", not the "vector"
// which that name in turn leads to. A second call without a clear between doubles every row.
void RegisterDefaultTypeNameConversions()
{
    static const char* const kTable[][2] = {
        {"PPtr<TransformComponent>", "PPtr<Transform>"},
        {"PPtr<FileTexture>", "PPtr<Texture2D>"},
        {"PPtr<FileTexture>", "PPtr<Texture>"},
        {"PPtr<Animation>", "PPtr<AnimationClip>"},
        {"PPtr<GOComponent>", "PPtr<Component>"},
        {"PPtr<Script>", "PPtr<TextAsset>"},
        {"UniqueIdentifier", "GUID"},
        {"Vector3f", "Vector2f"},
        {"Vector3f", "Vector4f"},
        {"vector_set", "set"},
        {"vector_map", "map"},
        {"map", "vector"},
        {"set", "vector"},
        {"list", "vector"},
        {"deque", "vector"},
        {"dynamic_array", "vector"},
        {"TypelessData", "dynamic_array"},
        {"tricky_vector", "vector"},
        {"PPtr<DataTemplate>", "PPtr<Prefab>"},
        {"PPtr<EditorExtension>", "PPtr<Object>"},
        {"GUIStyle", "vector"},
        {"Generic Mono", "GUIStyle"},
        {"Generic Mono", "RectOffset"},
        {"Generic Mono", "GUIStyleState"},
        {"PPtr<$Texture2D>", "PPtr<Texture2D>"},
        {"PPtr<$Font>", "PPtr<Font>"},
        {"PPtr<AvatarBodyMask>", "PPtr<AvatarMask>"},
        {"PPtr<AnimationSet>", "PPtr<AnimatorOverrideController>"},
        {"AvatarSkeletonMaskElement", "TransformMaskElement"},
        {"HumanLayerConstant", "LayerConstant"},
        {"PPtr<AnimatorController>", "PPtr<RuntimeAnimatorController>"},
    };
    for (const auto& row : kTable)
        RegisterTypeNameConversion(row[0], row[1]);
}
