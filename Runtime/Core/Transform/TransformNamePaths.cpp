/*
 * Resolves slash-separated name paths to transforms and builds such paths back from a transform. A
 * scene-wide search walks the tagged, then the untagged active list, matches the first component
 * against each game object's name and hands the rest to the child search, which recurses one
 * component at a time. A child search whose remaining path starts with a slash goes back to the
 * scene-wide search, so the two can call each other; one shared depth counter bounds that
 * recursion.
 */
#include <cstring>
#include <string>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Transform/Transform.h"

namespace
{
// Deepest nesting of FindChildByPath: a path of more components than this
// (".." steps included) finds nothing. Main thread only, like the hierarchy.
const int kMaxPathSearchDepth = 2000;
int g_PathSearchDepth = 0;

// Holds one level for the life of a FindChildByPath call, so every early return gives the level
// back.
struct PathSearchDepthScope
{
    PathSearchDepthScope() { ++g_PathSearchDepth; }
    ~PathSearchDepthScope() { --g_PathSearchDepth; }
    bool TooDeep() const { return g_PathSearchDepth > kMaxPathSearchDepth; }
};

size_t ComponentLength(const char* path)
{
    const char* slash = std::strchr(path, '/');
    return slash ? size_t(slash - path) : std::strlen(path);
}

// The component is not NUL-terminated, so the lengths must agree first; otherwise "Arm" would also
// match a name like "Armor".
bool NameEquals(const char* name, const char* component, size_t length)
{
    return std::strlen(name) == length && std::memcmp(name, component, length) == 0;
}

// The transform of game object go named by path (whose first component is
// go's own name), or null.
Transform* MatchGameObject(Korva::GameObject& go, const char* path, size_t length, bool absolute)
{
    if (!NameEquals(go.GetName(), path, length))
        return nullptr;
    Transform* transform = static_cast<Transform*>(go.GetTransformPtr());
    if (!transform)
        return nullptr;
    // An absolute path starts at a root, so an object with a father is refused.
    if (absolute && transform->GetFather())
        return nullptr;
    // For "Body/Arm" the length is 4 and rest is "Arm"; for plain "Body" it stays on the
    // terminating NUL.
    const char* rest = path[length] == '/' ? path + length + 1 : path + length;
    if (*rest == '\0')
        return go.IsActiveInHierarchy() ? transform : nullptr;
    Transform* found = Transform::FindChildByPath(transform, rest);
    if (!found)
        return nullptr;
    // The child search ignores whether objects are active, so its result is tested here.
    Korva::GameObject* foundGameObject = found->GetGameObjectPtr();
    return foundGameObject && foundGameObject->IsActiveInHierarchy() ? found : nullptr;
}

Transform* SearchActiveList(Korva::GameObjectList* list, const char* path, size_t length, bool absolute)
{
    if (!list)
        return nullptr;
    for (Korva::GameObjectListNode* node = list->head.next; node != &list->head; node = node->next)
        if (node->owner)
            if (Transform* found = MatchGameObject(*node->owner, path, length, absolute))
                return found;
    return nullptr;
}
} // namespace

Transform* Transform::FindChildByPath(Transform* transform, const char* path)
{
    PathSearchDepthScope depth;
    if (depth.TooDeep() || !transform || !path)
        return nullptr;
    if (*path == '\0')
        return transform;

    if (path[0] == '.' && path[1] == '.')
    {
        if (path[2] == '\0')
            return transform->GetFather();
        if (path[2] == '/')
        {
            // For "../Arm", path + 3 skips the dots and the slash; a transform without a father
            // finds nothing.
            Transform* father = transform->GetFather();
            return father ? FindChildByPath(father, path + 3) : nullptr;
        }
        // Two dots followed by more characters are an ordinary name.
    }

    if (path[0] == '/')
        return FindGameObjectByPath(path);

    const size_t length = ComponentLength(path);
    const bool last = path[length] == '\0';
    for (size_t i = 0; i < transform->m_Children.size(); ++i)
    {
        Transform* child = transform->m_Children[i].Get();
        if (!child || !NameEquals(child->GetName(), path, length))
            continue;
        if (last)
            return child;
        // Siblings may share a name: each is tried in turn.
        if (Transform* found = FindChildByPath(child, path + length + 1))
            return found;
    }
    return nullptr;
}

Transform* FindGameObjectByPath(const char* path)
{
    if (!path)
        return nullptr;
    const bool absolute = path[0] == '/';
    if (absolute)
        ++path;
    if (*path == '\0')
        return nullptr;
    const size_t length = ComponentLength(path);
    Korva::ActiveGameObjectLists lists = Korva::GetActiveGameObjectLists();
    // A tagged match wins over an untagged one with the same path.
    if (Transform* found = SearchActiveList(lists.tagged, path, length, absolute))
        return found;
    return SearchActiveList(lists.untagged, path, length, absolute);
}

std::string BuildTransformPath(Transform* transform, Transform* root)
{
    std::string path;
    // Names are put in front while climbing, and root's own name is left out: for C under B under
    // A, root A gives "B/C". A root that is null or not an ancestor gives the path from the
    // topmost transform.
    for (Transform* t = transform; t && t != root; t = t->GetFather())
    {
        if (path.empty())
            path = t->GetName();
        else
            path = std::string(t->GetName()) + "/" + path;
    }
    return path;
}

// The first component gets no leading slash; a null name counts as empty text.
void AppendPathComponent(std::string& path, const char* name)
{
    if (path.empty())
        path = name ? name : "";
    else
    {
        path += '/';
        path += name ? name : "";
    }
}
