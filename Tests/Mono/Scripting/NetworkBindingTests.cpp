#include <gtest/gtest.h>

#include <string>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

namespace
{
// Runs both managers' frames until want() holds or the time passes; the
// answer is want()'s last.
template <class Want> bool NetworkBindingsRun(NetworkManager& a, NetworkManager& b, Want want, int milliseconds)
{
    const uint64_t end = NetKit::GetTimeMS() + (uint64_t)milliseconds;
    while (NetKit::GetTimeMS() < end && !want())
        for (NetworkManager* manager : {&a, &b})
        {
            manager->GetPeer().Service(1);
            manager->UpdateNetwork();
        }
    return want();
}

// A client of the engine's manager, started as a server; false when the
// client is not accepted within five seconds.
bool NetworkBindingsConnect(NetworkManager& server, NetworkManager& client)
{
    return server.InitializeServer(2, 0, false) == 0 &&
           client.Connect("127.0.0.1", (uint16_t)server.GetOwnLocalPort(), 0, "") == 0 &&
           NetworkBindingsRun(
               server, client, [&] { return client.GetPeerType() == kClient; }, 5000);
}
} // namespace

// The managed networking classes over the engine's (disconnected) manager.
TEST(NetworkBindings, ValueTypesListsAndABitStreamOutsideItsCallback)
{
    // The unassigned player is -1 and equals only players; the unassigned
    // view id is all zero, an allocated id numbered 0 (while disconnected
    // both the own player and the id's owner are -1); nothing is listed
    // while disconnected; a bit stream without a serialiser raises with an
    // empty message.
    EXPECT_EQ("-1 True False True;AllocatedID: 0 0 True False True;Disconnected False 0 0;NRE()",
              CallStaticString("NetworkProbes", "Values"));
}

// A script's Network.InitializeSecurity secures the engine manager's
// sessions started afterwards; while the manager is connected it is refused
// with the manager's error and changes nothing. A disconnect that resets
// security turns it off again.
TEST(NetworkBindings, InitializeSecuritySecuresTheNextSessionsAndIsRefusedWhileConnected)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    ASSERT_NE(nullptr, manager);
    manager->Disconnect(0, true);
    {
        LogCapture console;
        CallStatic("NetworkProbes", "InitializeSecurity");
        EXPECT_TRUE(manager->GetPeer().IsSecure());
        EXPECT_EQ(std::string::npos, console.Text().find("security"));
    }
    manager->Disconnect(0, true);
    ASSERT_EQ(0, manager->InitializeServer(2, 0, false));
    {
        LogCapture console;
        CallStatic("NetworkProbes", "InitializeSecurity");
        EXPECT_NE(std::string::npos, console.Text().find("You may not be connected when initializing security layer."));
        EXPECT_FALSE(manager->GetPeer().IsSecure());
    }
    manager->Disconnect(0, true);
    EXPECT_FALSE(manager->GetPeer().IsSecure());
}

TEST(NetworkBindings, AddressesPortsAndUncheckedSettings)
{
    // An unset proxy reads as the zero address; ports keep their low 16
    // bits; the facilitator's address alone carries its port; "localhost"
    // is the loopback address; a ":port" also sets the port; a name that
    // does not resolve changes nothing; the send rate is stored as given.
    EXPECT_EQ("0.0.0.0 4464 127.0.0.1:5000 5000 127.0.0.1 10999 127.0.0.1 4000 127.0.0.1;-3 100",
              CallStaticString("NetworkProbes", "Addresses"));
}

TEST(NetworkBindings, AViewsObservedGroupAndRefusals)
{
    LogCapture log;
    // A new view observes its transform, reliable delta-coded, unassigned;
    // groups outside 0..31 keep the old one; the mode is stored unchecked;
    // a message info without a view answers null; a call while
    // disconnected is refused; a new ping is not done, and reads -1 and
    // nothing once destroyed.
    const std::string result = CallStaticString("NetworkProbes", "View");
    const std::string text = log.Text();
    EXPECT_EQ("True ReliableDelta AllocatedID: 0;4 True True 9;True 0 0;False -1 '' False -1", result) << text;
    EXPECT_TRUE(text.find("Groups must be between 0 and 31.") != std::string::npos) << text;
    EXPECT_TRUE(text.find("The message names no network view: its view id is unassigned.") != std::string::npos)
        << text;
    EXPECT_TRUE(text.find("Can't send RPC function since no connection was started.") != std::string::npos) << text;
}

// A prefab of three network views instantiated by the server: its copy
// gets the server's first three ids in hierarchy order, the call is kept
// for late joiners, and a client that has the same prefab makes a copy
// whose views carry the same ids in the same places.
TEST(NetworkBindings, AThreeViewPrefabHasTheSameIdsOnEveryPeer)
{
    NetworkManager& server = *GetNetworkManagerPtr();
    NetworkManager client;
    ScriptingObjectPtr prefabObject = CallStatic("NetworkProbes", "MakePrefab");
    ASSERT_NE(nullptr, prefabObject);
    Korva::GameObject* prefab =
        static_cast<Korva::GameObject*>(ScriptingObjectToObject(prefabObject, Korva::GameObject::GetClassIDStatic()));
    ASSERT_NE(nullptr, prefab);
    NetworkPrefabGUID guid;
    guid.data[0] = 0xC0FFEE;
    guid.data[3] = 7;
    server.AddPrefab(guid, prefab);
    client.AddPrefab(guid, prefab);

    ASSERT_TRUE(NetworkBindingsConnect(server, client));

    EXPECT_EQ("Net Prefab(Clone) 1 [Net Prefab(Clone) AllocatedID: 1][First AllocatedID: 2][Deep AllocatedID: 3]",
              CallStaticString("NetworkProbes", "Instantiate"));
    EXPECT_EQ(1u, server.GetBufferedRPCCount());
    const std::string views = "[Net Prefab(Clone) AllocatedID: 1][First AllocatedID: 2][Deep AllocatedID: 3];";
    EXPECT_TRUE(NetworkBindingsRun(
        server, client, [&] { return CallStaticString("NetworkProbes", "Clones") == views + views; }, 5000))
        << CallStaticString("NetworkProbes", "Clones");

    CallStatic("NetworkProbes", "DestroyPrefabAndCopies");
    client.Disconnect(0, true);
    server.Disconnect(0, true);
}

// A reliable delta-coded view that does not move sends its new player one
// initial state and then nothing, until it moves; an unreliable one sends
// its whole state at every pass. (The client here has no views of its own,
// so each state message it gets is logged as one for a missing view.)
TEST(NetworkBindings, AStillViewFallsSilentAndAnUnreliableOneDoesNot)
{
    NetworkManager& server = *GetNetworkManagerPtr();
    NetworkManager client;
    ASSERT_TRUE(NetworkBindingsConnect(server, client));
    auto run = [&](int milliseconds)
    {
        NetworkBindingsRun(
            server, client, [] { return false; }, milliseconds);
    };
    server.SetSendRate(100.0f);

    ScriptingArgumentList still, unreliable;
    still.AddString("Still View");
    still.AddInt(1);
    EXPECT_EQ("AllocatedID: 1 True", CallStaticString("NetworkProbes", "MakeWatched", &still));
    const std::string stillLine =
        "Received state update for view id' AllocatedID: 1' but the NetworkView doesn't exist";
    std::string text;
    {
        LogCapture log;
        run(400);
        text = log.Text();
    }
    EXPECT_EQ(1, CountOccurrences(text, stillLine)) << text;
    ScriptingArgumentList name;
    name.AddString("Still View");
    CallStatic("NetworkProbes", "MoveWatched", &name);
    {
        LogCapture log;
        run(400);
        text = log.Text();
    }
    EXPECT_EQ(1, CountOccurrences(text, stillLine)) << text;

    unreliable.AddString("Unreliable View");
    unreliable.AddInt(2);
    EXPECT_EQ("AllocatedID: 2 True", CallStaticString("NetworkProbes", "MakeWatched", &unreliable));
    {
        LogCapture log;
        run(400);
        text = log.Text();
    }
    EXPECT_LE(5, CountOccurrences(text, "view id' AllocatedID: 2' but the NetworkView doesn't exist")) << text;
    EXPECT_EQ(0, CountOccurrences(text, stillLine)) << text;

    CallStatic("NetworkProbes", "DestroyWatched", &name);
    ScriptingArgumentList other;
    other.AddString("Unreliable View");
    CallStatic("NetworkProbes", "DestroyWatched", &other);
    server.SetSendRate(15.0f);
    client.Disconnect(0, true);
    server.Disconnect(0, true);
}

// A view observing a script packs what the script's state callback writes
// (with this view's info: sender -1); another view's script reads it back
// with the receiving info. Reading a char keeps its high byte, and the bit
// stream kept past the callback no longer reaches the serialiser.
TEST(NetworkBindings, AScriptPacksAndReadsItsOwnState)
{
    ScriptingObjectPtr senderObject = CallStatic("NetworkProbes", "MakeStateViews");
    ScriptingObjectPtr receiverObject = CallStatic("NetworkProbes", "ReceiverView");
    NetworkView* sender =
        static_cast<NetworkView*>(ScriptingObjectToObject(senderObject, NetworkView::GetClassIDStatic()));
    NetworkView* receiver =
        static_cast<NetworkView*>(ScriptingObjectToObject(receiverObject, NetworkView::GetClassIDStatic()));
    ASSERT_TRUE(sender && receiver);

    NetKit::BitStream stream;
    std::vector<uint8_t> baseline;
    ASSERT_TRUE(sender->PackState(stream, &baseline, nullptr, kMsgStateInitial));
    uint8_t marker = 0, id = 0;
    uint64_t time = 0;
    NetworkViewID viewID;
    ASSERT_TRUE(stream.ReadUInt8(marker) && stream.ReadUInt64(time) && stream.ReadUInt8(id) && viewID.Read(stream));
    EXPECT_EQ(NetKit::kEventTimestamp, marker);
    EXPECT_EQ(kMsgStateInitial, id);
    const NetworkMessageInfo info = {2.5, 3, viewID};
    receiver->ReceiveState(stream, info, kMsgStateInitial);

    EXPECT_EQ("-123456 True gr\xC3\xBC\xC3\x9F"
              "e 4143 1.5,-2,3 r 3 2.5 NRE()",
              CallStaticString("NetworkProbes", "ReceiverReport"));
}

namespace
{
NetworkView* NetworkBindingsView(const char* method, const char* probes = "NetworkBodyProbes")
{
    return static_cast<NetworkView*>(
        ScriptingObjectToObject(CallStatic(probes, method), NetworkView::GetClassIDStatic()));
}

// Packs the sender's state as an update message would carry it and hands
// the payload to the receiver.
void NetworkBindingsCarryState(NetworkView& sender, NetworkView& receiver)
{
    NetKit::BitStream stream;
    std::vector<uint8_t> baseline;
    ASSERT_TRUE(sender.PackState(stream, &baseline, nullptr, kMsgStateInitial));
    uint8_t skipped = 0;
    uint64_t time = 0;
    NetworkViewID viewID;
    ASSERT_TRUE(stream.ReadUInt8(skipped) && stream.ReadUInt64(time) && stream.ReadUInt8(skipped) &&
                viewID.Read(stream));
    const NetworkMessageInfo info = {1.0, 0, viewID};
    receiver.ReceiveState(stream, info, kMsgStateInitial);
}
} // namespace

// A rigid body's position, velocity and angular velocity, and a
// transform's local position, rotation and scale reach the other view.
TEST(NetworkBindings, ARigidBodyAndATransformCarryTheirState)
{
    NetworkView* bodySender = NetworkBindingsView("BodySender");
    NetworkView* bodyReceiver = NetworkBindingsView("BodyReceiver");
    NetworkView* transformSender = NetworkBindingsView("TransformSender");
    NetworkView* transformReceiver = NetworkBindingsView("TransformReceiver");
    ASSERT_TRUE(bodySender && bodyReceiver && transformSender && transformReceiver);
    NetworkBindingsCarryState(*bodySender, *bodyReceiver);
    NetworkBindingsCarryState(*transformSender, *transformReceiver);
    EXPECT_EQ("1,2,3 v 4,-1 w 0.5; -1,0.25,8 s 2 q 1", CallStaticString("NetworkBodyProbes", "Report"));
}

// The sending end checks each call against the first script's method:
// the count (the message info may be left out), each argument's kind,
// nulls, unsupported types and arrays of strings; a string is cut to 4095
// bytes with an error; a method without the attribute and a missing one are
// refused. A call for everyone runs here first, once, on the first script.
TEST(NetworkBindings, RemoteCallArgumentsAreCheckedAgainstTheMethod)
{
    NetworkManager& server = *GetNetworkManagerPtr();
    ASSERT_EQ(0, server.InitializeServer(2, 0, false));
    LogCapture log;
    const std::string calls = CallStaticString("NetworkCallProbes", "Calls");
    const std::string text = log.Text();
    server.Disconnect(0, true);
    EXPECT_EQ("first 5 -1;text 4095;ints 3 -8;", calls) << text;
    for (const char* line :
         {"Sending RPC failed because 'Two' parameter 1 didn't match the RPC declaration. Expected "
          "'KorvaEngine.NetworkMessageInfo' but got 'System.Int32'",
          "Sending RPC 'Two' failed because the number of supplied parameters doesn't match the rpc declaration. "
          "Expected 2 but got 0 parameters.",
          "Sending RPC failed because 'Text' parameter 0 was null",
          "Sending RPC failed because 'Real' parameter 0 (System.Double) is not supported.",
          "Sending RPC failed because 'Texts' parameter 0 (System.String[]) is not supported.",
          "Strings sent via RPC calls may not be larger than 4096 UTF8 characters",
          "RPC call failed because the function 'Plain' in 'CallTargetFirst' does not have the RPC attribute.",
          "RPC call failed because the function 'Missing' does not exist in the any script attached to'Call Target'"})
        EXPECT_NE(std::string::npos, text.find(line)) << line << "\n" << text;
}

// Network.Destroy of a game object with a view destroys it (at the end of
// the frame, as Object.Destroy does); one without a view logs and stays; a
// null one is ignored.
TEST(NetworkBindings, NetworkDestroyOfAGameObject)
{
    NetworkManager& server = *GetNetworkManagerPtr();
    ASSERT_EQ(0, server.InitializeServer(2, 0, false));
    server.SetDebugLevel(1);
    LogCapture log;
    const std::string id = CallStaticString("NetworkDestroyProbes", "Start");
    RunPlayerFrame(0.02f);
    const std::string remaining = CallStaticString("NetworkDestroyProbes", "Remaining");
    const std::string text = log.Text();
    server.SetDebugLevel(0);
    server.Disconnect(0, true);
    EXPECT_EQ("AllocatedID: 1", id);
    EXPECT_EQ("True True", remaining) << text;
    EXPECT_NE(std::string::npos, text.find("Destroying object with view ID 'AllocatedID: 1'")) << text;
    EXPECT_NE(std::string::npos, text.find("Network.Destroy needs a network view on the game object; it has none."))
        << text;
}

// A legacy animation's states (enabled, weight, time) reach the other
// view's animation of the same states.
TEST(NetworkBindings, AnAnimationCarriesItsStates)
{
    NetworkView* from = NetworkBindingsView("From", "NetworkAnimationProbes");
    NetworkView* to = NetworkBindingsView("To", "NetworkAnimationProbes");
    ASSERT_TRUE(from && to);
    NetworkBindingsCarryState(*from, *to);
    EXPECT_EQ("False True 0.75 1.5", CallStaticString("NetworkAnimationProbes", "Report"));
}
