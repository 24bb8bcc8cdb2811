/*
 * Runs one connectivity test at a time against an outside tester, driven by polling. StartTest
 * opens the connection and sets the mode; PollTest then has to be called repeatedly, as it drains
 * the peer's packets, sends the request once the connection is accepted and turns the answer into
 * a status. A decided test goes back to mode 0 and shuts the peer down, after which polls return
 * the stored status. Success of the public-address test arrives through FinishReachable and not as
 * a packet here.
 */
#include "Runtime/Networking/ConnectionTester.h"

#include <chrono>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkUtility.h"

namespace
{
const uint8_t kMsgTesterProbe = 253;
const uint8_t kMsgTesterProbeFailed = 254;
// At the default interval of 500 ms, 12 attempts take about 6 seconds, well within the 60 seconds
// PollTest gives a test.
const int kConnectionTesterAttempts = 12;
} // namespace

ConnectionTester::ConnectionTester(NetworkManager& manager, const NetKit::SystemAddress& address)
    : m_Manager(manager), m_Address(address)
{
}

ConnectionTester::~ConnectionTester()
{
    m_Peer.Shutdown(0);
}

// Drops a running test and the old result, since both belong to the old address. Status -1 also
// lets StartTest go ahead without the wait that follows a failure.
void ConnectionTester::SetAddress(const NetKit::SystemAddress& address)
{
    m_Address = address;
    m_Status = -1;
    m_Mode = 0;
    m_Peer.Shutdown(200);
}

// Leaves m_Status alone, so callers store the result first; with mode 0, PollTest returns it from
// then on.
void ConnectionTester::Finish()
{
    m_Mode = 0;
    m_Peer.Shutdown(200);
}

void ConnectionTester::FinishReachable()
{
    m_Status = 2;
    Finish();
}

int ConnectionTester::StartTest(bool natTest)
{
    // A stored failure blocks new tests until 60 seconds after the failed one began, not after it
    // ended: for a test started at 100 s, calls up to 160 s get -2 and a call at 161 s goes on.
    if (m_Status == -2)
    {
        if (NetworkWallSeconds() - m_StartTime <= 60.0)
            return -2;
        m_StartTime = NetworkWallSeconds();
        m_Status = -1;
    }
    if (m_Mode > 0)
        return -1;
    if (!m_Peer.IsActive() && !m_Peer.Startup(2, 0))
    {
        ErrorString("Failed to initialize network connection before NAT test.");
        return -2;
    }
    m_StartTime = NetworkWallSeconds();
    const std::string host = m_Address.ToString(false);
    // Without a public address the call falls through to the NAT test, even when natTest is false.
    if (!natTest && HavePublicAddress())
    {
        m_Manager.LogLevel(1, "Starting public address connection test.");
        // A peer that is not a server gets status 4 at once, and no connection to the tester is
        // tried.
        if (m_Manager.GetPeerType() != kServer)
        {
            m_Status = 4;
            Finish();
            return 4;
        }
        if (!m_Peer.Connect(host.c_str(), m_Address.port, nullptr, 0, kConnectionTesterAttempts, m_AttemptIntervalMs))
        {
            ErrorString("Failed to connect the connection tester.");
            return -2;
        }
        // Set only after Connect succeeded, so a failed start leaves mode 0 and the next call can
        // try again.
        m_Status = -1;
        m_Mode = 2;
        return -1;
    }
    if (!m_Peer.IsConnected(m_Address))
    {
        m_Manager.LogLevel(1, "Connecting to connection tester at " + m_Address.ToString());
        if (!m_Peer.Connect(host.c_str(), m_Address.port, nullptr, 0, kConnectionTesterAttempts, m_AttemptIntervalMs))
        {
            ErrorString("Failed to connect to connection tester during NAT test.");
            return -2;
        }
    }
    else
        RequestTest();
    m_Status = -1;
    m_Mode = 1;
    return -1;
}

void ConnectionTester::RequestTest()
{
    NetKit::BitStream request;
    if (m_Mode == 1)
    {
        m_Manager.LogLevel(1, "Starting NAT connection test.");
        request.WriteUInt8(NetKit::kEventNatTypeDetectionRequest);
        // The tester compares the port it sees with this one.
        request.WriteUInt16(m_Peer.GetInternalID().port);
    }
    else
    {
        // The port sent is the manager's and not m_Peer's, because the game's own port is the one
        // to be tested.
        const int port = m_Manager.GetOwnLocalPort();
        request.WriteUInt8(kMsgTesterProbe);
        request.WriteUInt32((uint32_t)port);
        m_Manager.LogLevel(1, "Connection Tester requesting test on external IP and port " + std::to_string(port));
    }
    m_Peer.Send(request, 1, NetKit::kReliable, 0, m_Address, false);
    m_Peer.Flush();
}

int ConnectionTester::PollTest()
{
    // The limit counts from StartTest, so it includes the time spent connecting.
    if (m_Mode > 0 && NetworkWallSeconds() - m_StartTime > 60.0)
    {
        LogString("Timeout during connection test");
        m_Mode = 0;
        return -2;
    }
    if (!m_Peer.IsActive() || m_Mode == 0)
        return m_Status;
    const std::string from = m_Address.ToString();
    while (NetKit::Packet* packet = m_Peer.Receive())
    {
        const uint8_t id = packet->data[0];
        bool decisive = true;
        switch (id)
        {
        case NetKit::kEventAlreadyConnected:
            m_Manager.LogLevel(1, "Already connected to connection tester, attempting to trigger new test.");
            // No accepted event comes with this answer, so the request is sent from here instead.
            RequestTest();
            decisive = false;
            break;
        case NetKit::kEventConnectionAccepted:
            RequestTest();
            decisive = false;
            break;
        case NetKit::kEventConnectionAttemptFailed:
            m_Manager.LogLevel(1, "Failed to connect to connection tester at " + from);
            m_Status = -2;
            break;
        case NetKit::kEventNoFreeIncomingConnections:
            ErrorString("The connection tester is not accepting new connections, test finished.");
            m_Status = -2;
            break;
        case NetKit::kEventDisconnectionNotification:
            m_Manager.LogLevel(1, "Disconnected from connection tester.");
            m_Status = -2;
            break;
        case NetKit::kEventConnectionLost:
            ErrorString("Lost connection to connection tester.");
            m_Status = -2;
            break;
        case NetKit::kEventConnectionBanned:
            m_Manager.LogLevel(1, "The connection tester has banned this connection.");
            m_Status = -2;
            break;
        case NetKit::kEventNatTypeDetectionResult:
        {
            // Indexed by the type byte of the packet: type 1 gives status 7 and type 4 gives 6.
            // Type 0 gives 2, the same status FinishReachable sets.
            static const int kStatusOfType[] = {2, 7, 8, 5, 6};
            // A packet without a second byte becomes -1, which the range test rejects along with
            // types above 4.
            const int type = packet->length() > 1 ? packet->data[1] : -1;
            if (type >= 0 && type <= 4)
                m_Status = kStatusOfType[type];
            else
            {
                ErrorString("Connection Tester returned invalid NAT type.");
                m_Status = -2;
            }
            break;
        }
        case kMsgTesterProbeFailed:
            m_Status = 3;
            break;
        default:
            m_Manager.LogLevel(1, "Received invalid message type " + std::to_string(id) +
                                      " from connection tester at " + from);
            decisive = false;
        }
        // The packet goes back to its peer before Finish shuts that peer down.
        m_Peer.DeallocatePacket(packet);
        if (decisive)
        {
            Finish();
            break;
        }
    }
    return m_Status;
}
