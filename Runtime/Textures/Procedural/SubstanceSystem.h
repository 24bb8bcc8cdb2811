#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Procedural/ProceduralKit.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Player/Loading/LoadProgress.h"

class ProceduralMaterial;
class ProceduralTexture;
class SubstanceArchive;

// An input value: four floats and a texture instance id.
struct SubstanceValue
{
    float scalar[4] = {0, 0, 0, 0};
    int32_t texture = 0;
};

typedef std::map<ProceduralTexture*, SubstanceTextureImage> SubstanceOutputs;

// One computation of one material: values set while it waited, and the
// images the kit (or the output cache) produced.
struct SubstanceJob
{
    ProceduralMaterial* material = nullptr;
    std::map<std::string, SubstanceValue> inputs;
    SubstanceOutputs outputs;
};


// The engine's procedural-texture service: the kit context, the worker
// thread "KorvaSubstanceThread" that links and computes, and the queues
// between them and the main thread, which uploads finished jobs in Update.
class SubstanceSystem
{
public:
    SubstanceSystem();
    ~SubstanceSystem();
    SubstanceSystem(const SubstanceSystem&) = delete;
    SubstanceSystem& operator=(const SubstanceSystem&) = delete;

    void Update(bool stop);
    bool IsIdle();
    bool IsLoadEpochDone();
    void WaitForLoadEpoch(LoadProgress* progress);
    bool IsMaterialBusy(ProceduralMaterial* material);
    void WaitForMaterial(ProceduralMaterial* material);
    void QueueForIntegration(ProceduralMaterial* material);
    void RequestProcessing(ProceduralMaterial* material);
    void ForceProcessing(ProceduralMaterial* material);
    void QueueInputValue(ProceduralMaterial* material, const std::string& name, const SubstanceValue& value);
    void AddTimeDrivenMaterial(ProceduralMaterial* material);
    void RemoveMaterial(ProceduralMaterial* material);
    void RemoveArchive(SubstanceArchive* archive);
    void ClearProcessingQueue();
    void SetProcessorUsage(int usage);
    int GetProcessorUsage() const { return m_ProcessorUsage.load(std::memory_order_relaxed); }
    void SetCurrentJobOutputs(const SubstanceOutputs& outputs);
    void SwitchBudgetHolder();
    void SetMemoryBudget(ProceduralMaterial* material, bool processing, bool raise);

    // The loading thread starts a load epoch while materials are being
    // constructed and the worker checks it: accessed atomically.
    uint32_t GetLoadEpoch() const { return m_LoadEpoch.load(std::memory_order_acquire); }
    void IncrementLoadEpoch() { m_LoadEpoch.fetch_add(1, std::memory_order_acq_rel); }
    ProcKitContext* GetKitContext() const { return m_Context; }
    // The outputs requested from the kit for the running computation.
    std::map<uint32_t, ProceduralTexture*>& GetRequestedOutputs() { return m_RequestedOutputs; }
    ProceduralMaterial* GetCurrentJobMaterial();
    // Runs one worker step on the calling thread (the worker's loop body).
    void ProcessNextJob();

    static void* OnMalloc(size_t size, size_t alignment);
    static void OnFree(void* block);

private:
    static int ThreadMain(void* userData);
    void IntegrateQueuedMaterials();
    void Wake();
    static bool ListHas(std::list<SubstanceJob*>& list, ProceduralMaterial* material);
    static SubstanceJob* ListFind(std::list<SubstanceJob*>& list, ProceduralMaterial* material);

    static void OnOutputCompleted(ProcKitHandle* handle, unsigned outputIndex);
    static void OnBudgetRaise(ProcKitHandle* handle);
    static void OnInputImageLock(ProcKitHandle* handle, unsigned inputIndex, SubstanceTextureInputRecord* request);
    static void OnInputImageUnlock(ProcKitHandle* handle, unsigned inputIndex);

    ProcKitContext* m_Context = nullptr;
    std::map<uint32_t, ProceduralTexture*> m_RequestedOutputs;
    std::atomic<uint32_t> m_LoadEpoch{0};
    std::list<SubstanceJob*> m_PendingInputs, m_ProcessingQueue, m_Completed;
    std::vector<ProceduralMaterial*> m_IntegrationQueue;
    std::vector<ProceduralMaterial*> m_TimeDriven;
    // Set by scripts and reloads on the main thread, read by the worker's
    // budget.
    std::atomic<int> m_ProcessorUsage{1};
    ProceduralMaterial* m_LastIntegrated = nullptr;
    // Set by a wait on the loading or main thread, read by the main thread.
    std::atomic<bool> m_Waiting{false};
    SubstanceJob* m_CurrentJob = nullptr;
    ProceduralMaterial* m_BudgetHolder = nullptr;
    Thread m_Thread;

    Mutex m_ProcessingMutex, m_CompletedMutex, m_CurrentJobMutex, m_IntegrationQueueMutex, m_PendingInputMutex,
        m_BudgetHolderMutex, m_IntegrationStepMutex, m_TimeDrivenMutex;
    // The wake signal: repeated signals before the worker wakes count once.
    std::mutex m_WakeMutex;
    std::condition_variable m_WakeCondition;
    bool m_WakeSignaled = false;
    bool m_Quit = false;
};

SubstanceSystem* GetSubstanceSystem();
void CreateSubstanceSystem();
void DestroySubstanceSystem();

// Saves the processor usage and sets another while it lives.
class ScopedProcessorUsage
{
public:
    explicit ScopedProcessorUsage(int usage);
    ~ScopedProcessorUsage();

private:
    int m_Saved = 1;
};

// Every live procedural material regenerates or re-uploads (texture reload).
void ReloadAllProceduralMaterials(bool unload, bool load);

// The process-wide mutex that guards every material's inputs, and the
// material being linked (read by the linker's collision callback).
Mutex& GetSubstanceInputMutex();
