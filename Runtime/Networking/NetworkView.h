#pragma once
// The component that lets a game object take part in a multiplayer game: it
// carries the object's view id, keeps one observed component's state in
// step across the peers (per player: scope and whether the initial state
// went out; per group: the manager's masks), and receives the object's
// remote calls.
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Network/NetPeer.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Networking/NetworkViewID.h"
#include "Runtime/Player/Behaviour/Behaviour.h"

class BitStreamSerializer;
class NetworkManager;

// What a remote call or a state callback tells the script: the time in
// seconds, the sender's player id and the view id (the managed record's
// layout, 24 bytes).
struct NetworkMessageInfo
{
    double timeStamp;
    int32_t sender;
    NetworkViewID viewID;
};

// The script side of a view, installed by the scripting bindings: packing
// and invoking remote calls against the methods of the object's scripts,
// and a script's own state callback. An empty slot means scripts are not
// running (nothing is packed, invoked or serialised).
struct NetworkViewScriptHooks
{
    // True for a script behaviour.
    bool (*isScript)(Korva::Component& component);
    // Checks the arguments (a managed object array) against the first
    // script method of that name and appends their encoding; false (logged)
    // when they do not fit.
    bool (*packArguments)(Korva::GameObject& gameObject, const char* name, NetKit::BitStream& stream, void* arguments,
                          class NetworkView& view);
    // Runs the method of the first script that has it and accepts the
    // arguments read from the stream.
    void (*invoke)(Korva::GameObject& gameObject, const char* name, NetKit::BitStream& stream,
                   const NetworkMessageInfo& info, class NetworkView& view);
    // Calls the script's state callback; false when the script has none.
    void (*serializeScript)(Korva::Component& script, BitStreamSerializer& serializer, const NetworkMessageInfo& info);
    // Calls "OnNetworkInstantiate" when the script defines it; false for a
    // script component whose script is missing.
    bool (*networkInstantiated)(Korva::Component& script, const NetworkMessageInfo& info);
    // Destroys an object as the scripts' Object.Destroy does, without delay.
    void (*destroyObject)(Object& object);
};
NetworkViewScriptHooks& GetNetworkViewScriptHooks();

// The view id as the data files hold it: the number and the type, without
// the level prefix.
struct NetworkViewIDField
{
    uint32_t m_ID = 0;
    uint32_t m_Type = 0;
    static const char* GetTypeString() { return "NetworkViewID"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_Type, "m_Type");
    }
};

class NetworkView : public Behaviour
{
    DECLARE_OBJECT_CLASS(NetworkView, Behaviour, 148, "NetworkView", false)
public:
    enum
    {
        kSyncOff = 0,
        kSyncReliableDelta = 1,
    };

    NetworkView(MemLabel label, ObjectCreationMode mode);
    ~NetworkView() override;
    DECLARE_OBJECT_SERIALIZE()

    void PostLoad(int mode) override;
    void Reset() override;

    Korva::Component* GetObserved() const;
    void SetObserved(Korva::Component* component);
    void SetObservedInstanceID(int32_t instanceID) { m_Observed = PPtr<Korva::Component>(instanceID); }
    int GetStateSynchronization() const { return m_StateSynchronization; }
    void SetStateSynchronization(int mode) { m_StateSynchronization = mode; }
    int GetGroup() const { return m_Group; }
    void SetGroup(int group);
    const NetworkViewID& GetViewID() const { return m_ViewID; }
    void SetViewID(const NetworkViewID& viewID);
    const NetKit::SystemAddress& GetOwnerAddress() const { return m_Owner; }

    bool SetScope(int player, bool inScope);
    void SetScopeByIndex(int index, bool inScope);
    bool IsInScope(int index);
    void SetInitialStateSent(int index, bool sent);
    void ResetPerPlayerState();
    bool HasReceivedInitialState() const { return m_ReceivedInitialState; }

    void SendState(const NetKit::SystemAddress& target, bool broadcast);
    void BroadcastState() { SendState(m_Owner, true); }
    bool PackState(NetKit::BitStream& stream, std::vector<uint8_t>* newBaseline, const std::vector<uint8_t>* baseline,
                   uint8_t messageID);
    void ReceiveState(NetKit::BitStream& stream, const NetworkMessageInfo& info, uint8_t messageID);

    // Remote calls from this view's scripts, and the kit's handler of every
    // call that names a view.
    void SendRPC(const char* name, int mode, void* arguments);
    void SendRPCToPlayer(const char* name, int player, void* arguments);
    static void ReceiveRPC(NetKit::RemoteCallParameters& call);
    // Registers a method name the scripts mark as remotely callable.
    static void RegisterRPCName(const char* name);
    // Registers every name seen so far with a manager that starts later.
    static void RegisterKnownRPCNames(NetworkManager& manager);

    std::string ViewIDText() const { return m_ViewID.ToString(); }

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    // Writes or reads the observed component's payload; false when the
    // observed component is of no supported kind.
    bool SerializeObserved(BitStreamSerializer& serializer, const NetworkMessageInfo& info);
    bool SendOne(const NetKit::BitStream& stream, const struct PlayerEntry& row, bool reliable, bool initial);
    bool CheckCanSend(const char* name);

    PPtr<Korva::Component> m_Observed;
    int32_t m_StateSynchronization = kSyncReliableDelta;
    NetworkViewID m_ViewID;
    NetKit::SystemAddress m_Owner;
    int m_Group = 0;
    std::vector<uint8_t> m_SentBaseline, m_ReceivedBaseline;
    std::vector<bool> m_InitialStateSent, m_Scope;
    bool m_ReceivedInitialState = false;
    int m_ListMembership = 0; // 0 none, 1 synced, 2 non-synced
};

template <class TransferFunction> void NetworkView::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
    transfer.Transfer(m_Observed, "m_Observed");
    NetworkViewIDField field;
    field.m_ID = m_ViewID.m_ID;
    field.m_Type = m_ViewID.m_Type;
    transfer.Transfer(field, "m_ViewID", 16);
    if (transfer.IsReading())
    {
        m_ViewID.m_ID = field.m_ID;
        m_ViewID.m_Type = field.m_Type;
    }
}
