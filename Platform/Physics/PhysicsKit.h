#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

// Our layer in place of the 3D physics kit, over Bullet (single precision).
// It speaks the kit's model: an SDK owns scenes; a scene holds actors
// (static, or dynamic with a body); an actor holds shapes; shapes carry a
// group (the layer), flags, a material index and the engine's user data.
// What Bullet does not do itself is bridged here, each in one place: actor
// poses against centre-of-mass frames, per-shape filtering and ignored
// pairs, trigger and touch reports by differencing the pairs of each step,
// per-shape materials, infinite rays clipped to the scene, and the
// descriptor validity rules.

class KitScene;
class KitActor;
class KitShape;
class KitMesh;
class KitJoint;
class KitHeightField;

// A collision mesh the kit builds once and shares between shapes: a
// triangle mesh or the convex hull of its points. It lives while a shape or
// an owner holds a reference.
KitMesh* KitCreateMesh(const std::vector<Vector3f>& points, const std::vector<uint32_t>& indices, bool convex);
void KitRetainMesh(KitMesh* mesh);
void KitReleaseMesh(KitMesh* mesh);
bool KitMeshIsConvex(const KitMesh* mesh);
const std::vector<Vector3f>& KitMeshPoints(const KitMesh* mesh);
const std::vector<uint32_t>& KitMeshIndices(const KitMesh* mesh);

struct KitPose
{
    Vector3f position = Vector3f(0, 0, 0);
    Quaternionf rotation;
};

enum KitShapeType
{
    kKitShapeSphere = 1,
    kKitShapeBox = 2,
    kKitShapeCapsule = 3,
    kKitShapeWheel = 4,
    kKitShapeConvex = 5,
    kKitShapeMesh = 6,
    kKitShapeHeightField = 7,
};

// Shape flags: the three trigger reports together make a trigger shape;
// a no-raycast shape is passed over by every ray query.
enum
{
    kKitTriggerOnEnter = 1,
    kKitTriggerOnLeave = 2,
    kKitTriggerOnStay = 4,
    kKitTriggerFlags = 7,
    kKitShapeNoRaycast = 0x40,
    kKitShapeDynamicCCD = 0x2000,
    kKitShapeDefaultFlags = 0x120008,
    kKitCapsuleSwept = 1,
};

// Trigger report status and contact event bits.
enum
{
    kKitTriggerEnter = 1,
    kKitTriggerLeave = 2,
    kKitTriggerStay = 4,
    kKitTouchStart = 2,
    kKitTouchEnd = 4,
    kKitTouch = 8,
};

// A tire's force against its slip: rising to the extremum, falling to the
// asymptote, flat beyond; every value scaled by the stiffness.
struct KitTireFunction
{
    float extremumSlip = 1.0f;
    float extremumValue = 0.02f;
    float asymptoteSlip = 2.0f;
    float asymptoteValue = 0.01f;
    float stiffnessFactor = 1000000.0f;

    bool IsValid() const;
    // The force for a slip of either sign (the sign follows the slip).
    float Evaluate(float slip) const;
};

// What the ground under a wheel gave in the last step.
struct KitWheelContact
{
    KitShape* otherShape = nullptr;
    Vector3f point = Vector3f(0, 0, 0);
    Vector3f normal = Vector3f(0, 0, 0);
    Vector3f longitudinalDirection = Vector3f(0, 0, 0);
    Vector3f lateralDirection = Vector3f(0, 0, 0);
    float force = 0.0f;
    float longitudinalSlip = 0.0f;
    float lateralSlip = 0.0f;
};

struct KitShapeDesc
{
    int type = kKitShapeBox;
    KitPose localPose;
    uint32_t flags = kKitShapeDefaultFlags;
    uint32_t group = 0;
    uint32_t materialIndex = 0;
    void* userData = nullptr;
    float density = 1.0f;
    float mass = -1.0f;
    float skinWidth = -1.0f;
    Vector3f boxHalfExtents = Vector3f(0, 0, 0);
    float radius = 1.0f;
    float height = 1.0f;       // capsule: distance between the end-sphere centres, along local Y
    uint32_t capsuleFlags = 0; // kKitCapsuleSwept: a probe that never counts for mass
    KitMesh* mesh = nullptr;   // convex and triangle-mesh shapes
    KitMesh* ccdSkeleton = nullptr;

    // Wheels: a ray-cast suspension down the shape's -Y, the tire model and
    // the axle; they collide through their ray only and add no mass.
    float suspensionTravel = 1.0f;
    float suspensionSpring = 0.0f, suspensionDamper = 0.0f, suspensionTarget = 0.0f;
    KitTireFunction longitudinalTire, lateralTire;
    float inverseWheelMass = 1.0f;
    uint32_t wheelFlags = 0;
    float motorTorque = 0.0f, brakeTorque = 0.0f, steerAngle = 0.0f;

    // Height fields: the shared field, the world height of one sample step
    // and the spacing of rows (local X) and columns (local Z). The field's
    // sample (0, 0) sits at the shape's origin; each cell is split along its
    // diagonal from (row, column) to (row + 1, column + 1).
    KitHeightField* heightField = nullptr;
    float heightScale = 1.0f, rowScale = 1.0f, columnScale = 1.0f;
    uint32_t heightFieldMaterialHighBits = 0;

    // The kit's rules: a finite pose, group below 32, a known type, a
    // usable material index and skin width, and finite, positive sizes
    // (box extents may be zero).
    bool IsValid() const;
};

struct KitBodyDesc
{
    float mass = 1.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    bool kinematic = false;
};

struct KitRaycastHit
{
    KitShape* shape = nullptr;
    Vector3f point = Vector3f(0, 0, 0);
    Vector3f normal = Vector3f(0, 0, 0);
    uint32_t faceIndex = 0;
    float distance = 0.0f;
    float u = 0.0f, v = 0.0f;
};

// Material flags: friction along a second direction of its own.
enum
{
    kKitMaterialAnisotropic = 1,
};

// A scene material. Two touching shapes combine their values by the higher
// of their two modes (average < minimum < multiply < maximum); a contact
// whose surfaces stick works with the combined static friction, one whose
// surfaces slide with the dynamic one, and an anisotropic material uses its
// second frictions along its direction (in the shape's frame).
struct KitMaterial
{
    float dynamicFriction = 0.6f;
    float staticFriction = 0.6f;
    float restitution = 0.0f;
    float dynamicFriction2 = 0.0f;
    float staticFriction2 = 0.0f;
    Vector3f frictionDirection2 = Vector3f(0, 0, 0);
    int frictionCombine = 0; // 0 average, 1 min, 2 multiply, 3 max
    int restitutionCombine = 0;
    uint32_t flags = 0;
};

struct KitContactPoint
{
    KitShape* shape0 = nullptr;
    KitShape* shape1 = nullptr;
    Vector3f point = Vector3f(0, 0, 0);
    Vector3f normal = Vector3f(0, 0, 0);
};

struct KitContactPair
{
    KitActor* actor0 = nullptr;
    KitActor* actor1 = nullptr;
    Vector3f normalForce = Vector3f(0, 0, 0);
    Vector3f frictionForce = Vector3f(0, 0, 0);
    std::vector<KitContactPoint> points;
};

// Called inside KitScene::FetchResults, on its thread.
class KitTriggerReport
{
public:
    virtual ~KitTriggerReport() = default;
    virtual void OnTrigger(KitShape& triggerShape, KitShape& otherShape, int status) = 0;
};

class KitContactReport
{
public:
    virtual ~KitContactReport() = default;
    virtual void OnContact(const KitContactPair& pair, uint32_t events) = 0;
};

class KitShape
{
public:
    KitActor& GetActor() const { return *m_Actor; }
    int GetType() const { return m_Desc.type; }
    void* userData = nullptr;

    uint32_t GetGroup() const { return m_Desc.group; }
    void SetGroup(uint32_t group);
    uint32_t GetFlags() const { return m_Desc.flags; }
    void SetFlag(uint32_t flag, bool value);
    bool IsTrigger() const { return (m_Desc.flags & kKitTriggerFlags) != 0; }
    // Triggers and swept probes take no part in a body's mass.
    bool CountsForMass() const
    {
        return !IsTrigger() && !(m_Desc.capsuleFlags & kKitCapsuleSwept) && m_Desc.type != kKitShapeWheel;
    }
    uint32_t GetMaterialIndex() const { return m_Desc.materialIndex; }
    void SetMaterialIndex(uint32_t index);

    KitPose GetLocalPose() const { return m_Desc.localPose; }
    void SetLocalPose(const KitPose& pose);
    KitPose GetGlobalPose() const;
    // Moves the shape's actor so that the shape lands at the world pose.
    void SetGlobalPose(const KitPose& pose);

    Vector3f GetBoxDimensions() const { return m_Desc.boxHalfExtents; }
    void SetBoxDimensions(const Vector3f& halfExtents);
    float GetRadius() const { return m_Desc.radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Desc.height; }
    KitMesh* GetMesh() const { return m_Desc.mesh; }
    void SetHeight(float height);

    // Wheels only (other shapes ignore the setters and answer 0).
    float GetSuspensionTravel() const { return m_Desc.suspensionTravel; }
    void SetSuspensionTravel(float travel);
    void SetSuspension(float spring, float damper, float target);
    void GetSuspension(float& spring, float& damper, float& target) const;
    const KitTireFunction& GetLongitudinalTireForceFunction() const { return m_Desc.longitudinalTire; }
    void SetLongitudinalTireForceFunction(const KitTireFunction& f);
    const KitTireFunction& GetLateralTireForceFunction() const { return m_Desc.lateralTire; }
    void SetLateralTireForceFunction(const KitTireFunction& f);
    float GetInverseWheelMass() const { return m_Desc.inverseWheelMass; }
    void SetInverseWheelMass(float inverseMass);
    float GetMotorTorque() const { return m_Desc.motorTorque; }
    void SetMotorTorque(float torque);
    float GetBrakeTorque() const { return m_Desc.brakeTorque; }
    void SetBrakeTorque(float torque);
    float GetSteerAngle() const { return m_Desc.steerAngle; }
    void SetSteerAngle(float radians);
    // The axle's turning speed in radians per second.
    float GetAxleSpeed() const { return m_AxleSpeed; }
    void SetAxleSpeed(float speed) { m_AxleSpeed = speed; }
    // The ground contact of the last step; false when the wheel is in the air.
    bool GetContact(KitWheelContact& out) const;
    // One step of the wheel on its body: the suspension ray, the tire and
    // suspension forces and the axle.
    void StepWheel(float dt);

    // The inner mesh that continuous detection sweeps for a fast body (a
    // retained convex mesh, or null for none). A body with one or more
    // skeletons is swept by the sphere inscribed in their smallest bounds.
    KitMesh* GetCCDSkeleton() const { return m_CCDSkeleton; }
    void SetCCDSkeleton(KitMesh* skeleton);

    void GetWorldBounds(Vector3f& min, Vector3f& max) const;
    // This shape alone against the ray (direction of unit length).
    bool Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, KitRaycastHit& hit) const;
    // Whether this shape overlaps the sphere.
    bool OverlapsSphere(const Vector3f& centre, float radius) const;

    struct Impl;
    Impl* GetImpl() const { return m_Impl.get(); }

private:
    friend class KitActor;
    friend class KitScene;
    KitShape(KitActor& actor, const KitShapeDesc& desc);
    ~KitShape();
    void RebuildGeometry();

    KitActor* m_Actor;
    KitMesh* m_CCDSkeleton = nullptr;
    float m_AxleSpeed = 0.0f;
    KitWheelContact m_Contact;
    KitShapeDesc m_Desc;
    std::unique_ptr<Impl> m_Impl;
};

class KitActor
{
public:
    void* userData = nullptr;
    KitScene& GetScene() const { return *m_Scene; }
    bool IsDynamic() const { return m_Dynamic; }

    int GetShapeCount() const { return int(m_Shapes.size()); }
    KitShape* GetShape(int index) const { return m_Shapes[size_t(index)]; }
    // Null when the descriptor is refused.
    KitShape* CreateShape(const KitShapeDesc& desc);
    void ReleaseShape(KitShape& shape);

    // The actor's frame (not its centre of mass).
    KitPose GetGlobalPose() const;
    void SetGlobalPose(const KitPose& pose);

    // Contact-report group (0..31).
    uint32_t GetGroup() const { return m_Group; }
    void SetGroup(uint32_t group) { m_Group = group; }

    // Bodies only; a static actor answers zero and ignores the setters.
    Vector3f GetLinearVelocity() const;
    void SetLinearVelocity(const Vector3f& v);
    Vector3f GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3f& v);
    float GetMass() const;
    void SetMass(float mass);
    // Force modes: 0 force, 1 impulse, 2 velocity change, 5 acceleration
    // (3 and 4, the smoothed forms, act as 1 and 2 within one step).
    void AddForce(const Vector3f& force, int mode = 0);
    void AddTorque(const Vector3f& torque, int mode = 0);
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode = 0);
    Vector3f GetPointVelocity(const Vector3f& worldPoint) const;
    bool IsKinematic() const;
    void SetKinematic(bool kinematic);
    void SetDamping(float linear, float angular);
    bool GetGravityEnabled() const;
    void SetGravityEnabled(bool enabled);
    // Freeze bits: 2, 4, 8 position x, y, z; 16, 32, 64 rotation x, y, z.
    uint32_t GetFreezeFlags() const;
    void SetFreezeFlags(uint32_t flags);
    bool IsSleeping() const;
    void WakeUp(float wakeCounter = 0.4f);
    void PutToSleep();
    // Centre of mass and inertia follow the shapes (triggers excluded); the
    // mass stays when totalMass is positive, else it comes from density.
    void UpdateMassFromShapes(float density, float totalMass);
    Vector3f GetCenterOfMassLocal() const;
    // The mass frame in the actor's frame (position and the orientation of
    // the inertia's principal axes); setting it keeps the actor's pose.
    KitPose GetCenterOfMassLocalPose() const;
    void SetCenterOfMassLocalPose(const KitPose& pose);
    KitPose GetCenterOfMassGlobalPose() const;
    // The diagonal inertia in the mass frame. Set explicitly it stays until
    // the next UpdateMassFromShapes.
    Vector3f GetMassSpaceInertia() const;
    void SetMassSpaceInertia(const Vector3f& inertia);

    // Collision off: the actor meets nothing (queries still see it).
    bool GetCollisionsDisabled() const { return m_CollisionsDisabled; }
    void SetCollisionsDisabled(bool disabled);
    // Kept for the engine; this layer's solver has no cone friction and no
    // per-body iteration count.
    bool GetConeFriction() const { return m_ConeFriction; }
    void SetConeFriction(bool cone) { m_ConeFriction = cone; }
    int GetSolverIterationCount() const { return m_SolverIterations; }
    void SetSolverIterationCount(int count) { m_SolverIterations = count; }
    // Below both speeds for a while the body falls asleep.
    float GetSleepLinearVelocity() const;
    void SetSleepLinearVelocity(float velocity);
    float GetSleepAngularVelocity() const;
    void SetSleepAngularVelocity(float velocity);
    // The angular speed is clamped to this after every step.
    float GetMaxAngularVelocity() const { return m_MaxAngularVelocity; }
    void SetMaxAngularVelocity(float velocity) { m_MaxAngularVelocity = velocity; }

    // Sweeps every convex shape of the actor by motion against the other
    // actors' shapes; hits carry the fraction of the motion in distance,
    // nearest first, one per shape met, at most maxHits.
    void Sweep(const Vector3f& motion, size_t maxHits, std::vector<KitRaycastHit>& hits) const;

    struct Impl;
    Impl* GetImpl() const { return m_Impl.get(); }

private:
    friend class KitScene;
    friend class KitShape;
    void ApplyBodySettings();
    KitActor(KitScene& scene, bool dynamic, const KitBodyDesc& body, const KitPose& pose);
    ~KitActor();
    void RebuildBody();
    void SyncStaticShape(KitShape& shape);

    KitScene* m_Scene;
    bool m_Dynamic;
    bool m_CollisionsDisabled = false;
    bool m_ConeFriction = false;
    int m_SolverIterations = 4;
    float m_MaxAngularVelocity = 7.0f;
    uint32_t m_Group = 0;
    std::vector<KitShape*> m_Shapes;
    std::unique_ptr<Impl> m_Impl;
};

// Joints between two actors, or an actor and the world (a null actor). The
// kit's joint types: revolute (1), distance (6) and six-degree (9).
enum
{
    kKitJointRevolute = 1,
    kKitJointDistance = 6,
    kKitJointD6 = 9,
};

enum KitJointState
{
    kKitJointUnbound = 0,
    kKitJointSimulating = 1,
    kKitJointBroken = 2,
};

// Revolute flags, distance flags and six-degree motions.
enum
{
    kKitRevoluteLimitEnabled = 1,
    kKitRevoluteMotorEnabled = 2,
    kKitRevoluteSpringEnabled = 4,
    kKitDistanceMaxEnabled = 1,
    kKitDistanceMinEnabled = 2,
    kKitDistanceSpringEnabled = 4,
    kKitMotionLocked = 0,
    kKitMotionLimited = 1,
    kKitMotionFree = 2,
};

struct KitJointLimit
{
    float value = 0.0f;
    float restitution = 0.0f;
    float hardness = 1.0f;
};

// How a six-degree limit gives: its restitution, and a spring and damper
// that make it soft (0 keeps it hard).
struct KitJointSoftness
{
    float restitution = 0.0f;
    float spring = 0.0f;
    float damping = 0.0f;
};

// Six-degree drive types (bits) and flags.
enum
{
    kKitDrivePosition = 1,
    kKitDriveVelocity = 2,
    kKitD6SlerpDrive = 1,
};

// A six-degree drive: its type bits, the spring towards the target
// position or orientation, the damper towards the target velocity, and the
// largest force (or torque) it may use.
struct KitJointDrive
{
    int type = 0;
    float spring = 0.0f;
    float damping = 0.0f;
    float forceLimit = 3.4028235e38f;
};

// The six-degree softness and drive slots.
enum
{
    kKitSoftLinear = 0,
    kKitSoftSwing1 = 1,
    kKitSoftSwing2 = 2,
    kKitSoftTwistLow = 3,
    kKitSoftTwistHigh = 4,
    kKitDriveX = 0,
    kKitDriveY = 1,
    kKitDriveZ = 2,
    kKitDriveSwing = 3,
    kKitDriveTwist = 4,
    kKitDriveSlerp = 5,
};

// One descriptor for every joint type; each type reads its own part. Local
// frames are in each actor's frame (for the world, in world space).
struct KitJointDesc
{
    int type = kKitJointRevolute;
    KitActor* actor[2] = {nullptr, nullptr};
    Vector3f localNormal[2] = {Vector3f(1, 0, 0), Vector3f(1, 0, 0)};
    Vector3f localAxis[2] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    Vector3f localAnchor[2] = {Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    float maxForce = 3.4028235e38f;
    float maxTorque = 3.4028235e38f;
    void* userData = nullptr;

    // Revolute: limits in radians, motor (rad/s), spring about the axis.
    KitJointLimit lowLimit, highLimit;
    float motorVelocity = 3.4028235e38f;
    float motorForce = 0.0f;
    bool motorFreeSpin = false;
    float spring = 0.0f, damper = 0.0f, springTarget = 0.0f;
    uint32_t revoluteFlags = 0;
    float projectionDistance = 1.0f;
    float projectionAngle = 0.0872665f;

    // Distance: the band between the anchors and its spring.
    float minDistance = 0.0f, maxDistance = 0.0f;
    uint32_t distanceFlags = 0;

    // Six-degree: x, y, z, swing 1, swing 2, twist; limits in radians.
    int motion[6] = {kKitMotionFree, kKitMotionFree, kKitMotionFree, kKitMotionFree, kKitMotionFree, kKitMotionFree};
    float linearLimit = 0.0f, swing1Limit = 0.0f, swing2Limit = 0.0f, twistLow = 0.0f, twistHigh = 0.0f;
    KitJointSoftness softness[5];
    // Drives x, y, z, swing, twist and slerp, towards the targets, which are
    // the pose and velocities of actor 1's frame in actor 0's frame.
    KitJointDrive drive[6];
    Vector3f drivePosition = Vector3f(0, 0, 0);
    Quaternionf driveOrientation;
    Vector3f driveLinearVelocity = Vector3f(0, 0, 0);
    Vector3f driveAngularVelocity = Vector3f(0, 0, 0);
    uint32_t d6Flags = 0;
    // 0 none; otherwise actor 1 is moved back onto the joint when its
    // anchor strays further than the projection distance.
    int projectionMode = 0;
    float gearRatio = 1.0f;

    // The kit's rules: two different actors, not both the world, every
    // actor dynamic; unit, perpendicular axes and normals; positive maxima;
    // and the type's own ranges.
    bool IsValid() const;
};

// Called inside KitScene::FetchResults for a joint the step broke, with the
// force that broke it; the kit releases the joint after the call.
class KitJointBreakReport
{
public:
    virtual ~KitJointBreakReport() = default;
    virtual void OnJointBreak(KitJoint& joint, float breakingForce) = 0;
};

class KitJoint
{
public:
    void* userData = nullptr;
    int GetType() const { return m_Desc.type; }
    KitJointState GetState() const { return m_State; }
    // The live settings (frames, limits, drives) into desc; loading a
    // descriptor updates the joint in place when the kit accepts it.
    void SaveToDesc(KitJointDesc& desc) const { desc = m_Desc; }
    bool LoadFromDesc(const KitJointDesc& desc);
    void SetBreakable(float maxForce, float maxTorque);
    void GetBreakable(float& maxForce, float& maxTorque) const;
    // Revolute: the angle about the axis (radians) and its rate (rad/s).
    float GetAngle() const;
    float GetVelocity() const;
    uint32_t GetRevoluteFlags() const { return m_Desc.revoluteFlags; }
    void SetRevoluteFlags(uint32_t flags);
    void SetMotor(float velocity, float force, bool freeSpin);
    void SetSpring(float spring, float damper, float target);
    void SetLimits(const KitJointLimit& low, const KitJointLimit& high);
    // Six-degree drive targets.
    // Drive targets that are not finite are refused; the last ones stay.
    void SetDrivePosition(const Vector3f& position);
    void SetDriveOrientation(const Quaternionf& orientation);
    void SetDriveLinearVelocity(const Vector3f& velocity);
    void SetDriveAngularVelocity(const Vector3f& velocity);
    KitScene& GetScene() const { return *m_Scene; }

    struct Impl;

private:
    friend class KitScene;
    friend class KitActor;
    KitJoint(KitScene& scene, const KitJointDesc& desc);
    ~KitJoint();
    // Bullet's constraint follows the actors' bodies, which are rebuilt
    // when their shapes change; it is made again whenever they differ.
    void Sync();
    void DropConstraint();
    void ApplyForces(float dt);
    void ApplyDrives();
    void Project();

    KitScene* m_Scene;
    KitJointDesc m_Desc;
    KitJointState m_State = kKitJointSimulating;
    std::unique_ptr<Impl> m_Impl;
};

class KitScene
{
public:
    explicit KitScene(const Vector3f& gravity);
    ~KitScene();
    KitScene(const KitScene&) = delete;
    KitScene& operator=(const KitScene&) = delete;

    void SetGravity(const Vector3f& gravity);
    Vector3f GetGravity() const;

    // A static actor when body is null. Null when a shape is refused.
    KitActor* CreateActor(const KitPose& pose, const std::vector<KitShapeDesc>& shapes, const KitBodyDesc* body);
    void ReleaseActor(KitActor& actor);
    int GetActorCount() const { return int(m_Actors.size()); }
    int GetStaticShapeCount() const;
    KitActor* GetActor(int index) const { return m_Actors[size_t(index)]; }

    // Steps the scene by dt; reports are delivered by FetchResults.
    void Simulate(float dt);
    void FetchResults();

    // Null when the descriptor is refused.
    KitJoint* CreateJoint(const KitJointDesc& desc);
    void ReleaseJoint(KitJoint& joint);
    int GetJointCount() const { return int(m_Joints.size()); }
    void SetJointBreakReport(KitJointBreakReport* report) { m_JointBreakReport = report; }

    void SetTriggerReport(KitTriggerReport* report) { m_TriggerReport = report; }
    void SetContactReport(KitContactReport* report) { m_ContactReport = report; }

    // Collision between shape groups (the layers).
    void SetGroupCollisionFlag(uint32_t group1, uint32_t group2, bool collide);
    bool GetGroupCollisionFlag(uint32_t group1, uint32_t group2) const;
    // Event bits reported for a pair of actor groups.
    void SetActorGroupPairFlags(uint32_t group1, uint32_t group2, uint32_t flags);
    uint32_t GetActorGroupPairFlags(uint32_t group1, uint32_t group2) const;
    // A pair of shapes that never touch or report.
    void SetShapePairIgnored(KitShape& a, KitShape& b, bool ignored);
    bool IsShapePairIgnored(const KitShape& a, const KitShape& b) const;

    // Material 0 always exists; new ones take the next free index.
    uint32_t CreateMaterial(const KitMaterial& material);
    void ReleaseMaterial(uint32_t index);
    bool GetMaterial(uint32_t index, KitMaterial& out) const;
    void SetMaterial(uint32_t index, const KitMaterial& material);

    // Ray queries over the shapes whose group bit is set in groupMask and
    // that are not no-raycast; the direction has unit length.
    bool RaycastAny(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t groupMask) const;
    bool RaycastClosest(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t groupMask,
                        KitRaycastHit& hit) const;
    // Every hit, appended in the order the broad phase meets the shapes.
    void RaycastAll(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t groupMask,
                    std::vector<KitRaycastHit>& hits) const;
    // Shapes overlapping the sphere (no trigger filter).
    void OverlapSphere(const Vector3f& centre, float radius, uint32_t groupMask, std::vector<KitShape*>& out) const;
    bool CheckSphere(const Vector3f& centre, float radius, uint32_t groupMask) const;
    bool CheckCapsule(const Vector3f& p0, const Vector3f& p1, float radius, uint32_t groupMask) const;
    // Sweeps the capsule (end-sphere centres p0, p1) by motion; hits carry
    // the fraction of the motion in distance. At most maxHits are kept. The
    // shapes of the excluded actor are never tested.
    void CapsuleSweep(const Vector3f& p0, const Vector3f& p1, float radius, const Vector3f& motion, uint32_t groupMask,
                      size_t maxHits, std::vector<KitRaycastHit>& hits, const KitActor* exclude = nullptr) const;
    // Shapes whose world bounds overlap the box, at most maxShapes.
    void OverlapBounds(const Vector3f& min, const Vector3f& max, uint32_t groupMask, bool staticOnly, size_t maxShapes,
                       std::vector<KitShape*>& out) const;

    struct Impl;
    Impl* GetImpl() const { return m_Impl.get(); }

private:
    friend class KitActor;
    friend class KitShape;
    std::unique_ptr<Impl> m_Impl;
    std::vector<KitActor*> m_Actors;
    std::vector<KitJoint*> m_Joints;
    KitJointBreakReport* m_JointBreakReport = nullptr;
    KitTriggerReport* m_TriggerReport = nullptr;
    KitContactReport* m_ContactReport = nullptr;
    uint32_t m_GroupCollision[32];
    uint32_t m_ActorGroupFlags[32][32];
};
