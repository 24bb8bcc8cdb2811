#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Physics/PhysicsKit.h"

// Cloth in the kit's model, with a solver of our own (position-based: the
// particles move under gravity and the external acceleration, then a few
// passes hold them to their stretch and bending lengths, their attachments,
// their skinned constraints and out of the scene's shapes). Bullet's soft
// bodies need a world of their own kind; this keeps cloth on the scenes the
// engine already has. A cloth writes its results into the buffers its
// descriptor names after each step of its scene, as the kit's cloth does.

class KitCloth;

// The cloth's value setters take only finite values: a non-finite one would
// turn every particle to NaN, so it is refused and the last one stays.
inline void KitClothSetFinite(float& field, float value)
{
    if (std::isfinite(value))
        field = value;
}

// Cooking flags of a cloth mesh.
enum
{
    kKitClothMesh16BitIndices = 2,
    kKitClothMeshTearable = 256,
};

// Cloth flags, as the engine pairs them with its settings.
enum
{
    kKitClothPressure = 1,
    kKitClothStatic = 2,
    kKitClothNoCollision = 4,
    kKitClothSelfCollision = 8,
    kKitClothGravity = 0x20,
    kKitClothBending = 0x40,
    kKitClothDamping = 0x100,
    kKitClothCollisionTwoWay = 0x200,
    kKitClothTearable = 0x1000,
};

// Attachment flags.
enum
{
    kKitClothAttachTwoWay = 1,
    kKitClothAttachTearable = 2,
};

// A cooked cloth mesh: its rest positions and triangles, the stretch edges
// and the bending pairs (the far corners of two triangles sharing an edge).
struct KitClothMesh
{
    std::vector<Vector3f> points;
    std::vector<uint16_t> indices;
    bool tearable = false;
};

// Cooks the points and 16-bit triangles; null when the data cannot be a
// cloth mesh (no triangles, an index past the points, more points than
// 16-bit indices reach, or a point that is not finite).
KitClothMesh* KitCookClothMesh(const Vector3f* points, uint32_t pointCount, const uint16_t* indices,
                               uint32_t triangleCount, uint32_t flags);
void KitReleaseClothMesh(KitClothMesh* mesh);

// Where a cloth writes its results: positions and normals (12-byte
// strides; normals may be null), 16-bit triangle indices and the parent of
// every vertex a tear made, each with its capacity and the count written.
struct KitClothMeshData
{
    Vector3f* positions = nullptr;
    Vector3f* normals = nullptr;
    uint32_t maxVertices = 0;
    uint32_t* vertexCount = nullptr;
    uint16_t* indices = nullptr;
    uint32_t maxIndices = 0;
    uint32_t* indexCount = nullptr;
    uint16_t* parentIndices = nullptr;
    uint32_t maxParentIndices = 0;
    uint32_t* parentIndexCount = nullptr;
    uint32_t flags = 0;
};

// A skinned particle's freedom around its constraint position: the radius
// it may stray, that sphere's shift against the normal (in radii), and a
// sphere behind the surface it may not enter.
struct KitClothConstrainCoefficients
{
    float maxDistance = 0.05f;
    float maxDistanceBias = 0.0f;
    float collisionSphereRadius = 0.5f;
    float collisionSphereDistance = 0.0f;
};

struct KitClothDesc
{
    KitPose globalPose;
    float thickness = 0.01f;
    float selfCollisionThickness = 0.2f;
    float density = 1.0f;
    float bendingStiffness = 1.0f;
    float stretchingStiffness = 1.0f;
    float hardStretchLimitationFactor = 1.0f;
    float dampingCoefficient = 0.5f;
    float friction = 0.5f;
    float pressure = 1.0f;
    float tearFactor = 1.5f;
    float collisionResponseCoefficient = 0.2f;
    float attachmentResponseCoefficient = 0.2f;
    float attachmentTearFactor = 1.5f;
    uint32_t solverIterations = 5;
    Vector3f externalAcceleration = Vector3f(0, 0, 0);
    float wakeUpCounter = 0.39999998f;
    // Below this speed for the wake-up time the cloth falls asleep; a
    // negative value takes the kit's default.
    float sleepLinearVelocity = -1.0f;
    uint32_t collisionGroup = 0;
    uint32_t flags = kKitClothGravity;
    void* userData = nullptr;
    KitClothMesh* clothMesh = nullptr;
    KitClothMeshData meshData;

    // The kit's rules: a cooked mesh whose points fit the buffers, finite
    // pose, stiffnesses in (0, 1] (bending [0, 1]), damping, friction,
    // attachment response in [0, 1], positive density and thickness, tear
    // factors above 1, at least one solver pass.
    bool IsValid() const;
};

// Creation and release within a scene; null when the descriptor is refused.
KitCloth* KitCreateCloth(KitScene& scene, const KitClothDesc& desc);
void KitReleaseCloth(KitCloth& cloth);
int KitGetClothCount(const KitScene& scene);
// The scene's step of its cloths and its release of them (called by the
// scene itself), and a released shape's attachments dropped.
void KitStepSceneCloths(KitScene& scene, float dt);
void KitReleaseSceneCloths(KitScene& scene);
void KitForgetClothShape(KitShape& shape);

class KitCloth
{
public:
    void* userData = nullptr;
    KitScene& GetScene() const { return *m_Scene; }
    KitClothMesh* GetClothMesh() const { return m_Desc.clothMesh; }
    uint32_t GetParticleCount() const { return uint32_t(m_Position.size()); }

    uint32_t GetFlags() const { return m_Desc.flags; }
    void SetFlags(uint32_t flags) { m_Desc.flags = flags; }
    float GetBendingStiffness() const { return m_Desc.bendingStiffness; }
    void SetBendingStiffness(float value) { KitClothSetFinite(m_Desc.bendingStiffness, value); }
    float GetStretchingStiffness() const { return m_Desc.stretchingStiffness; }
    void SetStretchingStiffness(float value) { KitClothSetFinite(m_Desc.stretchingStiffness, value); }
    float GetDampingCoefficient() const { return m_Desc.dampingCoefficient; }
    void SetDampingCoefficient(float value) { KitClothSetFinite(m_Desc.dampingCoefficient, value); }
    float GetThickness() const { return m_Desc.thickness; }
    void SetThickness(float value) { KitClothSetFinite(m_Desc.thickness, value); }
    float GetSelfCollisionThickness() const { return m_Desc.selfCollisionThickness; }
    void SetSelfCollisionThickness(float value) { KitClothSetFinite(m_Desc.selfCollisionThickness, value); }
    float GetFriction() const { return m_Desc.friction; }
    void SetFriction(float value) { KitClothSetFinite(m_Desc.friction, value); }
    float GetPressure() const { return m_Desc.pressure; }
    void SetPressure(float value) { KitClothSetFinite(m_Desc.pressure, value); }
    float GetTearFactor() const { return m_Desc.tearFactor; }
    void SetTearFactor(float value) { KitClothSetFinite(m_Desc.tearFactor, value); }
    float GetCollisionResponseCoefficient() const { return m_Desc.collisionResponseCoefficient; }
    void SetCollisionResponseCoefficient(float value) { KitClothSetFinite(m_Desc.collisionResponseCoefficient, value); }
    float GetAttachmentResponseCoefficient() const { return m_Desc.attachmentResponseCoefficient; }
    void SetAttachmentResponseCoefficient(float value) { KitClothSetFinite(m_Desc.attachmentResponseCoefficient, value); }
    float GetAttachmentTearFactor() const { return m_Desc.attachmentTearFactor; }
    void SetAttachmentTearFactor(float value) { KitClothSetFinite(m_Desc.attachmentTearFactor, value); }
    float GetDensity() const { return m_Desc.density; }
    const Vector3f& GetExternalAcceleration() const { return m_Desc.externalAcceleration; }
    void SetExternalAcceleration(const Vector3f& a)
    {
        // A non-finite acceleration would turn every particle to NaN: it is
        // refused and the last one stays.
        if (std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z))
            m_Desc.externalAcceleration = a;
    }

    bool IsSleeping() const { return m_Sleeping; }
    void PutToSleep();
    void WakeUp(float wakeCounter = 0.39999998f);

    // A force (mode 0), impulse (1), velocity change (2) or acceleration (5)
    // on the particles within radius of the position, fading to nothing at
    // the radius; it acts in the next step.
    void AddForceAroundPoint(const Vector3f& position, const Vector3f& force, float radius, int mode);
    // Pins the particles that touch the shape (within the thickness) to it.
    void AttachToShape(KitShape& shape, uint32_t flags);
    void DetachFromShape(KitShape& shape);
    size_t GetAttachmentCount() const;

    // Skinned cloth: particles teleported, and the constraint positions,
    // normals and coefficients they are held to (strides in bytes).
    void SetParticlePositions(const Vector3f* positions, uint32_t strideBytes);
    void SetConstrainPositions(const Vector3f* positions, uint32_t strideBytes);
    void SetConstrainNormals(const Vector3f* normals, uint32_t strideBytes);
    void SetConstrainCoefficients(const KitClothConstrainCoefficients* coefficients, uint32_t strideBytes);

    // One step of dt under the scene's gravity.
    void Step(float dt, const Vector3f& gravity);

private:
    friend KitCloth* KitCreateCloth(KitScene& scene, const KitClothDesc& desc);
    friend void KitReleaseCloth(KitCloth& cloth);
    friend void KitForgetClothShape(KitShape& shape);
    KitCloth(KitScene& scene, const KitClothDesc& desc);

    struct Edge
    {
        uint16_t a, b;
        float rest;
    };
    struct Attachment
    {
        KitShape* shape;
        uint32_t flags;
        uint16_t particle;
        Vector3f local;
    };
    void BuildConstraints();
    void Collide(std::vector<Vector3f>& predicted, const std::vector<KitShape*>& shapes,
                 const std::vector<float>& inverseMass);
    void Tear();
    void WriteResults();

    KitScene* m_Scene;
    KitClothDesc m_Desc;
    std::vector<Vector3f> m_Position, m_Velocity, m_Impulse, m_Acceleration;
    std::vector<float> m_InverseMass;
    std::vector<uint16_t> m_Indices;
    std::vector<uint16_t> m_Parents;
    std::vector<Edge> m_Stretch, m_Bend;
    std::vector<Attachment> m_Attachments;
    std::vector<Vector3f> m_ConstrainPosition, m_ConstrainNormal;
    std::vector<KitClothConstrainCoefficients> m_Coefficients;
    float m_RestVolume = 0.0f;
    float m_WakeCounter = 0.39999998f;
    bool m_Sleeping = false;
};
