#include <memory>

#include "Platform/Occlusion/OcclusionCulling.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Core/Serialize/SerializeUtility.h"
#include "Runtime/Core/Serialize/TypeTree.h"
#include "Tests/Camera/CameraTestSupport.h"
#include "Tests/Player/PlayerObjectTest.h"

namespace
{
// One cell without occluders and one portal (a door) across the view of a
// camera at the origin looking down +z; a renderer right behind the door
// and one in front of it.
class OcclusionPortalTest : public CameraObjectTest
{
protected:
    void SetUp() override
    {
        CameraObjectTest::SetUp();
        Korva::GameObject* go = MakeGameObject("door");
        portal = AddComponent<OcclusionPortal>(*go);
        behind = Add(Vector3f(0, 0, 8.25f));
        front = Add(Vector3f(0, 0, 3.5f));
        camera = MakeCamera("eye");
        camera->SetFar(100);
        camera->SetUseOcclusionCulling(true);
    }
    void LoadDoorData()
    {
        OcclusionDataDescription d;
        OcclusionDataDescription::Cell cell;
        cell.bounds = {Vector3f(-50, -50, -50), Vector3f(50, 50, 50)};
        d.cells = {cell};
        d.gateUserIDs = {0};
        d.gateBounds = {{Vector3f(-1, -1, 7), Vector3f(1, 1, 7.5f)}};
        SceneSettings* settings = MakeManager<SceneSettings>(kSceneSettings);
        settings->SetPVSPortals({portal->GetInstanceID()});
        settings->SetOcclusionBytes(WriteOcclusionData(d));
        GetScene().PrepareOcclusionData();
        ASSERT_NE(nullptr, GetScene().GetOcclusionData());
    }
    TestRenderer* Add(const Vector3f& center)
    {
        renderers.emplace_back(new TestRenderer(AABB(center, Vector3f(0.2f, 0.2f, 0.2f)), 0));
        GetScene().AddRenderer(renderers.back().get());
        return renderers.back().get();
    }
    bool SeesBehind()
    {
        CameraCullOutput out;
        camera->CullForRenderManager(out);
        bool sawFront = false, sawBehind = false;
        for (const VisibleNode& node : out.visibleNodes)
        {
            sawFront |= node.renderer == front;
            sawBehind |= node.renderer == behind;
        }
        EXPECT_TRUE(sawFront) << "what lies before the door is always seen";
        return sawBehind;
    }
    void TearDown() override
    {
        CameraObjectTest::TearDown();
        renderers.clear();
    }
    OcclusionPortal* portal = nullptr;
    Camera* camera = nullptr;
    TestRenderer *behind = nullptr, *front = nullptr;
    std::vector<std::unique_ptr<TestRenderer>> renderers;
};
} // namespace

// The scene gives the portal its index and state when it loads the data;
// afterwards every change of the effective state reaches the data.
TEST_F(OcclusionPortalTest, OpeningAndClosingTheDoorChangesWhatIsSeenBehindIt)
{
    portal->SetOpen(false);
    EXPECT_EQ(-1, portal->GetPortalIndex()) << "no data yet: the flag is only stored";
    LoadDoorData();
    EXPECT_EQ(0, portal->GetPortalIndex());
    EXPECT_FALSE(SeesBehind()) << "loaded closed";
    portal->SetOpen(true);
    EXPECT_TRUE(SeesBehind());
    portal->SetOpen(false);
    EXPECT_FALSE(SeesBehind());
}

// An inactive portal counts as open whatever its flag; deactivating a
// closed portal opens it, and closing it again after reactivation works.
TEST_F(OcclusionPortalTest, AnInactivePortalIsOpen)
{
    LoadDoorData();
    portal->SetOpen(false);
    ASSERT_FALSE(SeesBehind());
    portal->GetGameObject().SetActive(false);
    EXPECT_TRUE(portal->IsOpenEffective());
    EXPECT_TRUE(SeesBehind()) << "deactivated";
    portal->SetOpen(false);
    EXPECT_TRUE(SeesBehind()) << "closing an inactive portal keeps it open";
    portal->GetGameObject().SetActive(true);
    portal->SetOpen(false);
    EXPECT_FALSE(SeesBehind());
}

// An index that is not one of the data's portals is refused with an error
// and changes no gate.
TEST_F(OcclusionPortalTest, AnIndexOutsideTheDataIsRefused)
{
    LoadDoorData();
    portal->SetOpen(false);
    portal->SetPortalIndex(5);
    LogCapture log;
    portal->SetOpen(true);
    EXPECT_TRUE(log.Contains("Invalid portal index"));
    EXPECT_FALSE(SeesBehind());
}

// A new area holds zeros; reset makes it a unit view volume.
TEST_F(OcclusionPortalTest, AreaResetsToAUnitViewVolume)
{
    OcclusionArea* area = static_cast<OcclusionArea*>(
        CreateObjectFromClassID(OcclusionArea::GetClassIDStatic(), 0, kMemDefault, kCreateObjectDefault));
    EXPECT_EQ(0.0f, area->GetSize().x);
    EXPECT_FALSE(area->GetIsViewVolume());
    area->Reset();
    EXPECT_EQ(1.0f, area->GetSize().z);
    EXPECT_TRUE(area->GetIsViewVolume());
}

// The serialised forms read back what was written, with the open flag's
// alignment before the portal's floats.
TEST_F(OcclusionPortalTest, SerialisedFormsRoundTrip)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    portal->SetOpen(false);
    WriteObjectToVector(*portal, bytes, 0);
    OcclusionPortal* readPortal = static_cast<OcclusionPortal*>(
        CreateObjectFromClassID(OcclusionPortal::GetClassIDStatic(), 0, kMemDefault, kCreateObjectDefault));
    ASSERT_TRUE(ReadObjectFromVector(*readPortal, bytes, 0));
    EXPECT_FALSE(readPortal->GetOpen());
    EXPECT_EQ(1.0f, readPortal->GetSize().y);
    TypeTree tree;
    GenerateTypeTree(*portal, tree, 0);
    ASSERT_NE(nullptr, FindTypeTreeNode(tree, "m_Center"));
    EXPECT_EQ(0u, (bytes.size() - 4 * 6) % 4) << "the flag is padded to 4 bytes";
}
