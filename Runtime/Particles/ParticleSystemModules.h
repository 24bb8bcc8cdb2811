/*
 * Declares the data and the modules a particle system is built from: main settings, runtime state,
 * the records passed between update stages, and one class per effect feature. Modules hold
 * serialized options and take the settings, state and arrays as arguments, so one module's result
 * reaches the next through the arrays or the state. Some change the particles step by step through
 * Update, while others only compute draw values into a separate buffer through Apply. External
 * forces and collision also have a PreUpdate that can write to the state before Update, and a
 * Finish that clears their lists afterwards. The field names and their order in each Transfer
 * describe the stored data.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Runtime/Camera/Light.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/ParticleCollision/ParticleCollisionCache.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleArrays.h"
#include "Runtime/Particles/ParticleRandom.h"

// Forward declarations are enough because only pointers to these types appear here.
// ParticleSystem.h includes this header, so including it back would form a cycle.
class Mesh;
class ParticleSystem;

// Limits applied to values read from files or set by scripts, so that one
// system cannot make a frame unbounded.
const int kParticleSystemMaxParticles = 100000;
// Equal to the particle limit above: a rate per second at this value would ask for a full system's
// worth of particles in one second.
const float kParticleSystemMaxEmissionRate = 100000.0f;
const float kParticleSystemMaxStartSpeed = 100000.0f;
// At most this many fixed steps are simulated by one scripted simulation or
// prewarm; older time is skipped.
const int kParticleSystemMaxSimulationSteps = 10000;

// The physics world's gravity (the registered physics service's), read anew
// at every call; a test may install a provider in the service's place.
// Without either the gravity is zero (false).
typedef Vector3f (*ParticleGravityProvider)();
// The provider takes no system argument and is installed for all systems at once. Being a plain
// function pointer it cannot carry captured state.
void SetParticleSystemGravityProvider(ParticleGravityProvider provider);
bool GetParticleSystemGravity(Vector3f& gravity);

struct ParticleSystemMainSettings
{
    float lengthInSec = 5.0f;
    float startDelay = 0.0f;
    float speed = 1.0f;
    uint32_t randomSeed = 0;
    bool looping = true;
    bool prewarm = false;
    bool playOnAwake = true;
    bool moveWithTransform = true;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(lengthInSec, "lengthInSec");
        transfer.Transfer(startDelay, "startDelay");
        transfer.Transfer(speed, "speed");
        transfer.Transfer(randomSeed, "randomSeed");
        // These four flags follow each other with no Align after them, unlike the flags at the end
        // of UVModule or VelocityModule. Stored as one byte each they fill four bytes; a fifth
        // would shift whatever is stored next.
        transfer.Transfer(looping, "looping");
        transfer.Transfer(prewarm, "prewarm");
        transfer.Transfer(playOnAwake, "playOnAwake");
        transfer.Transfer(moveWithTransform, "moveWithTransform");
    }
};

// What emission has to remember from one step to the next. It is separate from EmissionSettings so
// that several emitters can run on the same settings, each with its own progress; a fresh state
// starts with nothing carried over.
struct EmissionState
{
    float interval = 0.0f;
    float carry = 0.0f;
};

struct EmissionSettings
{
    int32_t type = 0;
    MinMaxCurve rate;
    float burstTime[4] = {0, 0, 0, 0};
    // The burst arrays have four slots, while burstCount as an 8-bit number could hold up to 255.
    // A loop bounded by burstCount therefore needs it to be 4 or less. The default of 30 fills all
    // four slots although burstCount starts at 0.
    uint16_t burstParticleCount[4] = {30, 30, 30, 30};
    uint8_t burstCount = 0;
};

// Describes one sub-emitter for the system that triggers it. The emission settings are a member by
// value, so a change of type or bursts in the sub-emitter's own module does not show here until
// the entry is filled again. The system pointer does not own its target.
struct SubEmitterData
{
    EmissionSettings emission;
    float startLifetime = 0.0f;
    float startDelay = 0.0f;
    float duration = 0.0f;
    ParticleSystem* system = nullptr;
};

// A request for a sub-emitter to emit, kept in the state's command list until it is executed. It
// holds position, velocity and times by value and no particle index, so it stays usable after the
// particle that caused it has moved in the arrays or died.
struct SubEmitterCommand
{
    EmissionState emissionState;
    Vector3f position;
    Vector3f velocity;
    int32_t kind = 0;
    int32_t index = 0;
    int32_t particleCount = 0;
    // A part of particleCount, not an addition to it. With particleCount 7 and continuousCount 5,
    // five particles come from the continuous rate and the other two from bursts.
    int32_t continuousCount = 0;
    float timeSpan = 0.0f;
    float startTime = 0.0f;
    float age = 0.0f;
};

// One emission as the analytic path records it. A batch stands for a whole group of particles,
// which InitialModule::StartBatch later receives together instead of one at a time.
struct EmissionBatch
{
    float time = 0.0f;
    float age = 0.0f;
    float carry = 0.0f;
    float stepInterval = 0.0f;
    int32_t count = 0;
    int32_t continuousCount = 0;
    // A double like batchElapsed in the runtime state, because a float loses short steps in a long
    // run. At 131072 seconds neighbouring floats are 1/64 s apart, so a step of 1/60 s could no
    // longer be added exactly.
    double elapsedAtRecord = 0.0;
};

// A copy of the wind values with no pointer to the zone, so reading a sample during the update
// does not touch the zone object.
struct WindZoneSample
{
    Vector3f position;
    Vector3f direction;
    int32_t mode = 0;
    float radius = 0.0f;
    float strength = 0.0f;
};

struct CollisionPlane
{
    Vector3f normal;
    float distance = 0.0f;
};

// The values are used as positions, so their order matters. They index subEmitters in the runtime
// state and match the pairs in SubModule, where kind k has refs 2k and 2k + 1: kSubEmitterDeath is
// 2 and has refs 4 and 5.
enum SubEmitterKind
{
    kSubEmitterBirth = 0,
    kSubEmitterCollision = 1,
    kSubEmitterDeath = 2,
    // Has to stay last, since it gives the number of kinds and sizes the subEmitters array.
    kSubEmitterKindCount = 3
};

// Everything that changes while a system runs, as opposed to the serialized settings. There is no
// Transfer, so it is rebuilt at run time. The defaults describe a system that is stopped, not
// culled and without particles to hand on.
struct ParticleSystemRuntimeState
{
    float accumulatedTime = 0.0f;
    float delayLeft = 0.0f;
    bool playing = false;
    bool stopped = true;
    bool stopEmitting = false;
    int32_t raycastBudget = 0;
    int32_t raycastCursor = 0;
    bool isSubEmitter = false;
    bool recordSubEmits = false;
    bool supportsProcedural = true;
    bool invalidateProcedural = false;
    bool culled = false;
    double cullTime = 0.0;
    int32_t loopCount = 0;
    // Both directions are stored, so code that replaces one matrix has to replace the other as
    // well; otherwise a point taken to local space and back would end up elsewhere.
    Matrix4x4f localToWorld;
    Matrix4x4f worldToLocal;
    Vector3f emitterVelocity;
    Vector3f worldScale = Vector3f(1, 1, 1);
    Vector3f boundsMin;
    Vector3f boundsMax;
    float maxSize = 0.0f;
    float time = 0.0f;
    std::vector<SubEmitterData> subEmitters[kSubEmitterKindCount];
    std::vector<WindZoneSample> windZones;
    std::vector<CollisionPlane> collisionPlanes;
    std::vector<SubEmitterCommand> commands;
    // A number of its own, not the capacity of the vector above. It stays 0 until it is set and
    // does not follow when the vector grows.
    size_t commandCapacity = 0;
    std::vector<EmissionBatch> batches;
    double batchElapsed = 0.0;
    EmissionState emissionState;
    // Set by the analytic path while it records emissions instead of
    // simulating them.
    bool analytic = false;
    // The system the state belongs to (for hand-offs executed at once).
    ParticleSystem* owner = nullptr;
};

// Common base holding the on/off flag. The destructor is virtual so that a module can be deleted
// through a base pointer. Transfer is a template and so cannot be virtual: each module defines its
// own and calls TransferBase first.
class ParticleSystemModule
{
public:
    explicit ParticleSystemModule(bool on) : enabled(on) {}
    virtual ~ParticleSystemModule() {}
    bool GetEnabled() const { return enabled; }
    void SetEnabled(bool value) { enabled = value; }
    template <class TransferFunction> void TransferBase(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        // The flag is a single byte, so padding is needed before the curves and numbers that the
        // modules transfer next.
        transfer.Align();
    }

    bool enabled;
};

// A reference to another particle system, stored as the engine's reference
// pair.
struct ParticleSystemRef
{
    // An id instead of a pointer, so the reference neither owns the other system nor keeps it
    // alive. Get looks the object up when it is needed.
    int32_t instanceID = 0;
    static const char* GetTypeString() { return "PPtr<ParticleSystem>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(instanceID); }
    ParticleSystem* Get() const;
};

struct ParticleMeshRef
{
    // Works like ParticleSystemRef but is a separate type, because the type string stored with a
    // reference has to name the class it refers to.
    int32_t instanceID = 0;
    static const char* GetTypeString() { return "PPtr<Mesh>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(instanceID); }
    Mesh* Get() const;
};

class InitialModule : public ParticleSystemModule
{
public:
    InitialModule();
    static const char* GetTypeString() { return "InitialModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Set before TransferBase, so writing stores true whatever the flag was. On reading, the
        // stored value is read over it.
        enabled = true;
        TransferBase(transfer);
        transfer.Transfer(startLifetime, "startLifetime");
        transfer.Transfer(startSpeed, "startSpeed");
        transfer.Transfer(startColor, "startColor");
        transfer.Transfer(startSize, "startSize");
        transfer.Transfer(startRotation, "startRotation");
        transfer.Transfer(gravityModifier, "gravityModifier");
        transfer.Transfer(inheritVelocity, "inheritVelocity");
        transfer.Transfer(maxNumParticles, "maxNumParticles");
    }
    // Takes a first index but no end, unlike Update: new particles lie at the end of the arrays,
    // so the range runs from there to the last one.
    void Start(const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state, ParticleArrays& arrays,
               const Matrix4x4f& emitter, uint32_t from, float t);
    void StartBatch(const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state,
                    ParticleArrays& arrays, const EmissionBatch& batch);
    // Const, so stepping existing particles cannot advance random. The start values therefore
    // depend on the seed and on the order of emissions, not on how many updates ran in between.
    void Update(const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state, ParticleArrays& arrays,
                uint32_t from, uint32_t to, float dt) const;
    Vector3f GetGravity(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state) const;
    void ResetSeed(const ParticleSystemMainSettings& settings);
    void CheckConsistency();

    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startRotation;
    float gravityModifier = 0.0f;
    float inheritVelocity = 0.0f;
    // The limit of this one system. It is signed and comes from stored data, so it can be negative
    // or very large until it has been checked.
    int32_t maxNumParticles = 1000;
    ParticleRand random;
};

struct ShapeVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
};

// The area is the weight for picking: with two triangles of area 1 and 3, the second is chosen
// three times out of four. The 16-bit indices reach vertices up to 65535. The fields have no
// initialisers, so a local triangle has to be filled before it is read.
struct ShapeTriangle
{
    float area;
    uint16_t indices[3];
};

class ShapeModule : public ParticleSystemModule
{
public:
    enum Type
    {
        // Stored as a plain integer in type, so the numbers are part of the saved data: kCone is 4
        // and kMesh is 6. New shapes belong at the end, since inserting one earlier would change
        // the shape of existing effects.
        kSphere = 0,
        kSphereShell,
        kHemisphere,
        kHemisphereShell,
        kCone,
        kBox,
        kMesh,
        kConeShell,
        kConeVolume,
        kConeVolumeShell
    };
    ShapeModule() : ParticleSystemModule(true) {}
    static const char* GetTypeString() { return "ShapeModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Comes before the fields because it marks the layout they are stored in.
        transfer.SetVersion(2);
        TransferBase(transfer);
        transfer.Transfer(type, "type");
        transfer.Transfer(radius, "radius");
        transfer.Transfer(angle, "angle");
        transfer.Transfer(length, "length");
        transfer.Transfer(boxX, "boxX");
        transfer.Transfer(boxY, "boxY");
        transfer.Transfer(boxZ, "boxZ");
        transfer.Transfer(placementMode, "placementMode");
        transfer.Transfer(m_Mesh, "m_Mesh");
        transfer.Transfer(randomDirection, "randomDirection");
        transfer.Align();
    }
    void Start(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
               ParticleArrays& arrays, const Matrix4x4f& emitter, uint32_t from, float t);
    void GetEmissionBounds(Vector3f& boxMin, Vector3f& boxMax, const Vector3f& scale, float a, float b) const;
    void CheckConsistency();
    void AttachMesh(ParticleSystem* system, const ParticleSystemMainSettings& settings);
    void BuildMeshCache();
    // Drops the cached mesh and leaves its user list.
    void ForgetMesh();
    void Reseed(const ParticleSystemMainSettings& settings);

    int32_t type = kCone;
    float radius = 1.0f;
    float angle = 25.0f;
    float length = 5.0f;
    float boxX = 1.0f, boxY = 1.0f, boxZ = 1.0f;
    int32_t placementMode = 0;
    ParticleMeshRef m_Mesh;
    // A plain pointer that does not own the mesh, kept next to the serialized reference m_Mesh.
    // ForgetMesh has to run before the mesh goes away, or this would point to freed memory.
    Mesh* cachedMesh = nullptr;
    // The vertices, triangles and totalArea describe the same mesh and have to be rebuilt
    // together: the indices are valid only for this vertex list, and the picking only for this
    // total.
    std::vector<ShapeVertex> vertices;
    std::vector<ShapeTriangle> triangles;
    float totalArea = 0.0f;
    ParticleSystem* owner = nullptr;
    bool randomDirection = false;
    // Separate from the generator in InitialModule, so the number of draws a shape needs does not
    // shift the random lifetimes, speeds or sizes.
    ParticleRand random;

private:
    void PlaceParticle(ParticleArrays& arrays, const ParticleSystemRuntimeState& state, const Matrix4x4f& emitter,
                       uint32_t i, const Vector3f& p, Vector3f d, bool randomize);
    // Each call moves the generator on. Adding, dropping or reordering a draw changes the
    // placement of all later particles for the same seed.
    float Draw() { return random.GetFloat(); }
    // Placement on the mesh's edges (mode 1) or triangles (mode 2): a
    // triangle picked by area, a point in it (on one of its edges for mode
    // 1), and the position, normal and colour blended from its vertices.
    void PickSurfacePoint(Vector3f& position, Vector3f& normal, ColorRGBA32& color);
};

class EmissionModule : public ParticleSystemModule
{
public:
    EmissionModule() : ParticleSystemModule(true) {}
    static const char* GetTypeString() { return "EmissionModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(settings.type, "m_Type");
        transfer.Transfer(settings.rate, "rate");
        // The slots are transferred one by one because each has its own stored name. The four
        // 16-bit counts take eight bytes together, so the floats that follow stay aligned without
        // an Align between them.
        transfer.Transfer(settings.burstParticleCount[0], "cnt0");
        transfer.Transfer(settings.burstParticleCount[1], "cnt1");
        transfer.Transfer(settings.burstParticleCount[2], "cnt2");
        transfer.Transfer(settings.burstParticleCount[3], "cnt3");
        transfer.Transfer(settings.burstTime[0], "time0");
        transfer.Transfer(settings.burstTime[1], "time1");
        transfer.Transfer(settings.burstTime[2], "time2");
        transfer.Transfer(settings.burstTime[3], "time3");
        transfer.Transfer(settings.burstCount, "m_BurstCount");
        transfer.Align();
    }
    // Particles for the system time going from tPrevious to tNow; how many of
    // them come from the continuous rate goes to continuousCount.
    static int ComputeEmissionCount(EmissionState& state, const EmissionSettings& settings,
                                    const Vector3f& emitterVelocity, float tPrevious, float tNow, float dt,
                                    float duration, int& continuousCount);
    static int CountBursts(const EmissionSettings& settings, float from, float to);
    void CheckConsistency();

    // The counting functions are static and receive settings as an argument instead of reading
    // this member, so they can also work on the emission settings held in a SubEmitterData.
    EmissionSettings settings;
};

class SizeModule : public ParticleSystemModule
{
public:
    SizeModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "SizeModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(curve, "curve");
    }
    // Takes the particles as const and writes to the caller's buffer. The particles' own sizes
    // stay as they were, so drawing twice without an update does not scale them twice.
    void Apply(const ParticleArrays& arrays, float* sizes, uint32_t first, uint32_t end) const;
    MinMaxCurve curve;
};

class RotationModule : public ParticleSystemModule
{
public:
    RotationModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "RotationModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(curve, "curve");
    }
    // Changes the particles themselves, unlike the Apply methods, so running it twice over the
    // same range is not the same as running it once. ApplyAnalytic takes no range and works on the
    // whole arrays.
    void Update(ParticleArrays& arrays, uint32_t from, uint32_t to) const;
    void ApplyAnalytic(ParticleArrays& arrays) const;
    MinMaxCurve curve;
};

class ColorModule : public ParticleSystemModule
{
public:
    ColorModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "ColorModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(gradient, "gradient");
    }
    // As with SizeModule::Apply, only the output buffer is written, so the start colours remain
    // available for the next draw.
    void Apply(const ParticleArrays& arrays, ColorRGBA32* colors, uint32_t first, uint32_t end) const;
    MinMaxGradient gradient;
};

class UVModule : public ParticleSystemModule
{
public:
    UVModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "UVModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(frameOverTime, "frameOverTime");
        transfer.Transfer(tilesX, "tilesX");
        transfer.Transfer(tilesY, "tilesY");
        transfer.Transfer(animationType, "animationType");
        transfer.Transfer(rowIndex, "rowIndex");
        transfer.Transfer(cycles, "cycles");
        transfer.Transfer(randomRow, "randomRow");
        transfer.Align();
    }
    void Apply(const ParticleArrays& arrays, float* frames, uint32_t first, uint32_t end) const;
    void CheckConsistency();
    // The sheet's columns and rows, for the renderer.
    void GetTiles(int& x, int& y) const
    {
        x = tilesX;
        y = tilesY;
    }
    MinMaxCurve frameOverTime;
    // Columns and rows of the sheet: 4 by 2 gives 8 frames. Both come from stored data, which is
    // why ParticleSystem::Transfer calls CheckConsistency right after reading them.
    int32_t tilesX = 1;
    int32_t tilesY = 1;
    int32_t animationType = 0;
    int32_t rowIndex = 0;
    float cycles = 1.0f;
    bool randomRow = true;
};

class VelocityModule : public ParticleSystemModule
{
public:
    VelocityModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "VelocityModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
    }
    // Has no dt, unlike ForceModule::Update: the curves give a velocity directly, while a force
    // has to act over a length of time before it changes one.
    void Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                ParticleArrays& arrays, uint32_t from, uint32_t to) const;
    void ApplyAnalytic(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                       ParticleArrays& arrays) const;
    void GetBounds(const Matrix4x4f& matrix, float T, Vector3f& boxMin, Vector3f& boxMax) const;
    MinMaxCurve x, y, z;
    bool inWorldSpace = false;
};

class ForceModule : public ParticleSystemModule
{
public:
    ForceModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "ForceModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Transfer(randomizePerFrame, "randomizePerFrame");
        transfer.Align();
    }
    // Not const, because it may draw from forceRandom. ApplyAnalytic is const and cannot advance
    // that generator, so per-step random forces have to go through this method.
    void Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                ParticleArrays& arrays, uint32_t from, uint32_t to, float dt);
    void ApplyAnalytic(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                       ParticleArrays& arrays) const;
    void GetBounds(const Matrix4x4f& matrix, float T, Vector3f& boxMin, Vector3f& boxMax) const;
    MinMaxCurve x, y, z;
    bool inWorldSpace = false;
    bool randomizePerFrame = false;
    ParticleRand forceRandom;
};

class ExternalForcesModule : public ParticleSystemModule
{
public:
    ExternalForcesModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "ExternalForcesModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(multiplier, "multiplier");
    }
    // Static, so it depends on no module's options. It can write to the state, while Update sees
    // the state as const: samples have to be gathered here before Update reads them.
    static void PreUpdate(const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state);
    void Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                ParticleArrays& arrays, uint32_t from, uint32_t to, float dt) const;
    // Called after the last Update of a frame. Clearing earlier would leave the remaining steps
    // without wind; not clearing would keep samples of zones that may have moved or gone.
    static void Finish(ParticleSystemRuntimeState& state) { state.windZones.clear(); }
    float multiplier = 1.0f;
};

class ClampVelocityModule : public ParticleSystemModule
{
public:
    ClampVelocityModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "ClampVelocityModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(magnitude, "magnitude");
        transfer.Transfer(separateAxis, "separateAxis");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        // Stands between the two flags and dampen because the flags take two bytes and the float
        // after them has to start on an aligned position.
        transfer.Align();
        transfer.Transfer(dampen, "dampen");
    }
    void Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                ParticleArrays& arrays, uint32_t from, uint32_t to) const;
    void CheckConsistency();
    MinMaxCurve x, y, z, magnitude;
    bool separateAxis = false;
    bool inWorldSpace = false;
    float dampen = 1.0f;
};

// The speed parameter of the by-speed modules: |v| mapped by the range to
// [0, 1].
float ParticleSpeedParameter(const ParticleArrays& arrays, uint32_t i, const Vector2f& range);

class SizeBySpeedModule : public ParticleSystemModule
{
public:
    SizeBySpeedModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "SizeBySpeedModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(curve, "curve");
        transfer.Transfer(range, "range", 0x200000);
    }
    void Apply(const ParticleArrays& arrays, float* sizes, uint32_t first, uint32_t end) const;
    // Lowers range.x when it passes range.y or comes within 0.001 of it, since mapping a speed to
    // [0, 1] divides by the width. A range of (2, 1) becomes (0.999, 1), while (0, 1) stays
    // unchanged.
    void CheckConsistency() { range.x = std::min(range.x, range.y - 0.001f); }
    MinMaxCurve curve;
    Vector2f range = Vector2f(0, 1);
};

class RotationBySpeedModule : public ParticleSystemModule
{
public:
    RotationBySpeedModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "RotationBySpeedModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(curve, "curve");
        transfer.Transfer(range, "range", 0x200000);
    }
    void Update(ParticleArrays& arrays, uint32_t from, uint32_t to) const;
    // Keeps the same gap but moves the upper end instead: (2, 1) becomes (2, 2.001) here, where
    // SizeBySpeedModule would give (0.999, 1).
    void CheckConsistency() { range.y = std::max(range.y, range.x + 0.001f); }
    MinMaxCurve curve;
    Vector2f range = Vector2f(0, 1);
};

class ColorBySpeedModule : public ParticleSystemModule
{
public:
    ColorBySpeedModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "ColorBySpeedModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(gradient, "gradient");
        transfer.Transfer(range, "range", 0x200000);
    }
    void Apply(const ParticleArrays& arrays, ColorRGBA32* colors, uint32_t first, uint32_t end) const;
    void CheckConsistency() { range.x = std::min(range.x, range.y - 0.001f); }
    MinMaxGradient gradient;
    Vector2f range = Vector2f(0, 1);
};

class CollisionModule : public ParticleSystemModule
{
public:
    CollisionModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "CollisionModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(type, "type");
        // The index ties each plane to its stored name, so planes and kPlaneNames have to keep the
        // same length and order.
        for (int i = 0; i < 6; ++i)
            transfer.Transfer(planes[i], kPlaneNames[i]);
        transfer.Transfer(dampen, "dampen");
        transfer.Transfer(bounce, "bounce");
        transfer.Transfer(energyLossOnCollision, "energyLossOnCollision");
        transfer.Transfer(minKillSpeed, "minKillSpeed");
        transfer.Transfer(particleRadius, "particleRadius");
        transfer.Align();
        transfer.Transfer(collidesWith, "collidesWith");
        transfer.Transfer(quality, "quality");
        transfer.Align();
        transfer.Transfer(voxelSize, "voxelSize");
        transfer.Transfer(collisionMessages, "collisionMessages");
    }
    // Const for the module but not for the state, so its results go into the state, where Update
    // can use them.
    void PreUpdate(const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state) const;
    // Takes no end index and may change the state, the arrays and the module itself, including the
    // collision cache and the contact list.
    void Update(const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state, ParticleArrays& arrays,
                uint32_t from, float dt);
    // Empties the list but leaves the plane references in the module untouched, so the next
    // PreUpdate can start from them again.
    static void Finish(ParticleSystemRuntimeState& state) { state.collisionPlanes.clear(); }
    void CheckConsistency();

    static const char* const kPlaneNames[6];
    ParticleCollisionCache cache;
    int32_t type = 0;
    PPtr<Transform> planes[6];
    float dampen = 0.0f;
    float bounce = 1.0f;
    float energyLossOnCollision = 0.0f;
    float minKillSpeed = 0.0f;
    float particleRadius = 0.01f;
    BitField collidesWith;
    // ParticleSystem keeps the last quality it saw in m_LastCollisionQuality, so a change made
    // here is noticed and its raycast skip counter reloaded.
    int32_t quality = 0;
    float voxelSize = 0.5f;
    bool collisionMessages = false;

private:
    // Refers to the collider and the receiver by id, so a contact holds no pointer that could
    // outlive them. The fields have no initialisers and have to be set before they are read.
    struct Contact
    {
        Vector3f normal;
        float distance;
        uint8_t exact;
        int32_t colliderID;
        int32_t receiverID;
    };
    // A member instead of a local, so its memory can be reused from one update to the next.
    std::vector<Contact> m_Contacts;
};

class SubModule : public ParticleSystemModule
{
public:
    SubModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "SubModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        // Two references per kind, in the order of SubEmitterKind. The first of a pair has the
        // plain name and the second ends in 1, so refs[3] is the second collision emitter.
        transfer.Transfer(refs[0], "subEmitterBirth");
        transfer.Transfer(refs[1], "subEmitterBirth1");
        transfer.Transfer(refs[2], "subEmitterCollision");
        transfer.Transfer(refs[3], "subEmitterCollision1");
        transfer.Transfer(refs[4], "subEmitterDeath");
        transfer.Transfer(refs[5], "subEmitterDeath1");
    }
    // The 6 is not enforced, since an array parameter is really a pointer. The caller has to
    // provide room for six entries, and for two in GetSubEmittersOfKind.
    int GetSubEmitters(ParticleSystem* systems[6]) const;
    int GetSubEmittersOfKind(int kind, ParticleSystem* systems[2]) const;
    int CountSubEmitters(int kind) const;
    void Update(const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state, ParticleArrays& arrays,
                uint32_t from, uint32_t count, float dt) const;

    ParticleSystemRef refs[6];
};
