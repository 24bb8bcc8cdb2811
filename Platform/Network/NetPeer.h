#pragma once
// The network kit's peer over ENet. One peer runs a server or a client:
// start-up binds the UDP socket, a connect runs the kit's handshake (the
// peers' GUIDs, the incoming password, and the address the remote side
// observed), sends go out by reliability class on separate ENet channels per
// ordering channel, and everything received comes back as packets whose
// first byte is an event id (the kit's own events below 127, the caller's
// messages at and above it). Named remote calls and the unconnected ping
// ride on the same socket.
//
// All calls come from one thread (the engine's main thread); the ENet host
// is serviced inside Receive and after every send.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Network/NetBitStream.h"
#include "Platform/Network/NetTypes.h"

struct _ENetHost;
struct _ENetPeer;

namespace NetKit
{
// Event ids of the kit.
enum EventID : uint8_t
{
    // The kit's own traffic that reaches the manager; it has nothing to do.
    kEventKitInternal = 1,
    kEventRemoteCall = 11,
    kEventConnectionAccepted = 14,
    kEventConnectionAttemptFailed = 15,
    kEventAlreadyConnected = 16,
    kEventNewIncomingConnection = 17,
    kEventNoFreeIncomingConnections = 18,
    kEventDisconnectionNotification = 19,
    kEventConnectionLost = 20,
    kEventPublicKeyMismatch = 21,
    kEventConnectionBanned = 22,
    kEventInvalidPassword = 23,
    kEventModifiedPacket = 26,
    kEventTimestamp = 27,
    kEventPong = 28,
    // The NAT type detection: the request a tester's client sends, and the
    // tester's answer (the id, then the type byte: 0 no translation, 1 full
    // cone, 2 address restricted, 3 port restricted, 4 symmetric).
    // NAT punch-through through a facilitator: the request (the target's
    // GUID), the facilitator's go-ahead (this side: 1 initiator, 0 target;
    // the other side's address; its GUID), which the peer turns into the
    // success event with the other side as sender; and the failures, each
    // followed by the target's 64-bit GUID.
    kEventNatPunchRequest = 102,
    kEventNatPunchGo = 103,
    kEventNatTargetNotConnected = 69,
    kEventNatTargetConnectionLost = 71,
    kEventNatPunchFailed = 73,
    kEventNatPunchSucceeded = 74,
    kEventNatTypeDetectionRequest = 107,
    kEventNatTypeDetectionResult = 108,
};

enum Reliability
{
    kUnreliable = 0,
    kUnreliableSequenced = 1,
    kReliable = 2,
    kReliableOrdered = 3,
    kReliableSequenced = 4,
};

const int kOrderingChannels = 32;

struct Packet
{
    SystemAddress address;
    Guid guid;
    std::vector<uint8_t> data;
    size_t length() const { return data.size(); }
};

class Peer;

// What a remote-call handler is given: the call's argument bits, who sent
// it and, when it carried one, the sender's time stamp.
struct RemoteCallParameters
{
    const char* name;
    BitStream* input;
    SystemAddress sender;
    Guid senderGuid;
    bool hasTimestamp;
    uint64_t timestamp;
    Peer* peer;
};
typedef std::function<void(RemoteCallParameters&)> RemoteCallHandler;

class Peer
{
public:
    Peer();
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // maxConnections slots (incoming and outgoing) on the given port (0
    // picks one); bindAddress empty binds every interface.
    bool Startup(int maxConnections, uint16_t port, const char* bindAddress = "");
    bool IsActive() const { return m_Host != nullptr; }
    // Closes every connection with a notification, waits up to
    // blockMilliseconds for them to go out, then releases the socket.
    void Shutdown(int blockMilliseconds);

    void SetMaximumIncomingConnections(int count) { m_MaxIncoming = count; }
    int GetMaximumIncomingConnections() const { return m_MaxIncoming; }
    void SetIncomingPassword(const char* data, int length);
    // Security: from now on every connection this peer accepts is secured
    // (a key agreement of its own, every message sealed, see NetSecurity.h),
    // and so is every connection it opens to a peer that secures its own.
    // False when libcrypto cannot make keys.
    bool InitializeSecurity();
    void DisableSecurity() { m_Secure = false; }
    bool IsSecure() const { return m_Secure; }
    std::string GetIncomingPassword() const { return m_IncomingPassword; }

    // Starts the handshake; false when the parameters are refused (no
    // socket, no free slot, unknown host). The result arrives as an event.
    bool Connect(const char* host, uint16_t port, const char* password, int passwordLength, int attempts = 12,
                 int attemptIntervalMs = 500);
    void CloseConnection(const SystemAddress& address, bool sendNotification);
    bool IsConnected(const SystemAddress& address) const;
    int GetConnectionCount() const;

    // Queues the stream's bytes for address, or for every connection but
    // address when broadcast. Priority is accepted for the callers' sake;
    // ENet sends in submission order per channel. Queued sends leave
    // together (one datagram for many small messages) at the next Flush,
    // Receive or Service.
    bool Send(const BitStream& stream, int priority, Reliability reliability, int orderingChannel,
              const SystemAddress& address, bool broadcast);
    bool Send(const uint8_t* data, size_t length, int priority, Reliability reliability, int orderingChannel,
              const SystemAddress& address, bool broadcast);

    // The next received packet, or null.
    Packet* Receive();
    void DeallocatePacket(Packet* packet) { delete packet; }

    // Named remote calls: a packet of the remote-call event, optionally
    // time-stamped, carrying the name and the argument bits.
    void RegisterRemoteCall(const std::string& name, RemoteCallHandler handler);
    void UnregisterRemoteCall(const std::string& name);
    bool CallRemote(const std::string& name, const BitStream* arguments, int priority, Reliability reliability,
                    int orderingChannel, const SystemAddress& address, bool broadcast, const uint64_t* timestamp,
                    const BitStream* header = nullptr);
    // Writes a remote-call packet into out (for relaying and buffering).
    static void WriteRemoteCall(BitStream& out, const std::string& name, const BitStream* arguments,
                                const uint64_t* timestamp);
    // Runs a received remote-call packet's handler; null on success, else
    // the reason (a malformed packet or a name nobody registered).
    const char* ExecuteRemoteCall(const uint8_t* data, size_t length, const SystemAddress& sender);

    // Asks the facilitator to open the way to the peer with that GUID.
    bool OpenNat(const Guid& target, const SystemAddress& facilitator);

    // A datagram outside any connection; the answer arrives as a pong
    // packet (id, then the 64-bit time the ping carried).
    bool PingUnconnected(const char* host, uint16_t port);

    int GetLastPing(const SystemAddress& address) const;
    SystemAddress GetInternalID() const;
    // This peer's address as the first remote system saw it.
    SystemAddress GetExternalID() const { return m_ExternalAddress; }
    // The GUID of a connection; this peer's own for the unassigned address.
    Guid GetGuidFromAddress(const SystemAddress& address) const;
    Guid GetMyGuid() const { return m_Guid; }

    // Services the ENet host for up to milliseconds (a tool's wait).
    void Service(int milliseconds);
    // Sends everything queued now.
    void Flush();

private:
    struct Link;
    friend int NetPeerIntercept(_ENetHost* host, void* event);
    int Intercept();
    bool CheckSealedDatagram(const uint8_t* data, size_t length);
    void Pump(int timeoutMs);
    void HandleControl(Link& link, const uint8_t* data, size_t length);
    void HandleNatPunchGo(Link& link, const uint8_t* data, size_t length);
    void Queue(uint8_t id, const SystemAddress& address, const Guid& guid, const uint8_t* extra = nullptr,
               size_t extraLength = 0);
    Link* FindLink(const SystemAddress& address) const;
    void SendControl(_ENetPeer* peer, const BitStream& stream);
    bool SendSealed(Link& link, uint8_t channel, const uint8_t* data, size_t length, uint32_t flags);
    void SendHello(Link& link);
    void Refuse(Link& link, uint8_t reason);
    void HandleKeyShare(Link& link, uint8_t kind, BitStream& in);
    void ForgetLink(_ENetPeer* peer);

    _ENetHost* m_Host = nullptr;
    Guid m_Guid;
    int m_MaxIncoming = 0;
    bool m_Secure = false;
    std::string m_IncomingPassword;
    SystemAddress m_ExternalAddress;
    std::deque<Packet*> m_Received;
    std::map<std::string, RemoteCallHandler> m_RemoteCalls;
    std::string m_RemoteCallError;
};
} // namespace NetKit
