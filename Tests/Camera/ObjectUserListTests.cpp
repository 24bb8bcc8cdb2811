/*
 * Checks that notices of change and deletion reach the users linked into a list, first on a bare
 * list and then on the one a Mesh owns. The users append to one shared string, so a single
 * comparison shows who was told, what, and in which order. Clearing the string between steps keeps
 * earlier notices out of the next expectation.
 */
#include <string>

#include "Runtime/Camera/ObjectUserList.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Tests/Camera/CameraTestSupport.h"

namespace
{
// A user that writes what it was told into a shared log.
class RecordingUser : public ObjectUser
{
public:
    RecordingUser(std::string& log, char name) : log(log), name(name) {}
    void OnUsedObjectDeleted() override { log += std::string(1, name) + "-deleted "; }
    void OnUsedObjectChanged() override { log += std::string(1, name) + "-changed "; }

    // Held by reference, so the string must be declared before its users and outlive them.
    std::string& log;
    char name;
    ObjectUserNode node{this};
};
} // namespace

TEST(ObjectUserList, NotifyTellsEveryUserInListOrderAndOtherKindsNobody)
{
    std::string log;
    ObjectUserList list;
    ObjectUserList::Notify(list, kObjectUserChanged);
    EXPECT_EQ(log, "") << "empty list";

    RecordingUser a(log, 'a'), b(log, 'b'), c(log, 'c');
    list.Add(a.node);
    list.Add(b.node);
    list.Add(c.node);
    const struct
    {
        int kind;
        const char* expected;
    } cases[] = {{kObjectUserChanged, "a-changed b-changed c-changed "},
                 {kObjectUserDeleted, "a-deleted b-deleted c-deleted "},
                 {2, ""},
                 {-1, ""}};
    // This c hides the user c above; the three users stay linked through all four rounds.
    for (const auto& c : cases)
    {
        log.clear();
        ObjectUserList::Notify(list, c.kind);
        EXPECT_EQ(log, c.expected) << c.kind;
    }

    // A user that goes leaves the list; adding a node again moves it to
    // the end.
    {
        // Destroyed while still linked: no "x-changed" may show up below.
        RecordingUser gone(log, 'x');
        list.Add(gone.node);
    }
    // No removal first: a, b, c becomes b, c, a, with a told once.
    list.Add(a.node);
    log.clear();
    ObjectUserList::Notify(list, kObjectUserChanged);
    EXPECT_EQ(log, "b-changed c-changed a-changed ");
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_FALSE(a.node.IsLinked());
}

class MeshUserTest : public CameraObjectTest
{
};

TEST_F(MeshUserTest, AMeshTellsItsUsersOfChangesAndOfItsDeletion)
{
    std::string log;
    RecordingUser user(log, 'r');
    Mesh* mesh =
        static_cast<Mesh*>(CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemGeometry, kCreateObjectDefault));
    mesh->GetObjectUsers().Add(user.node);
    const Vector3f points[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    mesh->SetVertices(points, 3);
    // Only searched for, so more than one notice passes here; SetBounds below must give exactly
    // one.
    EXPECT_NE(log.find("r-changed"), std::string::npos) << log;
    log.clear();
    mesh->SetBounds(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    EXPECT_EQ(log, "r-changed ");
    log.clear();
    DeleteObject(mesh);
    EXPECT_EQ(log, "r-deleted ");
    EXPECT_FALSE(user.node.IsLinked()) << "the deleted mesh's list lets go of its nodes";
}
