/*
 * Deforms skinned and blend-shaped meshes, on the graphics device or as CPU jobs, and bakes a
 * deformed copy into another mesh. PrepareSkinning turns a target into a record holding matrices,
 * weights and raw pointers into the mesh's vertex data. SkinPreparedTarget then hands the record
 * to the device or to a SkinningBatch, while the bake runs the kernel itself. Jobs of a batch
 * write straight into mapped buffers or the target's CPU buffer, so results are complete, and the
 * source vertices free to move, after End. A record's storage is freed once, by whichever path
 * consumes it.
 */
#include "Runtime/Geometry/Mesh/SkinnedMeshSkinning.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/Core/BaseClasses/IAnimation.h"
#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/MathKernels.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"

namespace
{
// Shared by GpuSkinningSetting and GetBonesPerVertex and read without a lock, so hooks should be
// replaced while no skinning pass is running.
SkinningSettingsHooks s_Settings;

// A blend weight counts as active above this value; zero and negative weights do not.
const float kActiveWeight = 0.0001f;
const uint32_t kSkinStreamChannels =
    (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelTangent);

// An installed hook decides alone. Without a hook or player settings the answer is false, which
// selects the CPU path.
bool GpuSkinningSetting()
{
    if (s_Settings.gpuSkinning)
        return s_Settings.gpuSkinning();
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings && settings->gpuSkinning;
}


// 1 + the last channel whose weight counts, or 0.
int ActiveBlendWeightCount(const SkinnedMeshSkinTarget& target)
{
    // The shorter list bounds the scan, so the result never exceeds either the weights or the
    // mesh's channels; PrepareSkinning copies that many weights. Weights {30, 0, 50, 0} on four
    // channels give 3: the trailing zero is dropped, the one in the middle stays because weights
    // are matched to channels by index.
    const int n =
        std::min<int>(int(target.blendShapeWeights.size()), int(target.mesh->GetBlendShapeData().channels.size()));
    for (int i = n - 1; i >= 0; --i)
        if (target.blendShapeWeights[size_t(i)] > kActiveWeight)
            return i + 1;
    return 0;
}

// Mode 2 (dynamic) on stream 0 for CPU-written buffers, static for GPU ones.
bool PrepareVertexBuffer(SkinnedMeshSkinTarget& target, bool skinned, bool blendShapes, bool gpu, int passFlags)
{
    // With neither bones nor blend shapes in play there is nothing to deform, and PrepareSkinning
    // gives up on the target.
    if (!skinned && !blendShapes)
        return false;
    const bool bake = (passFlags & kSkinPassBake) != 0;
    GfxDevice* device = GetGfxDevicePtr();
    bool created = false;
    if (!bake && device)
    {
        // GPU skinning wants a static stream 0, the CPU path a dynamic one it can map again on
        // later passes. When skinning switches between the two, the old buffer has the wrong mode
        // and is deleted here so that the next block creates a new one.
        const int wanted = gpu ? kVertexStreamStatic : kVertexStreamDynamicMode;
        if (target.vbo && !blendShapes && target.vbo->HasStreamWithMode(kVertexStreamDynamicMode) != (wanted != 0))
        {
            device->DeleteVBO(target.vbo);
            target.vbo = nullptr;
        }
        if (!target.vbo)
        {
            target.vbo = device->CreateVBO();
            if (!target.vbo)
                return false;
            target.vbo->SetVertexStreamMode(0, wanted);
            target.vbo->SetIndicesDynamic(false);
            // A new buffer has no contents yet, so this forces the upload below even when the mesh
            // itself did not change.
            created = true;
        }
    }
    // Bakes and CPU-buffer passes write no buffer object.
    if (bake || !target.vbo)
        return bake || (passFlags & kSkinPassCpuBuffer) != 0;
    // The CPU path maps stream 0 alone, so after a loss the whole mesh is uploaded again to bring
    // back the other streams and the indices.
    const bool lost = target.vbo->IsVertexBufferLost();
    if (created || target.meshChanged || (!gpu && lost))
    {
        target.mesh->UploadToVBO(target.channelMask, *target.vbo);
        // On the GPU path the flag stays set, because SkinPreparedTarget still has to pass it to
        // UpdateGpuSkinSource and clears it afterwards. Clearing it here would leave the device
        // with the old skin source.
        if (!gpu)
            target.meshChanged = false;
    }
    return true;
}

// The record's vertex and index data lives in the mesh: the mesh keeps the
// fence until the batch that reads it has ended.
void FenceMesh(Mesh& mesh)
{
    mesh.SetSkinningFence(0);
}
} // namespace

void SetSkinningSettingsHooks(const SkinningSettingsHooks& hooks)
{
    s_Settings = hooks;
}

// A non-zero setting is returned as it is. For 0 the hook is asked first, then the current quality
// level; with no quality levels the result is 4.
int GetBonesPerVertex(int quality)
{
    if (quality != 0)
        return quality;
    if (s_Settings.qualityBlendWeights)
        return s_Settings.qualityBlendWeights();
    const QualitySettings* settings = GetQualitySettingsPtr();
    return settings && settings->GetQualitySettingsCount() > 0 ? settings->GetCurrent().blendWeights : 4;
}

void SkinnedMeshSkinTarget::ReleaseBuffers()
{
    if (vbo)
        if (GfxDevice* device = GetGfxDevicePtr())
            device->DeleteVBO(vbo);
    // Clearing the pointer makes a second call harmless and lets PrepareVertexBuffer create a
    // fresh buffer.
    vbo = nullptr;
}

// The bones of an animator's pose through the animation interface: the
// evaluated pose by the interface's skin-matrix job, else the matrices it
// computes (the avatar's default pose before the first evaluation), then
// the base matrix and the bind poses.
bool CalculateAnimatorSkinMatrices(const SkinnedMeshSkinTarget& target, const Matrix4x4f& base, Matrix4x4f* out)
{
    IAnimation* animation = GetAnimationInterface();
    const std::vector<Matrix4x4f>& poses = target.mesh->GetBindposes();
    const int count = int(poses.size());
    if (!animation)
        return false;
    // With an evaluated pose the job gets base and bind poses and writes finished matrices. It is
    // called directly on this thread, so the output is ready on return and the local job data may
    // go out of scope.
    if (const kinvora::SkeletonPose* pose = animation->GetAvatarGlobalPose(*target.animator))
    {
        SkinMatrixJobData job;
        job.pose = pose;
        job.boneIndices = target.animatorBones.data();
        job.baseMatrix = base;
        job.boneCount = count;
        job.bindPoses = poses.data();
        job.output = out;
        animation->GetSkinMatrixJob()(&job);
        return true;
    }
    if (!animation->ComputeSkinMatrices(*target.animator, target.animatorBones.data(), count, out))
        return false;
    // ComputeSkinMatrices left the bones' matrices in the output array; this step combines them in
    // place with the base and bind poses, so the same array is both input and result.
    MultiplyMatrixArrayWithBase(&base, out, poses.data(), out, size_t(count));
    return true;
}

// The output needs room for one matrix per bind pose. The animator is used only if its node list
// covers the bind poses; otherwise the transforms are tried.
bool CalculateSkinMatrices(const SkinnedMeshSkinTarget& target, const Matrix4x4f& base, Matrix4x4f* out)
{
    const std::vector<Matrix4x4f>& poses = target.mesh->GetBindposes();
    const size_t count = poses.size();
    if (count > 0 && target.animator && target.animatorBones.size() >= count)
        return CalculateAnimatorSkinMatrices(target, base, out);
    if (count == 0 || target.bones.size() < count)
        return false;
    // One live bone is enough for success. If none resolves the pose means nothing, and the caller
    // drops the target instead of drawing it collapsed.
    bool resolved = false;
    for (size_t i = 0; i < count; ++i)
    {
        Matrix4x4f world;
        if (Transform* bone = target.bones[i])
        {
            world = bone->GetLocalToWorldMatrix();
            resolved = true;
        }
        Matrix4x4f boneToBase;
        // Read from right to left: the bind pose takes a vertex from mesh space into the bone's
        // space, the world matrix places it in the world, and the base moves it into the space of
        // the result.
        MultiplyMatrix4x4(&base, &world, &boneToBase);
        MultiplyMatrix4x4(&boneToBase, &poses[i], &out[i]);
    }
    return resolved;
}

// Checks run from cheap to costly, and storage is allocated only after the mesh and buffer have
// passed. From AllocateStorage on, each failing return must free the record. On success the record
// belongs to the caller, who passes it to SkinPreparedTarget or frees it after use.
bool PrepareSkinning(SkinnedMeshSkinTarget& target, uint32_t channelMask, int passFlags, SkinMeshInfo& info)
{
    target.needsSkin = false;
    Mesh* mesh = target.mesh;
    if (!mesh || mesh->GetSubMeshCount() == 0)
        return false;
    const int weights = ActiveBlendWeightCount(target);
    const int channelCount = int(mesh->GetBlendShapeData().channels.size());
    const int bindPoses = int(mesh->GetBindposes().size());
    bool skinned = false;
    // Without bones, blend shapes stay on even if the weights are all zero, so the undeformed
    // vertices still get written. With bones they count only when a weight is active: a skinned
    // mesh with two channels at 0 has this false and can still use the GPU.
    bool blendShapes = channelCount != 0;
    if (bindPoses > 0)
    {
        // The kernels index the bone matrices with these on worker threads.
        if (mesh->GetMaxBoneIndex() >= bindPoses || mesh->HasNegativeBoneIndex())
        {
            ErrorStringObject("Bone influences do not match bones.", target.instanceID);
            return false;
        }
        if (!mesh->GetSkinInfluences().empty())
        {
            skinned = true;
            blendShapes = weights > 0;
        }
    }
    if (blendShapes)
    {
        // The validator returns an empty string for good data, hence the test of the first
        // character.
        const char* reason = ValidateBlendShapesForVertices(mesh->GetBlendShapeData(), mesh->GetVertexCount());
        if (*reason)
        {
            ErrorStringObject(std::string("Mesh '") + mesh->GetName() + "' cannot be deformed: " + reason + ".",
                              target.instanceID);
            return false;
        }
    }
    // Cloth needs its vertices on the CPU and blend shapes are applied by the CPU kernels, so
    // either one rules out the GPU.
    const bool gpu = GpuSkinningSetting() && !target.hasCloth && target.gpuSkin && (passFlags & kSkinPassAllowGpu) &&
                     skinned && !blendShapes;

    mesh->EnsureColorChannel(channelMask);
    target.channelMask = mesh->GetAvailableChannels();
    if (!PrepareVertexBuffer(target, skinned, blendShapes, gpu, passFlags))
        return false;

    // AllocateStorage takes no arguments, so the counts must be in the record before it is called.
    info.boneCount = skinned ? bindPoses : 0;
    info.blendWeightCount = blendShapes ? weights : 0;
    info.vertexCount = int(mesh->GetVertexCount());
    info.onGpu = gpu;
    if (!info.AllocateStorage())
        return false;

    if (skinned)
    {
        info.bonesPerVertex = GetBonesPerVertex(target.quality);
        info.influences = mesh->GetSkin(info.bonesPerVertex);
        if (!info.influences)
        {
            info.FreeStorage();
            return false;
        }
        // The base brings world-space bones into the root's space. The position-only form keeps
        // world orientation: with the root at (5, 0, 0), a bone at (7, 0, 0) ends up at (2, 0, 0)
        // whatever the root's rotation. The other form undoes rotation too, but not the root's
        // scale. Without a root the matrix stays as constructed.
        Matrix4x4f base;
        Transform* root = target.root;
        if (root && (passFlags & kSkinPassRootPosition))
            base.SetTranslate(-root->GetPosition());
        else if (root)
            base.SetInverseTR(root->GetPosition(), root->GetRotation());
        if (!CalculateSkinMatrices(target, base, info.matrices))
        {
            info.FreeStorage();
            return false;
        }
    }
    if (info.blendWeightCount > 0)
    {
        // The count came from ActiveBlendWeightCount, so it lies within the target's weight list.
        // The shapes themselves are only pointed to and must outlive the record's use.
        std::copy(target.blendShapeWeights.begin(), target.blendShapeWeights.begin() + info.blendWeightCount,
                  info.blendWeights);
        info.blendShapes = &mesh->GetBlendShapeData();
    }

    const VertexData& vd = mesh->GetVertexData();
    const StreamInfo& stream = vd.GetStream(0);
    // This is a raw pointer into the mesh's block. Resizing the mesh's vertices before the batch
    // has ended would leave the jobs reading freed memory.
    info.source = vd.GetDataPtr() + stream.offset;
    info.sourceStride = stream.stride;
    info.destinationStride = stream.stride;
    // Extra channels in the stream are logged here but do not stop the pass by themselves.
    if (stream.channelMask & ~kSkinStreamChannels)
    {
        char text[128];
        std::snprintf(text, sizeof(text),
                      "Skinned mesh stream should contain only positions, normals and tangents. channelMask was %lx",
                      static_cast<unsigned long>(stream.channelMask));
        ErrorString(text);
    }
    // The device has its own copy of the source, so the CPU layout and a destination are not
    // needed.
    if (gpu)
        return true;
    const ChannelInfo& normal = vd.GetChannel(kShaderChannelNormal);
    const ChannelInfo& tangent = vd.GetChannel(kShaderChannelTangent);
    // The record has one source pointer and one stride, so normals or tangents in another stream
    // cannot be deformed and count as missing.
    info.hasNormals = normal.IsValid() && normal.stream == 0;
    info.hasTangents = tangent.IsValid() && tangent.stream == 0;
    info.normalOffset = normal.offset;
    info.tangentOffset = tangent.offset;
    // The skinning kernels read packed float vertices: position, then normal,
    // then tangent.
    const bool packed = info.hasTangents && !info.hasNormals
                            ? true
                            : info.sourceStride == 12 + (info.hasNormals ? 12 : 0) + (info.hasTangents ? 16 : 0) &&
                                  (!info.hasNormals || info.normalOffset == 12) &&
                                  (!info.hasTangents || info.tangentOffset == 24);
    // Positions, normals and tangents give 12 + 12 + 16 = 40 bytes, with normals at 12 and
    // tangents at 24. Positions, normals and a 4-byte colour make a stride of 28 instead of 24 and
    // are refused.
    if (!packed || vd.GetChannel(kShaderChannelVertex).format != kVertexFormatFloat)
    {
        ErrorStringObject(std::string("Mesh '") + mesh->GetName() +
                              "' cannot be deformed: its first stream does not hold plain float positions, "
                              "normals and tangents.",
                          target.instanceID);
        info.FreeStorage();
        return false;
    }
    if (passFlags & kSkinPassCpuBuffer)
    {
        // The size matches the source stream exactly, for example 40 x 1000 = 40000 bytes. The
        // destination points into this vector, so it must not be resized until the jobs are done.
        target.cpuSkinBuffer.resize(size_t(info.sourceStride) * size_t(info.vertexCount));
        info.destination = target.cpuSkinBuffer.data();
    }
    return true;
}

SkinningBatch::SkinningBatch(int maxJobs)
{
    // Jobs keep pointers to elements of m_Records, so the vector must never reallocate. The
    // capacity reserved here is a hard limit that Add enforces.
    m_Records.reserve(size_t(std::max(maxJobs, 0)));
    m_Targets.reserve(size_t(std::max(maxJobs, 0)));
    if (JobScheduler* scheduler = GetJobScheduler())
        if (maxJobs > 0)
            m_Group = scheduler->ClaimGroup(maxJobs);
}

// Takes over the record's storage whether it succeeds or not. With a null target the record must
// already carry its destination.
bool SkinningBatch::Add(const SkinMeshInfo& info, VBO* target)
{
    SkinMeshInfo record = info;
    if (target)
    {
        VertexStreamMapping mapping;
        // Computed in 64 bits so that a large vertex count cannot wrap and pass the size test.
        const uint64_t needed = uint64_t(record.destinationStride) * uint64_t(record.vertexCount);
        if (!target->MapVertexStream(mapping, 0))
        {
            record.FreeStorage();
            return false;
        }
        if (mapping.stride != uint32_t(record.destinationStride) ||
            uint64_t(mapping.stride) * mapping.vertexCount < needed)
        {
            // The buffer holds fewer vertices than the record writes.
            target->UnmapVertexStream(0);
            record.FreeStorage();
            return false;
        }
        record.destination = mapping.data;
    }
    // Growing past the capacity would move records that running jobs still read, so a record too
    // many is refused.
    if (!record.destination || m_Records.size() == m_Records.capacity())
    {
        if (target)
            target->UnmapVertexStream(0);
        record.FreeStorage();
        return false;
    }
    m_Records.push_back(record);
    m_Targets.push_back(target);
    SkinMeshInfo* stored = &m_Records.back();
    JobScheduler* scheduler = GetJobScheduler();
    // Without a group or scheduler, or if the job is not accepted, the record is deformed on the
    // calling thread, so success means the work is queued or done.
    if (m_Group < 0 || !scheduler || !scheduler->AddJob(m_Group, SkinMeshJob, stored, nullptr))
        SkinMeshJob(stored);
    return true;
}

// The group is completed first, since unmapping or freeing earlier would pull memory from under
// running jobs. A second call finds no group and empty lists, so the destructor may follow an
// explicit End.
void SkinningBatch::End()
{
    if (m_Group >= 0)
        if (JobScheduler* scheduler = GetJobScheduler())
            scheduler->CompleteGroup(m_Group);
    m_Group = -1;
    for (size_t i = 0; i < m_Records.size(); ++i)
    {
        if (m_Targets[i])
            m_Targets[i]->UnmapVertexStream(0);
        m_Records[i].FreeStorage();
    }
    m_Records.clear();
    m_Targets.clear();
}

void SkinPreparedTarget(SkinnedMeshSkinTarget& target, SkinMeshInfo& info, SkinningBatch& batch)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (info.onGpu)
    {
        if (device)
        {
            // The source vertices and influences go to the device once, and again when the mesh
            // changes; in between, a pass sends just the matrices.
            if (!target.gpuSkinReady || target.meshChanged)
            {
                device->UpdateGpuSkinSource(target.gpuSkin, int(target.mesh->GetVertexData().GetDataSize()),
                                            info.influences, target.meshChanged);
                target.gpuSkinReady = true;
                target.meshChanged = false;
            }
            device->SkinWithGpuBuffer(target.gpuSkin, info.matrices, info.boneCount);
            device->GetFrameStats().Add(GfxDeviceStats::kBatches, 1);
            device->GetFrameStats().Add(GfxDeviceStats::kVertices, info.vertexCount);
        }
        // A GPU record never enters the batch, so it is freed here, also when there is no device.
        info.FreeStorage();
        return;
    }
    FenceMesh(*target.mesh);
    // A record that already has its destination (the CPU skin buffer) needs
    // no buffer mapped; a failed mapping skips the target this time.
    batch.Add(info, info.destination ? nullptr : target.vbo);
}

void SkinAllVisible(const std::vector<SkinnedMeshSkinTarget*>& visible, bool normalPass, bool inPlayMode,
                    std::vector<SkinnedMeshSkinTarget*>* prepared)
{
    // The normal pass may use the GPU. The other pass deforms into the CPU buffer, in play mode
    // relative to the root's position.
    const int passFlags =
        normalPass ? kSkinPassAllowGpu : (inPlayMode ? kSkinPassCpuBuffer | kSkinPassRootPosition : kSkinPassCpuBuffer);
    std::vector<SkinnedMeshSkinTarget*> targets;
    std::vector<SkinMeshInfo> records;
    targets.reserve(visible.size());
    records.reserve(visible.size());
    for (SkinnedMeshSkinTarget* target : visible)
    {
        const bool clothTarget = target->hasCloth && inPlayMode;
        // The normal pass skips cloth targets in play mode and the other pass takes just those.
        // Outside play mode no target counts as cloth, so the normal pass handles them all and the
        // other does nothing.
        if (normalPass == clothTarget)
            continue;
        SkinMeshInfo info;
        info.Clear();
        if (!PrepareSkinning(*target, target->channelMask, passFlags, info))
            continue;
        targets.push_back(target);
        records.push_back(info);
    }
    if (!targets.empty())
    {
        // Preparing everything first gives the exact job count, so the batch has room for each
        // record.
        SkinningBatch batch(int(targets.size()));
        for (size_t i = 0; i < targets.size(); ++i)
            SkinPreparedTarget(*targets[i], records[i], batch);
        batch.End();
    }
    // The caller's list is replaced, not extended.
    if (prepared)
        *prepared = targets;
}

void UploadClothVertices(const std::vector<SkinnedMeshSkinTarget*>& targets)
{
    for (SkinnedMeshSkinTarget* target : targets)
    {
        if (target->cpuSkinBuffer.empty() || !target->vbo)
            continue;
        VertexStreamMapping mapping;
        if (!target->vbo->MapVertexStream(mapping, 0))
            continue;
        // Compares total bytes, so a buffer that is too small keeps its old contents but is still
        // unmapped.
        if (uint64_t(mapping.stride) * mapping.vertexCount >= target->cpuSkinBuffer.size())
            std::memcpy(mapping.data, target->cpuSkinBuffer.data(), target->cpuSkinBuffer.size());
        target->vbo->UnmapVertexStream(0);
    }
}

bool SkinBeforeDraw(SkinnedMeshSkinTarget& target, uint32_t channelMask)
{
    Mesh* mesh = target.mesh;
    if (!mesh)
        return false;
    if (mesh->GetSkinInfluences().empty() && mesh->GetBlendShapeData().channels.empty())
    {
        ErrorStringObject("SkinnedMeshRenderer requires a mesh with skinning or blendshape information.",
                          target.instanceID);
        return false;
    }
    // The mask is a local copy; cloth asks for normals whatever the caller requested.
    if (target.hasCloth)
        channelMask |= 1u << kShaderChannelNormal;
    if (target.needsSkin || target.meshChanged || !target.vbo || target.vbo->IsVertexBufferLost())
    {
        SkinMeshInfo info;
        info.Clear();
        // If preparation fails, the early return relies on the batch's destructor to complete the
        // group claimed here.
        SkinningBatch batch(1);
        if (!PrepareSkinning(target, channelMask, kSkinPassAllowGpu, info))
            return false;
        SkinPreparedTarget(target, info, batch);
        batch.End();
    }
    return target.vbo != nullptr;
}

bool BakeSkinnedMesh(SkinnedMeshSkinTarget& target, Mesh& destination)
{
    Mesh* source = target.mesh;
    // Baking into the source itself is refused, because resizing the destination would destroy the
    // vertices being read.
    if (!source || source == &destination)
        return false;
    SkinMeshInfo info;
    info.Clear();
    if (!PrepareSkinning(target, source->GetAvailableChannels(), kSkinPassBake, info))
        return false;
    // Jobs may still be using the destination's vertices, so they must finish before it is
    // resized. Its bone weights are dropped because the baked vertices are already deformed.
    destination.WaitSkinningFence();
    destination.SetBoneWeights(nullptr, 0);
    VertexStreamsLayout streams;
    VertexChannelsLayout formats;
    source->GetVertexData().GetStreamMasks(streams);
    source->GetVertexData().GetChannelFormats(formats);
    destination.ResizeVertices(source->GetVertexCount(), source->GetAvailableChannels(), streams, formats);
    // Stream 0 is deformed, the other streams are copied as they are.
    VertexData& out = destination.GetVertexDataForWriting();
    const VertexData& in = source->GetVertexData();
    if (out.GetDataSize() == in.GetDataSize() && in.GetDataPtr())
        std::memcpy(out.GetDataPtr(), in.GetDataPtr(), in.GetDataSize());
    info.destination = out.GetDataPtr() + out.GetStream(0).offset;
    // The kernel steps through both streams with the record's stride, so it runs only if the
    // destination was laid out with the same one. It runs on this thread and the storage can be
    // freed right after.
    if (info.destination && out.GetStream(0).stride == uint32_t(info.sourceStride))
        SkinMesh(info);
    info.FreeStorage();
    destination.GetIndexBufferForWriting() = source->GetIndexBuffer();
    destination.CopySubMeshesFrom(*source);
    destination.SetChannelsDirty(destination.GetAvailableChannels(), true);
    destination.RecalculateBounds();
    return true;
}
