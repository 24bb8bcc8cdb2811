#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <sparsehash/dense_hash_map>

#include "Runtime/Core/Containers/dynamic_array.h"

class Object;
class Transform;
class MonoScript;
struct TypeTree;

// Names one target of a key-frame curve: a transform path below the root,
// the class of a component there (1 the game object itself), a serialised
// field path on it and, for script components, the script.
struct CurveBindingKey
{
    std::string path;
    int32_t classID = -1;
    std::string attribute;
    int32_t scriptInstanceID = 0;
    uint32_t hash = 0;

    bool operator==(const CurveBindingKey& o) const
    {
        return hash == o.hash && classID == o.classID && scriptInstanceID == o.scriptInstanceID && path == o.path &&
               attribute == o.attribute;
    }
};

struct CurveBindingKeyHasher
{
    size_t operator()(const CurveBindingKey& key) const { return key.hash; }
};

// Keys to dense indices 0, 1, 2, ... in order of first insertion.
typedef google::dense_hash_map<CurveBindingKey, int, CurveBindingKeyHasher> CurveBindingKeyMap;

enum BoundCurveKind
{
    kUnbound = 0,
    kBindTransformPosition = 1,
    kBindTransformRotation = 2,
    kBindTransformScale = 3,
    kBindFloat = 5,
    kBindFloatToBool = 6,
    kBindBlendShape = 7,
    kBindGameObjectActive = 8,
    kBindMaterialPPtr = 9,
    kBindSpritePPtr = 10,
    kBindMaterialFloat = 11,
    kBindMaterialVector = 12,
    kBindMaterialScaleOffset = 13,
    kBindKindMask = 0xF
};

struct LegacyBoundCurve
{
    int32_t targetInstanceID = 0;
    // Where the value goes; for material kinds the material index instead.
    void* targetAddress = nullptr;
    uint32_t kind = kUnbound;
    uint32_t stateMask = 0;
    Object* targetObject = nullptr;
};

void InitCurveBindingKeyMap(CurveBindingKeyMap& map);
// The ELF hash of the path, xor 4, xor the ELF hash of the attribute; never
// 0 or 1 (the map's empty and deleted keys).
void ComputeCurveBindingKeyHash(CurveBindingKey& key);
uint32_t ElfHash(const char* text);
int InsertCurveBindingKey(CurveBindingKeyMap& map, const CurveBindingKey& key);

// Resolves curve targets to write addresses, keeping the field layout of
// each engine class it met (script components are described anew each time).
class AnimationBinder
{
public:
    ~AnimationBinder();
    bool BindAttribute(int classID, Object& target, const std::string& attribute, void*& address, uint32_t& kind);
    bool BindCurve(const CurveBindingKey& key, Transform& root, LegacyBoundCurve& bound);
    void BindCurves(const CurveBindingKeyMap& map, Transform& root, dynamic_array<LegacyBoundCurve>& bound,
                    std::vector<Transform*>& animatedTransforms, int& changeMask);

private:
    std::map<int, TypeTree*> m_TypeTrees;
};

AnimationBinder& GetAnimationBinder();
void CleanupAnimationBinder();

// Writes one float into the target of kinds 5 to 8 and 11 to 13; false when
// nothing was written.
bool SetBoundCurveValue(const LegacyBoundCurve& bound, float value);
// Refreshes the owner of a directly written field (kinds 5 and 6).
void NotifyBoundCurveTarget(const LegacyBoundCurve& bound);
