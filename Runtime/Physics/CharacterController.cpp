/*
 * Drives a kit capsule controller from a game object's transform and writes the result of each
 * move back to it. Create builds the kit controller from the serialized fields, and the setters
 * either update it in place or build it again. SimpleMove and ApplyRootMotion work out a
 * displacement and pass it to Move, which gathers touches in one shared hit report, sends them as
 * messages and then stores flags, velocity and position. The shared controller manager has to
 * exist before Create can succeed; without a kit controller, Move returns 0.
 */
#include "Runtime/Physics/CharacterController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Messages/RootMotionData.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Player/Time/TimeManager.h"

IMPLEMENT_OBJECT_SERIALIZE(CharacterController)

namespace
{
// The controller library's memory comes from the C heap, not from the
// engine's labelled allocators.
class ControllerManagerAllocator : public KitUserAllocator
{
public:
    void* Malloc(size_t size) override { return std::malloc(size); }
    void* MallocDebug(size_t size, const char*, int) override { return std::malloc(size); }
    void* Realloc(void* memory, size_t size) override { return std::realloc(memory, size); }
    void Free(void* memory) override { std::free(memory); }
};

// Collects the touches of one move; a controller whose game object has no
// handler of "OnControllerColliderHit" collects none.
class ControllerHitReport : public KitControllerHitReport
{
public:
    int OnShapeHit(const KitControllerShapeHit& hit) override
    {
        // Create stores the component in userData, which makes this cast back valid.
        CharacterController* controller = static_cast<CharacterController*>(hit.controller->userData);
        Korva::GameObject* go = controller ? controller->GetGameObjectPtr() : nullptr;
        if (!go || !go->AnyComponentWillHandle(kControllerColliderHit))
            return 0;
        ControllerHitRecord record;
        record.collider = static_cast<Collider*>(hit.shape->userData);
        record.point = Vector3f(float(hit.worldPos.x), float(hit.worldPos.y), float(hit.worldPos.z));
        record.normal = hit.worldNormal;
        record.motionDirection = hit.direction;
        record.motionLength = hit.length;
        hits.push_back(record);
        // The touch is only recorded here; Move sends the messages after the kit's own move has
        // returned, so no script runs inside it.
        return 0;
    }
    int OnControllerHit(KitController&, KitController&) override { return 0; }

    std::vector<ControllerHitRecord> hits;
};

// Manager and allocator are made and destroyed together, and a null manager is the test for both.
struct ControllerManagerRecord
{
    KitControllerManager* manager = nullptr;
    ControllerManagerAllocator* allocator = nullptr;
    std::vector<KitController*> controllers;
};

ControllerManagerRecord s_ControllerManager;
// One report serves every controller, so Move has to empty it before any handler can start another
// move.
ControllerHitReport s_ControllerHitReport;
ControllerHitConverter s_ControllerHitConverter = nullptr;

const float kControllerPi = 3.1415927f;

void CharacterControllerRootMotion(Object* receiver, int, MessageArgument& data)
{
    CharacterController* controller = static_cast<CharacterController*>(receiver);
    // A message without root motion data is ignored.
    if (RootMotionData* motion = data.GetObject<RootMotionData>())
        controller->ApplyRootMotion(*motion);
}

PhysicsManager* ControllerPhysicsManager()
{
    return GetPhysicsManagerPtr();
}
} // namespace

void CreateCharacterControllerManager()
{
    if (s_ControllerManager.manager)
        return;
    // The manager keeps using this allocator, so it is created first and, at shutdown, deleted
    // only after the manager is released.
    s_ControllerManager.allocator = new ControllerManagerAllocator;
    s_ControllerManager.manager = KitCreateControllerManager(*s_ControllerManager.allocator);
}

void DestroyCharacterControllerManager()
{
    if (!s_ControllerManager.manager)
        return;
    s_ControllerManager.controllers.clear();
    KitReleaseControllerManager(s_ControllerManager.manager);
    s_ControllerManager.manager = nullptr;
    delete s_ControllerManager.allocator;
    s_ControllerManager.allocator = nullptr;
    std::vector<KitController*>().swap(s_ControllerManager.controllers);
}

KitControllerManager* GetCharacterControllerManager()
{
    return s_ControllerManager.manager;
}

void SetControllerHitConverter(ControllerHitConverter converter)
{
    s_ControllerHitConverter = converter;
}

CharacterController::CharacterController(MemLabel label, ObjectCreationMode mode) : Collider(label, mode)
{
    m_DetectCollisions = true;
}

void CharacterController::InitializeClass()
{
    RegisterMessageHandler(GetClassIDStatic(), kAnimatorMoveBuiltin, &CharacterControllerRootMotion,
                           kAnimatorMoveBuiltin.parameterClassID);
}

// Writes the fields only; an existing kit controller keeps its old size until a setter or Create
// passes the new values on.
void CharacterController::Reset()
{
    Collider::Reset();
    m_MinMoveDistance = 0.0f;
    m_SkinWidth = 0.08f;
    m_SlopeLimit = 45.0f;
    m_StepOffset = 0.3f;
    m_Height = 2.0f;
    m_Radius = 0.3f;
    m_Center = Vector3f(0, 0, 0);
    m_VerticalSpeed = 0.0f;
    m_Velocity = Vector3f(0, 0, 0);
    m_GroundedVelocity = Vector3f(0, 0, 0);
    m_CollisionFlags = 0;
}

// Fits the capsule to the object's local bounds. Height is twice the distance from the local
// origin to the top of the box, because m_Center is not moved here: a box centred at y 0.5 with
// extent 1 gives (0.5 + 1) * 2 = 3. Without bounds, the radius is 0.5 and the height 2.
void CharacterController::ResetWithDefaults()
{
    AABB box;
    if (GetGameObjectPtr() && GetLocalAABBForFitting(GetGameObject(), box))
    {
        const Vector3f c = box.m_Center, e = box.m_Extent;
        SetRadius(std::max(c.x + e.x, c.z + e.z));
        SetHeight((c.y + e.y) * 2.0f);
        return;
    }
    SetRadius(0.5f);
    SetHeight(2.0f);
}

float CharacterController::GetScaledRadius() const
{
    const Vector3f s = GetTransform().GetApproximateWorldScale();
    return std::max(std::max(std::fabs(s.x), std::fabs(s.z)) * m_Radius, 1e-5f);
}

// Returns the straight part between the two caps, not the full height. At scale 1, height 2 and
// radius 0.3 give 2 - 0.6 = 1.4. When the caps use up the whole height, as with height 0.5 and
// radius 0.3, the result is 1e-5 and the capsule is almost a sphere.
float CharacterController::GetScaledHeight() const
{
    const Vector3f s = GetTransform().GetApproximateWorldScale();
    const float r = std::max(std::fabs(s.x), std::fabs(s.z)) * m_Radius;
    return std::max(std::max(std::fabs(s.y * m_Height), 1e-5f) - 2.0f * r, 1e-5f);
}

Vector3f CharacterController::GetWorldCenter() const
{
    return GetTransform().TransformPoint(m_Center);
}

// Also serves as the rebuild path for settings that are not changed in place. If the scene,
// manager, game object or transform is missing, it returns before touching an existing controller.
void CharacterController::Create(Rigidbody*)
{
    KitScene* scene = GetPhysicsMainScene();
    KitControllerManager* manager = s_ControllerManager.manager;
    if (!scene || !manager || !GetGameObjectPtr() || !GetGameObjectPtr()->GetTransformPtr())
        return;
    KitCapsuleControllerDesc desc;
    const Vector3f c = GetWorldCenter();
    desc.position.x = c.x;
    desc.position.y = c.y;
    desc.position.z = c.z;
    desc.upDirection = 1;
    // The limit is turned from degrees to radians and given to the kit as a cosine: 45 degrees
    // becomes about 0.7071. Limits between 90 and 270 degrees have a negative cosine and are
    // clamped to 0.
    desc.slopeLimit = std::max(std::cos(m_SlopeLimit / 360.0f * 2.0f * kControllerPi), 0.0f);
    desc.skinWidth = m_SkinWidth;
    desc.stepOffset = m_StepOffset;
    desc.callback = &s_ControllerHitReport;
    desc.interactionMode = 2;
    desc.climbingMode = 1;
    desc.userData = this;
    desc.radius = GetScaledRadius();
    desc.height = GetScaledHeight();
    // The old controller goes before the new one is made. Both pointers are cleared with it, so a
    // failed creation leaves the component without a controller instead of with a stale pointer.
    if (m_Controller)
    {
        manager->ReleaseController(*m_Controller);
        m_Controller = nullptr;
        m_Shape = nullptr;
    }
    m_Controller = manager->CreateController(*scene, desc);
    if (!m_Controller)
    {
        ErrorStringObject("Could not create the character controller: its settings are not valid.", GetInstanceID());
        return;
    }
    m_Shape = m_Controller->GetShape();
    // The hit report reads a shape's userData as its collider, so this shape needs its owner set
    // as well.
    m_Shape->userData = this;
    m_Shape->SetGroup(GetGameObject().GetLayer());
    m_Controller->SetCollision(m_DetectCollisions);
    MessageInterestChanged(GetGameObject().GetSupportedMessages());
}

// With the manager already gone, only the pointers are dropped. Move checks m_Controller after
// each message to notice a release made by a handler.
void CharacterController::ReleaseShape()
{
    if (m_Controller && s_ControllerManager.manager)
        s_ControllerManager.manager->ReleaseController(*m_Controller);
    m_Controller = nullptr;
    m_Shape = nullptr;
}

void CharacterController::PostLoad(int mode)
{
    // An object that is inactive in the hierarchy gets no kit controller at load.
    if (GetGameObjectPtr() && GetGameObject().IsActiveInHierarchy())
        Create(nullptr);
    Collider::PostLoad(mode);
}

void CharacterController::SetIsTrigger(bool trigger)
{
    if (trigger)
        ErrorStringObject("A Character Controller cannot be a trigger.", GetInstanceID());
    // The flag ends up false whatever was asked for; only a request for true logs an error.
    m_IsTrigger = false;
}

// Carries outside transform changes over to the kit controller. A position change is a teleport,
// not a move: it sweeps nothing, reports no touches and drops the built-up falling speed. Move
// switches this callback off around its own transform write for that reason.
void CharacterController::OnTransformChanged(int flags)
{
    if (!m_Controller)
        return;
    if (flags & kColliderScaleChanged)
        ScaleChanged();
    if (flags & kColliderPositionChanged)
    {
        const Vector3f c = GetWorldCenter();
        KitExtendedVec3 p;
        p.x = c.x;
        p.y = c.y;
        p.z = c.z;
        m_Controller->SetPosition(p);
        m_VerticalSpeed = 0.0f;
    }
}

void CharacterController::ScaleChanged()
{
    if (!m_Controller)
        return;
    m_Controller->SetRadius(GetScaledRadius());
    m_Controller->SetHeight(GetScaledHeight());
}

AABB CharacterController::GetBounds()
{
    if (!m_Shape)
        return Collider::GetBounds();
    const Vector3f c = GetWorldCenter();
    const float h = GetScaledHeight() * 0.5f, r = GetScaledRadius();
    // The half height adds one cap radius to half the straight part: 1.4 / 2 + 0.3 = 1.0, which
    // matches a full height of 2.
    return AABB(c, Vector3f(r, h + r, r));
}

void CharacterController::SetRadius(float radius)
{
    m_Radius = radius;
    if (m_Controller)
    {
        // The straight part depends on the radius, so both sizes are sent. Raising the radius from
        // 0.3 to 0.5 at height 2 shortens it from 1.4 to 1.0.
        m_Controller->SetRadius(GetScaledRadius());
        m_Controller->SetHeight(GetScaledHeight());
    }
}

void CharacterController::SetHeight(float height)
{
    m_Height = height;
    if (m_Controller)
    {
        m_Controller->SetRadius(GetScaledRadius());
        m_Controller->SetHeight(GetScaledHeight());
    }
}

void CharacterController::SetSlopeLimit(float limit)
{
    // A limit that is not a number or infinite has no cosine the kit can
    // test a slope against: the kit controller made from it would be refused
    // and the character would stop moving. The previous limit stays.
    if (!std::isfinite(limit))
    {
        char message[160];
        std::snprintf(message, sizeof(message),
                      "CharacterController slopeLimit must be a finite number (%f); the limit stays %f.", limit,
                      m_SlopeLimit);
        WarningStringObject(message, GetInstanceID());
        return;
    }
    m_SlopeLimit = limit;
    // The slope limit reaches the kit through the creation settings, so a live controller is
    // rebuilt; one that does not exist yet picks the value up in Create.
    if (m_Controller)
        Create(nullptr);
}

void CharacterController::SetStepOffset(float offset)
{
    m_StepOffset = offset;
    if (m_Controller)
        m_Controller->SetStepOffset(offset);
}

void CharacterController::SetCenter(const Vector3f& center)
{
    m_Center = center;
    // Rebuilding places the capsule at the new world centre, since Create derives its position
    // from m_Center.
    if (m_Controller)
        Create(nullptr);
}

void CharacterController::SetDetectCollisions(bool detect)
{
    m_DetectCollisions = detect;
    if (m_Controller)
        m_Controller->SetCollision(detect);
}

// Runs in a fixed order: kit move, touch messages, stored state, transform. Handlers that read the
// flags, velocity or transform therefore still see the values from before this move.
int CharacterController::Move(const Vector3f& displacement)
{
    KitControllerManager* manager = s_ControllerManager.manager;
    if (!m_Controller || !manager)
        return 0;
    const Vector3f p0 = m_Controller->GetDebugPosition();
    manager->ReportSceneChanged();
    PhysicsManager* physics = ControllerPhysicsManager();
    // The layer's collision mask picks what the move can hit; without a physics manager all 32
    // bits are set and no layer is filtered out.
    const uint32_t groups = physics ? physics->GetLayerCollisionMask(int(GetGameObject().GetLayer())) : 0xFFFFFFFFu;
    const int flags = int(m_Controller->Move(displacement, groups, m_MinMoveDistance, 1.0f));

    const bool wasForbidden = IsImmediateDestroyForbidden();
    // Handlers may try to destroy objects that this loop and the remaining records still point to.
    // The former setting is saved and put back on both ways out, so nested moves restore it
    // correctly.
    SetImmediateDestroyForbidden(true);
    std::vector<ControllerHitRecord> hits;
    // Swapping leaves the shared report empty, so a move started by a handler collects its own
    // touches and cannot change the list being walked.
    hits.swap(s_ControllerHitReport.hits);
    for (const ControllerHitRecord& hit : hits)
    {
        MessageArgument argument(kScriptObjectParameter, 0);
        argument.scriptObject = s_ControllerHitConverter ? s_ControllerHitConverter(*this, hit) : nullptr;
        GetGameObject().SendMessageToComponents(kControllerColliderHit, argument);
        if (!m_Controller)
        {
            // A script disabled or destroyed the controller: the move ends
            // here and leaves the stored state alone.
            SetImmediateDestroyForbidden(wasForbidden);
            return flags;
        }
    }
    SetImmediateDestroyForbidden(wasForbidden);

    m_CollisionFlags = flags;
    // Landing ends the fall, so gravity starts from zero again next time; an upward speed is kept.
    if ((flags & kKitControllerDown) && m_VerticalSpeed < 0)
        m_VerticalSpeed = 0.0f;
    const KitExtendedVec3& filtered = m_Controller->GetFilteredPosition();
    const Vector3f p1(float(filtered.x), float(filtered.y), float(filtered.z));
    TimeManager* time = GetTimeManagerPtr();
    // Velocity comes from the distance really covered, not the one requested: 0.1 units in a 0.02
    // second frame gives 5 units per second. Without a time manager it is zero.
    m_Velocity = (p1 - p0) * (time ? time->GetInvDeltaTime() : 0.0f);

    // Our own transform write must not teleport the controller back; other
    // components of the game object still hear of the change.
    MessageHandlerTable* table = GetMessageHandlerTable();
    // The bit is cleared only if the class has this callback, and set again right after the write.
    // Left cleared, later outside transform changes would not reach OnTransformChanged.
    const bool handled = table && table->HasMessageCallback(kTransformChanged.messageID, GetClassIDStatic());
    if (table && handled)
        table->SetSupportedMessageBit(kTransformChanged.messageID, GetClassIDStatic(), false);
    // The kit tracks the capsule's centre, so the transform is placed to bring m_Center, not its
    // origin, to p1.
    GetTransform().MoveLocalPointTo(p1, m_Center);
    if (table && handled)
        table->SetSupportedMessageBit(kTransformChanged.messageID, GetClassIDStatic(), true);
    return flags;
}

bool CharacterController::SimpleMove(const Vector3f& speed)
{
    TimeManager* time = GetTimeManagerPtr();
    const float dt = time ? time->GetDeltaTime() : 0.0f;
    PhysicsManager* physics = ControllerPhysicsManager();
    const Vector3f g = physics ? physics->GetGravity() : Vector3f(0, -9.81f, 0);
    // Gravity adds up over calls until Move reports ground. From rest, with -9.81 and a 0.02
    // second frame, the speed becomes -0.1962 and the vertical step about -0.0039.
    m_VerticalSpeed += g.y * dt;
    Vector3f v;
    // These flags come from the previous move. On the ground the requested x and z are used and
    // remembered; in the air the request is ignored and the last grounded x and z carry on.
    if (m_CollisionFlags & kKitControllerDown)
    {
        v = Vector3f(speed.x, m_VerticalSpeed, speed.z);
        m_GroundedVelocity = v;
    }
    else
        v = Vector3f(m_GroundedVelocity.x, m_VerticalSpeed, m_GroundedVelocity.z);
    Move(v * dt);
    return (m_CollisionFlags & kKitControllerDown) != 0;
}

// Moves by an animation's displacement, mixing its vertical part with gravity. A disabled
// controller returns without setting didApply, so the sender can tell that the motion was not
// used.
void CharacterController::ApplyRootMotion(RootMotionData& motion)
{
    if (!m_Enabled)
        return;
    TimeManager* time = GetTimeManagerPtr();
    const float dt = time ? time->GetDeltaTime() : 0.0f;
    PhysicsManager* physics = ControllerPhysicsManager();
    const Vector3f g = physics ? physics->GetGravity() : Vector3f(0, -9.81f, 0);
    m_VerticalSpeed += g.y * dt;
    const float w = std::min(std::max(motion.gravityWeight, 0.0f), 1.0f);
    Vector3f d = motion.deltaPosition;
    // The clamped weight blends falling with the animated height. With weight 0.5, vertical speed
    // -1, a 0.02 second frame and an animated rise of 0.1, y is -0.01 + 0.05 = 0.04.
    d.y = w * m_VerticalSpeed * dt + (1.0f - w) * motion.deltaPosition.y;
    Move(d);
    GetTransform().SetRotationUnnormalized(motion.targetRotation);
    motion.didApply = true;
}
