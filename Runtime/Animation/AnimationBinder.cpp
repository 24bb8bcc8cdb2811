/*
 * Turns curve keys (path, class, attribute) into bound slots, and writes sampled floats through
 * those slots. Each distinct key first gets a dense index from the key map; BindCurves then
 * resolves every key against a root transform and fills the slot with that index. A slot packs the
 * way to write into its kind, with extra indices in the upper bits, so SetBoundCurveValue needs no
 * name lookup. The slots hold raw addresses and are good only while their targets live and keep
 * their layout. One shared binder caches field layouts by class ID.
 */
#include "Runtime/Animation/AnimationBinder.h"

#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include <mono/metadata/class.h>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Serialize/TransferUtility.h"
#include "Runtime/Core/Serialize/TypeTree.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"

namespace
{
AnimationBinder* s_Binder = nullptr;

// Values within 0.001 of zero count as false, which absorbs small interpolation errors: 0.001 is
// false, 0.002 and -0.5 are true.
bool BinderIsTrue(float value)
{
    return value > 0.001f || value < -0.001f;
}

// The component of the game object of class `classID`; for script
// components the first whose script class is or derives from the key's.
Object* FindBindingComponent(Korva::GameObject& go, int classID, int32_t scriptInstanceID)
{
    if (classID != 114)
        return go.FindComponentDerivedFrom(classID);
    // If the ID no longer resolves to a script with a class, the curve stays unbound.
    MonoScript* wanted = CastToClass<MonoScript>(ObjectFromInstanceID(scriptInstanceID));
    if (!wanted || !wanted->GetClass())
        return nullptr;
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        if (go.GetComponentClassIDAtIndex(i) != 114)
            continue;
        auto* behaviour = CastToClass<MonoBehaviour>(go.GetComponentPtrAtIndex(i));
        MonoScript* script = behaviour ? behaviour->GetScript() : nullptr;
        ScriptingClassPtr klass = script ? script->GetClass() : nullptr;
        // Component order decides between candidates: for a key naming a base class, a derived
        // script placed ahead of a base one is chosen.
        if (klass && (klass == wanted->GetClass() || IsScriptingSubclassOf(klass, wanted->GetClass())))
            return behaviour;
    }
    return nullptr;
}

// Walks depth first and stops at the first marked transform on each branch, so out holds only the
// topmost ones. With A and its child B both marked, only A is listed.
void CollectAnimatedTransforms(Transform& t, const std::unordered_set<Transform*>& marked, std::vector<Transform*>& out)
{
    if (marked.count(&t))
    {
        out.push_back(&t);
        return;
    }
    for (int i = 0; i < t.GetChildCount(); ++i)
        if (Transform* child = t.GetChild(i))
            CollectAnimatedTransforms(*child, marked, out);
}
} // namespace

// Folds the top four bits back into bits 4 to 7 at each step, so the result stays below 2^28. The
// empty string gives 0, and "ab" gives 97 * 16 + 98 = 1650.
uint32_t ElfHash(const char* text)
{
    uint32_t h = 0;
    for (const char* p = text; *p; ++p)
    {
        // The explicit signed cast gives the same hash whether or not plain char is signed; a byte
        // of 0xFF adds -1.
        h = (h << 4) + uint32_t(int32_t(static_cast<signed char>(*p)));
        uint32_t g = h & 0xF0000000u;
        h ^= g ^ (g >> 24);
    }
    return h;
}

// Has to run again whenever path or attribute changes. Class and script do not enter the hash, so
// keys that differ only there get the same value.
void ComputeCurveBindingKeyHash(CurveBindingKey& key)
{
    uint32_t h = ElfHash(key.path.c_str()) ^ 4u ^ ElfHash(key.attribute.c_str());
    // 0 and 1 mark the map's empty and deleted keys, so a real key that hashes to either is moved
    // to 2.
    key.hash = h < 2 ? 2 : h;
}

// Has to run before the first insert, since the map needs its two marker keys by then. They differ
// only in their hash.
void InitCurveBindingKeyMap(CurveBindingKeyMap& map)
{
    CurveBindingKey empty;
    empty.classID = -1;
    empty.hash = 0;
    CurveBindingKey deleted = empty;
    deleted.hash = 1;
    map.set_empty_key(empty);
    map.set_deleted_key(deleted);
    map.resize(1024);
}

// A new key gets the current map size as its index, and a known key returns the one it has. Three
// distinct keys get 0, 1 and 2; repeating the second returns 1. Indices stay dense only as long as
// no key is erased.
int InsertCurveBindingKey(CurveBindingKeyMap& map, const CurveBindingKey& key)
{
    auto result = map.insert(std::make_pair(key, int(map.size())));
    return result.first->second;
}

AnimationBinder::~AnimationBinder()
{
    for (auto& entry : m_TypeTrees)
        delete entry.second;
}

AnimationBinder& GetAnimationBinder()
{
    if (!s_Binder)
        s_Binder = new AnimationBinder();
    return *s_Binder;
}

// Clearing the pointer lets a later GetAnimationBinder build a new binder with an empty layout
// cache.
void CleanupAnimationBinder()
{
    delete s_Binder;
    s_Binder = nullptr;
}

// The target must really be of the type that classID implies, because it is cast without a check.
// On false, address is null and kind is kUnbound. A true result can also come with a null address,
// so callers have to go by the return value.
bool AnimationBinder::BindAttribute(int classID, Object& target, const std::string& attribute, void*& address,
                                    uint32_t& kind)
{
    address = nullptr;
    kind = kUnbound;
    if (classID == 1 && attribute == "m_IsActive")
    {
        address = &target;
        kind = kBindGameObjectActive;
        return true;
    }
    if (classID == 4)
    {
        Transform& t = static_cast<Transform&>(target);
        if (attribute == "m_LocalPosition")
            address = &t.GetLocalPositionRef(), kind = kBindTransformPosition;
        else if (attribute == "m_LocalScale")
            address = &t.GetLocalScaleRef(), kind = kBindTransformScale;
        else if (attribute == "m_LocalRotation")
            address = &t.GetLocalRotationRef(), kind = kBindTransformRotation;
        if (kind)
            return true;
    }
    // The target here is the renderer. "[2]._Color.g" means material slot 2, property _Color,
    // component 1; without the bracket the slot is 0.
    if (classID == 21)
    {
        std::string rest = attribute;
        intptr_t materialIndex = 0;
        if (!rest.empty() && rest[0] == '[')
        {
            size_t dot = rest.find('.');
            if (dot == std::string::npos)
                return false;
            // Parsing stops at the closing bracket. The slot is not compared with the material
            // count here; SetBoundCurveValue does that at each write.
            materialIndex = std::strtol(rest.c_str() + 1, nullptr, 10);
            rest = rest.substr(dot + 1);
        }
        size_t dot = rest.find('.');
        FastPropertyName name;
        uint32_t code;
        if (dot == std::string::npos)
        {
            name.SetFromString(rest.c_str());
            code = kBindMaterialFloat;
        }
        else
        {
            name.SetFromString(rest.substr(0, dot).c_str());
            const char c = dot + 1 < rest.size() ? rest[dot + 1] : 0;
            const char last = attribute.back();
            int component = -1;
            code = kBindMaterialVector;
            // An r counts only as a lone letter, so a longer suffix beginning with r yields no
            // component and the curve is not bound.
            if ((c == 'r' && dot + 2 == rest.size()) || c == 'x')
                component = 0;
            else if (c == 'g' || c == 'y')
                component = 1;
            else if (c == 'b' || c == 'z')
                component = 2;
            else if (c == 'a' || c == 'w')
                component = 3;
            else if (c == 's')
                code = kBindMaterialScaleOffset, component = last == 'x' ? 0 : 1;
            else if (c == 'o')
                code = kBindMaterialScaleOffset, component = last == 'x' ? 2 : 3;
            if (component < 0)
                return false;
            code |= uint32_t(component) << 28;
        }
        // Bits 4 to 23 hold the property index and bits 28 to 31 the component: index 5 with
        // component 2 adds 0x20000050 to the kind code.
        code |= (uint32_t(name.index) & 0xFFFFF) << 4;
        kind = code;
        // Carries the material slot as a number, not a pointer, so it must not be dereferenced.
        address = reinterpret_cast<void*>(materialIndex);
        return true;
    }
    // 11 is the length of the prefix. If the mesh has no such channel, the attribute is still
    // tried as a serialised field below.
    if (classID == 137 && attribute.compare(0, 11, "blendShape.") == 0)
    {
        auto& renderer = static_cast<SkinnedMeshRenderer&>(target);
        Mesh* mesh = renderer.GetMesh();
        int channel = mesh ? mesh->GetBlendShapeChannelIndex(attribute.substr(11)) : -1;
        if (channel >= 0)
        {
            // The channel index comes from the mesh in use at bind time, so a change of mesh calls
            // for binding again.
            kind = kBindBlendShape | (uint32_t(channel) << 4);
            address = &renderer;
            return true;
        }
    }
    // A serialised field, found in the class's field layout.
    TypeTree* tree = nullptr;
    TypeTree scriptTree;
    if (classID == 114)
    {
        // All scripts share class ID 114, so a layout cached by ID could not tell them apart. This
        // tree is local, and node must not outlive the call.
        GenerateTypeTree(target, scriptTree, 0);
        tree = &scriptTree;
    }
    else
    {
        // The layout built from the first object serves all later ones of that class, which works
        // because offsets are relative to the object's start.
        TypeTree*& cached = m_TypeTrees[classID];
        if (!cached)
        {
            cached = new TypeTree();
            GenerateTypeTree(target, *cached, 0);
        }
        tree = cached;
    }
    const TypeTree* node = FindTypeTreeNode(*tree, attribute.c_str());
    if (!node)
        return false;
    char* fieldAddress = nullptr;
    if (node->m_ByteOffset != -1)
        fieldAddress = reinterpret_cast<char*>(&target) + node->m_ByteOffset;
    else if (classID == 114)
    {
        auto* behaviour = CastToClass<MonoBehaviour>(&target);
        ScriptingObjectPtr instance = behaviour ? behaviour->GetInstance() : nullptr;
        if (!instance || !node->m_DirectPtr)
            return false;
        MonoClass* klass = mono_object_get_class(reinterpret_cast<MonoObject*>(instance));
        ptrdiff_t offset = static_cast<char*>(node->m_DirectPtr) - reinterpret_cast<char*>(instance);
        // Accepts only fields stored inside the script instance itself; one that lives in a
        // separate heap object falls outside this range and stays unbound.
        if (offset < 0 || offset >= ptrdiff_t(mono_class_instance_size(klass)))
            return false;
        fieldAddress = static_cast<char*>(node->m_DirectPtr);
    }
    else
        return false;
    const char* type = node->m_Type.c_str();
    if (std::strcmp(type, "float") == 0)
        kind = kBindFloat;
    else if (std::strcmp(type, "bool") == 0 || (std::strcmp(type, "UInt8") == 0 && (node->m_MetaFlag & 0x100)))
        kind = kBindFloatToBool;
    else if (std::strcmp(type, "PPtr<Material>") == 0)
        kind = kBindMaterialPPtr;
    else if (std::strcmp(type, "PPtr<Sprite>") == 0)
        kind = kBindSpritePPtr;
    else
        return false;
    address = fieldAddress;
    return true;
}

// Writes to bound only once everything has resolved, so a failed call leaves it as it was.
bool AnimationBinder::BindCurve(const CurveBindingKey& key, Transform& root, LegacyBoundCurve& bound)
{
    // An empty path means the root itself.
    Transform* at = key.path.empty() ? &root : Transform::FindChildByPath(&root, key.path.c_str());
    if (!at)
        return false;
    Korva::GameObject* go = at->GetGameObjectPtr();
    if (!go)
        return false;
    Object* target = nullptr;
    if (key.classID == 1)
        target = go;
    else if (key.classID == 21)
        target = go->FindComponentDerivedFrom(25);
    else
        target = FindBindingComponent(*go, key.classID, key.scriptInstanceID);
    if (!target)
        return false;
    void* address;
    uint32_t kind;
    if (!BindAttribute(key.classID, *target, key.attribute, address, kind))
        return false;
    bound.targetInstanceID = target->GetInstanceID();
    bound.targetAddress = address;
    bound.kind = kind;
    bound.targetObject = target;
    return true;
}

void AnimationBinder::BindCurves(const CurveBindingKeyMap& map, Transform& root, dynamic_array<LegacyBoundCurve>& bound,
                                 std::vector<Transform*>& animatedTransforms, int& changeMask)
{
    // Slots are addressed by the index stored in the map, so those indices must run from 0 to size
    // - 1.
    bound.resize(map.size());
    animatedTransforms.clear();
    changeMask = 0;
    std::unordered_set<Transform*> marked;
    for (const auto& entry : map)
    {
        LegacyBoundCurve& slot = bound[size_t(entry.second)];
        // The array may still hold earlier bindings; resetting first leaves a key that fails to
        // resolve with a default slot.
        slot = LegacyBoundCurve();
        if (!BindCurve(entry.first, root, slot))
            continue;
        if (entry.first.classID == 4 && (slot.kind & kBindKindMask) <= kBindTransformScale)
        {
            marked.insert(static_cast<Transform*>(slot.targetObject));
            uint32_t k = slot.kind & kBindKindMask;
            // Bit 1 stands for position, 2 for rotation and 8 for scale, so position and scale
            // curves together give 9.
            changeMask |= k == kBindTransformRotation ? 2 : k == kBindTransformPosition ? 1 : 8;
        }
    }
    // Runs after the loop because finding the topmost transforms needs the complete marked set.
    CollectAnimatedTransforms(root, marked, animatedTransforms);
}

// Returns false when nothing was written. It does not check that the target is still alive, so the
// caller has to be sure of that.
bool SetBoundCurveValue(const LegacyBoundCurve& bound, float value)
{
    const uint32_t kind = bound.kind & kBindKindMask;
    switch (kind)
    {
    case kBindFloat:
        *static_cast<float*>(bound.targetAddress) = value;
        return true;
    case kBindFloatToBool:
        *static_cast<uint8_t*>(bound.targetAddress) = BinderIsTrue(value) ? 1 : 0;
        return true;
    case kBindBlendShape:
        static_cast<SkinnedMeshRenderer*>(bound.targetObject)->SetBlendShapeWeight(int(bound.kind >> 4), value);
        return true;
    case kBindGameObjectActive:
        static_cast<Korva::GameObject*>(bound.targetObject)->SetActive(BinderIsTrue(value));
        return true;
    case kBindMaterialFloat:
    case kBindMaterialVector:
    case kBindMaterialScaleOffset:
    {
        auto* renderer = CastToClass<Renderer>(bound.targetObject);
        intptr_t index = reinterpret_cast<intptr_t>(bound.targetAddress);
        // Checked at each write because the renderer's material count can change after binding.
        if (!renderer || index < 0 || index >= renderer->GetMaterialCount())
            return false;
        Korva::Material* material = renderer->GetInstantiatedMaterial(int(index));
        if (!material)
            return false;
        // Undoes the packing from BindAttribute: upper bits of 0x20000050 give property 5 and
        // component 2.
        int32_t id = int32_t((bound.kind >> 4) & 0xFFFFF);
        int component = int(bound.kind >> 28);
        if (kind == kBindMaterialFloat)
            material->SetFloat(id, value);
        else if (kind == kBindMaterialVector)
            material->SetColorIndexed(id, component, value);
        else
            material->SetTextureScaleOffsetIndexed(id, component, value);
        return true;
    }
    // Reached by unbound slots, by material and sprite references, and by whole transform vectors,
    // none of which a single float can fill.
    default:
        return false;
    }
}

// Float and bool fields are written straight into memory, so the object gets no sign of the change
// until PostLoad runs. Call it after the writes; the other kinds written above go through the
// target's own setters and need nothing here.
void NotifyBoundCurveTarget(const LegacyBoundCurve& bound)
{
    const uint32_t kind = bound.kind & kBindKindMask;
    if ((kind == kBindFloat || kind == kBindFloatToBool) && bound.targetObject)
        bound.targetObject->PostLoad(0);
}
