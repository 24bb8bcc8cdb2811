/*
 * Supplies what the transform tests share: registration of the test components, the recording of
 * change messages, the fixture and tolerant comparisons. Static initialisation hands
 * RecordTransformTestClasses to the test class recorder; the callbacks it registers include
 * InitializeClass, which ties OnTransformChanged to kTransformChanged for listeners. Their
 * messages then collect in one static list, which the fixture clears around each test.
 */
#include "Tests/Core/Transform/TransformTestSupport.h"

#include <cmath>
#include <sstream>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Messages/MessageHandler.h"

std::vector<std::pair<std::string, int>> TransformListener::s_Received;

namespace
{
void OnTransformChanged(Object* receiver, int, MessageArgument& data)
{
    // The handler is registered for this class id alone, which makes the cast valid.
    TransformListener* self = static_cast<TransformListener*>(receiver);
    Korva::GameObject* go = self->GetGameObjectPtr();
    // A listener without a game object is recorded under an empty name.
    TransformListener::s_Received.emplace_back(go ? go->GetName() : "", int(data.value));
}

void RecordTransformTestClasses()
{
    RegisterClassCallbacks(TransformListener::GetClassIDStatic(), &TransformListener::RegisterClassInfo,
                           &TransformListener::InitializeClass, nullptr, nullptr);
    // With no initialise callback the class registers no handler, which keeps its game objects
    // unflagged for change messages.
    RegisterClassCallbacks(QuietComponent::GetClassIDStatic(), &QuietComponent::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(ReparentOnDeactivate::GetClassIDStatic(), &ReparentOnDeactivate::RegisterClassInfo, nullptr,
                           nullptr, nullptr);
}
// Exists for the side effect of its initialiser.
const bool kTransformTestClassesRecorded = AddTestClassRecorder(&RecordTransformTestClasses);
} // namespace

void TransformListener::InitializeClass()
{
    RegisterMessageHandler(GetClassIDStatic(), kTransformChanged, &OnTransformChanged, kIntParameter);
}

// Keeps the outcome instead of asserting, so a test can check afterwards whether the move was
// allowed. A null target asks to become a root.
void ReparentOnDeactivate::Deactivate(int)
{
    Transform* own = static_cast<Transform*>(GetGameObject().GetTransformPtr());
    ++m_Attempts;
    m_LastResult = own->Reparent(m_Target);
}

void TransformTest::SetUp()
{
    ObjectModelTest::SetUp();
    TransformListener::s_Received.clear();
}

void TransformTest::TearDown()
{
    // The base destroys the objects first; clearing afterwards also drops anything recorded
    // meanwhile.
    ObjectModelTest::TearDown();
    TransformListener::s_Received.clear();
}

Transform* TransformTest::MakeChild(const char* name, Transform* father)
{
    Transform* t = TransformOf(*MakeGameObject(name));
    // EXPECT rather than ASSERT, because ASSERT returns void and cannot be used in a function with
    // a result. After a failure the transform is still returned.
    EXPECT_TRUE(t->Reparent(father));
    return t;
}

::testing::AssertionResult MatrixNear(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance)
{
    // The negated comparison makes a NaN fail, which a plain greater-than test would let through.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a[i] - b[i]) <= tolerance))
        {
            std::ostringstream s;
            s << "element " << i << ": " << a[i] << " vs " << b[i];
            return ::testing::AssertionFailure() << s.str();
        }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult VectorNear(const Vector3f& a, const Vector3f& b, float tolerance)
{
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}

::testing::AssertionResult RotationNear(const Quaternionf& a, const Quaternionf& b, float tolerance)
{
    // For unit quaternions the dot product is the cosine of half the angle between them, and its
    // absolute value treats q and -q alike. The tolerance applies to that cosine: 0.0001 allows
    // about 1.6 degrees.
    if (std::fabs(std::fabs(Dot(a, b)) - 1.0f) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}
