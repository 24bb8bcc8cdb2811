#include <algorithm>
#include <atomic>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace
{
// The systems of one job group. The group's jobs are published at once,
// all of one function, and each job updates the next system nobody has
// taken: one publication wakes a worker, and each worker that takes a job
// wakes more while jobs are left, where a publication per system would
// cost the submitting thread a wake-up for each and leave the others
// asleep, as the awake workers take every single job as it comes.
struct ParticleJobList
{
    std::vector<ParticleSystem*> systems;
    std::atomic<int> next{0};
};

struct ParticleSchedulingState
{
    std::vector<ParticleSystem*> playing;
    int collisionGroup = -1;
    int otherGroup = -1;
    ParticleJobList collisionJobs;
    ParticleJobList otherJobs;
    bool updatePending = false;
    // Systems updated on the caller's thread when no scheduler exists.
    ParticleSchedulingState()
    {
        playing.reserve(32);
        collisionJobs.systems.reserve(32);
        otherJobs.systems.reserve(32);
    }
};

int UpdateNextParticleSystemJob(void* data)
{
    ParticleJobList& list = *static_cast<ParticleJobList*>(data);
    const int index = list.next.fetch_add(1, std::memory_order_relaxed);
    if (index < int(list.systems.size()))
        ParticleSystem::UpdateJob(list.systems[size_t(index)]);
    return 0;
}

// Publishes one job per system of the list in the group; without a group
// (no scheduler, or none free) or when the group refuses them, the systems
// are updated here.
void PublishParticleJobs(JobScheduler* scheduler, int group, ParticleJobList& list)
{
    list.next.store(0, std::memory_order_relaxed);
    const int count = int(list.systems.size());
    if (count == 0)
        return;
    if (group >= 0 && scheduler->AddJobs(group, &UpdateNextParticleSystemJob, &list, count))
        return;
    for (ParticleSystem* system : list.systems)
        ParticleSystem::UpdateJob(system);
}

ParticleSchedulingState& ParticleScheduling()
{
    static ParticleSchedulingState s;
    return s;
}

float ParticleSchedulingDelta()
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetDeltaTime() : 0.0f;
}

int ParticleSchedulingBudget()
{
    QualitySettings* q = GetQualitySettingsPtr();
    return q && q->GetQualitySettingsCount() > 0 ? q->GetCurrent().particleRaycastBudget : 0;
}

void ParticleSchedulingWait(int& group)
{
    if (group < 0)
        return;
    if (JobScheduler* scheduler = GetJobScheduler())
        scheduler->CompleteGroup(group);
    group = -1;
}

bool ParticleSchedulingActive(const ParticleSystem& s)
{
    Korva::GameObject* go = s.GetGameObjectPtr();
    return go && go->IsActiveInHierarchy();
}
} // namespace

void ParticleSystem::AddToPlayingList()
{
    if (m_PlayingIndex >= 0)
        return;
    ParticleSchedulingState& s = ParticleScheduling();
    m_PlayingIndex = int(s.playing.size());
    s.playing.push_back(this);
}

void ParticleSystem::RemoveFromPlayingList()
{
    if (m_PlayingIndex < 0)
        return;
    ParticleSchedulingState& s = ParticleScheduling();
    ParticleSystem* last = s.playing.back();
    s.playing[size_t(m_PlayingIndex)] = last;
    last->m_PlayingIndex = m_PlayingIndex;
    s.playing.pop_back();
    m_PlayingIndex = -1;
}

int ParticleSystem::GetPlayingCount()
{
    return int(ParticleScheduling().playing.size());
}

bool ParticleSystem::IsUpdatePending()
{
    return ParticleScheduling().updatePending;
}

int ParticleSystem::UpdateJob(void* data)
{
    ParticleSystem* system = static_cast<ParticleSystem*>(data);
    system->Update(system->m_Particles, system->m_JobDeltaTime, false, false, system->m_RaycastBudget);
    return 0;
}

bool ParticleSystem::ShouldCastRays() const
{
    return ParticleSchedulingActive(*this) && m_CollisionModule->enabled && m_CollisionModule->type == 1 &&
           m_RaycastSkipCounter == 0;
}

void ParticleSystem::DistributeRaycastBudget(int budget)
{
    ParticleSchedulingState& s = ParticleScheduling();
    std::vector<ParticleSystem*> sharing;
    for (ParticleSystem* system : s.playing)
    {
        const int quality = system->m_CollisionModule->quality;
        if (quality != system->m_LastCollisionQuality)
        {
            system->m_RaycastSkipReload = system->m_RaycastSkipCounter = quality == 2 ? 4 : 0;
            system->m_LastCollisionQuality = quality;
        }
        system->m_RaycastBudget = 0;
        if (system->ShouldCastRays())
        {
            if (quality == 0)
                system->m_RaycastBudget = int(system->m_Particles.GetCount());
            else
                sharing.push_back(system);
        }
    }
    if (!sharing.empty())
    {
        const int n = int(sharing.size());
        int given = 0;
        for (ParticleSystem* system : sharing)
        {
            system->m_RaycastBudget = std::min(std::max(budget / n, 0), int(system->m_Particles.GetCount()));
            given += system->m_RaycastBudget;
        }
        int remainder = std::max(0, budget - given);
        for (ParticleSystem* system : sharing)
        {
            const int room = int(system->m_Particles.GetCount()) - system->m_RaycastBudget;
            const int take = std::min(std::max(room, 0), remainder);
            system->m_RaycastBudget += take;
            remainder -= take;
        }
    }
    for (ParticleSystem* system : s.playing)
    {
        if (system->m_RaycastSkipCounter > 0)
            system->m_RaycastSkipCounter--;
        else
            system->m_RaycastSkipCounter = system->m_RaycastSkipReload;
    }
}

void ParticleSystem::BeginUpdateAll()
{
    ParticleSchedulingState& s = ParticleScheduling();
    const float dt = ParticleSchedulingDelta();
    if (dt < 1e-4f)
        return;
    // A pending update of an earlier frame is finished before this one
    // starts, so no group is claimed twice.
    if (s.updatePending)
        CompletePendingUpdate();
    for (size_t i = 0; i < s.playing.size();)
    {
        ParticleSystem* system = s.playing[i];
        if (!ParticleSchedulingActive(*system))
        {
            system->RemoveFromPlayingList();
            continue;
        }
        system->m_State.recordSubEmits = true;
        system->PreUpdate(dt);
        ++i;
    }
    s.updatePending = true;

    DistributeRaycastBudget(ParticleSchedulingBudget());

    int collisionCount = 0;
    for (ParticleSystem* system : s.playing)
        collisionCount += system->m_RaycastBudget > 0 ? 1 : 0;
    const int otherCount = int(s.playing.size()) - collisionCount;
    JobScheduler* scheduler = GetJobScheduler();
    s.collisionGroup = scheduler && collisionCount > 0 ? scheduler->ClaimGroup(collisionCount) : -1;
    s.otherGroup = scheduler && otherCount > 0 ? scheduler->ClaimGroup(otherCount) : -1;
    s.collisionJobs.systems.clear();
    s.otherJobs.systems.clear();
    // Without workers every system is updated here, in the playing order.
    const bool onWorkers = scheduler && scheduler->GetWorkerCount() > 0;
    for (ParticleSystem* system : s.playing)
    {
        system->m_JobDeltaTime = dt;
        if (onWorkers)
            (system->m_RaycastBudget > 0 ? s.collisionJobs : s.otherJobs).systems.push_back(system);
        else
            UpdateJob(system);
    }
    PublishParticleJobs(scheduler, s.collisionGroup, s.collisionJobs);
    PublishParticleJobs(scheduler, s.otherGroup, s.otherJobs);
    ParticleSchedulingWait(s.collisionGroup);
}

void ParticleSystem::CompletePendingUpdate()
{
    ParticleSchedulingState& s = ParticleScheduling();
    if (!s.updatePending)
        return;
    ParticleSchedulingWait(s.collisionGroup);
    ParticleSchedulingWait(s.otherGroup);
    // The jobs have run: every system is finished whatever the current
    // frame delta, so no recorded command is lost and no group is waited on
    // twice.
    const std::vector<ParticleSystem*> systems = s.playing;
    s.updatePending = false;
    for (ParticleSystem* system : systems)
        if (system->m_PlayingIndex >= 0)
            system->FinishUpdate();
}

void ParticleSystem::EndUpdateAll()
{
    CompletePendingUpdate();
    ParticleSchedulingState& s = ParticleScheduling();
    // The messages go out over a snapshot of the pairs, with immediate
    // destruction forbidden: scripts cannot change the lists being walked.
    struct Pair
    {
        int32_t systemObject;
        int32_t otherObject;
    };
    std::vector<Pair> pairs;
    for (ParticleSystem* system : s.playing)
    {
        if (!ParticleSchedulingActive(*system) || !system->m_CollisionModule->collisionMessages)
            continue;
        CollisionEventBuffer& events = system->m_Particles.collisionEvents;
        events.Swap();
        int32_t previous = 0;
        bool first = true;
        for (const ParticleCollisionEvent& e : events.Readable())
        {
            if (!first && e.receiverInstanceID == previous)
                continue;
            first = false;
            previous = e.receiverInstanceID;
            Object* o = FindObjectUnlocked(e.receiverInstanceID);
            Korva::Component* c = o ? CastToClass<Korva::Component>(o) : nullptr;
            Korva::GameObject* other = c ? c->GetGameObjectPtr() : nullptr;
            if (other)
                pairs.push_back(Pair{system->GetGameObjectInstanceID(), other->GetInstanceID()});
        }
    }
    if (!pairs.empty())
    {
        const bool wasForbidden = IsImmediateDestroyForbidden();
        SetImmediateDestroyForbidden(true);
        for (const Pair& pair : pairs)
        {
            Korva::GameObject* self = CastToClass<Korva::GameObject>(FindObjectUnlocked(pair.systemObject));
            Korva::GameObject* other = CastToClass<Korva::GameObject>(FindObjectUnlocked(pair.otherObject));
            if (!self || !other)
                continue;
            MessageArgument toSelf = MessageArgument::FromObject(other, other->GetClassID());
            self->SendMessageToComponents(kParticleCollisionEvent, toSelf);
            other = CastToClass<Korva::GameObject>(FindObjectUnlocked(pair.otherObject));
            self = CastToClass<Korva::GameObject>(FindObjectUnlocked(pair.systemObject));
            if (!self || !other)
                continue;
            MessageArgument toOther = MessageArgument::FromObject(self, self->GetClassID());
            other->SendMessageToComponents(kParticleCollisionEvent, toOther);
        }
        SetImmediateDestroyForbidden(wasForbidden);
    }
    for (size_t i = 0; i < s.playing.size();)
    {
        ParticleSystem* system = s.playing[i];
        if (system->m_Particles.GetCount() == 0 && system->m_State.playing && system->m_State.stopEmitting)
        {
            system->m_State.playing = false;
            system->RemoveFromPlayingList();
            continue;
        }
        ++i;
    }
}
