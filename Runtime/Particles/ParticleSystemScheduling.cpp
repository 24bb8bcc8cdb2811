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
// The systems of one job group. The group's jobs are published a batch at
// a time, all of one function, and each job updates the next system nobody
// has taken: one publication wakes a worker, and each worker that takes a
// job wakes more while jobs are left, where a publication per system would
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
    // The systems sharing the frame's raycast budget, and the playing list
    // as the frame's finish walks it (kept to allocate nothing a frame).
    std::vector<ParticleSystem*> sharing;
    std::vector<ParticleSystem*> finishing;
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
    // Ordered with the other jobs' claims: a job may take a system whose
    // slot was filled after its own job was published, which the job that
    // claimed the slot before it has seen.
    const int index = list.next.fetch_add(1, std::memory_order_acq_rel);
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

// The systems of a list that are published while the rest are still being
// prepared: each slot is filled before the job that may read it is
// published, and the list does not change size while its jobs run. The
// jobs go out a few at a time, so each publication leaves jobs nobody has
// taken yet, and the workers that take them wake the sleeping others as a
// whole group's would.
struct EarlyParticleJobs
{
    JobScheduler* scheduler;
    int group;
    ParticleJobList& list;
    int batch;
    int filled = 0;
    int published = 0;

    void Add(ParticleSystem* system)
    {
        list.systems[size_t(filled++)] = system;
        if (filled - published >= batch)
            Publish();
    }
    void Publish()
    {
        const int count = filled - published;
        if (count > 0 && !scheduler->AddJobs(group, &UpdateNextParticleSystemJob, &list, count))
            for (int i = published; i < filled; ++i)
                ParticleSystem::UpdateJob(list.systems[size_t(i)]);
        published = filled;
    }
};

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

bool ParticleSystem::SetOwnRaycastBudget()
{
    const int quality = m_CollisionModule->quality;
    if (quality != m_LastCollisionQuality)
    {
        m_RaycastSkipReload = m_RaycastSkipCounter = quality == 2 ? 4 : 0;
        m_LastCollisionQuality = quality;
    }
    m_RaycastBudget = 0;
    if (!ShouldCastRays())
        return false;
    if (quality != 0)
        return true;
    m_RaycastBudget = int(m_Particles.GetCount());
    return false;
}

void ParticleSystem::AdvanceRaycastSkip()
{
    if (m_RaycastSkipCounter > 0)
        m_RaycastSkipCounter--;
    else
        m_RaycastSkipCounter = m_RaycastSkipReload;
}

namespace
{
// Gives the systems that share the frame's budget an even part each (at
// most one ray per particle), then what is left to the first that have
// room, in their order.
void ShareRaycastBudget(const std::vector<ParticleSystem*>& sharing, int budget)
{
    if (sharing.empty())
        return;
    const int n = int(sharing.size());
    int given = 0;
    for (ParticleSystem* system : sharing)
    {
        system->m_RaycastBudget = std::min(std::max(budget / n, 0), int(system->GetParticles().GetCount()));
        given += system->m_RaycastBudget;
    }
    int remainder = std::max(0, budget - given);
    for (ParticleSystem* system : sharing)
    {
        const int room = int(system->GetParticles().GetCount()) - system->m_RaycastBudget;
        const int take = std::min(std::max(room, 0), remainder);
        system->m_RaycastBudget += take;
        remainder -= take;
    }
}
} // namespace

void ParticleSystem::DistributeRaycastBudget(int budget)
{
    ParticleSchedulingState& s = ParticleScheduling();
    s.sharing.clear();
    for (ParticleSystem* system : s.playing)
        if (system->SetOwnRaycastBudget())
            s.sharing.push_back(system);
    ShareRaycastBudget(s.sharing, budget);
    for (ParticleSystem* system : s.playing)
        system->AdvanceRaycastSkip();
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
    // A system's sub-emitters are set up by its own preparation, which
    // writes their state: with any sub-emitter in the frame no system's
    // job may start before every system is prepared.
    bool subEmitters = false;
    for (size_t i = 0; i < s.playing.size();)
    {
        ParticleSystem* system = s.playing[i];
        if (!ParticleSchedulingActive(*system))
        {
            system->RemoveFromPlayingList();
            continue;
        }
        subEmitters = subEmitters || system->m_SubModule->enabled;
        ++i;
    }
    s.updatePending = true;

    JobScheduler* scheduler = GetJobScheduler();
    // Without workers every system is updated here, in the playing order,
    // once every system is prepared.
    const bool onWorkers = scheduler && scheduler->GetWorkerCount() > 0;
    s.collisionJobs.systems.clear();
    s.otherJobs.systems.clear();
    s.otherJobs.next.store(0, std::memory_order_relaxed);
    s.sharing.clear();
    // A system that casts no rays of the shared budget needs nothing of the
    // others: its job is published soon after it is prepared (with a few
    // others, half as many as there are workers), so the workers step the
    // first systems while this thread prepares the rest.
    const int count = int(s.playing.size());
    s.otherGroup = onWorkers && !subEmitters && count > 0 ? scheduler->ClaimGroup(count) : -1;
    const bool early = s.otherGroup >= 0;
    if (early)
        s.otherJobs.systems.assign(size_t(count), nullptr);
    EarlyParticleJobs earlyJobs{scheduler, s.otherGroup, s.otherJobs,
                                onWorkers ? std::max(1, (scheduler->GetWorkerCount() + 1) / 2) : 1};
    for (ParticleSystem* system : s.playing)
    {
        system->m_State.recordSubEmits = true;
        system->PreUpdate(dt);
        system->m_JobDeltaTime = dt;
        if (!early)
            continue;
        const bool sharing = system->SetOwnRaycastBudget();
        system->AdvanceRaycastSkip();
        if (sharing)
            s.sharing.push_back(system);
        else if (system->m_RaycastBudget > 0)
            s.collisionJobs.systems.push_back(system);
        else
            earlyJobs.Add(system);
    }

    const int budget = ParticleSchedulingBudget();
    if (early)
    {
        ShareRaycastBudget(s.sharing, budget);
        for (ParticleSystem* system : s.sharing)
        {
            if (system->m_RaycastBudget > 0)
                s.collisionJobs.systems.push_back(system);
            else
                earlyJobs.Add(system);
        }
        earlyJobs.Publish();
    }
    else
    {
        DistributeRaycastBudget(budget);
        for (ParticleSystem* system : s.playing)
        {
            if (onWorkers)
                (system->m_RaycastBudget > 0 ? s.collisionJobs : s.otherJobs).systems.push_back(system);
            else
                UpdateJob(system);
        }
        s.otherGroup =
            onWorkers && !s.otherJobs.systems.empty() ? scheduler->ClaimGroup(int(s.otherJobs.systems.size())) : -1;
        PublishParticleJobs(scheduler, s.otherGroup, s.otherJobs);
    }
    s.collisionGroup =
        onWorkers && !s.collisionJobs.systems.empty() ? scheduler->ClaimGroup(int(s.collisionJobs.systems.size())) : -1;
    PublishParticleJobs(scheduler, s.collisionGroup, s.collisionJobs);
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
    // A finish may start other systems (sub-emitters), which join the
    // playing list: the walk goes over the list as it was.
    s.finishing.assign(s.playing.begin(), s.playing.end());
    s.updatePending = false;
    for (ParticleSystem* system : s.finishing)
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
