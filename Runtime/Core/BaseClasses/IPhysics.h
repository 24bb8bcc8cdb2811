#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

class KitMesh;
class Mesh;
class MemoryStream;
namespace Korva
{
class Component;
}

// A rigid body's pose and motion, as network state synchronisation reads
// and writes it.
struct RigidbodyState
{
    Vector3f position = Vector3f(0, 0, 0);
    Quaternionf rotation;
    Vector3f velocity = Vector3f(0, 0, 0);
    Vector3f angularVelocity = Vector3f(0, 0, 0);
};

// What other subsystems reach of 3D physics, so that they build without
// it. The physics module publishes the one implementation through
// SetPhysicsInterface while it runs; without physics the slot is null and
// callers skip the work. Components passed in must be of the class the
// entry names (a rigid body, a capsule collider, a collider, a mesh
// collider); anything else is ignored.
class IPhysics
{
public:
    virtual ~IPhysics() {}

    virtual void SetRigidbodyState(Korva::Component& rigidbody, const RigidbodyState& state) = 0;
    virtual void GetRigidbodyState(Korva::Component& rigidbody, RigidbodyState& state) = 0;
    virtual Vector3f GetRigidbodyVelocity(Korva::Component& rigidbody) = 0;
    virtual Vector3f GetGravity() = 0;
    // Kit meshes from cooked streams (null when the stream is not one) and
    // their release.
    virtual KitMesh* CreateKitMeshFromStream(bool convex, MemoryStream& stream) = 0;
    virtual void ReleaseKitTriangleMesh(KitMesh* mesh) = 0;
    virtual void ReleaseKitConvexMesh(KitMesh* mesh) = 0;
    virtual void SetCapsuleColliderHeight(Korva::Component& capsuleCollider, float height) = 0;
    // The script collision of a collision record (null without scripting).
    virtual void* ConvertCollision(void* collisionRecord) = 0;
    // Instance ids of a collider's material and a mesh collider's mesh.
    virtual int32_t GetColliderMaterial(Korva::Component& collider) = 0;
    virtual int32_t GetMeshColliderMesh(Korva::Component& meshCollider) = 0;
    virtual bool CookMesh(Mesh& mesh, bool convex, const Matrix4x4f& matrix, int options, MemoryStream& stream) = 0;
    virtual KitMesh* CreateKitMeshFromMesh(Mesh& mesh, bool convex, const Matrix4x4f& matrix, int options) = 0;
    // A new owned stream holding the mesh's cooked form; released with
    // ReleaseStream (null does nothing).
    virtual MemoryStream* CookMeshToStream(Mesh& mesh, bool convex) = 0;
    virtual void ReleaseStream(MemoryStream* stream) = 0;
    // A skinned mesh's freshly skinned vertices for its skinned cloth (the
    // buffer's positions, normals and tangents, null where absent, each
    // vertex stride bytes on); the cloth's step writes its results back
    // into the same buffer.
    virtual void UpdateSkinnedClothMesh(Korva::Component& skinnedCloth, void* vertices, void* normals, void* tangents,
                                        int stride) = 0;
};
