/*
 * Declares the component that owns an effect's settings, modules, particle arrays and runtime
 * state, and defines the template that serializes it. Modules keep their own curves and options
 * but work on the settings, state and arrays handed to them as arguments, so those members are the
 * common ground of an update. Transfer goes through the settings, then the modules, and on reading
 * decides last whether the loaded setup can take the analytic path. The static scheduling methods
 * act on the systems as a group, while each system remembers its own playing index.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "Runtime/Core/GameCode/Component.h"
#include "Runtime/Particles/ParticleSystemModules.h"

class ParticleSystemRenderer;

// The values a draw needs per particle: colour, size and (with the texture
// sheet module) the sheet frame.
struct ParticleDrawValues
{
    // The struct frees none of these buffers, so whoever fills it also manages them. One capacity
    // stands for all three.
    ColorRGBA32* colors = nullptr;
    float* sizes = nullptr;
    float* frames = nullptr;
    uint32_t capacity = 0;
};

// A module-based particle effect on a game object: its settings, sixteen
// modules, particles and play state.
class ParticleSystem : public Korva::Component
{
    DECLARE_OBJECT_CLASS(ParticleSystem, Korva::Component, 198, "ParticleSystem", false)
public:
    ParticleSystem(MemLabel label, ObjectCreationMode mode);
    ~ParticleSystem() override;
    DECLARE_OBJECT_SERIALIZE()

    static void InitializeClass();
    static void CleanupClass();

    void PostLoad(int mode) override;
    void Reset() override;
    void Deactivate(int mode) override;

    // Play state.
    void Play(bool allowPrewarm = true);
    void Stop();
    void Pause();
    void Clear(bool finish = true);
    bool IsAlive() const;
    void Simulate(float t, bool restart);
    void Prewarm();
    void Emit(int count);
    void EmitParticle(ParticleRecord record);
    void SetParticles(const ParticleRecord* records, int n);
    int GetParticles(ParticleRecord* records, int max);
    int GetCollisionEvents(int32_t gameObjectID, void* events, int max) const;
    int GetSafeCollisionEventSize() const;
    // Two flags give three states, and exactly one of these tests is true at a time. A set playing
    // flag wins whatever stopped says. A new state has playing false and stopped true, so it
    // reports stopped; with both false it reports paused.
    bool IsPlaying() const { return m_State.playing; }
    bool IsStopped() const { return !m_State.playing && m_State.stopped; }
    bool IsPaused() const { return !m_State.playing && !m_State.stopped; }

    // Culling hooks of the renderer.
    void Cull();
    void CullIfInvisible();
    void Uncull();
    bool IsAnalyticValid() const;
    bool CanSimulateAnalytically() const;

    // The update cycle.
    void PreUpdate(float dt);
    void Update(ParticleArrays& arrays, float dt, bool fixedStep, bool analytic, int commandArg);
    void SimulateNow(float dt, bool fixedStep, bool analytic, int commandArg = 0);
    void SimulateStep(ParticleArrays& arrays, uint32_t from, float h);
    void StartParticles(ParticleArrays& arrays, float t, float h, int continuousCount, int count, int stepsLeft);
    void InitializeParticles(EmissionState& emission, const Vector3f& emitterVelocity, const Matrix4x4f& emitter,
                             ParticleArrays& arrays, uint32_t from, float h, float t, int continuousCount,
                             int stepsLeft);
    void MergeStaging();
    void UpdateBounds(const ParticleArrays& arrays);
    void FinishUpdate();
    void GetDrawValues(const ParticleArrays& arrays, ParticleDrawValues& out, uint32_t first, uint32_t end) const;
    void GetUVTiles(int& x, int& y) const;
    bool PrepareSimulation(float x, float& span);

    // Sub-emitters and the analytic path.
    int PrepareSubEmitters();
    int EstimateParticleCount(float dt) const;
    static int HandOffToSubEmitter(EmissionState& emission, const SubEmitterData& data,
                                   const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state,
                                   const ParticleArrays& arrays, int kind, int index, uint32_t particle, float start,
                                   float span, float length);
    // count is a non-const reference, so the call can change the caller's own number of particles.
    // A loop over the arrays has to re-read it after a kill instead of keeping a copy.
    static void KillParticle(const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state,
                             ParticleArrays& arrays, uint32_t i, uint32_t& count);
    void ExecuteSubEmitterCommands();
    void EmitFromCommand(const SubEmitterCommand& command, bool toStaging);
    void RecordEmissionBatch(float t, float h, int continuousCount, int count);
    void BuildFromEmissionBatches();

    // Frame scheduling.
    static void BeginUpdateAll();
    // Shares the frame's world-collision raycast budget among the listed
    // systems and advances their skip counters.
    static void DistributeRaycastBudget(int budget);
    static void EndUpdateAll();
    static void CompletePendingUpdate();
    static bool IsUpdatePending();
    // Static with an untyped pointer, because a member function could not be passed as an ordinary
    // callback. The compiler cannot check the argument, so the caller has to pass a live
    // ParticleSystem.
    static int UpdateJob(void* system);
    void AddToPlayingList();
    void RemoveFromPlayingList();
    int GetPlayingIndex() const { return m_PlayingIndex; }
    static int GetPlayingCount();

    // Access for modules, the renderer and the script bindings.
    ParticleSystemMainSettings& GetSettings() { return m_Settings; }
    const ParticleSystemMainSettings& GetSettings() const { return m_Settings; }
    ParticleSystemRuntimeState& GetState() { return m_State; }
    const ParticleSystemRuntimeState& GetState() const { return m_State; }
    // Gives the live arrays themselves, unlike the overload that takes a buffer and a maximum.
    // Changes made through this reference act on the system directly.
    ParticleArrays& GetParticles() { return m_Particles; }
    const ParticleArrays& GetParticles() const { return m_Particles; }
    ParticleArrays& GetStagingParticles() { return m_StagingParticles; }
    ParticleSystemRenderer* GetRenderer() const;
    void EnsureRenderer();
    void ComputeRaycastNeeds(int& budgetOut) const;

    InitialModule m_InitialModule;
    ShapeModule m_ShapeModule;
    EmissionModule m_EmissionModule;
    // Transfer dereferences these thirteen pointers without a test, so each has to hold a module
    // before the component is first serialized.
    std::unique_ptr<SizeModule> m_SizeModule;
    std::unique_ptr<RotationModule> m_RotationModule;
    std::unique_ptr<ColorModule> m_ColorModule;
    std::unique_ptr<UVModule> m_UVModule;
    std::unique_ptr<VelocityModule> m_VelocityModule;
    std::unique_ptr<ForceModule> m_ForceModule;
    std::unique_ptr<ExternalForcesModule> m_ExternalForcesModule;
    std::unique_ptr<ClampVelocityModule> m_ClampVelocityModule;
    std::unique_ptr<SizeBySpeedModule> m_SizeBySpeedModule;
    std::unique_ptr<RotationBySpeedModule> m_RotationBySpeedModule;
    std::unique_ptr<ColorBySpeedModule> m_ColorBySpeedModule;
    std::unique_ptr<CollisionModule> m_CollisionModule;
    std::unique_ptr<SubModule> m_SubModule;

    float m_JobDeltaTime = 1.0f;
    int m_LastCollisionQuality = 0;
    int m_RaycastSkipReload = 0;
    int m_RaycastSkipCounter = 0;
    int m_RaycastBudget = 0;

private:
    void ClampMainSettings();
    void CheckModulesConsistency();
    void StartForEmit();
    void CacheTransform();
    void RunSteps(ParticleArrays& arrays, float h, bool analytic);
    // Moves the system's time over a span no step runs for.
    void SkipTime(double span);
    bool ShouldCastRays() const;
    // The frame's raycast budget of this system alone, its skip counter
    // reloaded when its quality changed: true when it casts at a quality
    // that shares the frame's budget with the others that do, whose part
    // DistributeRaycastBudget gives it; false when its budget (none, or
    // a ray per particle) is final.
    bool SetOwnRaycastBudget();
    // Counts the raycast skip counter down, reloading it at zero.
    void AdvanceRaycastSkip();

    ParticleArrays m_Particles;
    // A second, independent set of arrays; the toStaging argument of EmitFromCommand chooses
    // between the two.
    ParticleArrays m_StagingParticles;
    ParticleSystemMainSettings m_Settings;
    // Transfer does not store this. Reading touches just its two procedural flags, so the rest,
    // such as playing or the accumulated time, survives a reload of the settings.
    ParticleSystemRuntimeState m_State;
    int m_PlayingIndex = -1;
    friend class ParticleSystemRenderer;
};

template <class TransferFunction> void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    m_Settings.Transfer(transfer);
    // Runs on writing as well as on reading, like the CheckConsistency calls below. Each check
    // follows its own data, since before the transfer it would see the old values.
    ClampMainSettings();
    transfer.Transfer(m_InitialModule, "InitialModule");
    m_InitialModule.CheckConsistency();
    transfer.Transfer(m_ShapeModule, "ShapeModule");
    m_ShapeModule.CheckConsistency();
    transfer.Transfer(m_EmissionModule, "EmissionModule");
    m_EmissionModule.CheckConsistency();
    // No check follows here, nor for rotation, colour, velocity, force, external forces and
    // sub-emitters: those module classes declare no CheckConsistency.
    transfer.Transfer(*m_SizeModule, "SizeModule");
    transfer.Transfer(*m_RotationModule, "RotationModule");
    transfer.Transfer(*m_ColorModule, "ColorModule");
    transfer.Transfer(*m_UVModule, "UVModule");
    m_UVModule->CheckConsistency();
    transfer.Transfer(*m_VelocityModule, "VelocityModule");
    transfer.Transfer(*m_ForceModule, "ForceModule");
    transfer.Transfer(*m_ExternalForcesModule, "ExternalForcesModule");
    transfer.Transfer(*m_ClampVelocityModule, "ClampVelocityModule");
    m_ClampVelocityModule->CheckConsistency();
    transfer.Transfer(*m_SizeBySpeedModule, "SizeBySpeedModule");
    m_SizeBySpeedModule->CheckConsistency();
    transfer.Transfer(*m_RotationBySpeedModule, "RotationBySpeedModule");
    m_RotationBySpeedModule->CheckConsistency();
    transfer.Transfer(*m_ColorBySpeedModule, "ColorBySpeedModule");
    m_ColorBySpeedModule->CheckConsistency();
    transfer.Transfer(*m_CollisionModule, "CollisionModule");
    m_CollisionModule->CheckConsistency();
    transfer.Transfer(*m_SubModule, "SubModule");
    if (transfer.IsReading())
    {
        // Comes after the last module, because an earlier answer would be based on modules that
        // still hold their previous values.
        m_State.supportsProcedural = CanSimulateAnalytically();
        // Raised on each read, even when supportsProcedural comes out unchanged, since the curves
        // behind earlier results may have been replaced.
        m_State.invalidateProcedural = true;
    }
}
