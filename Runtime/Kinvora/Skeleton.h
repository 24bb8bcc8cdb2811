#pragma once

#include <cstdint>

#include "Runtime/Kinvora/KinvoraMemory.h"
#include "Runtime/Kinvora/KinvoraTypes.h"

// A parent-indexed node tree with node ids and optional joint axes, its
// poses, and the transform algebra on them: local to global and back for
// the tree or one chain, joint rotations to normalised axes values and
// back, axes set-up, twist isolation, limb stretch and two-bone limb IK.
namespace kinvora
{
struct Node
{
    int32_t m_ParentId = -1;
    int32_t m_AxesId = -1;
    static const char* TypeName() { return "Node"; }
    template <class C> void Transfer(C& c)
    {
        c.Field(m_ParentId, "m_ParentId");
        c.Field(m_AxesId, "m_AxesId");
    }
};

struct alignas(16) Limit
{
    float4 m_Min{1, 1, 1, 1};
    float4 m_Max{-1, -1, -1, -1};
    static const char* TypeName() { return "Limit"; }
    template <class C> void Transfer(C& c)
    {
        c.Field(m_Min, "m_Min");
        c.Field(m_Max, "m_Max");
    }
};

// How a joint rotation splits into three angles (see RotationToAxes).
enum AxesType
{
    kAxesZYRoll = 0,
    kAxesTwistSwing = 1,
    kAxesSwingTwist = 2,
    kAxesEulerZYX = 3
};

struct alignas(16) Axes
{
    float4 m_PreQ{0, 0, 0, 1};
    float4 m_PostQ{0, 0, 0, 1};
    float4 m_Sgn{1, 1, 1, 1};
    Limit m_Limit;
    float m_Length = 1;
    uint32_t m_Type = kAxesEulerZYX;
    static const char* TypeName() { return "Axes"; }
    template <class C> void Transfer(C& c)
    {
        c.Field(m_PreQ, "m_PreQ");
        c.Field(m_PostQ, "m_PostQ");
        c.Field(m_Sgn, "m_Sgn");
        c.Field(m_Limit, "m_Limit");
        c.Field(m_Length, "m_Length");
        c.Field(m_Type, "m_Type");
    }
};

struct Skeleton
{
    uint32_t m_NodeCount = 0;
    OffsetPtr<Node> m_Node;
    uint32_t m_IDCount = 0;
    OffsetPtr<uint32_t> m_ID;
    uint32_t m_AxesCount = 0;
    OffsetPtr<Axes> m_AxesArray;
    static const char* TypeName() { return "Skeleton"; }
    template <class C> void Transfer(C& c)
    {
        c.Array(m_NodeCount, m_Node, "m_Node");
        c.Array(m_IDCount, m_ID, "m_ID");
        c.Array(m_AxesCount, m_AxesArray, "m_AxesArray");
    }
};

struct SkeletonPose
{
    uint32_t m_Count = 0;
    OffsetPtr<xform> m_X;
    static const char* TypeName() { return "SkeletonPose"; }
    template <class C> void Transfer(C& c) { c.Array(m_Count, m_X, "m_X"); }
};

// One row of a default axes table: angles in degrees; the axis code picks
// the twist axis (1 +x, -1 -x, 2 +y, -2 -y, 3 +z, other non-zero -z, 0 the
// bone direction).
struct AxesRow
{
    float m_PreQ[4];
    float m_MainAxis[3];
    float m_Min[3];
    float m_Max[3];
    float m_Sgn[3];
    uint32_t m_Type;
    int32_t m_AxisCode;
};

Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, memory::Allocator& allocator);
void DestroySkeleton(Skeleton* skeleton, memory::Allocator& allocator);
SkeletonPose* CreateSkeletonPose(const Skeleton* skeleton, memory::Allocator& allocator);
void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator);

// The stored-data check run once when a skeleton is loaded or built: the id
// count matches the node count, every parent is -1 or an earlier node and
// every axes id is -1 or inside the axes array. The operations below trust
// a skeleton that passed it.
bool SkeletonIsValid(const Skeleton& skeleton);

void SkeletonPoseCopy(const SkeletonPose& source, SkeletonPose& destination);
void SkeletonPoseCopyByIndex(const SkeletonPose& source, SkeletonPose& destination, uint32_t count,
                             const int32_t* index);
void SkeletonPoseCopyByID(const Skeleton& skeletonA, const SkeletonPose& poseA, const Skeleton& skeletonB,
                          SkeletonPose& poseB);
int32_t SkeletonFindNode(const Skeleton& skeleton, uint32_t id);
void SkeletonBuildIndexMap(int32_t* map, const Skeleton& source, const Skeleton& target);
void SkeletonInvertIndexMap(int32_t* inverse, const int32_t* map, const Skeleton& source, const Skeleton& target);

void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global);
void SkeletonPoseComputeLocal(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local);
void SkeletonPoseComputeGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global,
                                    int32_t node, int32_t stop);
void SkeletonPoseComputeGlobalChainQ(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global,
                                     int32_t node, int32_t stop);
void SkeletonPoseComputeLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local,
                                   int32_t node, int32_t stop);
void SkeletonPoseComputeLocalChainQ(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local,
                                    int32_t node, int32_t stop);

// Joint rotation <-> axes values for one axes record (w of the values 0).
float4 RotationToAxes(const Axes& axes, const float4& q);
float4 AxesToRotation(const Axes& axes, const float4& values);
void RotationToAxes(float4& values, const Skeleton& skeleton, const SkeletonPose& pose, int32_t node);
void AxesToRotation(const Skeleton& skeleton, SkeletonPose& pose, const float4& values, int32_t node);

void SetupAxes(Skeleton& skeleton, const SkeletonPose& globalPose, const AxesRow& row, int32_t node,
               int32_t referenceNode, bool side, float lengthFactor);

void SkeletonKeepTwist(const Skeleton& skeleton, const float4& qA, float4& qB, int32_t node);
void LimbStretch(const Skeleton& skeleton, int32_t top, int32_t mid, int32_t end, const float4& goal,
                 const float4& stretch, SkeletonPose& local, SkeletonPose& global);
void SolveLimbIK(const Skeleton& skeleton, int32_t top, int32_t mid, int32_t end, const float4& goal, float weight,
                 SkeletonPose& local, SkeletonPose& global);
} // namespace kinvora
