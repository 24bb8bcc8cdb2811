#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Kinvora/Skeleton.h"

class Transform;

// Transforms below an animator are named by path hash: the CRC-32 of the
// "/"-separated names below a root, continued from the parent's running CRC
// state. The root's state is the initial one (all ones), so its hash is 0.
// The avatar root search finds the transform below an animator whose
// descendants (or children) match the avatar skeleton best.
enum : uint32_t
{
    kPathHashInitialState = 0xFFFFFFFFu
};

// The running state after `name`: "/" goes first unless `state` is the
// initial state. The path hash is the complement of the state.
uint32_t AppendPathHash(uint32_t state, const char* name);
inline uint32_t PathHashOfState(uint32_t state)
{
    return ~state;
}

// The first child, tried from `startIndex` on and wrapping around (each child
// once), whose path hash below `parentState` is `identifier`; its state goes
// to `childState`. Null when none matches.
Transform* FindChildByPathHash(const Transform& transform, uint32_t parentState, uint32_t identifier,
                               uint32_t& childState, int startIndex);

// The number of skeleton nodes below `node` that match descendants of
// `transform` by path hash; `state` is the transform's running state.
int CountMatchingSkeletonNodes(const Transform& transform, const kinvora::Skeleton& skeleton, uint32_t node,
                               uint32_t state);

// For every child of `transform` and every name identifier (at most one per
// skeleton node), 1 when the CRC-32 of the child's name equals it.
int CountChildrenMatchingNameIDs(const Transform& transform, const kinvora::Skeleton& skeleton, const uint32_t* nameIDs,
                                 uint32_t nameIDCount);

// The transform and then, depth first, each child's hierarchy.
void CollectTransformHierarchy(Transform& transform, std::vector<Transform*>& list);

// The transform at or below `root` that matches the skeleton best (by path
// hashes of its descendants, or by the names of its children); the earlier
// one in pre-order wins a tie. Null when none matches at all.
Transform* FindAvatarRoot(const kinvora::Skeleton& skeleton, const uint32_t* nameIDs, uint32_t nameIDCount,
                          Transform& root, bool byPath);
