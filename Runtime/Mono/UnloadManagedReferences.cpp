#include "Runtime/Mono/UnloadManagedReferences.h"

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/korva_liveness.h"
#include "Runtime/Player/Loading/UnloadUnusedAssets.h"

namespace
{
struct MarkTarget
{
    UnloadMarkFunction mark;
    void* context;
};

// Every reached managed engine object keeps its native object alive.
void MarkReachedWrappers(MonoObject** objects, int count, void* userData)
{
    const MarkTarget& target = *static_cast<MarkTarget*>(userData);
    for (int i = 0; i < count; ++i)
        if (int id = GetScriptingObjectInstanceID(objects[i]))
            target.mark(id, target.context);
}

// The managed roots: every static field of the script assemblies, then the
// managed instance and the running coroutines of each script component the
// collector handed over (its roots of the managed walk). Walks of one state
// report each object once. True when every handed script was walked.
bool WalkManagedReferences(Object* const* scripts, size_t scriptCount, UnloadMarkFunction mark, void* context)
{
    if (!HasMonoManager())
        return false;
    ScriptingClassPtr engineObjectClass = GetMonoManager().GetClassForClassID(0);
    if (!engineObjectClass)
        return false;
    MarkTarget target = {mark, context};
    LivenessState* state =
        korva_liveness_begin(engineObjectClass, uint32_t(GetObjectTableSize()), &MarkReachedWrappers, &target);
    korva_liveness_from_statics(state);

    // The scripts' roots walked as one walk, which reports what a walk from
    // each in turn would (a scene holds thousands of script components, each
    // instance holding a few references).
    dynamic_array<ScriptingObjectPtr> roots(kMemTempAlloc);
    roots.reserve(scriptCount);
    const size_t kScriptsAhead = 8;
    for (size_t i = 0; i < scriptCount; ++i)
    {
        if (i + kScriptsAhead < scriptCount)
            __builtin_prefetch(scripts[i + kScriptsAhead]);
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(scripts[i]);
        if (ScriptingObjectPtr instance = behaviour->GetInstance())
            roots.push_back(instance);
        for (Coroutine* coroutine = behaviour->GetFirstCoroutine(); coroutine; coroutine = coroutine->next)
            if (ScriptingObjectPtr enumerator = coroutine->GetEnumerator())
                roots.push_back(enumerator);
    }
    korva_liveness_from_roots(roots.data(), roots.size(), state);
    korva_liveness_end(state);
    return true;
}

// Ahead of a collection, on a thread in the managed runtime: the statics the
// walk starts from are found there (a thread outside the runtime leaves them
// to the walk).
void PrepareManagedReferences()
{
    if (!HasMonoManager())
        return;
    if (ScriptingClassPtr engineObjectClass = GetMonoManager().GetClassForClassID(0))
        korva_liveness_prepare(engineObjectClass);
}
} // namespace

void InstallUnloadManagedReferenceWalker()
{
    SetUnloadManagedReferenceWalker(&WalkManagedReferences);
    SetUnloadManagedReferencePreparer(&PrepareManagedReferences);
}
