// Network views against the engine's manager (the one in the manager
// table): scope, initial-state marks and groups per player; the registries
// the lookups search; and what a server makes of state updates, remote
// calls and destructions that a client has no right to, or that are cut
// short.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Tests/Networking/NetworkTestBits.h"

namespace
{
// A manager that stands in the manager table for the test's length.
struct EngineManagerSlot
{
    RecordingManager rig;
    EngineManagerSlot() { SetGameManagerAtIndex(kNetworkManager, &rig.manager); }
    ~EngineManagerSlot() { SetGameManagerAtIndex(kNetworkManager, nullptr); }
};

struct TestView
{
    NetworkView view{kMemBaseObject, kCreateObjectDefault};
    explicit TestView(NetworkManager& manager, const NetworkViewID& id, bool synced = true)
    {
        manager.LinkView(view);
        view.SetViewID(id);
        manager.AddEnabledView(view, synced);
    }
};

void NetworkViewTestRun(RecordingManager& a, RecordingManager& b, int milliseconds)
{
    RunManagersUntil(
        {&a, &b}, [] { return false; }, milliseconds);
}
} // namespace

TEST(NetworkView, ScopeInitialStateAndGroupsPerPlayer)
{
    EngineManagerSlot slot;
    TestView scene(slot.rig.manager, NetworkViewID::Scene(3));
    NetworkView& view = scene.view;

    // An index beyond the set is in scope, and joins it as such.
    EXPECT_TRUE(view.IsInScope(4));
    view.SetScopeByIndex(4, false);
    EXPECT_FALSE(view.IsInScope(4));
    // Growing the set leaves the indices it adds on the way out of scope;
    // a new player's index is put in scope when it is handed out.
    EXPECT_FALSE(view.IsInScope(2));
    EXPECT_TRUE(view.IsInScope(6));
    // No such player: refused with its line.
    NetworkLogCapture log;
    EXPECT_FALSE(view.SetScope(7, false));
    EXPECT_TRUE(log.Has("Player index 7 not found when setting scope in network view SceneID: 3 Level Prefix: 0"));

    // Groups are 0 to 31; anything else, negative numbers too, keeps the old one.
    view.SetGroup(5);
    for (int refused : {32, -1, 1000})
    {
        view.SetGroup(refused);
        EXPECT_EQ(5, view.GetGroup()) << refused;
    }
    EXPECT_TRUE(log.Has("Groups must be between 0 and 31."));

    // The registries: a disabled view is not found; a changed id is.
    EXPECT_EQ(&view, slot.rig.manager.ViewIDToNetworkView(NetworkViewID::Scene(3)));
    slot.rig.manager.RemoveEnabledView(view);
    EXPECT_EQ(nullptr, slot.rig.manager.ViewIDToNetworkView(NetworkViewID::Scene(3)));
    EXPECT_TRUE(log.Has("View ID SceneID: 3 Level Prefix: 0 not found during lookup."));
    EXPECT_EQ(NetworkViewID::Scene(4), slot.rig.manager.GetNextSceneViewID());
    EXPECT_EQ(NetworkViewID::Scene(4), slot.rig.manager.ValidateSceneViewID(view, NetworkViewID::Allocated(9)));
    EXPECT_EQ(NetworkViewID::Scene(3), slot.rig.manager.ValidateSceneViewID(view, NetworkViewID::Scene(3)));
}

TEST(NetworkView, AServerIgnoresWhatAClientMayNotDoAndDropsShortMessages)
{
    EngineManagerSlot slot;
    NetworkManager& server = slot.rig.manager;
    RecordingManager client;
    ASSERT_EQ(0, server.InitializeServer(4, 0, false));
    ASSERT_EQ(0, client.manager.Connect("127.0.0.1", (uint16_t)server.GetOwnLocalPort(), 0, ""));
    ASSERT_TRUE(RunManagersUntil({&slot.rig, &client}, [&] { return client.manager.GetPeerType() == kClient; }));
    // The server's scene view, and a view the client allocated.
    TestView scene(server, NetworkViewID::Scene(1));
    const NetworkViewID clientsID = client.manager.AllocateViewID();
    TestView clients(server, clientsID);
    EXPECT_EQ(1, server.GetOwner(clientsID));

    NetworkLogCapture log;
    const NetKit::SystemAddress to = client.manager.GetServerAddress();
    auto send = [&](const NetKit::BitStream& stream)
    { ASSERT_TRUE(client.manager.GetPeer().Send(stream, 1, NetKit::kReliableOrdered, 0, to, false)); };

    // A state update for the server's own view is not the client's to send.
    NetKit::BitStream update;
    update.WriteUInt8(kMsgStateInitial);
    NetworkViewID::Scene(1).Write(update);
    update.WriteFloat(9.0f);
    send(update);
    // Cut inside the view id.
    NetKit::BitStream cut;
    cut.WriteUInt8(kMsgStateUpdate);
    cut.WriteUInt8(0x40);
    send(cut);
    // A view nobody has.
    NetKit::BitStream unknown;
    unknown.WriteUInt8(kMsgStateUpdate);
    NetworkViewID::Scene(77).Write(unknown);
    send(unknown);
    // The client's own view: accepted (its observed object is gone here).
    NetKit::BitStream own;
    own.WriteUInt8(kMsgStateInitial);
    clientsID.Write(own);
    send(own);
    NetworkViewTestRun(slot.rig, client, 400);

    EXPECT_TRUE(log.Has("State update for view ID SceneID: 1 Level Prefix: 0 from player 1, who does not own it, "
                        "was ignored."))
        << log.Text();
    EXPECT_TRUE(log.Has("Dropped a malformed state update from")) << log.Text();
    EXPECT_TRUE(log.Has("Received state update for view id' SceneID: 77 Level Prefix: 0' but the NetworkView doesn't "
                        "exist"))
        << log.Text();
    EXPECT_TRUE(log.Has("Receiving state for an object whose network view exists but the observed object no longer "
                        "exists"))
        << log.Text();
    EXPECT_FALSE(scene.view.HasReceivedInitialState());
    EXPECT_TRUE(clients.view.HasReceivedInitialState());

    // A remote call whose header is cut short, and one that asks the server
    // to relay it to a player that is not there.
    NetworkView::RegisterRPCName("Probe");
    NetKit::BitStream shortCall;
    shortCall.WriteField(1, 3);
    ASSERT_TRUE(
        client.manager.GetPeer().CallRemote("Probe", &shortCall, 1, NetKit::kReliableOrdered, 0, to, false, nullptr));
    NetKit::BitStream relay;
    NetworkViewID::Scene(1).Write(relay);
    relay.WriteField(kRPCPlayer, 3);
    relay.Write1();
    relay.WriteUInt32(9);
    ASSERT_TRUE(
        client.manager.GetPeer().CallRemote("Probe", &relay, 1, NetKit::kReliableOrdered, 0, to, false, nullptr));
    // A client may not destroy the server's objects.
    NetKit::BitStream destroy;
    NetworkViewID::Scene(1).Write(destroy);
    ASSERT_TRUE(client.manager.GetPeer().CallRemote("__RPCNetworkDestroy", &destroy, 1, NetKit::kReliableOrdered, 0, to,
                                                    false, nullptr));
    // An instantiation naming the server's ids, and one cut inside its ids.
    NetKit::BitStream instantiate;
    instantiate.WriteUInt32(0);
    for (int i = 0; i < 4; ++i)
        instantiate.WriteUInt32(0);
    instantiate.WriteUInt8(255);
    for (int i = 0; i < 7; ++i)
        instantiate.WriteFloat(0.0f);
    NetKit::BitStream cutInstantiate;
    cutInstantiate.WriteFrom(instantiate);
    instantiate.WriteUInt32(1);
    NetworkViewID::Allocated(1).Write(instantiate);
    cutInstantiate.WriteUInt32(5); // five ids claimed, one follows
    NetworkViewID::Allocated(60).Write(cutInstantiate);
    for (const NetKit::BitStream* call : {&instantiate, &cutInstantiate})
        ASSERT_TRUE(client.manager.GetPeer().CallRemote("__RPCNetworkInstantiate", call, 1, NetKit::kReliableOrdered, 0,
                                                        to, false, nullptr));
    NetworkViewTestRun(slot.rig, client, 400);
    EXPECT_TRUE(log.Has("Network.Instantiate from player 1 names view ID 'AllocatedID: 1', which it does not own; "
                        "ignored."))
        << log.Text();
    EXPECT_TRUE(log.Has("Dropped a malformed network instantiation from")) << log.Text();
    EXPECT_EQ(0u, server.GetBufferedRPCCount());
    EXPECT_TRUE(log.Has("Dropped a malformed remote call 'Probe' from")) << log.Text();
    EXPECT_TRUE(log.Has("Couldn't relay RPC call 'Probe' because the player 9 is not connected")) << log.Text();
    EXPECT_TRUE(log.Has("Network.Destroy of view ID 'SceneID: 1 Level Prefix: 0' from player 1, who does not own it, "
                        "was ignored."))
        << log.Text();
    EXPECT_EQ(&scene.view, server.ViewIDToNetworkView(NetworkViewID::Scene(1)));

    server.Disconnect(0, true);
    client.manager.Disconnect(0, true);
}
