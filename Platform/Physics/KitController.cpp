#include "Platform/Physics/KitController.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace
{
// Each pass of a move meets at most this many obstacles before it gives up
// the rest of its motion.
const int kKitControllerMaxIterations = 6;
// How far short of the swept contact the capsule stops, so that the next
// sweep starts clear of it.
const float kKitControllerContactOffset = 1e-3f;

bool KitControllerFinite(float f)
{
    return std::isfinite(f);
}

bool KitControllerFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float KitControllerLength(const Vector3f& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

float KitControllerDot(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

enum
{
    kKitPassUp = 0,
    kKitPassSide = 1,
    kKitPassDown = 2,
};
} // namespace

bool KitCapsuleControllerDesc::IsValid() const
{
    return KitControllerFinite(slopeLimit) && slopeLimit >= 0 && KitControllerFinite(stepOffset) && stepOffset >= 0 &&
           KitControllerFinite(skinWidth) && skinWidth >= 0 && KitControllerFinite(radius) && radius > 0 &&
           KitControllerFinite(height) && height > 0 && std::isfinite(position.x) && std::isfinite(position.y) &&
           std::isfinite(position.z);
}

KitController::KitController(KitControllerManager& manager, KitScene& scene, const KitCapsuleControllerDesc& desc,
                             KitActor* actor)
    : userData(desc.userData), m_Manager(&manager), m_Scene(&scene), m_Actor(actor), m_Desc(desc),
      m_Position(desc.position)
{
}

KitShape* KitController::GetShape() const
{
    return m_Actor && m_Actor->GetShapeCount() > 0 ? m_Actor->GetShape(0) : nullptr;
}

Vector3f KitController::GetDebugPosition() const
{
    return Vector3f(float(m_Position.x), float(m_Position.y), float(m_Position.z));
}

void KitController::UpdateActorPose()
{
    KitPose pose;
    pose.position = GetDebugPosition();
    m_Actor->SetGlobalPose(pose);
}

bool KitController::SetPosition(const KitExtendedVec3& position)
{
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
        return false;
    m_Position = position;
    UpdateActorPose();
    return true;
}

bool KitController::SetRadius(float radius)
{
    if (!KitControllerFinite(radius) || !(radius > 0))
        return false;
    m_Desc.radius = radius;
    if (KitShape* shape = GetShape())
        shape->SetRadius(radius);
    return true;
}

bool KitController::SetHeight(float height)
{
    if (!KitControllerFinite(height) || !(height > 0))
        return false;
    m_Desc.height = height;
    if (KitShape* shape = GetShape())
        shape->SetHeight(height);
    return true;
}

void KitController::SetStepOffset(float offset)
{
    if (KitControllerFinite(offset) && offset >= 0)
        m_Desc.stepOffset = offset;
}

void KitController::SetCollision(bool enabled)
{
    m_Collision = enabled;
    m_Actor->SetCollisionsDisabled(!enabled);
}

// Sweeps the capsule, grown by the skin width, along disp and slides along
// what it meets. A contact no higher than the step offset plus the skin
// width above the grown capsule's foot, on a surface that can be walked on
// there, is a step's edge; the side pass treats a surface too steep to walk,
// or a contact above a step's height, as an upright wall, so that neither
// can be climbed by sliding. The down pass
// stops on the first surface it can stand on (walkable, or a step's edge)
// and slides down steeper ones.
uint32_t KitController::SlidePass(Vector3f& position, const Vector3f& disp, uint32_t groups, int pass, float footY,
                                  bool* standable)
{
    uint32_t flags = 0;
    Vector3f remaining = disp;
    KitShape* own = GetShape();
    const float halfHeight = m_Desc.height * 0.5f;
    const float radius = m_Desc.radius + m_Desc.skinWidth;
    const float stepHeight = m_Desc.stepOffset + m_Desc.skinWidth;
    for (int iteration = 0; iteration < kKitControllerMaxIterations; ++iteration)
    {
        const float length = KitControllerLength(remaining);
        if (length < 1e-6f)
            break;
        const Vector3f dir = remaining / length;
        m_Hits.clear();
        if (groups)
            m_Scene->CapsuleSweep(position - Vector3f(0, halfHeight, 0), position + Vector3f(0, halfHeight, 0), radius,
                                  remaining, groups, std::numeric_limits<size_t>::max(), m_Hits, m_Actor);
        const KitRaycastHit* nearest = nullptr;
        for (const KitRaycastHit& h : m_Hits)
        {
            if (h.shape == own || !h.shape || h.shape->IsTrigger())
                continue;
            // Surfaces the motion leaves or runs along do not stop it.
            if (KitControllerDot(h.normal, dir) > -1e-4f)
                continue;
            if (!nearest || h.distance < nearest->distance)
                nearest = &h;
        }
        if (!nearest)
        {
            position = position + remaining;
            break;
        }
        const KitRaycastHit hit = *nearest;
        const float travel = std::max(length * hit.distance - kKitControllerContactOffset, 0.0f);
        position = position + dir * travel;

        KitControllerShapeHit report;
        report.controller = this;
        report.shape = hit.shape;
        report.worldPos.x = hit.point.x;
        report.worldPos.y = hit.point.y;
        report.worldPos.z = hit.point.z;
        report.worldNormal = hit.normal;
        report.direction = dir;
        report.length = length;
        m_Pending.push_back(report);

        const bool walkable = hit.normal.y > 0 && hit.normal.y >= m_Desc.slopeLimit;
        // A rounded contact low enough to be a step only counts as one where
        // the obstacle's own surface there can be walked on: the edge of a
        // step does, a slope too steep to walk does not, however low.
        const bool stepEdge = !walkable && pass == kKitPassDown && hit.normal.y > 0 &&
                              hit.point.y <= footY + stepHeight && WalkableBeneath(hit, stepHeight);
        Vector3f normal = hit.normal;
        Vector3f rest = remaining - dir * travel;
        if (pass == kKitPassUp)
            flags |= kKitControllerUp;
        else if (pass == kKitPassDown)
        {
            if (hit.normal.y > 0)
                flags |= kKitControllerDown;
            if (standable && iteration == 0)
                *standable = walkable || stepEdge;
            if (walkable || stepEdge)
                break;
        }
        else if (!walkable || hit.point.y > footY + stepHeight)
        {
            flags |= kKitControllerSides;
            normal.y = 0;
            const float n = KitControllerLength(normal);
            if (n < 1e-5f)
                break;
            normal = normal / n;
        }
        rest = rest - normal * KitControllerDot(rest, normal);
        // A slide that turns back against the original motion has nowhere
        // left to go.
        if (KitControllerDot(rest, disp) <= 0)
            break;
        remaining = rest;
    }
    return flags;
}

// Casts down onto the touched shape just inside the contact, from a step's
// height above it, and tells whether the face met there is walkable. A
// surface so steep that the ray starts inside the shape is not.
bool KitController::WalkableBeneath(const KitRaycastHit& hit, float stepHeight) const
{
    const float inward = 0.05f;
    Vector3f across(-hit.normal.x, 0, -hit.normal.z);
    const float n = KitControllerLength(across);
    across = n > 1e-5f ? across * (inward / n) : Vector3f(0, 0, 0);
    const Vector3f from = hit.point + across + Vector3f(0, stepHeight, 0);
    KitRaycastHit below;
    return hit.shape->Raycast(from, Vector3f(0, -1, 0), 2 * stepHeight, below) && below.normal.y > 0 &&
           below.normal.y >= m_Desc.slopeLimit;
}

// Up (the rise asked for, and the step height when the move goes sideways
// and may climb), sideways, then down again by what the climb added and by
// the fall asked for. stepFailed tells that the climb ended on something
// the character cannot stand on.
uint32_t KitController::MoveOnce(Vector3f& position, const Vector3f& disp, uint32_t groups, bool climb,
                                 bool& stepFailed)
{
    const float startY = position.y;
    const float footY = startY - m_Desc.height * 0.5f - m_Desc.radius - m_Desc.skinWidth;
    const Vector3f side(disp.x, 0, disp.z);
    const bool moveSideways = KitControllerLength(side) > 1e-6f;
    const float rise = std::max(disp.y, 0.0f);
    const float stepUp = moveSideways && climb ? m_Desc.stepOffset + m_Desc.skinWidth : 0.0f;
    uint32_t flags = 0;
    if (rise + stepUp > 0)
        flags |= SlidePass(position, Vector3f(0, rise + stepUp, 0), groups, kKitPassUp, footY, nullptr);
    const float raised = position.y - startY;
    if (moveSideways)
        flags |= SlidePass(position, side, groups, kKitPassSide, footY, nullptr);
    const float stepPart = std::max(raised - rise, 0.0f);
    const float drop = stepPart - std::min(disp.y, 0.0f);
    bool standable = true;
    if (drop > 0)
        flags |= SlidePass(position, Vector3f(0, -drop, 0), groups, kKitPassDown, footY, &standable);
    stepFailed = stepPart > 0 && !standable;
    return flags;
}

uint32_t KitController::Move(const Vector3f& disp, uint32_t activeGroups, float minDist, float sharpness)
{
    (void)sharpness;
    if (!KitControllerFinite(disp) || KitControllerLength(disp) < minDist)
        return 0;
    const uint32_t groups = m_Collision ? activeGroups : 0u;
    const Vector3f start = GetDebugPosition();
    Vector3f position = start;
    m_Pending.clear();
    bool stepFailed = false;
    uint32_t flags = MoveOnce(position, disp, groups, true, stepFailed);
    if (stepFailed)
    {
        // The climb led onto an edge or slope the character cannot stand
        // on: the move goes again without climbing.
        position = start;
        m_Pending.clear();
        flags = MoveOnce(position, disp, groups, false, stepFailed);
    }
    m_Position.x = position.x;
    m_Position.y = position.y;
    m_Position.z = position.z;
    UpdateActorPose();
    std::vector<KitControllerShapeHit> pending;
    pending.swap(m_Pending);
    if (m_Desc.callback)
        for (const KitControllerShapeHit& hit : pending)
        {
            if (KitController* other = m_Manager->FindControllerOfShape(hit.shape))
                m_Desc.callback->OnControllerHit(*this, *other);
            else
                m_Desc.callback->OnShapeHit(hit);
        }
    pending.clear();
    pending.swap(m_Pending);
    return flags;
}

KitControllerManager::KitControllerManager(KitUserAllocator& allocator) : m_Allocator(&allocator) {}

KitControllerManager::~KitControllerManager()
{
    while (!m_Controllers.empty())
        ReleaseController(*m_Controllers.back());
}

KitController* KitControllerManager::CreateController(KitScene& scene, const KitCapsuleControllerDesc& desc)
{
    if (!desc.IsValid())
        return nullptr;
    KitShapeDesc shape;
    shape.type = kKitShapeCapsule;
    shape.radius = desc.radius;
    shape.height = desc.height;
    KitPose pose;
    pose.position = Vector3f(float(desc.position.x), float(desc.position.y), float(desc.position.z));
    KitActor* actor = scene.CreateActor(pose, {shape}, nullptr);
    if (!actor)
        return nullptr;
    void* memory = m_Allocator->Malloc(sizeof(KitController));
    if (!memory)
    {
        scene.ReleaseActor(*actor);
        return nullptr;
    }
    KitController* controller = new (memory) KitController(*this, scene, desc, actor);
    actor->userData = nullptr;
    m_Controllers.push_back(controller);
    return controller;
}

void KitControllerManager::ReleaseController(KitController& controller)
{
    auto it = std::find(m_Controllers.begin(), m_Controllers.end(), &controller);
    if (it == m_Controllers.end())
        return;
    m_Controllers.erase(it);
    controller.m_Scene->ReleaseActor(*controller.m_Actor);
    controller.~KitController();
    m_Allocator->Free(&controller);
}

KitController* KitControllerManager::FindControllerOfShape(const KitShape* shape) const
{
    if (!shape)
        return nullptr;
    for (KitController* c : m_Controllers)
        if (c->GetShape() == shape)
            return c;
    return nullptr;
}

KitControllerManager* KitCreateControllerManager(KitUserAllocator& allocator)
{
    void* memory = allocator.Malloc(sizeof(KitControllerManager));
    return memory ? new (memory) KitControllerManager(allocator) : nullptr;
}

void KitReleaseControllerManager(KitControllerManager* manager)
{
    if (!manager)
        return;
    KitUserAllocator& allocator = manager->GetAllocator();
    manager->~KitControllerManager();
    allocator.Free(manager);
}
