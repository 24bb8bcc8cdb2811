#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Geometry/Mesh/MeshSkinning.h"

class Mesh;
class Transform;
class VBO;
struct GpuSkinBuffer;

// Pass flags of one skinning pass.
enum
{
    kSkinPassBake = 1,         // no vertex buffer
    kSkinPassCpuBuffer = 2,    // deform into the CPU skin buffer
    kSkinPassRootPosition = 4, // the base is a translation by the root's negated world position
    kSkinPassAllowGpu = 8
};

// What the skinning pass reads and keeps of one skinned mesh renderer: its
// mesh, bones, root, blend-shape weights and its own vertex buffer.
class Object;

struct SkinnedMeshSkinTarget
{
    int32_t instanceID = 0;
    Mesh* mesh = nullptr;
    std::vector<Transform*> bones; // null entries are bones that do not resolve
    Transform* root = nullptr;     // the root bone, or the renderer's own transform
    std::vector<float> blendShapeWeights;
    int quality = 0; // bones per vertex; 0 takes the quality level's setting
    uint32_t channelMask = 0;
    VBO* vbo = nullptr;
    GpuSkinBuffer* gpuSkin = nullptr;
    bool gpuSkinReady = false;
    bool hasCloth = false;
    bool needsSkin = true;
    bool meshChanged = true;
    std::vector<uint8_t> cpuSkinBuffer;
    // Bones taken from an animator's evaluated skeleton pose (an animator
    // without a transform hierarchy) instead of transforms: the animator
    // and, per bind pose, its skeleton node; null and empty otherwise.
    Object* animator = nullptr;
    std::vector<uint16_t> animatorBones;

    // Deletes the vertex buffer through the device.
    void ReleaseBuffers();
};

// Replacements for the settings the pass reads: without them it reads the
// player setting "gpuSkinning" and the current quality level's bones per
// vertex (4 when there are no quality settings).
struct SkinningSettingsHooks
{
    bool (*gpuSkinning)() = nullptr;
    int (*qualityBlendWeights)() = nullptr;
};
void SetSkinningSettingsHooks(const SkinningSettingsHooks& hooks);
// Bones per vertex for a renderer's quality setting: the setting itself, or
// for 0 the current quality level's.
int GetBonesPerVertex(int quality);

// A batch of CPU deformations: each added record runs as one job of the
// job scheduler, into stream 0 of its target buffer mapped for the batch.
// End waits for every job, unmaps the buffers and frees the records'
// storage. Records stay owned by the batch until End.
class SkinningBatch
{
public:
    explicit SkinningBatch(int maxJobs);
    ~SkinningBatch() { End(); }
    SkinningBatch(const SkinningBatch&) = delete;
    SkinningBatch& operator=(const SkinningBatch&) = delete;

    // False (and the record's storage freed) when the target's stream 0
    // cannot be mapped or does not fit the record's vertices.
    bool Add(const SkinMeshInfo& info, VBO* target);
    void End();

private:
    std::vector<SkinMeshInfo> m_Records;
    std::vector<VBO*> m_Targets;
    int m_Group = -1;
};

// Fills the record for one target (vertex buffer prepared, matrices
// computed); false when the target cannot be deformed this time, with the
// reason logged where there is one.
bool PrepareSkinning(SkinnedMeshSkinTarget& target, uint32_t channelMask, int passFlags, SkinMeshInfo& info);
// Deforms one prepared target: on the device when its record chose the GPU,
// else through the batch.
void SkinPreparedTarget(SkinnedMeshSkinTarget& target, SkinMeshInfo& info, SkinningBatch& batch);
// The per-frame pass over the visible targets (normal pass) or over the
// cloth targets; the prepared ones are appended to `prepared` when given.
void SkinAllVisible(const std::vector<SkinnedMeshSkinTarget*>& visible, bool normalPass, bool inPlayMode,
                    std::vector<SkinnedMeshSkinTarget*>* prepared);
// Copies each listed target's CPU skin buffer into stream 0 of its vertex
// buffer (the cloth module's results); a buffer that does not fit is left.
void UploadClothVertices(const std::vector<SkinnedMeshSkinTarget*>& targets);
// Skins a stale target now (the draw's path); false when nothing can be drawn.
bool SkinBeforeDraw(SkinnedMeshSkinTarget& target, uint32_t channelMask);
// Deforms the target once into `destination` (bones in the root's space).
bool BakeSkinnedMesh(SkinnedMeshSkinTarget& target, Mesh& destination);
// out_i = base x world_i x bindpose_i for every bone; unresolved bones use
// the identity world matrix. False when no bone resolves or there are fewer
// bones than bind poses.
bool CalculateSkinMatrices(const SkinnedMeshSkinTarget& target, const Matrix4x4f& base, Matrix4x4f* out);
