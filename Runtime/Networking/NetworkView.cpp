/*
 * Synchronises one observed component between peers and carries remote calls addressed by view ID.
 * Outgoing state runs from SendState through PackState and SerializeObserved to SendOne; incoming
 * state goes through ReceiveState into the same SerializeObserved, so both directions share one
 * field order. With reliable delta, each side keeps a baseline of the last state, which an initial
 * state must set up before updates can be read. Calls leave through SendRPC or SendRPCToPlayer and
 * arrive in ReceiveRPC, which forwards them, invokes them, or both. Script work is left to a table
 * of hooks.
 */
#include "Runtime/Networking/NetworkView.h"

#include <arpa/inet.h>

#include <set>

#include "Runtime/Core/BaseClasses/IAnimationStateNetworkProvider.h"
#include "Runtime/Core/BaseClasses/IPhysics.h"
#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Networking/BitStreamSerializer.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkUtility.h"

IMPLEMENT_OBJECT_SERIALIZE(NetworkView)

namespace
{
// Starts with null entries, so each hook is tested before it is called.
NetworkViewScriptHooks s_NetworkViewScriptHooks = {};

const int kNetworkViewRigidbodyClassID = 54;
const int kNetworkViewAnimationClassID = 111;

// Scripts may be read before the manager exists: the names wait here.
std::set<std::string>& NetworkViewRPCNames()
{
    static std::set<std::string> s_Names;
    return s_Names;
}

NetworkManager* NetworkViewManager()
{
    return GetNetworkManagerPtr();
}

// The largest differences a synchronised vector and rotation may change
// by and still count as unchanged.
constexpr float kStateVectorMaxDelta = 0.00001f;
constexpr float kStateRotationMaxDelta = 0.0001f;
} // namespace

NetworkViewScriptHooks& GetNetworkViewScriptHooks()
{
    return s_NetworkViewScriptHooks;
}

NetworkView::NetworkView(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

NetworkView::~NetworkView()
{
    if (NetworkManager* manager = NetworkViewManager())
        manager->UnlinkView(*this);
}

void NetworkView::PostLoad(int mode)
{
    Behaviour::PostLoad(mode);
    NetworkManager* manager = NetworkViewManager();
    if (!manager)
        return;
    manager->LinkView(*this);
    // A playing world keeps the stored scene ids; only the level prefix of
    // a loaded scene id is stamped.
    if ((mode & 1) && m_ViewID.IsScene())
        m_ViewID.m_LevelPrefix = (uint32_t)manager->GetLevelPrefix();
}

// An observed component that is already set is kept; otherwise the view watches the Transform of
// its own game object.
void NetworkView::Reset()
{
    Behaviour::Reset();
    if (!GetObserved() && GetGameObjectPtr())
        m_Observed = PPtr<Korva::Component>(GetGameObject().GetTransformPtr());
}

Korva::Component* NetworkView::GetObserved() const
{
    return m_Observed;
}

void NetworkView::SetObserved(Korva::Component* component)
{
    m_Observed = PPtr<Korva::Component>(component);
}

// m_ListMembership is 1 for a view that synchronises state, 2 for one with synchronisation off,
// and 0 while it is in neither list. The mode is read at this moment, and without a manager the
// value stays as it was.
void NetworkView::AddToManager()
{
    if (NetworkManager* manager = NetworkViewManager())
    {
        m_ListMembership = m_StateSynchronization != kSyncOff ? 1 : 2;
        manager->AddEnabledView(*this, m_ListMembership == 1);
    }
}

void NetworkView::RemoveFromManager()
{
    if (NetworkManager* manager = NetworkViewManager())
        manager->RemoveEnabledView(*this);
    m_ListMembership = 0;
}

void NetworkView::SetGroup(int group)
{
    // The cast lets one comparison catch both ends: -1 becomes 4294967295 and fails like 32 does.
    // A rejected group leaves the old one in place.
    if ((unsigned)group >= 32u)
    {
        ErrorString("Groups must be between 0 and 31.");
        return;
    }
    m_Group = group;
}

// Also works out the owner's address, which depends on who is asking: our own address for our IDs,
// the player's address on the server, and 0 on another peer, which doesn't look it up. With no
// manager only the ID is stored.
void NetworkView::SetViewID(const NetworkViewID& viewID)
{
    NetworkManager* manager = NetworkViewManager();
    if (!manager)
    {
        m_ViewID = viewID;
        return;
    }
    manager->LogLevel(2, NetworkFormat("Assigning a view ID: old view ID '%s', new view ID '%s'\n",
                                       m_ViewID.ToString().c_str(), viewID.ToString().c_str()));
    if (manager->IsMine(viewID))
        m_Owner = manager->GetOwnAddress();
    else if (manager->GetPeerType() == kServer)
        m_Owner = manager->GetPlayerAddress(manager->GetOwner(viewID));
    else
        m_Owner.binaryAddress = 0;
    // Fits the scope list to the number of player indexes. Existing entries keep their value and
    // added ones start in scope: going from 2 to 4 keeps entries 0 and 1 and sets 2 and 3 to true.
    const size_t count = manager->GetInitIndexCount();
    if (m_Scope.size() < count)
        m_Scope.resize(count, true);
    else
        m_Scope.resize(count);
    m_ViewID = viewID;
}

// Translates a player ID into the index that the scope list uses. The two are different numbers,
// and a row whose index is still -1 counts as not found.
bool NetworkView::SetScope(int player, bool inScope)
{
    NetworkManager* manager = NetworkViewManager();
    if (manager)
        for (const PlayerEntry& row : manager->GetPlayers())
            if (row.playerID == player && row.initIndex != -1)
            {
                SetScopeByIndex(row.initIndex, inScope);
                return true;
            }
    ErrorString(
        NetworkFormat("Player index %d not found when setting scope in network view %s", player, ViewIDText().c_str()));
    return false;
}

void NetworkView::SetScopeByIndex(int index, bool inScope)
{
    if (index < 0)
        return;
    const bool known = (size_t)index < m_Scope.size();
    // Entries created on the way to a higher index start out of scope, unlike those added by
    // SetViewID. Setting index 4 in a list of 2 also creates 2 and 3 as false, and IsInScope will
    // then report them so.
    if (!known)
        m_Scope.resize((size_t)index + 1, false);
    m_Scope[(size_t)index] = inScope;
    if (NetworkManager* manager = NetworkViewManager())
        manager->LogLevel(1, NetworkFormat(known ? "Scope index %d is now %s scope for %s"
                                                 : "New scope index %d is now %s scope for %s",
                                           index, inScope ? "in" : "out of", ViewIDText().c_str()));
}

// Asking has a side effect: an index not seen before is recorded as in scope. A negative index
// also answers true, but nothing is stored for it.
bool NetworkView::IsInScope(int index)
{
    if (index >= 0 && (size_t)index < m_Scope.size())
        return m_Scope[(size_t)index];
    SetScopeByIndex(index, true);
    return true;
}

void NetworkView::SetInitialStateSent(int index, bool sent)
{
    if (index < 0)
        return;
    if ((size_t)index < m_InitialStateSent.size())
    {
        m_InitialStateSent[(size_t)index] = sent;
        if (NetworkManager* manager = NetworkViewManager())
            manager->LogLevel(1, NetworkFormat("Initial state being sent to index %d", index));
        return;
    }
    // Clearing a flag beyond the end needs no entry, because SendState takes a missing one as not
    // sent.
    if (sent)
    {
        m_InitialStateSent.resize((size_t)index + 1, false);
        m_InitialStateSent[(size_t)index] = true;
    }
}

// With the flags gone, SendState treats every player as new and sends a full state first. The
// scope list and the baselines are not touched here.
void NetworkView::ResetPerPlayerState()
{
    m_InitialStateSent.clear();
    m_Owner.binaryAddress = 0;
}

// Runs in both directions: a writer reads the component and fills the stream, a reader fills the
// values and applies them. True means the kind of component is handled, even if nothing was
// transferred, as with an inactive script object. False means nothing is observed, the kind is
// unsupported, or a rigidbody has no physics interface; the callers turn it into an error message
// when a component exists.
bool NetworkView::SerializeObserved(BitStreamSerializer& s, const NetworkMessageInfo& info)
{
    Korva::Component* observed = GetObserved();
    if (!observed)
        return false;
    if (observed->IsDerivedFrom(kNetworkViewRigidbodyClassID))
    {
        IPhysics* physics = GetPhysicsInterface();
        if (!physics)
            return false;
        RigidbodyState state;
        if (s.IsWriting())
            physics->GetRigidbodyState(*observed, state);
        s.SerializeState(state.position, state.rotation, state.velocity, state.angularVelocity, kStateVectorMaxDelta,
                         kStateRotationMaxDelta);
        if (s.IsReading())
            physics->SetRigidbodyState(*observed, state);
        return true;
    }
    if (Transform* transform = CastToClass<Transform>(observed))
    {
        // The current values are fetched when reading too, and then go through the serializer;
        // only a reader writes them back.
        Vector3f position = transform->GetLocalPosition();
        Quaternionf rotation = transform->GetLocalRotation();
        Vector3f scale = transform->GetLocalScale();
        s.SerializeState(position, rotation, scale, kStateVectorMaxDelta, kStateRotationMaxDelta);
        if (s.IsReading())
            transform->SetLocalTRS(position, rotation, scale);
        return true;
    }
    if (observed->IsDerivedFrom(kNetworkViewAnimationClassID))
    {
        IAnimationStateNetworkProvider* provider = GetAnimationStateNetworkProviderInterface();
        if (!provider)
            return true;
        // The count comes from the local component and is not put in the stream. Both peers must
        // therefore have the same number of animation states, in the same order, or the fields
        // that follow are misread.
        const int count = provider->GetStateCount(*observed);
        if (count <= 0)
            return true;
        std::vector<NetworkedAnimationState> states((size_t)count);
        if (s.IsWriting())
            provider->GetStates(*observed, states.data(), count);
        for (NetworkedAnimationState& state : states)
        {
            bool enabled = state.enabled != 0;
            s.Serialize(enabled);
            state.enabled = enabled ? 1 : 0;
            s.Serialize(state.weight, 0.01f);
            s.Serialize(state.time, 0.01f);
        }
        if (s.IsReading())
            provider->SetStates(*observed, states.data(), count);
        return true;
    }
    const NetworkViewScriptHooks& hooks = GetNetworkViewScriptHooks();
    if (hooks.isScript && hooks.isScript(*observed))
    {
        Korva::GameObject* owner = observed->GetGameObjectPtr();
        // A script on an inactive object is not called, so the writer adds no data for it and the
        // reader leaves what is there unread.
        if (hooks.serializeScript && owner && owner->IsActiveInHierarchy())
            hooks.serializeScript(*observed, s, info);
        return true;
    }
    return false;
}

// Writes a complete message: the proxy byte when a client goes through a proxy, then the timestamp
// marker, the time in milliseconds, the message ID, the view ID and the observed data. The result
// is false both when nothing has changed against the baseline and when the component can't be
// serialised, so an update is then left unsent.
bool NetworkView::PackState(NetKit::BitStream& stream, std::vector<uint8_t>* newBaseline,
                            const std::vector<uint8_t>* baseline, uint8_t messageID)
{
    NetworkManager* manager = NetworkViewManager();
    if (manager && manager->GetUseProxy() && manager->GetPeerType() == kClient)
        stream.WriteUInt8(kMsgProxyUplink);
    stream.WriteUInt8(NetKit::kEventTimestamp);
    stream.WriteUInt64(NetKit::GetTimeMS());
    stream.WriteUInt8(messageID);
    m_ViewID.Write(stream);
    BitStreamSerializer serializer(stream, newBaseline, baseline ? baseline->data() : nullptr,
                                   baseline ? baseline->size() : 0, false);
    // The sender knows neither the arrival time nor a sending player, so both are -1 on the
    // writing side.
    NetworkMessageInfo info = {-1.0, -1, m_ViewID};
    if (!SerializeObserved(serializer, info))
    {
        if (GetObserved())
            ErrorStringObject(NetworkFormat("Network View synchronization of  %s is not supported. Pack the state "
                                            "manually from a script.",
                                            GetObserved()->GetClassName())
                                  .c_str(),
                              GetInstanceID());
        return false;
    }
    return serializer.HasChanged();
}

// Needs a manager, which SendState has already checked. For a relayed player the whole packed
// message, with its own header, is wrapped behind a downlink byte and the final address, and goes
// to the proxy instead.
bool NetworkView::SendOne(const NetKit::BitStream& stream, const PlayerEntry& row, bool reliable, bool initial)
{
    NetworkManager& manager = *NetworkViewManager();
    const NetKit::Reliability reliability = reliable ? NetKit::kReliableOrdered : NetKit::kUnreliableSequenced;
    if (row.relayed)
    {
        manager.LogLevel(2, NetworkFormat(initial ? "Sending initial state relay message through proxy, destination "
                                                    "is %s"
                                                  : "Sending state update relay message through proxy, destination "
                                                    "is %s",
                                          row.address.ToString().c_str()));
        NetKit::BitStream relay;
        relay.WriteUInt8(kMsgProxyDownlink);
        WriteNetworkAddress(relay, row.address);
        relay.WriteBytes(stream.GetData(), stream.GetNumberOfBytesUsed());
        if (!manager.GetPeer().Send(relay, 1, reliability, 0, manager.GetProxyAddress(), false))
        {
            ErrorString(initial ? "Failed to send relayed initial update" : "Failed to send relayed state update");
            return false;
        }
        return true;
    }
    if (!manager.GetPeer().Send(stream, 1, reliability, 0, row.address, false))
    {
        ErrorString(initial ? "Failed to send initial update" : "Failed to send state update");
        return false;
    }
    return true;
}

// On a server, broadcast means everyone but target, and otherwise target alone; the group must
// allow it in both cases. A client ignores target and considers each row it has. Those chosen are
// split into players who already had an initial state and those who still need one.
void NetworkView::SendState(const NetKit::SystemAddress& target, bool broadcast)
{
    NetworkManager* manager = NetworkViewManager();
    if (!manager)
        return;
    std::vector<const PlayerEntry*> updates, initials;
    for (const PlayerEntry& row : manager->GetPlayers())
    {
        bool candidate;
        if (manager->GetPeerType() == kClient)
            candidate = true;
        else if (broadcast)
            candidate = row.address != target && manager->MaySendTo(row.address, m_Group);
        else
            candidate = row.address == target && manager->MaySendTo(row.address, m_Group);
        // The candidate test comes first because IsInScope may add an entry for the index it is
        // asked about.
        if (!candidate || !IsInScope(row.initIndex))
            continue;
        // A row with a negative index can't be marked as sent, so it receives an initial state
        // each time.
        const bool sent = row.initIndex >= 0 && (size_t)row.initIndex < m_InitialStateSent.size() &&
                          m_InitialStateSent[(size_t)row.initIndex];
        if (sent)
            updates.push_back(&row);
        else
        {
            initials.push_back(&row);
            SetInitialStateSent(row.initIndex, true);
        }
    }
    const bool delta = m_StateSynchronization == kSyncReliableDelta;
    // Updates go before initials because both replace m_SentBaseline. An update is coded against
    // the state its receivers last got; were the initial packed first, the baseline would be one
    // those players had never received.
    if (!updates.empty())
    {
        NetKit::BitStream stream;
        std::vector<uint8_t> newBaseline;
        if (PackState(stream, delta ? &newBaseline : nullptr, delta ? &m_SentBaseline : nullptr, kMsgStateUpdate))
        {
            // Delta updates are sent reliably, since the next one is coded against this one and a
            // lost message would leave the receiver with a different baseline. Full updates can be
            // lost, as the next one replaces them.
            for (const PlayerEntry* row : updates)
                SendOne(stream, *row, delta, false);
            manager->LogLevel(2, NetworkFormat("Sending generic state update, broadcast %s, view ID '%s'\n",
                                               broadcast ? "on" : "off", ViewIDText().c_str()));
            if (delta)
                m_SentBaseline.swap(newBaseline);
        }
    }
    if (!initials.empty())
    {
        NetKit::BitStream stream;
        std::vector<uint8_t> newBaseline;
        // Packed without a baseline, so the message doesn't depend on earlier ones. The result is
        // not tested: the message goes out regardless, because a delta receiver ignores updates
        // until an initial state has arrived.
        PackState(stream, delta ? &newBaseline : nullptr, nullptr, kMsgStateInitial);
        for (const PlayerEntry* row : initials)
            SendOne(stream, *row, true, true);
        manager->LogLevel(2, NetworkFormat("Sending generic initial state update, broadcast %s, view ID '%s'\n",
                                           broadcast ? "on" : "off", ViewIDText().c_str()));
        if (delta)
            m_SentBaseline.swap(newBaseline);
    }
}

// The local synchronisation mode decides whether the data is read as a delta, so it has to match
// the sender's. An initial state empties the baseline first, mirroring the sender, which packs it
// against none.
void NetworkView::ReceiveState(NetKit::BitStream& stream, const NetworkMessageInfo& info, uint8_t messageID)
{
    NetworkManager* manager = NetworkViewManager();
    const bool delta = m_StateSynchronization == kSyncReliableDelta;
    if (messageID == kMsgStateInitial)
    {
        m_ReceivedInitialState = true;
        m_ReceivedBaseline.clear();
    }
    else if (delta && !m_ReceivedInitialState)
    {
        ErrorString(NetworkFormat("Received state update for view ID %s but no initial state has ever been sent. "
                                  "Ignoring message.\n",
                                  ViewIDText().c_str()));
        return;
    }
    std::vector<uint8_t> newBaseline;
    if (delta)
        newBaseline.reserve(m_ReceivedBaseline.size());
    BitStreamSerializer serializer(stream, delta ? &newBaseline : nullptr, delta ? m_ReceivedBaseline.data() : nullptr,
                                   delta ? m_ReceivedBaseline.size() : 0, true);
    if (!SerializeObserved(serializer, info))
    {
        if (GetObserved())
            ErrorStringObject("Network View synchronization error. Received packet but the observed class is not "
                              "supported as a synchronization type",
                              GetInstanceID());
        else
            LogString("Receiving state for an object whose network view exists but the observed object no longer "
                      "exists");
    }
    if (manager)
        manager->LogLevel(2, NetworkFormat("Received state update for view ID %s\n", ViewIDText().c_str()));
    // The state just read becomes the base for the next update. Without delta newBaseline is
    // empty, so no old baseline is left behind.
    m_ReceivedBaseline.swap(newBaseline);
}

// A true result also guarantees that the manager exists; SendRPC and SendRPCToPlayer rely on this
// when they dereference it. A disabled group is only logged, not reported as an error.
bool NetworkView::CheckCanSend(const char* name)
{
    NetworkManager* manager = NetworkViewManager();
    if (!manager || manager->GetPeerType() == kDisconnected)
    {
        ErrorString("Can't send RPC function since no connection was started.");
        return false;
    }
    if (!manager->IsSendingEnabled(m_Group))
    {
        manager->LogLevel(1, NetworkFormat("RPC %s is ignored since the group of its network view is disabled.", name));
        return false;
    }
    return true;
}

void NetworkView::SendRPC(const char* name, int mode, void* arguments)
{
    if (!CheckCanSend(name))
        return;
    NetworkManager& manager = *NetworkViewManager();
    NetKit::BitStream stream;
    m_ViewID.Write(stream);
    // The header is the view ID and three mode bits. The low two select the target, as the & 3
    // tests here and in ReceiveRPC show; the third travels along unchanged.
    stream.WriteField((uint32_t)mode & 7u, 3);
    const size_t afterHeader = stream.GetNumberOfBitsUsed();
    const NetworkViewScriptHooks& hooks = GetNetworkViewScriptHooks();
    Korva::GameObject* gameObject = GetGameObjectPtr();
    // When the arguments can't be packed the call ends here, neither invoked locally nor sent.
    if (!gameObject || !hooks.packArguments || !hooks.packArguments(*gameObject, name, stream, arguments, *this))
        return;
    if ((mode & 3) == kRPCAll && hooks.invoke)
    {
        // The local call reads from a copy, positioned behind the header, so the stream to be sent
        // keeps its own read position. The sender is -1 here, and milliseconds become seconds:
        // 1500 gives 1.5.
        NetKit::BitStream local(stream.GetData(), stream.GetNumberOfBytesUsed());
        local.SetReadOffset(afterHeader);
        NetworkMessageInfo info = {(double)NetKit::GetTimeMS() / 1000.0, -1, m_ViewID};
        hooks.invoke(*gameObject, name, local, info, *this);
    }
    manager.SendRPCByMode(name, mode, stream, m_ViewID, m_Group);
}

// After the mode comes one bit. 0 means the receiver is the target; 1 is followed by a 32-bit
// player ID and asks the receiver to pass the call on. A client uses the second form for a player
// it has no row for, and sends it to player 0.
void NetworkView::SendRPCToPlayer(const char* name, int player, void* arguments)
{
    if (!CheckCanSend(name))
        return;
    NetworkManager& manager = *NetworkViewManager();
    NetKit::BitStream stream;
    m_ViewID.Write(stream);
    stream.WriteField(kRPCPlayer, 3);
    const PlayerEntry* row = manager.GetPlayerEntry(player);
    if (row)
        stream.Write0();
    else if (manager.GetPeerType() == kClient)
    {
        stream.Write1();
        stream.WriteUInt32((uint32_t)player);
        row = manager.GetPlayerEntry(0);
    }
    if (!row)
    {
        ErrorStringObject("Can't send RPC function because the target is not connected to the server.",
                          GetInstanceID());
        return;
    }
    const NetworkViewScriptHooks& hooks = GetNetworkViewScriptHooks();
    Korva::GameObject* gameObject = GetGameObjectPtr();
    if (!gameObject || !hooks.packArguments || !hooks.packArguments(*gameObject, name, stream, arguments, *this))
        return;
    manager.SendRPCToEntry(name, *row, stream, m_Group);
}

// Handles an incoming call in a fixed order: read the header, forward it if it is meant for
// another player, find the view, check its group, relay, then invoke. A call that fails a step
// goes no further, so one for an unknown view is neither relayed nor invoked.
void NetworkView::ReceiveRPC(NetKit::RemoteCallParameters& call)
{
    NetworkManager* manager = NetworkViewManager();
    if (!manager)
        return;
    NetKit::BitStream& in = *call.input;
    NetworkViewID viewID;
    uint32_t mode = 0;
    if (!viewID.Read(in) || !in.ReadField(mode, 3))
    {
        manager->LogErrorLine(
            NetworkFormat("Dropped a malformed remote call '%s' from %s", call.name, call.sender.ToString().c_str()));
        return;
    }
    manager->LogLevel(2, NetworkFormat("Received RPC '%s'- mode %d - sender %s", call.name, (int)(mode & 3),
                                       call.sender.ToString().c_str()));
    if ((mode & 3) == kRPCPlayer)
    {
        bool relay = false;
        if (!in.ReadBit(relay))
        {
            manager->LogErrorLine(NetworkFormat("Dropped a malformed remote call '%s' from %s", call.name,
                                                call.sender.ToString().c_str()));
            return;
        }
        if (relay)
        {
            uint32_t target = 0;
            // Only the server relays, and only for a sender it knows.
            if (!in.ReadUInt32(target) || manager->GetPeerType() != kServer ||
                manager->GetPlayerIDFromAddress(call.sender) == -1)
            {
                manager->LogErrorLine(NetworkFormat("Dropped a relayed remote call '%s' from %s", call.name,
                                                    call.sender.ToString().c_str()));
                return;
            }
            manager->LogLevel(2, NetworkFormat("Relay RPC to specifc target - player ID %d", (int)target));
            // Rebuilds the message for its final target: same view ID and mode, but with the relay
            // bit at 0 and the player ID dropped, so the target doesn't try to forward it again.
            // The unread bits, which are the arguments, are copied as they are.
            NetKit::BitStream out;
            viewID.Write(out);
            out.WriteField(mode, 3);
            out.Write0();
            NetKit::BitStream rest;
            in.ReadInto(rest, in.GetNumberOfUnreadBits());
            out.WriteFrom(rest);
            manager->RelayRPCToPlayer(call.name, out, (int)target);
            return;
        }
    }
    NetworkView* view = manager->ViewIDToNetworkView(viewID);
    if (!view)
    {
        ErrorString(NetworkFormat("Could't invoke RPC function '%s' because the networkView '%s' doesn't exist",
                                  call.name, viewID.ToString().c_str()));
        return;
    }
    // The group is that of the addressed view, so this check can only come after the lookup.
    if (!manager->MayReceiveFrom(call.sender, view->m_Group))
    {
        manager->LogLevel(
            1, NetworkFormat("RPC %s is ignored since the group of the network view is disabled.", call.name));
        return;
    }
    // The stream is handed to RelayRPC before the local call, so the start of the arguments is
    // remembered and restored; otherwise the hook could begin reading at the wrong place.
    const size_t afterHeader = in.GetReadOffset();
    manager->RelayRPC(call.name, (int)mode, viewID, view->m_Group, call.hasTimestamp ? call.timestamp : 0, call.sender,
                      in);
    in.SetReadOffset(afterHeader);
    const NetworkViewScriptHooks& hooks = GetNetworkViewScriptHooks();
    Korva::GameObject* gameObject = view->GetGameObjectPtr();
    if (!gameObject || !hooks.invoke)
        return;
    // A call without a timestamp reports time 0. Otherwise milliseconds become seconds, so 2500
    // gives 2.5.
    NetworkMessageInfo info = {call.hasTimestamp ? (double)call.timestamp / 1000.0 : 0.0,
                               manager->GetPlayerIDFromAddress(call.sender), viewID};
    hooks.invoke(*gameObject, call.name, in, info, *view);
}

// The name is kept even when a manager exists, so that RegisterKnownRPCNames can give it to a
// manager created later. Between them the two methods cover either order of creation, and the set
// ignores a repeated name.
void NetworkView::RegisterRPCName(const char* name)
{
    NetworkViewRPCNames().insert(name);
    if (NetworkManager* manager = NetworkViewManager())
        manager->RegisterRPC(name, &NetworkView::ReceiveRPC);
}

void NetworkView::RegisterKnownRPCNames(NetworkManager& manager)
{
    for (const std::string& name : NetworkViewRPCNames())
        manager.RegisterRPC(name, &NetworkView::ReceiveRPC);
}
