#include "Platform/Network/NetPeer.h"

#include <enet/enet.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <random>

#include "Platform/Network/NetSecurity.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace NetKit
{
namespace
{
// Channel 0 carries the handshake; each ordering channel has one ENet
// channel per reliability class after it.
const int kNetPeerReliabilityClasses = 5;
const size_t kNetPeerChannelCount = 1 + kOrderingChannels * kNetPeerReliabilityClasses;
// The longest remote-call name a packet may carry.
const int kNetPeerRemoteCallNameLimit = 256;

// The handshake on channel 0. The connecting side opens with its half of
// the key agreement; the accepting side answers with its own half when it
// secures its connections (from then on every message of the connection,
// the hello with the password first, is sealed), or with "plain" when it
// does not.
enum NetPeerControl : uint8_t
{
    kNetPeerHello = 1,
    kNetPeerWelcome = 2,
    kNetPeerRefuse = 3,
    kNetPeerKeyShare = 4,
    kNetPeerPlain = 5,
};

// Unconnected datagrams (pings and pongs) start with this, then 'P' or 'O'
// and the 64-bit time of the ping.
const uint8_t kNetPeerDatagramMagic[8] = {0xFF, 0xFF, 'K', 'o', 'r', 'v', 'a', 'N'};

std::map<ENetHost*, Peer*>& NetPeerHosts()
{
    static std::map<ENetHost*, Peer*> s_Hosts;
    return s_Hosts;
}

bool NetPeerEnsureENet()
{
    static const bool s_Initialized = enet_initialize() == 0;
    return s_Initialized;
}

// A host name or dotted address (the first IPv4 address of a name).
bool NetPeerResolve(const char* host, uint16_t port, ENetAddress& address)
{
    if (!host || enet_address_set_host(&address, host) != 0)
        return false;
    address.port = port;
    return true;
}

// Unsequenced sends may arrive in any order; every other channel delivers
// in order.
bool NetPeerChannelIsUnordered(uint8_t channel)
{
    return channel > 0 && (channel - 1) % kNetPeerReliabilityClasses == kUnreliable;
}

// The handshake's channel and those of the three reliable classes.
bool NetPeerChannelIsReliable(uint8_t channel)
{
    return channel == 0 || (channel - 1) % kNetPeerReliabilityClasses >= kReliable;
}

// On a secured connection every reliable message goes in sealed pieces that
// each fit one datagram whole, so that the transport never splits one: a
// datagram is then checked before the transport acknowledges it (see
// Peer::Intercept), and one changed on its way is refused and sent again.
// A piece's first byte says whether more pieces of the message follow; the
// next two (high byte first) are the transport's reliable sequence number
// the piece is sent under. The transport's own header is not sealed: with
// the number inside the seal, a datagram whose number was changed on its
// way is refused like any other changed one, where the transport would
// otherwise acknowledge the piece in another piece's place and drop that
// one when it came.
const uint8_t kNetPeerLastPiece = 0;
const uint8_t kNetPeerMorePieces = 1;
const size_t kNetPeerPieceHeader = 3;
// The most a message may gather from its pieces (the transport's own limit
// on a packet).
const size_t kNetPeerLargestMessage = ENET_HOST_DEFAULT_MAXIMUM_PACKET_SIZE;

// The plain bytes one piece carries on a peer of this datagram size: what
// the transport sends whole, less the seal and the piece's header.
size_t NetPeerPieceLength(const ENetPeer* peer)
{
    const size_t whole = peer->mtu - sizeof(ENetProtocolHeader) - sizeof(ENetProtocolSendFragment);
    return whole - SecureSession::kOverhead - kNetPeerPieceHeader;
}

SystemAddress NetPeerAddress(const ENetAddress& address)
{
    SystemAddress result;
    result.binaryAddress = address.host;
    result.port = address.port;
    return result;
}

} // namespace

struct Peer::Link
{
    ENetPeer* peer = nullptr;
    SystemAddress address;
    Guid guid;
    bool outgoing = false;
    bool accepted = false;
    bool refused = false;
    bool closing = false;
    bool keysExchanged = false;
    std::string password;
    // Made when the key agreement starts; sealing once it is established.
    std::unique_ptr<SecureSession> session;
    bool IsSecured() const { return session && session->IsEstablished(); }
    // Per channel, the pieces of a reliable message gathered so far.
    std::vector<std::vector<uint8_t>> pieces = std::vector<std::vector<uint8_t>>(kNetPeerChannelCount);
};

int NetPeerIntercept(_ENetHost* host, void*)
{
    auto found = NetPeerHosts().find(host);
    return found == NetPeerHosts().end() ? 0 : found->second->Intercept();
}

namespace
{
int ENET_CALLBACK NetPeerInterceptCallback(ENetHost* host, ENetEvent* event)
{
    return NetPeerIntercept(host, event);
}
} // namespace

Peer::Peer()
{
    std::random_device random;
    while (m_Guid.g == 0)
        m_Guid.g = (uint64_t)random() << 32 | random();
}

Peer::~Peer()
{
    Shutdown(0);
}

bool Peer::Startup(int maxConnections, uint16_t port, const char* bindAddress)
{
    if (m_Host)
        return true;
    if (!NetPeerEnsureENet() || maxConnections <= 0)
        return false;
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = port;
    if (bindAddress && *bindAddress && enet_address_set_host_ip(&address, bindAddress) != 0)
        return false;
    m_Host = enet_host_create(&address, (size_t)maxConnections, kNetPeerChannelCount, 0, 0);
    if (!m_Host)
        return false;
    m_Host->intercept = &NetPeerInterceptCallback;
    NetPeerHosts()[m_Host] = this;
    m_ExternalAddress = SystemAddress();
    return true;
}

void Peer::Shutdown(int blockMilliseconds)
{
    if (!m_Host)
        return;
    for (size_t i = 0; i < m_Host->peerCount; ++i)
    {
        ENetPeer* peer = &m_Host->peers[i];
        if (peer->state != ENET_PEER_STATE_DISCONNECTED && peer->state != ENET_PEER_STATE_ZOMBIE)
            enet_peer_disconnect_later(peer, 1); // after what is still queued
    }
    // Give the notices time to leave; events that arrive meanwhile are for
    // a session that is ending and are not reported.
    const uint64_t end = GetTimeMS() + (uint64_t)(blockMilliseconds > 0 ? blockMilliseconds : 0);
    ENetEvent event;
    while (m_Host->connectedPeers > 0 && GetTimeMS() < end)
    {
        if (enet_host_service(m_Host, &event, 5) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
    }
    enet_host_flush(m_Host);
    for (size_t i = 0; i < m_Host->peerCount; ++i)
        ForgetLink(&m_Host->peers[i]);
    NetPeerHosts().erase(m_Host);
    enet_host_destroy(m_Host);
    m_Host = nullptr;
    for (Packet* packet : m_Received)
        delete packet;
    m_Received.clear();
}

void Peer::SetIncomingPassword(const char* data, int length)
{
    m_IncomingPassword = data && length > 0 ? std::string(data, (size_t)length) : std::string();
}

bool Peer::Connect(const char* host, uint16_t port, const char* password, int passwordLength, int attempts,
                   int attemptIntervalMs)
{
    ENetAddress address;
    // The handshake carries the password's length in 16 bits.
    if (!m_Host || passwordLength > 0xFFFF || !NetPeerResolve(host, port, address))
        return false;
    const SystemAddress target = NetPeerAddress(address);
    if (FindLink(target))
    {
        Queue(kEventAlreadyConnected, target, Guid());
        return true;
    }
    ENetPeer* peer = enet_host_connect(m_Host, &address, kNetPeerChannelCount, 0);
    if (!peer)
        return false;
    Link* link = new Link;
    link->peer = peer;
    link->address = target;
    link->outgoing = true;
    if (password && passwordLength > 0)
        link->password.assign(password, (size_t)passwordLength);
    peer->data = link;
    const enet_uint32 limit =
        (enet_uint32)(attempts > 0 ? attempts : 1) * (enet_uint32)(attemptIntervalMs > 0 ? attemptIntervalMs : 500);
    enet_peer_timeout(peer, 0, limit, limit);
    enet_host_flush(m_Host);
    return true;
}

void Peer::CloseConnection(const SystemAddress& address, bool sendNotification)
{
    Link* link = FindLink(address);
    if (!link)
        return;
    if (sendNotification)
    {
        link->closing = true;
        enet_peer_disconnect_later(link->peer, 1);
        enet_host_flush(m_Host);
        return;
    }
    const bool accepted = link->accepted;
    const Guid guid = link->guid;
    ENetPeer* peer = link->peer;
    ForgetLink(peer);
    enet_peer_reset(peer);
    if (accepted)
        Queue(kEventDisconnectionNotification, address, guid);
}

Peer::Link* Peer::FindLink(const SystemAddress& address) const
{
    if (!m_Host)
        return nullptr;
    for (size_t i = 0; i < m_Host->peerCount; ++i)
    {
        Link* link = (Link*)m_Host->peers[i].data;
        if (link && link->address == address)
            return link;
    }
    return nullptr;
}

bool Peer::IsConnected(const SystemAddress& address) const
{
    const Link* link = FindLink(address);
    return link && link->accepted && !link->closing;
}

int Peer::GetConnectionCount() const
{
    int count = 0;
    if (m_Host)
        for (size_t i = 0; i < m_Host->peerCount; ++i)
            if (const Link* link = (const Link*)m_Host->peers[i].data)
                count += link->accepted ? 1 : 0;
    return count;
}

bool Peer::Send(const BitStream& stream, int priority, Reliability reliability, int orderingChannel,
                const SystemAddress& address, bool broadcast)
{
    return Send(stream.GetData(), stream.GetNumberOfBytesUsed(), priority, reliability, orderingChannel, address,
                broadcast);
}

bool Peer::Send(const uint8_t* data, size_t length, int, Reliability reliability, int orderingChannel,
                const SystemAddress& address, bool broadcast)
{
    if (!m_Host || length == 0 || orderingChannel < 0 || orderingChannel >= kOrderingChannels ||
        reliability < kUnreliable || reliability > kReliableSequenced)
        return false;
    enet_uint32 flags = 0;
    if (reliability == kUnreliable)
        flags = ENET_PACKET_FLAG_UNSEQUENCED;
    else if (reliability != kUnreliableSequenced)
        flags = ENET_PACKET_FLAG_RELIABLE;
    const enet_uint8 channel = (enet_uint8)(1 + orderingChannel * kNetPeerReliabilityClasses + reliability);
    // Plain connections share one packet; each secured one gets its own.
    ENetPacket* packet = enet_packet_create(data, length, flags);
    if (!packet)
        return false;
    bool sent = false;
    for (size_t i = 0; i < m_Host->peerCount; ++i)
    {
        Link* link = (Link*)m_Host->peers[i].data;
        if (!link || !link->accepted || link->closing)
            continue;
        if (broadcast ? link->address == address : link->address != address)
            continue;
        if (link->IsSecured())
            sent = SendSealed(*link, channel, data, length, flags) || sent;
        else
            sent = enet_peer_send(link->peer, channel, packet) == 0 || sent;
    }
    if (packet->referenceCount == 0)
        enet_packet_destroy(packet);
    // A broadcast to nobody else has nothing to fail.
    return broadcast || sent;
}

bool Peer::SendSealed(Link& link, uint8_t channel, const uint8_t* data, size_t length, uint32_t flags)
{
    std::vector<uint8_t> sealed;
    auto sendOne = [&](const uint8_t* bytes, size_t count)
    {
        if (!link.session->Seal(channel, bytes, count, sealed))
            return false;
        ENetPacket* packet = enet_packet_create(sealed.data(), sealed.size(), flags);
        if (packet && enet_peer_send(link.peer, channel, packet) == 0)
            return true;
        if (packet)
            enet_packet_destroy(packet);
        return false;
    };
    if (!(flags & ENET_PACKET_FLAG_RELIABLE))
        return sendOne(data, length);
    // A channel the connection lacks is refused by the transport too.
    if (length > kNetPeerLargestMessage || channel >= link.peer->channelCount)
        return false;
    const size_t pieceLength = NetPeerPieceLength(link.peer);
    std::vector<uint8_t> piece;
    size_t at = 0;
    do
    {
        const size_t count = std::min(pieceLength, length - at);
        // The transport numbers a reliable send with its channel's next
        // number when it is queued.
        const uint16_t number = uint16_t(link.peer->channels[channel].outgoingReliableSequenceNumber + 1);
        piece.assign({at + count < length ? kNetPeerMorePieces : kNetPeerLastPiece, uint8_t(number >> 8),
                      uint8_t(number & 0xFF)});
        piece.insert(piece.end(), data + at, data + at + count);
        if (!sendOne(piece.data(), piece.size()))
            return false;
        at += count;
    } while (at < length);
    return true;
}

void Peer::SendControl(ENetPeer* peer, const BitStream& stream)
{
    Link* link = (Link*)peer->data;
    if (link && link->IsSecured())
        SendSealed(*link, 0, stream.GetData(), stream.GetNumberOfBytesUsed(), ENET_PACKET_FLAG_RELIABLE);
    else
    {
        ENetPacket* packet =
            enet_packet_create(stream.GetData(), stream.GetNumberOfBytesUsed(), ENET_PACKET_FLAG_RELIABLE);
        if (packet && enet_peer_send(peer, 0, packet) != 0)
            enet_packet_destroy(packet);
    }
    enet_host_flush(m_Host);
}

bool Peer::InitializeSecurity()
{
    // A key pair made now shows that libcrypto can do the work; every
    // connection makes its own.
    SecureSession probe(1);
    if (!probe.Begin())
        return false;
    m_Secure = true;
    return true;
}

void Peer::SendHello(Link& link)
{
    BitStream hello;
    hello.WriteUInt8(kNetPeerHello);
    hello.WriteUInt64(m_Guid.g);
    hello.WriteUInt16((uint16_t)link.password.size());
    hello.WriteBytes(link.password.data(), link.password.size());
    SendControl(link.peer, hello);
}

void Peer::Refuse(Link& link, uint8_t reason)
{
    BitStream answer;
    answer.WriteUInt8(kNetPeerRefuse);
    answer.WriteUInt8(reason);
    SendControl(link.peer, answer);
    link.refused = true;
    enet_peer_disconnect_later(link.peer, 0);
}

// The key agreement of the handshake: the accepting side answers the
// connecting side's half, and the connecting side completes it and goes on
// with its hello.
void Peer::HandleKeyShare(Link& link, uint8_t kind, BitStream& in)
{
    uint8_t other[SecureSession::kPublicKeySize];
    const bool haveKey = kind == kNetPeerPlain || in.ReadBytes(other, sizeof other);
    if (!link.outgoing)
    {
        link.keysExchanged = true;
        if (kind != kNetPeerKeyShare || !haveKey)
        {
            ConsolePrint("Network kit: dropped a malformed key share from %s\n", link.address.ToString().c_str());
            enet_peer_disconnect_later(link.peer, 0);
            return;
        }
        BitStream answer;
        if (!m_Secure)
        {
            answer.WriteUInt8(kNetPeerPlain);
            SendControl(link.peer, answer);
            return;
        }
        link.session.reset(new SecureSession(kNetPeerChannelCount));
        if (!link.session->Begin())
        {
            link.session.reset();
            ConsolePrint("Network kit: could not secure the connection from %s\n", link.address.ToString().c_str());
            Refuse(link, kEventConnectionAttemptFailed);
            return;
        }
        answer.WriteUInt8(kNetPeerKeyShare);
        answer.WriteBytes(link.session->GetPublicKey(), SecureSession::kPublicKeySize);
        SendControl(link.peer, answer); // in the clear: the session is not established yet
        if (!link.session->Complete(other, false))
        {
            ConsolePrint("Network kit: dropped a connection from %s whose key gives no secret\n",
                         link.address.ToString().c_str());
            link.session.reset();
            enet_peer_disconnect_later(link.peer, 0);
        }
        return;
    }
    link.keysExchanged = true;
    if (kind == kNetPeerPlain)
    {
        link.session.reset();
        if (m_Secure)
            ConsolePrint("Network kit: %s does not secure its connections; this one goes unsecured\n",
                         link.address.ToString().c_str());
        SendHello(link);
        return;
    }
    if (!haveKey || !link.session || !link.session->Complete(other, true))
    {
        ConsolePrint("Network kit: could not agree on keys with %s\n", link.address.ToString().c_str());
        link.session.reset();
        link.refused = true;
        enet_peer_disconnect_later(link.peer, 0);
        Queue(kEventConnectionAttemptFailed, link.address, Guid());
        return;
    }
    SendHello(link);
}

void Peer::Queue(uint8_t id, const SystemAddress& address, const Guid& guid, const uint8_t* extra, size_t extraLength)
{
    Packet* packet = new Packet;
    packet->address = address;
    packet->guid = guid;
    packet->data.push_back(id);
    if (extra)
        packet->data.insert(packet->data.end(), extra, extra + extraLength);
    m_Received.push_back(packet);
}

// The id a message counts by: its first byte, or the byte after the time
// when it starts with the time-stamp marker.
static uint8_t NetPeerMessageId(const uint8_t* data, size_t length)
{
    if (length == 0)
        return 0;
    return data[0] == kEventTimestamp && length > 9 ? data[9] : data[0];
}

// Connection, refusal, pong and punch-through results are events this kit
// makes itself from what happens on a link; a remote peer sending one of
// these ids as data would pass for a disconnection, a refusal or a new
// connection, so such messages never reach the application.
static bool NetPeerIsLocalEventId(const uint8_t* data, size_t length)
{
    switch (NetPeerMessageId(data, length))
    {
    case kEventConnectionAccepted:
    case kEventConnectionAttemptFailed:
    case kEventAlreadyConnected:
    case kEventNewIncomingConnection:
    case kEventNoFreeIncomingConnections:
    case kEventDisconnectionNotification:
    case kEventConnectionLost:
    case kEventPublicKeyMismatch:
    case kEventConnectionBanned:
    case kEventInvalidPassword:
    case kEventModifiedPacket:
    case kEventPong:
    case kEventNatPunchSucceeded:
        return true;
    default:
        return false;
    }
}

void Peer::ForgetLink(ENetPeer* peer)
{
    delete (Link*)peer->data;
    peer->data = nullptr;
}

void Peer::HandleControl(Link& link, const uint8_t* data, size_t length)
{
    BitStream in(data, length);
    uint8_t kind = 0;
    in.ReadUInt8(kind);
    if ((kind == kNetPeerKeyShare || kind == kNetPeerPlain) && !link.accepted && !link.keysExchanged)
    {
        HandleKeyShare(link, kind, in);
        return;
    }
    if (kind == kNetPeerHello && !link.outgoing && !link.accepted && m_Secure && !link.IsSecured())
    {
        // A secured peer takes no hello (and no password) in the clear.
        ConsolePrint("Network kit: refused an unsecured connection from %s\n", link.address.ToString().c_str());
        Refuse(link, kEventConnectionAttemptFailed);
        return;
    }
    if (kind == kNetPeerHello && !link.outgoing && !link.accepted)
    {
        uint64_t guid = 0;
        uint16_t passwordLength = 0;
        std::string password;
        if (!in.ReadUInt64(guid) || !in.ReadUInt16(passwordLength) ||
            in.GetNumberOfUnreadBits() < (size_t)passwordLength * 8)
        {
            ConsolePrint("Network kit: dropped a malformed connection request from %s\n",
                         link.address.ToString().c_str());
            enet_peer_disconnect_later(link.peer, 0);
            return;
        }
        password.resize(passwordLength);
        in.ReadBytes(&password[0], passwordLength);
        BitStream answer;
        uint8_t refusal = 0;
        if (password != m_IncomingPassword)
            refusal = kEventInvalidPassword;
        else
        {
            int incoming = 0;
            for (size_t i = 0; i < m_Host->peerCount; ++i)
                if (const Link* other = (const Link*)m_Host->peers[i].data)
                    incoming += other->accepted && !other->outgoing ? 1 : 0;
            if (incoming >= m_MaxIncoming)
                refusal = kEventNoFreeIncomingConnections;
        }
        if (refusal)
        {
            Refuse(link, refusal);
            return;
        }
        link.guid.g = guid;
        link.accepted = true;
        answer.WriteUInt8(kNetPeerWelcome);
        answer.WriteUInt64(m_Guid.g);
        answer.WriteUInt32(~link.address.binaryAddress);
        answer.WriteUInt16(link.address.port);
        SendControl(link.peer, answer);
        Queue(kEventNewIncomingConnection, link.address, link.guid);
        return;
    }
    if (kind == kNetPeerWelcome && link.outgoing && !link.accepted)
    {
        uint64_t guid = 0;
        uint32_t inverted = 0;
        uint16_t port = 0;
        if (!in.ReadUInt64(guid) || !in.ReadUInt32(inverted) || !in.ReadUInt16(port))
        {
            ConsolePrint("Network kit: dropped a malformed connection answer from %s\n",
                         link.address.ToString().c_str());
            return;
        }
        link.guid.g = guid;
        link.accepted = true;
        // Back to the usual time-outs once the handshake is done.
        enet_peer_timeout(link.peer, 0, 0, 0);
        if (m_ExternalAddress.IsUnassigned())
        {
            m_ExternalAddress.binaryAddress = ~inverted;
            m_ExternalAddress.port = port;
        }
        Queue(kEventConnectionAccepted, link.address, link.guid);
        return;
    }
    if (kind == kNetPeerRefuse && link.outgoing && !link.accepted)
    {
        uint8_t reason = 0;
        if (!in.ReadUInt8(reason) || (reason != kEventInvalidPassword && reason != kEventNoFreeIncomingConnections &&
                                      reason != kEventConnectionBanned && reason != kEventPublicKeyMismatch))
            reason = kEventConnectionAttemptFailed;
        link.refused = true;
        Queue(reason, link.address, Guid());
        return;
    }
    ConsolePrint("Network kit: dropped an unexpected handshake message %u from %s\n", kind,
                 link.address.ToString().c_str());
}

void Peer::Pump(int timeoutMs)
{
    if (!m_Host)
        return;
    ENetEvent event;
    int wait = timeoutMs;
    while (m_Host && enet_host_service(m_Host, &event, (enet_uint32)wait) > 0)
    {
        wait = 0;
        switch (event.type)
        {
        case ENET_EVENT_TYPE_CONNECT:
        {
            Link* link = (Link*)event.peer->data;
            if (!link)
            {
                link = new Link;
                link->peer = event.peer;
                link->address = NetPeerAddress(event.peer->address);
                event.peer->data = link;
                break;
            }
            // The accepting side decides whether the connection is secured:
            // the connecting side always offers its half of the keys.
            link->session.reset(new SecureSession(kNetPeerChannelCount));
            if (!link->session->Begin())
            {
                link->session.reset();
                link->keysExchanged = true;
                SendHello(*link);
                break;
            }
            BitStream share;
            share.WriteUInt8(kNetPeerKeyShare);
            share.WriteBytes(link->session->GetPublicKey(), SecureSession::kPublicKeySize);
            SendControl(event.peer, share);
            break;
        }
        case ENET_EVENT_TYPE_RECEIVE:
        {
            Link* link = (Link*)event.peer->data;
            const uint8_t* data = event.packet->data;
            size_t length = event.packet->dataLength;
            std::vector<uint8_t> opened;
            if (link && link->IsSecured())
            {
                // On a secured connection a message that fails its check
                // (damaged, forged or replayed) is dropped. Its datagram was
                // checked before the transport acknowledged it, so this is
                // a replay or a message the transport put together from
                // unreliable fragments.
                if (!link->session->Open(event.channelID, NetPeerChannelIsUnordered(event.channelID), data, length,
                                         opened))
                {
                    ConsolePrint("Network kit: dropped a message from %s that failed its security check\n",
                                 link->address.ToString().c_str());
                    Queue(kEventModifiedPacket, link->address, link->guid);
                    link->pieces[event.channelID].clear();
                    enet_packet_destroy(event.packet);
                    break;
                }
                enet_packet_destroy(event.packet);
                event.packet = nullptr;
                if (NetPeerChannelIsReliable(event.channelID))
                {
                    // A reliable message comes in pieces, in order.
                    std::vector<uint8_t>& gathered = link->pieces[event.channelID];
                    const bool more = !opened.empty() && opened[0] == kNetPeerMorePieces;
                    if (opened.size() < kNetPeerPieceHeader || (opened[0] != kNetPeerLastPiece && !more) ||
                        gathered.size() + opened.size() > kNetPeerLargestMessage)
                    {
                        ConsolePrint("Network kit: dropped a malformed piece of a message from %s\n",
                                     link->address.ToString().c_str());
                        gathered.clear();
                        break;
                    }
                    gathered.insert(gathered.end(), opened.begin() + kNetPeerPieceHeader, opened.end());
                    if (more)
                        break;
                    opened.swap(gathered);
                    gathered.clear();
                }
                data = opened.data();
                length = opened.size();
            }
            if (link && event.channelID == 0)
                HandleControl(*link, data, length);
            else if (link && link->accepted && length > 0 && data[0] == kEventNatPunchGo)
            {
                // The go-ahead names an address to connect to; only a
                // facilitator this peer connected to may give it, never
                // one of the peers that connected here.
                if (link->outgoing)
                    HandleNatPunchGo(*link, data, length);
                else
                    ConsolePrint("Network kit: dropped a punch-through answer from %s, which is not a facilitator\n",
                                 link->address.ToString().c_str());
            }
            else if (link && link->accepted && NetPeerIsLocalEventId(data, length))
                ConsolePrint("Network kit: dropped a message from %s that poses as the kit's own event %u\n",
                             link->address.ToString().c_str(), (unsigned)NetPeerMessageId(data, length));
            else if (link && link->accepted && length > 0)
            {
                Packet* packet = new Packet;
                packet->address = link->address;
                packet->guid = link->guid;
                packet->data.assign(data, data + length);
                m_Received.push_back(packet);
            }
            if (event.packet)
                enet_packet_destroy(event.packet);
            break;
        }
        case ENET_EVENT_TYPE_DISCONNECT:
        {
            Link* link = (Link*)event.peer->data;
            if (link)
            {
                if (link->accepted)
                    Queue(link->closing || event.data == 1 ? kEventDisconnectionNotification : kEventConnectionLost,
                          link->address, link->guid);
                else if (link->outgoing && !link->refused)
                    Queue(kEventConnectionAttemptFailed, link->address, Guid());
                ForgetLink(event.peer);
            }
            break;
        }
        default:
            break;
        }
    }
}

Packet* Peer::Receive()
{
    if (m_Received.empty())
        Pump(0);
    if (m_Received.empty())
        return nullptr;
    Packet* packet = m_Received.front();
    m_Received.pop_front();
    return packet;
}

void Peer::Service(int milliseconds)
{
    Pump(milliseconds);
}

void Peer::Flush()
{
    if (m_Host)
        enet_host_flush(m_Host);
}

void Peer::RegisterRemoteCall(const std::string& name, RemoteCallHandler handler)
{
    m_RemoteCalls[name] = std::move(handler);
}

void Peer::UnregisterRemoteCall(const std::string& name)
{
    m_RemoteCalls.erase(name);
}

void Peer::WriteRemoteCall(BitStream& out, const std::string& name, const BitStream* arguments,
                           const uint64_t* timestamp)
{
    if (timestamp)
    {
        out.WriteUInt8(kEventTimestamp);
        out.WriteUInt64(*timestamp);
    }
    out.WriteUInt8(kEventRemoteCall);
    StringCompressor::Instance().EncodeString(name, kNetPeerRemoteCallNameLimit, out);
    const uint32_t bits = arguments ? (uint32_t)arguments->GetNumberOfBitsUsed() : 0;
    out.WriteUInt32(bits);
    if (arguments)
        out.WriteFrom(*arguments);
}

bool Peer::CallRemote(const std::string& name, const BitStream* arguments, int priority, Reliability reliability,
                      int orderingChannel, const SystemAddress& address, bool broadcast, const uint64_t* timestamp,
                      const BitStream* header)
{
    if (name.empty() || name.size() >= (size_t)kNetPeerRemoteCallNameLimit)
        return false;
    BitStream packet;
    if (header)
        packet.WriteFrom(*header);
    WriteRemoteCall(packet, name, arguments, timestamp);
    return Send(packet, priority, reliability, orderingChannel, address, broadcast);
}

const char* Peer::ExecuteRemoteCall(const uint8_t* data, size_t length, const SystemAddress& sender)
{
    BitStream in(data, length);
    uint8_t id = 0;
    uint64_t timestamp = 0;
    bool hasTimestamp = false;
    if (in.ReadUInt8(id) && id == kEventTimestamp)
    {
        hasTimestamp = in.ReadUInt64(timestamp);
        id = 0;
        in.ReadUInt8(id);
    }
    if (id != kEventRemoteCall)
        return (m_RemoteCallError = "Not a remote-call packet").c_str();
    std::string name;
    uint32_t bits = 0;
    if (!StringCompressor::Instance().DecodeString(name, kNetPeerRemoteCallNameLimit, in) || !in.ReadUInt32(bits) ||
        bits > in.GetNumberOfUnreadBits())
        return (m_RemoteCallError = "Malformed remote-call packet from " + sender.ToString()).c_str();
    auto handler = m_RemoteCalls.find(name);
    if (handler == m_RemoteCalls.end())
        return (m_RemoteCallError = "Unknown remote call '" + name + "' from " + sender.ToString()).c_str();
    BitStream arguments;
    in.ReadInto(arguments, bits);
    const Link* link = FindLink(sender);
    RemoteCallParameters parameters{name.c_str(), &arguments, sender, link ? link->guid : Guid(),
                                    hasTimestamp, timestamp,  this};
    handler->second(parameters);
    return nullptr;
}

bool Peer::OpenNat(const Guid& target, const SystemAddress& facilitator)
{
    BitStream request;
    request.WriteUInt8(kEventNatPunchRequest);
    request.WriteUInt64(target.g);
    const bool sent = Send(request, 1, kReliableOrdered, 0, facilitator, false);
    Flush();
    return sent;
}

// The facilitator's go-ahead: on this network the other side's address as
// the facilitator saw it is reachable directly, so the punch-through has
// succeeded; the event names the other side as its sender.
void Peer::HandleNatPunchGo(Link& link, const uint8_t* data, size_t length)
{
    BitStream in(data, length);
    in.IgnoreBits(8);
    uint8_t side = 0;
    uint32_t inverted = 0;
    uint16_t port = 0;
    uint64_t guid = 0;
    if (!in.ReadUInt8(side) || !in.ReadUInt32(inverted) || !in.ReadUInt16(port) || !in.ReadUInt64(guid))
    {
        ConsolePrint("Network kit: dropped a malformed punch-through answer from %s\n",
                     link.address.ToString().c_str());
        return;
    }
    SystemAddress other;
    other.binaryAddress = ~inverted;
    other.port = port;
    Guid otherGuid;
    otherGuid.g = guid;
    const uint8_t extra[1] = {side};
    Queue(kEventNatPunchSucceeded, other, otherGuid, extra, 1);
}

bool Peer::PingUnconnected(const char* host, uint16_t port)
{
    ENetAddress address;
    if (!m_Host || !NetPeerResolve(host, port, address))
        return false;
    BitStream ping;
    ping.WriteBytes(kNetPeerDatagramMagic, sizeof kNetPeerDatagramMagic);
    ping.WriteUInt8('P');
    ping.WriteUInt64(GetTimeMS());
    ENetBuffer buffer;
    buffer.data = (void*)ping.GetData();
    buffer.dataLength = ping.GetNumberOfBytesUsed();
    return enet_socket_send(m_Host->socket, &address, &buffer, 1) == (int)buffer.dataLength;
}

int Peer::Intercept()
{
    const uint8_t* data = m_Host->receivedData;
    const size_t length = m_Host->receivedDataLength;
    if (length != sizeof kNetPeerDatagramMagic + 9 ||
        std::memcmp(data, kNetPeerDatagramMagic, sizeof kNetPeerDatagramMagic) != 0)
        return CheckSealedDatagram(data, length) ? 0 : 1;
    const uint8_t kind = data[sizeof kNetPeerDatagramMagic];
    const uint8_t* time = data + sizeof kNetPeerDatagramMagic + 1;
    if (kind == 'P')
    {
        std::vector<uint8_t> answer(data, data + length);
        answer[sizeof kNetPeerDatagramMagic] = 'O';
        ENetBuffer buffer;
        buffer.data = answer.data();
        buffer.dataLength = answer.size();
        enet_socket_send(m_Host->socket, &m_Host->receivedAddress, &buffer, 1);
    }
    else if (kind == 'O')
        Queue(kEventPong, NetPeerAddress(m_Host->receivedAddress), Guid(), time, 8);
    return 1;
}

// A datagram of a secured connection, before the transport takes it in: the
// sealed message of every send command in it must verify, or the whole
// datagram is refused. The transport then never acknowledges what it
// carried and the sender sends it again; the change is reported as a
// modified packet and the connection goes on. Fragments of a message that
// did not fit one datagram are checked when the message is whole (only
// unreliable messages are sent so, see NetPeerPieceLength).
bool Peer::CheckSealedDatagram(const uint8_t* data, size_t length)
{
    if (length < 2)
        return true;
    const uint16_t header = uint16_t(data[0] << 8 | data[1]);
    const uint16_t peerID = header & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
    if (peerID >= m_Host->peerCount || (header & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED))
        return true;
    ENetPeer* peer = &m_Host->peers[peerID];
    Link* link = (Link*)peer->data;
    if (!link || !link->IsSecured() || peer->address.host != m_Host->receivedAddress.host ||
        peer->address.port != m_Host->receivedAddress.port)
        return true;
    size_t at = (header & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? sizeof(ENetProtocolHeader) : sizeof(enet_uint16);
    auto read16 = [&](size_t offset) { return size_t(data[offset] << 8 | data[offset + 1]); };
    bool whole = true;
    while (whole && at + sizeof(ENetProtocolCommandHeader) <= length)
    {
        const uint8_t command = data[at] & ENET_PROTOCOL_COMMAND_MASK;
        const uint8_t channel = data[at + 1];
        size_t size = 0, payload = 0;
        switch (command)
        {
        case ENET_PROTOCOL_COMMAND_ACKNOWLEDGE: size = sizeof(ENetProtocolAcknowledge); break;
        case ENET_PROTOCOL_COMMAND_CONNECT: size = sizeof(ENetProtocolConnect); break;
        case ENET_PROTOCOL_COMMAND_VERIFY_CONNECT: size = sizeof(ENetProtocolVerifyConnect); break;
        case ENET_PROTOCOL_COMMAND_DISCONNECT: size = sizeof(ENetProtocolDisconnect); break;
        case ENET_PROTOCOL_COMMAND_PING: size = sizeof(ENetProtocolPing); break;
        case ENET_PROTOCOL_COMMAND_BANDWIDTH_LIMIT: size = sizeof(ENetProtocolBandwidthLimit); break;
        case ENET_PROTOCOL_COMMAND_THROTTLE_CONFIGURE: size = sizeof(ENetProtocolThrottleConfigure); break;
        case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
            size = sizeof(ENetProtocolSendReliable);
            payload = at + size <= length ? read16(at + offsetof(ENetProtocolSendReliable, dataLength)) : 0;
            break;
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
            size = sizeof(ENetProtocolSendUnreliable);
            payload = at + size <= length ? read16(at + offsetof(ENetProtocolSendUnreliable, dataLength)) : 0;
            break;
        case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
            size = sizeof(ENetProtocolSendUnsequenced);
            payload = at + size <= length ? read16(at + offsetof(ENetProtocolSendUnsequenced, dataLength)) : 0;
            break;
        case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
            size = sizeof(ENetProtocolSendFragment);
            payload = at + size <= length ? read16(at + offsetof(ENetProtocolSendFragment, dataLength)) : 0;
            at += size + payload;
            continue;
        default:
            // Not a command the transport knows: it drops the rest itself.
            return true;
        }
        if (at + size + payload > length)
            return true;
        // A resend of a reliable message the transport has already taken
        // (its acknowledgement was lost) is acknowledged again and
        // dropped by the transport; it may even predate the keys.
        const bool taken = command == ENET_PROTOCOL_COMMAND_SEND_RELIABLE && channel < peer->channelCount &&
                           int16_t(uint16_t(read16(at + 2) - peer->channels[channel].incomingReliableSequenceNumber)) <= 0;
        const bool sends = command == ENET_PROTOCOL_COMMAND_SEND_RELIABLE ||
                           command == ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE ||
                           command == ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED;
        if (sends && !taken && command == ENET_PROTOCOL_COMMAND_SEND_RELIABLE)
        {
            // A reliable piece names the number it was sent under.
            std::vector<uint8_t> piece;
            whole = channel < kNetPeerChannelCount && link->session->Verify(channel, data + at + size, payload, &piece) &&
                    piece.size() >= kNetPeerPieceHeader && size_t(piece[1] << 8 | piece[2]) == read16(at + 2);
        }
        else if (sends && !taken)
            whole = channel < kNetPeerChannelCount && link->session->Verify(channel, data + at + size, payload);
        at += size + payload;
    }
    if (whole)
        return true;
    ConsolePrint("Network kit: refused a datagram from %s that failed its security check; it will be sent again\n",
                 link->address.ToString().c_str());
    Queue(kEventModifiedPacket, link->address, link->guid);
    return false;
}

int Peer::GetLastPing(const SystemAddress& address) const
{
    const Link* link = FindLink(address);
    return link && link->accepted ? (int)link->peer->roundTripTime : -1;
}

SystemAddress Peer::GetInternalID() const
{
    SystemAddress address;
    if (!m_Host)
        return address;
    ENetAddress bound;
    if (enet_socket_get_address(m_Host->socket, &bound) == 0)
        address = NetPeerAddress(bound);
    if (address.binaryAddress == 0)
        address.binaryAddress = SystemAddress::FromText("127.0.0.1", 0).binaryAddress;
    return address;
}

Guid Peer::GetGuidFromAddress(const SystemAddress& address) const
{
    if (address.IsUnassigned())
        return m_Guid;
    const Link* link = FindLink(address);
    return link ? link->guid : Guid();
}
} // namespace NetKit
