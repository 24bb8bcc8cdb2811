/*
 * Finds where in a transform hierarchy an avatar skeleton fits best. FindAvatarRoot flattens the
 * hierarchy, scores each candidate by descendant paths or by child names, and keeps the highest
 * score. Path scoring walks skeleton and transforms together, passing the running CRC state down
 * so that a child's hash extends its parent's without rehashing the whole path.
 */
#include "Runtime/Kinvora/AvatarRootSearch.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

#include "Runtime/Core/Transform/Transform.h"

uint32_t AppendPathHash(uint32_t state, const char* name)
{
    // zlib's running value is the complement of the CRC state.
    uLong crc = ~state;
    // From the initial state, "Hips" hashes as "Hips"; continuing with "Spine" gives the hash of
    // "Hips/Spine". The root adds no name, so there is no leading slash.
    if (state != kPathHashInitialState)
        crc = crc32(crc, reinterpret_cast<const Bytef*>("/"), 1);
    if (name)
        crc = crc32(crc, reinterpret_cast<const Bytef*>(name), uInt(std::strlen(name)));
    // uLong can be wider than 32 bits, so the value is narrowed before it is complemented.
    return ~uint32_t(crc);
}

Transform* FindChildByPathHash(const Transform& transform, uint32_t parentState, uint32_t identifier,
                               uint32_t& childState, int startIndex)
{
    const int count = transform.GetChildCount();
    if (count == 0)
        return nullptr;
    const auto& children = transform.GetChildrenInternal();
    // The start wraps too: with 3 children a start of 5 begins at index 2, then tries 0 and 1. A
    // negative start begins at 0.
    int index = startIndex >= 0 ? startIndex % count : 0;
    for (int tried = 0; tried < count; ++tried, index = (index + 1) % count)
    {
        Transform* child = children[size_t(index)].Get();
        if (!child)
            continue;
        const uint32_t state = AppendPathHash(parentState, child->GetName());
        if (PathHashOfState(state) == identifier)
        {
            // childState is written only on a match, so callers may use it only when a child is
            // returned.
            childState = state;
            return child;
        }
    }
    return nullptr;
}

int CountMatchingSkeletonNodes(const Transform& transform, const kinvora::Skeleton& skeleton, uint32_t node,
                               uint32_t state)
{
    // Identifiers and parents are read only where both arrays reach. A node
    // is never its own child, so the walk goes strictly forward and ends.
    const uint32_t nodes = std::min(skeleton.m_NodeCount, skeleton.m_IDCount);
    const kinvora::Node* parents = skeleton.m_Node.Get();
    const uint32_t* ids = skeleton.m_ID.Get();
    if (!parents || !ids)
        return 0;
    int sum = 0;
    int start = 0;
    // Starting after node relies on parents being stored before their children.
    for (uint32_t k = node + 1; k < nodes; ++k)
    {
        if (parents[k].m_ParentId != int32_t(node))
            continue;
        uint32_t childState = 0;
        if (Transform* child = FindChildByPathHash(transform, state, ids[k], childState, start))
        {
            // Siblings often come in the same order on both sides, so starting one child further
            // after each match usually finds the next at the first try.
            ++start;
            // An unmatched node is skipped with everything below it, since its descendants' paths
            // run through it.
            sum += 1 + CountMatchingSkeletonNodes(*child, skeleton, k, childState);
        }
    }
    return sum;
}

int CountChildrenMatchingNameIDs(const Transform& transform, const kinvora::Skeleton& skeleton, const uint32_t* nameIDs,
                                 uint32_t nameIDCount)
{
    if (!nameIDs)
        return 0;
    const uint32_t entries = std::min(skeleton.m_NodeCount, nameIDCount);
    int count = 0;
    for (int c = 0; c < transform.GetChildCount(); ++c)
    {
        const Transform* child = transform.GetChildrenInternal()[size_t(c)].Get();
        if (!child)
            continue;
        // Each name is hashed from the initial state, so it is compared as a bare name and not as
        // a path.
        const uint32_t hash = PathHashOfState(AppendPathHash(kPathHashInitialState, child->GetName()));
        for (uint32_t i = 0; i < entries; ++i)
            count += nameIDs[i] == hash;
    }
    return count;
}

void CollectTransformHierarchy(Transform& transform, std::vector<Transform*>& list)
{
    list.push_back(&transform);
    for (int c = 0; c < transform.GetChildCount(); ++c)
        if (Transform* child = transform.GetChildrenInternal()[size_t(c)].Get())
            CollectTransformHierarchy(*child, list);
}

Transform* FindAvatarRoot(const kinvora::Skeleton& skeleton, const uint32_t* nameIDs, uint32_t nameIDCount,
                          Transform& root, bool byPath)
{
    std::vector<Transform*> candidates;
    candidates.reserve(size_t(skeleton.m_NodeCount) * 2);
    CollectTransformHierarchy(root, candidates);
    // Starting at 0 and asking for a strictly higher score gives both the null result without
    // matches and the win for the earlier of equal candidates.
    int best = 0;
    Transform* result = nullptr;
    const size_t n = candidates.size();
    for (size_t i = 0; i < n; ++i)
    {
        const Transform& candidate = *candidates[i];
        const int score = byPath ? CountMatchingSkeletonNodes(candidate, skeleton, 0, kPathHashInitialState)
                                 : CountChildrenMatchingNameIDs(candidate, skeleton, nameIDs, nameIDCount);
        if (score > best)
        {
            best = score;
            result = candidates[i];
        }
        // No later candidate has more transforms below it than remain.
        if (size_t(best) >= n - i - 1)
            break;
    }
    return result;
}
