/*
 * Keeps a skinned renderer's mesh, bones, animator and bounds up to date and feeds them to the
 * skinning functions. The path to the screen runs through SyncSkinTarget, which copies the current
 * state into the m_Skin record; the per-frame pass, the cloth pass, Render and BakeMesh all work
 * from that record. The static list of visible renderers, which UpdateVisibleList and
 * LeaveVisibleList maintain, decides whom the two passes handle. The mesh pointer is cached, so
 * RefreshMesh has to run after m_Mesh changes, and mesh messages report later changes or deletion.
 * Bounds are recomputed lazily through dirty flags.
 */
#include "Runtime/Geometry/Mesh/SkinnedMeshRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Runtime/Core/BaseClasses/EventManager.h"
#include "Runtime/Core/BaseClasses/IAnimation.h"
#include "Runtime/Core/BaseClasses/IPhysics.h"
#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/MathKernels.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/SerializationRenames.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Mesh/BlendshapePropertyBinding.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/GfxDevice/VBO.h"

namespace
{
// Renderers that some camera sees, in the order they became visible.
std::vector<SkinnedMeshRenderer*> s_Visible;

// Stands in for the bounds until they can be computed.
const AABB kZeroBox(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
const uint32_t kQualityMetaFlags = 0x800;
// Scratch bone matrices below this many bytes live on the stack.
const size_t kStackScratchBytes = 2000;

// The cast relies on InitializeClass registering this handler for this class's ID.
void SkinnedMeshModified(Object* receiver, int, MessageArgument&)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->MeshModified();
}

void SkinnedMeshDeleted(Object* receiver, int, MessageArgument&)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->MeshDeleted();
}

// Bone matrices for bounds: on the stack when small, else on the heap.
class BoneMatrixScratch
{
public:
    explicit BoneMatrixScratch(size_t count)
    {
        // With 64-byte matrices up to 31 fit on the stack (31 * 64 + 15 = 1999), which is also the
        // size of m_Stack; 32 go to the heap.
        if (count * sizeof(Matrix4x4f) + 15 < kStackScratchBytes)
            m_Data = m_Stack;
        else
        {
            m_Heap.resize(count);
            m_Data = m_Heap.data();
        }
    }
    Matrix4x4f* Get() { return m_Data; }

private:
    Matrix4x4f m_Stack[kStackScratchBytes / sizeof(Matrix4x4f)];
    std::vector<Matrix4x4f> m_Heap;
    // Points into this object when the stack is used, so a copied scratch would refer to the
    // source's storage.
    Matrix4x4f* m_Data;
};

// Tests the two scale flags alone: a kind with just the odd-negative flag does not count as scaled
// here.
bool HasScale(ScaleKind kind)
{
    return (kind & (kUniformScaleTransform | kNonUniformScaleTransform)) != 0;
}
} // namespace

SkinnedMeshRenderer::SkinnedMeshRenderer(MemLabel label, ObjectCreationMode mode)
    : Renderer(kRendererSkinnedMesh, label, mode), m_AABB(kZeroBox)
{
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    // The animator's callback, the visible list and the mesh's message users all hold this
    // object's address, so each has to drop it before the object goes.
    UnbindFromAnimator();
    LeaveVisibleList();
    if (m_CachedMesh)
        m_CachedMesh->RemoveMessageUser(this);
    m_CachedMesh = nullptr;
    m_Skin.ReleaseBuffers();
    if (m_Skin.gpuSkin)
        if (GfxDevice* device = GetGfxDevicePtr())
            device->DeleteGpuSkinBuffer(m_Skin.gpuSkin);
    m_Skin.gpuSkin = nullptr;
}

void SkinnedMeshRenderer::InitializeClass()
{
    // Data stored under m_LodMesh is read as m_Mesh, the name Transfer uses.
    RegisterFieldRename("SkinnedMeshRenderer", "m_LodMesh", "m_Mesh");
    RegisterFieldRename("SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen");
    // These messages come from the mesh a renderer joined as a message user in RefreshMesh.
    RegisterMessageHandler(GetClassIDStatic(), kDidModifyMesh, &SkinnedMeshModified, kDidModifyMesh.parameterClassID);
    RegisterMessageHandler(GetClassIDStatic(), kDidDeleteMesh, &SkinnedMeshDeleted, kDidDeleteMesh.parameterClassID);
    InitializeBlendshapePropertyBinding();
}

void SkinnedMeshRenderer::CleanupClass()
{
    CleanupBlendshapePropertyBinding();
    s_Visible.clear();
}

void SkinnedMeshRenderer::Reset()
{
    Super::Reset();
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
    m_AABB = kZeroBox;
}

void SkinnedMeshRenderer::PostLoad(int mode)
{
    // A device without GPU skinning (OpenGL ES 2.0) makes none: the skin
    // then runs on the CPU.
    if (!m_Skin.gpuSkin)
        if (GfxDevice* device = GetGfxDevicePtr())
            m_Skin.gpuSkin = device->CreateGpuSkinBuffer();
    Super::PostLoad(mode);
    // Loading writes m_Mesh directly, without SetMesh, so the cached pointer is brought up to date
    // here. It must precede the resize below, which needs the channel count it sets.
    RefreshMesh();
    UpdateVisibleList();
    TransformChanged();
    // Fits the loaded weights to the mesh: 2 stored weights with 5 channels gain three zeros, and
    // surplus weights are cut. Without a mesh the count is 0 and the list ends up empty.
    m_BlendShapeWeights.resize(size_t(m_BlendShapeChannelCount), 0.0f);
}

void SkinnedMeshRenderer::Deactivate(int mode)
{
    Super::Deactivate(mode);
    LeaveVisibleList();
    UnbindFromAnimator();
}

// Also clears m_AnimatorChecked, so the next SyncSkinTarget looks for an animator again.
void SkinnedMeshRenderer::UnbindFromAnimator()
{
    if (m_Animator)
        RemoveObjectEventCallback(m_Animator, &SkinnedMeshRenderer::AnimatorEventCallback, this);
    m_Animator = nullptr;
    m_AnimatorBones.clear();
    m_AnimatorChecked = false;
}

void SkinnedMeshRenderer::AnimatorEventCallback(void* userData, Object*, int eventCode)
{
    auto* self = static_cast<SkinnedMeshRenderer*>(userData);
    // Destroyed: forget it (its callbacks go with it). Unbound: its skeleton
    // may change, so the bones are mapped again before the next skin.
    if (eventCode == 2)
    {
        self->m_Animator = nullptr;
        self->m_AnimatorBones.clear();
        self->m_AnimatorChecked = false;
    }
    else if (eventCode == 3)
        self->m_AnimatorChecked = false;
}

// Walks up from the renderer's own transform to the nearest game object with an animator, then
// maps the mesh's bone name hashes to skeleton nodes. On every early return m_Animator is null and
// the bone map empty, which leaves the skin driven by the bone transforms.
void SkinnedMeshRenderer::BindToAnimator()
{
    UnbindFromAnimator();
    // Set before the search, so that a failed one is not repeated, nor its error logged again, at
    // each sync until something clears the flag.
    m_AnimatorChecked = true;
    const int kAnimatorClassID = 95;
    Object* animator = nullptr;
    for (Transform* t = GetRenderTransform(); t && !animator; t = t->GetFather())
        if (Korva::GameObject* go = t->GetGameObjectPtr())
            animator = go->FindComponentDerivedFrom(kAnimatorClassID);
    IAnimation* animation = GetAnimationInterface();
    Mesh* mesh = m_CachedMesh;
    if (!animator || !animation || !mesh || mesh->GetBindposes().empty())
        return;
    // A mesh that names no bones is skinned from transforms only.
    const std::vector<uint32_t>& hashes = mesh->m_BoneNameHashes;
    if (hashes.empty())
        return;
    // The hashes and the bind poses are both indexed by bone, so their counts must agree.
    if (hashes.size() != mesh->GetBindposes().size())
    {
        ErrorStringObject("Bones do not match bindpose.", GetInstanceID());
        return;
    }
    std::vector<uint16_t> bones(hashes.size());
    const bool mapped = animation->MapBoneHashesToSkeleton(*animator, hashes.data(), int(hashes.size()), bones.data());
    // Mapping may bind the animator, which tells its listeners: the callback
    // is added afterwards.
    m_Animator = animator;
    AddObjectEventCallback(animator, &SkinnedMeshRenderer::AnimatorEventCallback, this);
    m_AnimatorChecked = true;
    // If the mapping failed, the animator is still remembered and listened to, but the map stays
    // empty. Its next unbind event clears the flag and leads to another try.
    if (mapped)
        m_AnimatorBones.swap(bones);
}

// Brings the cached pointer in line with m_Mesh. On a change it moves the message registration
// from the old mesh to the new one and marks the skin, the animator lookup and the bounds for
// renewal.
void SkinnedMeshRenderer::RefreshMesh()
{
    Mesh* mesh = m_Mesh.Dereference();
    if (mesh != m_CachedMesh)
    {
        m_Skin.meshChanged = true;
        if (m_CachedMesh)
            m_CachedMesh->RemoveMessageUser(this);
        m_CachedMesh = mesh;
        if (mesh)
            mesh->AddMessageUser(this);
        m_AnimatorChecked = false;
        m_DirtyAABB = true;
        TransformChanged();
    }
    // Outside the comparison, so the count is read again even when the mesh is still the same one.
    m_BlendShapeChannelCount = mesh ? int(mesh->GetBlendShapeData().channels.size()) : 0;
}

// The mesh is going away, so there is no registration to remove. With a channel count of 0 the
// weight getter returns 0 and the setter refuses every index, though the stored weights remain.
void SkinnedMeshRenderer::MeshDeleted()
{
    m_CachedMesh = nullptr;
    m_BlendShapeChannelCount = 0;
}

void SkinnedMeshRenderer::SetMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    RefreshMesh();
}

void SkinnedMeshRenderer::SetBones(const std::vector<PPtr<Transform>>& bones)
{
    m_Bones = bones;
    // The stored box may be derived from the bones, so it has to be computed again.
    m_DirtyAABB = true;
    TransformChanged();
}

void SkinnedMeshRenderer::SetRootBone(PPtr<Transform> root)
{
    // The stored box is not marked dirty: the same numbers are now read in the new root's space.
    m_RootBone = root;
    TransformChanged();
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool value)
{
    m_UpdateWhenOffscreen = value;
    Korva::GameObject* go = GetGameObjectPtr();
    QueueSceneUpdate(go && go->IsActiveInHierarchy());
    // The flag chooses between the live box and the stored one, so switching it changes the bounds
    // even if nothing moved.
    BoundsChanged();
}

AABB SkinnedMeshRenderer::GetLocalBounds()
{
    if (m_TransformDirty || m_BoundsDirty)
    {
        // UpdateTransformInfo does not clear these two flags itself, so they are reset here after
        // the direct call.
        UpdateTransformInfo();
        m_TransformDirty = false;
        m_BoundsDirty = false;
    }
    return m_UpdateWhenOffscreen ? m_TransformInfo.localAABB : m_AABB;
}

void SkinnedMeshRenderer::SetLocalBounds(const AABB& bounds)
{
    m_AABB = bounds;
    // Without this the next UpdateTransformInfo would replace the given box with a computed one.
    m_DirtyAABB = false;
    BoundsChanged();
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const
{
    // The list and the channel count can differ after SetMesh, which does not resize the weights.
    // With 3 weights and 5 channels, index 4 reads as 0.
    const int count = std::min(m_BlendShapeChannelCount, int(m_BlendShapeWeights.size()));
    return index >= 0 && index < count ? m_BlendShapeWeights[size_t(index)] : 0.0f;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float value)
{
    if (index < 0 || index >= m_BlendShapeChannelCount)
    {
        char text[96];
        std::snprintf(text, sizeof(text), "Array index (%d) is out of bounds (size=%d)", index,
                      int(m_BlendShapeWeights.size()));
        ErrorString(text);
        return;
    }
    // A weight that is not a number would turn every vertex of the shape
    // into one.
    if (!std::isfinite(value))
    {
        ErrorStringObject("Blend-shape weight must be a finite number.", GetInstanceID());
        return;
    }
    // The list is extended here, on the first write that needs it; the new entries are 0.
    if (m_BlendShapeWeights.size() < size_t(m_BlendShapeChannelCount))
        m_BlendShapeWeights.resize(size_t(m_BlendShapeChannelCount), 0.0f);
    m_BlendShapeWeights[size_t(index)] = value;
}

void SkinnedMeshRenderer::RefuseNonFiniteBlendShapeWeights()
{
    // Loaded weights reach the deformation jobs as they are: one that is
    // not a number is refused as the setter refuses it, and reads as 0.
    bool refused = false;
    for (float& weight : m_BlendShapeWeights)
        if (!std::isfinite(weight))
        {
            weight = 0.0f;
            refused = true;
        }
    if (refused)
        ErrorStringObject("Blend-shape weight must be a finite number.", GetInstanceID());
}

Transform* SkinnedMeshRenderer::GetRootTransform() const
{
    if (Transform* root = m_RootBone.Dereference())
        return root;
    return GetRenderTransform();
}

// Writes one matrix per bind pose, so `out` needs that many slots; surplus bones are ignored. A
// bone that does not resolve gets the identity, and one resolved bone is enough for true.
bool SkinnedMeshRenderer::GetBoneWorldMatrices(Matrix4x4f* out) const
{
    Mesh* mesh = m_CachedMesh;
    const size_t count = mesh ? mesh->GetBindposes().size() : 0;
    // Skeleton-driven bones need an animation module, which this player
    // does not have: such renderers have no bone matrices.
    if (count == 0 || m_Bones.size() < count)
        return false;
    bool resolved = false;
    for (size_t i = 0; i < count; ++i)
    {
        if (Transform* bone = m_Bones[i].Dereference())
        {
            out[i] = bone->GetLocalToWorldMatrix();
            resolved = true;
        }
        else
            out[i].SetIdentity();
    }
    return resolved;
}

bool SkinnedMeshRenderer::MergeBoneBounds(const Matrix4x4f* matrices, int count, MinMaxAABB& out) const
{
    Mesh* mesh = m_CachedMesh;
    // Vertices must not refer to a bone beyond the matrices: with 20 matrices a bone index of 20
    // is refused.
    if (!mesh || mesh->GetMaxBoneIndex() >= count || mesh->HasNegativeBoneIndex())
        return false;
    const std::vector<MinMaxAABB>& boxes = mesh->GetCachedBoneBounds();
    if (boxes.size() < size_t(count))
        return false;
    MinMaxAABB merged;
    for (int i = 0; i < count; ++i)
    {
        // If no bone has a valid box, `out` is a default box and the result is still true, which
        // is why the callers also check IsValid.
        if (!boxes[size_t(i)].IsValid())
            continue;
        const AABB moved = TransformAABB(boxes[size_t(i)].ToAABB(), matrices[i]);
        merged = CombineMinMaxAABB(merged, MinMaxAABB(moved));
    }
    out = merged;
    return true;
}

// Fills in the world matrix, the scale type and the local and world boxes. The matrix part comes
// first; then the box comes either live from the bones or from m_AABB, which is recomputed when
// dirty. Without a root transform the previous values stay.
void SkinnedMeshRenderer::UpdateTransformInfo()
{
    Transform* root = GetRootTransform();
    if (!root)
        return;
    Mesh* mesh = m_CachedMesh;
    Vector3f position;
    Quaternionf rotation;
    const ScaleKind rootKind = root->GetPositionRotationAndType(position, rotation);
    const bool skinned = mesh && !mesh->GetSkinInfluences().empty();
    // The root's scale enters the matrix only for a mesh without skin weights. For a skinned mesh
    // the bones' full matrices already carry scale, so position and rotation suffice.
    const bool scaledRoot = mesh && !skinned && HasScale(rootKind);
    Matrix4x4f full;
    if (!scaledRoot)
    {
        m_TransformInfo.worldMatrix.SetTR(position, rotation);
        m_TransformInfo.transformType = int(rootKind) & kOddNegativeScaleTransform;
        m_TransformInfo.invScale = 1.0f;
    }
    else
    {
        Matrix4x4f scaleOnly;
        float scale = 1.0f;
        m_TransformInfo.transformType = int(root->ComputeWorldMatrixAndScale(full, scaleOnly, scale));
        m_TransformInfo.worldMatrix = full;
        // A scale of 2 gives 0.5; a scale of 0 gives 1 instead of a division by zero.
        m_TransformInfo.invScale = scale != 0.0f ? 1.0f / scale : 1.0f;
    }
    // Blended bones can scale a vertex unevenly.
    if (GetBonesPerVertex(m_Quality) != 1)
        m_TransformInfo.transformType |= kNonUniformScaleTransform;

    const int boneCount = mesh ? int(mesh->GetBindposes().size()) : 0;
    // Live bounds: the bones' boxes are merged in world space and then brought into the root's
    // space. Success returns early, leaving m_AABB and its dirty flag as they were; failure falls
    // through to the stored box.
    if (m_UpdateWhenOffscreen && (skinned || !mesh) && boneCount > 0)
    {
        BoneMatrixScratch scratch{size_t(boneCount)};
        MinMaxAABB box;
        if (GetBoneWorldMatrices(scratch.Get()) && MergeBoneBounds(scratch.Get(), boneCount, box) && box.IsValid())
        {
            m_TransformInfo.worldAABB = box.ToAABB();
            m_TransformInfo.localAABB = InverseTransformAABB(m_TransformInfo.worldAABB, position, rotation);
            return;
        }
    }
    if (m_DirtyAABB)
    {
        bool ok = false;
        if (mesh && !skinned)
        {
            m_AABB = mesh->GetLocalAABB();
            ok = true;
        }
        else if (boneCount > 0)
        {
            BoneMatrixScratch scratch{size_t(boneCount)};
            Matrix4x4f* matrices = scratch.Get();
            if (GetBoneWorldMatrices(matrices))
            {
                // Moves each bone matrix into the root's space, leaving out the root's scale, so
                // that the merged box can be stored and later follow the root by position and
                // rotation alone.
                Matrix4x4f rootToLocal;
                rootToLocal.SetInverseTR(position, rotation);
                for (int i = 0; i < boneCount; ++i)
                {
                    // Copied first because matrices[i] is both an input and the output of the
                    // multiplication.
                    const Matrix4x4f world = matrices[i];
                    MultiplyMatrix4x4(&rootToLocal, &world, &matrices[i]);
                }
                MinMaxAABB box;
                if (MergeBoneBounds(matrices, boneCount, box) && box.IsValid())
                {
                    m_AABB = box.ToAABB();
                    ok = true;
                }
            }
        }
        // On failure the flag stays set, so the next update tries again, for instance once the
        // bones resolve.
        if (ok)
            m_DirtyAABB = false;
        else
            m_AABB = kZeroBox;
    }
    if (!scaledRoot)
    {
        m_TransformInfo.localAABB = m_AABB;
        m_TransformInfo.worldAABB = TransformAABB(m_AABB, position, rotation);
    }
    else
    {
        // m_AABB is in unscaled mesh units here. With a root at x = 10, scale 2 and a box of
        // half-size 1 at the origin, the world box is centred on x = 10 with half-size 2, and the
        // local box keeps that half-size 2 around 0.
        m_TransformInfo.worldAABB = TransformAABB(m_AABB, full);
        Matrix4x4f inverseTR, local;
        inverseTR.SetInverseTR(position, rotation);
        MultiplyMatrix4x4(&inverseTR, &full, &local);
        m_TransformInfo.localAABB = TransformAABB(m_AABB, local);
    }
}

void SkinnedMeshRenderer::BecameVisible()
{
    Super::BecameVisible();
    // In these cases the bounds depend on transforms other than the renderer's own, so they are
    // computed again.
    if (m_UpdateWhenOffscreen || !m_RootBone.IsNull())
        m_TransformDirty = true;
    m_Skin.needsSkin = true;
    UpdateVisibleList();
}

void SkinnedMeshRenderer::BecameInvisible()
{
    Super::BecameInvisible();
    UpdateVisibleList();
}

// Can be called after any change of state: m_InVisibleList makes repeated calls do nothing, so a
// renderer is not listed twice.
void SkinnedMeshRenderer::UpdateVisibleList()
{
    Korva::GameObject* go = GetGameObjectPtr();
    const bool wanted = IsVisibleInScene() && GetEnabled() && go && go->IsActiveInHierarchy();
    if (wanted == m_InVisibleList)
        return;
    if (wanted)
    {
        s_Visible.push_back(this);
        m_InVisibleList = true;
    }
    else
        LeaveVisibleList();
}

void SkinnedMeshRenderer::LeaveVisibleList()
{
    if (!m_InVisibleList)
        return;
    // std::remove keeps the remaining renderers in their order.
    s_Visible.erase(std::remove(s_Visible.begin(), s_Visible.end(), this), s_Visible.end());
    m_InVisibleList = false;
}

const std::vector<SkinnedMeshRenderer*>& SkinnedMeshRenderer::GetVisibleList()
{
    return s_Visible;
}

// Returns the renderer's own m_Skin, not a copy, so what this function does not overwrite, such as
// buffers, the channel mask and the change flags, carries over from one pass to the next.
SkinnedMeshSkinTarget& SkinnedMeshRenderer::SyncSkinTarget()
{
    SkinnedMeshSkinTarget& t = m_Skin;
    t.instanceID = GetInstanceID();
    t.mesh = m_CachedMesh;
    t.bones.resize(m_Bones.size());
    // Bones that do not resolve keep their slot, so the indices still match the mesh's bone
    // numbers.
    for (size_t i = 0; i < m_Bones.size(); ++i)
        t.bones[i] = m_Bones[i].Dereference();
    t.root = GetRootTransform();
    // Must come before the animator fields are read below, since binding replaces both.
    if (!m_AnimatorChecked)
        BindToAnimator();
    t.animator = m_AnimatorBones.empty() ? nullptr : m_Animator;
    t.animatorBones = m_AnimatorBones;
    t.blendShapeWeights = m_BlendShapeWeights;
    t.quality = m_Quality;
    return t;
}

void SkinnedMeshRenderer::SkinAllVisible()
{
    // The entries point into the renderers themselves, so these must stay alive until the pass is
    // over.
    std::vector<SkinnedMeshSkinTarget*> targets;
    targets.reserve(s_Visible.size());
    for (SkinnedMeshRenderer* renderer : s_Visible)
        targets.push_back(&renderer->SyncSkinTarget());
    ::SkinAllVisible(targets, true, true, nullptr);
}

void SkinnedMeshRenderer::SkinClothTargets(std::vector<SkinnedMeshSkinTarget*>& prepared)
{
    std::vector<SkinnedMeshSkinTarget*> targets;
    // Parallel to targets: owners[i] is the renderer whose record is targets[i].
    std::vector<SkinnedMeshRenderer*> owners;
    for (SkinnedMeshRenderer* renderer : s_Visible)
        if (renderer->m_Cloth)
        {
            targets.push_back(&renderer->SyncSkinTarget());
            owners.push_back(renderer);
        }
    // Cleared before the early return, so the caller never sees targets from an earlier call.
    prepared.clear();
    if (targets.empty())
        return;
    ::SkinAllVisible(targets, false, true, &prepared);
    IPhysics* physics = GetPhysicsInterface();
    for (SkinnedMeshSkinTarget* target : prepared)
    {
        // The prepared list need not match targets in length or order, so the owner is found by
        // the record's address. If it is not found, the index equals the size and is skipped
        // below.
        const size_t index = size_t(std::find(targets.begin(), targets.end(), target) - targets.begin());
        Mesh* mesh = target->mesh;
        if (!physics || index >= owners.size() || !mesh || mesh->GetVertexCount() == 0 ||
            target->cpuSkinBuffer.empty() || !owners[index]->m_Cloth)
            continue;
        // The buffer holds stream 0 of the mesh: positions, then normals and
        // tangents where the mesh has them.
        const VertexData& vd = mesh->GetVertexData();
        uint8_t* base = target->cpuSkinBuffer.data();
        const ChannelInfo& normal = vd.GetChannel(kShaderChannelNormal);
        const ChannelInfo& tangent = vd.GetChannel(kShaderChannelTangent);
        // The stride is derived from the buffer: 4000 bytes for 100 vertices make 40, which is a
        // position (12), a normal (12) and a tangent (16) in floats.
        const int stride = int(target->cpuSkinBuffer.size() / mesh->GetVertexCount());
        // A normal or tangent that is missing or lies in another stream is passed as null, because
        // its offset would not apply to this buffer.
        physics->UpdateSkinnedClothMesh(
            *owners[index]->m_Cloth, base, normal.IsValid() && normal.stream == 0 ? base + normal.offset : nullptr,
            tangent.IsValid() && tangent.stream == 0 ? base + tangent.offset : nullptr, stride);
    }
}

void SkinnedMeshRenderer::Render(int subsetIndex, const VertexChannelMap& channels)
{
    Mesh* mesh = m_CachedMesh;
    if (!mesh)
        return;
    SkinnedMeshSkinTarget& target = SyncSkinTarget();
    // The first draw sets the mask; later draws keep it, and pass their own needs to
    // SkinBeforeDraw.
    if (target.channelMask == 0)
        target.channelMask = channels.sourceMask;
    if (!SkinBeforeDraw(target, channels.sourceMask) || mesh->GetSubMeshCount() == 0)
        return;
    if (m_CustomProperties && IsGfxDevice())
        GetGfxDevice().SetCustomProperties(*m_CustomProperties);
    const uint32_t count = mesh->GetSubMeshCount();
    // An index out of range, negative ones included, draws the last sub-mesh: 5 of 3 becomes 2.
    // The check for zero sub-meshes above keeps count - 1 from wrapping around.
    const SubMesh& s =
        mesh->GetSubMesh(subsetIndex >= 0 && uint32_t(subsetIndex) < count ? uint32_t(subsetIndex) : count - 1);
    if (s.indexCount == 0)
        return;
    // Draws from the record's vertex buffer, which holds the deformed vertices, and so only after
    // SkinBeforeDraw has succeeded.
    target.vbo->DrawVBO(channels, s.firstByte, s.indexCount, s.topology, s.firstVertex, s.vertexCount);
}

uint32_t SkinnedMeshRenderer::GetMeshSortKey() const
{
    return m_CachedMesh ? m_CachedMesh->GetMeshID() : 0;
}

bool SkinnedMeshRenderer::BakeMesh(Mesh& target)
{
    if (!m_CachedMesh)
        return false;
    // The bake is in the renderer's own space, whatever the root bone.
    const PPtr<Transform> root = m_RootBone;
    // With no root bone GetRootTransform falls back to the renderer's transform. The member is
    // written directly, not through SetRootBone, so the bounds are not invalidated by this
    // temporary change. The record keeps the temporary root until the next sync.
    m_RootBone = PPtr<Transform>();
    const bool baked = BakeSkinnedMesh(SyncSkinTarget(), target);
    m_RootBone = root;
    return baked;
}

// The order of the calls is the order of the stored data, so fields must not be rearranged. The
// blend-shape channel count is not stored; it comes from the mesh in PostLoad.
template <class TransferFunction> void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Quality, "m_Quality", kQualityMetaFlags);
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen", kQualityMetaFlags);
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones", 1);
    transfer.Align();
    transfer.Transfer(m_BlendShapeWeights, "m_BlendShapeWeights");
    // Done as soon as the weights are read, so no later step of loading meets a bad value.
    if (transfer.IsReading())
        RefuseNonFiniteBlendShapeWeights();
    transfer.Transfer(m_RootBone, "m_RootBone");
    transfer.Transfer(m_AABB, "m_AABB");
    // Stored with the box, so a box that was already computed or set is not recomputed after
    // loading.
    transfer.Transfer(m_DirtyAABB, "m_DirtyAABB", 1);
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(SkinnedMeshRenderer)
