#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Mesh/SkinnedMeshSkinning.h"

class Transform;

// Draws a mesh deformed every frame by up to four weighted bones per vertex
// and by its blend shapes. The bounds are kept in the root bone's space;
// the deformed vertices go into the renderer's own vertex buffer, written by
// the per-frame skinning pass for the renderers some camera sees.
class SkinnedMeshRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(SkinnedMeshRenderer, Renderer, 137, "SkinnedMeshRenderer", false)
public:
    SkinnedMeshRenderer(MemLabel label, ObjectCreationMode mode);
    ~SkinnedMeshRenderer() override;
    DECLARE_OBJECT_SERIALIZE()

    static void InitializeClass();
    static void CleanupClass();

    void PostLoad(int mode) override;
    void Reset() override;
    void Deactivate(int mode) override;
    void UpdateTransformInfo() override;
    void BecameVisible() override;
    void BecameInvisible() override;
    void Render(int subsetIndex, const VertexChannelMap& channels) override;
    uint32_t GetMeshSortKey() const override;

    Mesh* GetMesh() const { return m_CachedMesh; }
    PPtr<Mesh> GetMeshReference() const { return m_Mesh; }
    void SetMesh(PPtr<Mesh> mesh);
    const std::vector<PPtr<Transform>>& GetBones() const { return m_Bones; }
    void SetBones(const std::vector<PPtr<Transform>>& bones);
    PPtr<Transform> GetRootBone() const { return m_RootBone; }
    void SetRootBone(PPtr<Transform> root);
    int GetQuality() const { return m_Quality; }
    void SetQuality(int quality) { m_Quality = quality; }
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    void SetUpdateWhenOffscreen(bool value);
    AABB GetLocalBounds();
    void SetLocalBounds(const AABB& bounds);
    const AABB& GetStoredBounds() const { return m_AABB; }
    bool IsBoundsDirty() const { return m_DirtyAABB; }

    // Blend-shape weights, one per channel of the mesh (100 = full shape).
    float GetBlendShapeWeight(int index) const;
    void SetBlendShapeWeight(int index, float value);
    int GetBlendShapeChannelCount() const { return m_BlendShapeChannelCount; }
    const std::vector<float>& GetBlendShapeWeights() const { return m_BlendShapeWeights; }

    // The root bone when it resolves, else the renderer's own transform.
    Transform* GetRootTransform() const;
    // The bones' full local-to-world matrices (one per bind pose); false
    // when there are fewer bones than bind poses, none, or none resolves.
    bool GetBoneWorldMatrices(Matrix4x4f* out) const;
    // Deforms the mesh once into `target`, in the renderer's own space.
    bool BakeMesh(Mesh& target);
    // Whether the renderer is in the list the per-frame pass deforms.
    bool IsInVisibleList() const { return m_InVisibleList; }

    // The per-frame pass over every visible, enabled and active skinned
    // renderer, in the order they became visible.
    static void SkinAllVisible();
    static const std::vector<SkinnedMeshRenderer*>& GetVisibleList();

    // The skinned cloth that takes this renderer's skinned vertices (not
    // owned: the cloth sets and clears the link).
    void SetCloth(Korva::Component* cloth)
    {
        m_Cloth = cloth;
        m_Skin.hasCloth = cloth != nullptr;
    }
    Korva::Component* GetCloth() const { return m_Cloth; }
    // The cloth-mode pass: the visible renderers with a cloth are skinned
    // into their CPU buffers, which go to their cloths through the physics
    // module; the prepared targets are kept for the upload after the cloth
    // step (UploadClothVertices).
    static void SkinClothTargets(std::vector<SkinnedMeshSkinTarget*>& prepared);

    // Mesh messages.
    void MeshModified()
    {
        m_Skin.meshChanged = true;
        m_AnimatorChecked = false;
    }
    void MeshDeleted();

private:
    void RefreshMesh();
    // Sets loaded weights that are NaN or infinite to 0, with the setter's
    // error once.
    void RefuseNonFiniteBlendShapeWeights();
    void UpdateVisibleList();
    void LeaveVisibleList();
    // Copies what the skinning pass reads into the pass's record.
    SkinnedMeshSkinTarget& SyncSkinTarget();
    // Skinning from an animator's pose: the animator on the game object or
    // above, and the skeleton nodes of the mesh's bones; looked up again
    // after the animator unbinds or the mesh changes.
    void BindToAnimator();
    void UnbindFromAnimator();
    static void AnimatorEventCallback(void* userData, Object* sender, int eventCode);
    // Merges the bones' cached boxes moved by `matrices`; false when the
    // mesh's bones or box cache do not cover `count` bones.
    bool MergeBoneBounds(const Matrix4x4f* matrices, int count, MinMaxAABB& out) const;

    PPtr<Mesh> m_Mesh;
    Mesh* m_CachedMesh = nullptr;
    std::vector<PPtr<Transform>> m_Bones;
    PPtr<Transform> m_RootBone;
    int m_BlendShapeChannelCount = 0;
    std::vector<float> m_BlendShapeWeights;
    AABB m_AABB;
    int32_t m_Quality = 0;
    bool m_UpdateWhenOffscreen = false;
    bool m_DirtyAABB = true;
    bool m_InVisibleList = false;
    Korva::Component* m_Cloth = nullptr;
    SkinnedMeshSkinTarget m_Skin;
    Object* m_Animator = nullptr;
    std::vector<uint16_t> m_AnimatorBones;
    bool m_AnimatorChecked = false;
};
