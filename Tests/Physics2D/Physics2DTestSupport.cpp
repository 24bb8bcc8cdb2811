/*
 * Gives the 2D physics tests a running engine, a fixture that builds small scenes, and a component
 * that writes down the messages its game object receives. SetUp starts the engine if needed and
 * empties the shared lists. A test then makes objects, attaches recorders and steps the
 * simulation, and Receive fills the lists while messages are dispatched. The lists and the engine
 * outlive a single test, so TearDown destroys what the fixture made and puts the physics settings
 * back.
 */
#include "Tests/Physics2D/Physics2DTestSupport.h"

#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Geometry/GeometryClassRegistration.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Player/Startup/PlayerClassRegistration.h"

namespace
{
std::string Physics2DNameOf(Korva::Component* c)
{
    // A null component and one without a game object both give "-", so callers can pass a collider
    // or body unchecked.
    return c && c->GetGameObjectPtr() ? c->GetGameObject().GetName() : "-";
}

// Records the 2D messages its game object receives; collision messages are
// read as a script would see them.
class Physics2DRecorder : public Korva::Component
{
    DECLARE_OBJECT_CLASS(Physics2DRecorder, Korva::Component, 226, "Physics2DMessageRecorder", false)
public:
    Physics2DRecorder(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}
    void WriteBinary(BinaryStreamWriter&) override {}
    void ReadBinary(BinaryStreamReader&) override {}
    void RemapReferences(ReferenceRemapper&) override {}
    void DescribeFields(TypeTreeBuilder&) override {}

    // Static because the handler table stores a plain function pointer. The cast holds because
    // InitializeClass registers this function under the recorder's own class ID.
    static void Receive(Object* receiver, int messageID, MessageArgument& data)
    {
        Physics2DRecorder* self = static_cast<Physics2DRecorder*>(receiver);
        const std::string me = self->GetGameObject().GetName();
        const std::string message = GetMessageHandlerTable()->MessageIDToName(messageID);
        std::string other;
        // The parameter type picks the reading: a collision message carries a whole
        // Collision2DRecord, the other kind only a component, of which just the object name is
        // kept.
        if (data.type == kCollision2DParameter)
        {
            const Collision2DRecord& r = *data.GetObject<Collision2DRecord>();
            // The receiving side's view: the other side's collider and body.
            Collider2D* otherCollider = r.flipped ? r.colliderB : r.colliderA;
            Collider2D* ownCollider = r.flipped ? r.colliderA : r.colliderB;
            Rigidbody2D* otherBody = r.flipped ? r.rigidbodyB : r.rigidbodyA;
            // Vectors are stored once per contact pair and turned round for the flipped side: a
            // normal of (0, 1) is logged as (0, -1) when r.flipped is set.
            const float sign = r.flipped ? -1.0f : 1.0f;
            SeenCollision2D seen;
            seen.receiver = me;
            seen.message = message;
            seen.otherCollider = Physics2DNameOf(otherCollider);
            // "null" means that the other collider has no rigidbody, as with an object from
            // Ground. "-" would mean a body without a game object.
            seen.otherRigidbody = otherBody ? Physics2DNameOf(otherBody) : "null";
            seen.contactOther = Physics2DNameOf(otherCollider);
            seen.contactSelf = Physics2DNameOf(ownCollider);
            seen.normal = Vector2f(r.normal.x * sign, r.normal.y * sign);
            seen.relativeVelocity = Vector2f(r.relativeVelocity.x * sign, r.relativeVelocity.y * sign);
            seen.points = r.pointCount;
            Physics2DSeenCollisions().push_back(seen);
            other = seen.otherCollider;
        }
        else
            other = Physics2DNameOf(data.GetObject<Korva::Component>());
        // For a box landing on the ground the entry reads "Box:OnCollisionEnter2D:Ground". Both
        // message kinds are logged here, in order of arrival, so the log also shows how they
        // interleave.
        Physics2DMessageLog().push_back(me + ":" + message + ":" + other);
        // The match is by object name, so each recorder whose object bears that name reacts.
        if (message == "OnCollisionEnter2D" && me == Physics2DDestroyOnEnter())
            if (Collider2D* own = static_cast<Collider2D*>(
                    self->GetGameObject().FindComponentDerivedFrom(Collider2D::GetClassIDStatic())))
            {
                // Immediate destruction is refused during the report; the
                // script's deferred destruction runs after the step.
                EXPECT_FALSE(DestroyObjectChecked(own, true));
                // The ID is queued rather than the pointer, because the collider may be gone by
                // the time the queue is run.
                Physics2DPendingDestroys().push_back(own->GetInstanceID());
            }
    }
    static void InitializeClass()
    {
        // The parameter class comes from each message record, so trigger and collision messages
        // can share one handler, which tells them apart by data.type.
        for (const MessageRecord* m : {&kTriggerEnter2D, &kTriggerStay2D, &kTriggerExit2D, &kCollisionEnter2D,
                                       &kCollisionStay2D, &kCollisionExit2D})
            RegisterMessageHandler(GetClassIDStatic(), *m, &Receive, m->parameterClassID);
    }
};
} // namespace

std::vector<std::string>& Physics2DLogLines()
{
    // A function-local static is built on first use and lives until the process ends. The same
    // list therefore serves each test, and SetUp has to clear it.
    static std::vector<std::string> lines;
    return lines;
}

namespace
{
void Physics2DObserveLog(const char* text, int, const char*, int, int, int, int)
{
    Physics2DLogLines().push_back(text ? text : "");
}
} // namespace

std::vector<std::string>& Physics2DMessageLog()
{
    static std::vector<std::string> log;
    return log;
}

std::vector<SeenCollision2D>& Physics2DSeenCollisions()
{
    static std::vector<SeenCollision2D> seen;
    return seen;
}

std::vector<int32_t>& Physics2DPendingDestroys()
{
    static std::vector<int32_t> ids;
    return ids;
}

void Physics2DRunPendingDestroys()
{
    // Each ID is looked up afresh. One whose object no longer exists is skipped, so a collider
    // queued by two enter messages does no harm the second time.
    for (int32_t id : Physics2DPendingDestroys())
        if (Object* o = FindObjectLocked(id))
            DestroyObjectChecked(o, true);
    Physics2DPendingDestroys().clear();
}

std::string& Physics2DDestroyOnEnter()
{
    static std::string name;
    return name;
}

void StartPhysics2DEngine()
{
    // Class registration is process-wide, while SetUp calls this before each test; the flag turns
    // later calls into no-ops.
    static bool started = false;
    if (started)
        return;
    started = true;
    RecordMainThread();
    ObjectModelStaticInitialize();
    RegisterPlayerClassModule();
    RegisterGeometryClassModule();
    RegisterPhysics2DModule();
    RecordAllClassEntries();
    // The recorder belongs to no engine module, so it is registered by hand. This must come before
    // InitializeRecordedClasses, which works on the classes registered so far.
    RegisterClassCallbacks(Physics2DRecorder::GetClassIDStatic(), &Physics2DRecorder::RegisterClassInfo,
                           &Physics2DRecorder::InitializeClass, nullptr, nullptr);
    InitializeRecordedClasses();
    // The settings object is created by class ID, so the classes must be ready first. It is
    // installed as a manager before InitializePhysics2D runs.
    Object* settings =
        CreateObjectFromClassID(Physics2DSettings::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault);
    settings->Reset();
    SetGameManagerAtIndex(kPhysics2DSettings, settings);
    InitializePhysics2D();
}

void Physics2DFixture::SetUp()
{
    StartPhysics2DEngine();
    Physics2DMessageLog().clear();
    Physics2DSeenCollisions().clear();
    Physics2DDestroyOnEnter().clear();
    Physics2DPendingDestroys().clear();
    Physics2DLogLines().clear();
    // Installed last, so lines logged while the engine starts do not count as the test's own.
    SetLogEntryObserver(&Physics2DObserveLog);
}

void Physics2DFixture::TearDown()
{
    SetLogEntryObserver(nullptr);
    // Objects are found by ID, since a test may already have destroyed some of them.
    for (int32_t id : made)
        if (Korva::GameObject* go = CastToClass<Korva::GameObject>(FindObjectLocked(id)))
            DestroyObjectChecked(go, false);
    made.clear();
    Physics2DSettings* settings = GetPhysics2DSettings();
    settings->Reset();
    settings->SetRaycastsHitTriggers(true);
    // Clears the ignore flag for each ordered pair of the 32 layers, so a test that switched off a
    // layer pair does not affect the next.
    for (int a = 0; a < 32; ++a)
        for (int b = 0; b < 32; ++b)
            settings->IgnoreLayerCollision(a, b, false);
    settings->PostLoad(0);
    // The listener state is process-wide, so it is cleared once the objects are gone.
    GetPhysics2DState().listener.Clear();
}

Korva::GameObject& Physics2DFixture::Make(const char* name, const Vector3f& position, Transform* parent)
{
    // The nullptr ends the variable-length list of component names.
    Korva::GameObject* go = CreateGameObjectWithComponents(name, "Transform", nullptr);
    made.push_back(go->GetInstanceID());
    Transform& t = *static_cast<Transform*>(go->GetTransformPtr());
    // The parent is set before the position, so reparenting cannot disturb the position asked for.
    if (parent)
        t.Reparent(parent);
    t.SetPosition(position);
    return *go;
}

Object* Physics2DFixture::AddByID(Korva::GameObject& go, int classID)
{
    return AddComponentByClassID(go, classID, nullptr, nullptr);
}

void Physics2DFixture::Record(Korva::GameObject& go)
{
    AddByID(go, Physics2DRecorder::GetClassIDStatic());
}

// Steps do not run the queued destructions; a test calls Physics2DRunPendingDestroys itself
// afterwards. Zero or a negative n does nothing.
void Physics2DFixture::Steps(int n)
{
    for (int i = 0; i < n; ++i)
        GetPhysics2DManager()->FixedUpdate();
}

Korva::GameObject& Physics2DFixture::Ground(float y)
{
    Korva::GameObject& ground = Make("Ground", Vector3f(0, y, 0));
    EdgeCollider2D& edge = Add<EdgeCollider2D>(ground);
    // The points are relative to the object, giving a 100 unit wide edge centred on x = 0 at
    // height y. Objects that drift beyond 50 units either way have nothing beneath them.
    const Vector2f points[] = {Vector2f(-50, 0), Vector2f(50, 0)};
    edge.SetPoints(points, 2);
    return ground;
}

Korva::GameObject& Physics2DFixture::Box(const char* name, const Vector3f& position, bool body)
{
    Korva::GameObject& go = Make(name, position);
    // The body goes on before the collider, so it is already present when the collider is added.
    if (body)
        Add<Rigidbody2D>(go);
    Add<BoxCollider2D>(go);
    return go;
}
