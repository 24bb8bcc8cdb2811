#pragma once
// Tells a peer whether its public address can be reached, or what kind of
// address translation it sits behind, by asking the connection tester (an
// outside program) over a kit peer of its own.
#include <string>

#include "Platform/Network/NetPeer.h"

class NetworkManager;

class ConnectionTester
{
public:
    ConnectionTester(NetworkManager& manager, const NetKit::SystemAddress& address);
    ~ConnectionTester();

    // -1 while a test runs, else the status; -2 start failures are only
    // returned.
    int StartTest(bool natTest);
    int PollTest();
    void SetAddress(const NetKit::SystemAddress& address);
    const NetKit::SystemAddress& GetAddress() const { return m_Address; }
    // The manager's peer was reached from the tester: the public address
    // test passed.
    void FinishReachable();
    int GetStatus() const { return m_Status; }
    // The time between the connection attempts to the tester (twelve of
    // them before the connection counts as failed); 500 ms unless set.
    void SetAttemptInterval(int milliseconds) { m_AttemptIntervalMs = milliseconds > 0 ? milliseconds : 500; }
    int GetAttemptInterval() const { return m_AttemptIntervalMs; }
    int GetMode() const { return m_Mode; }

private:
    void RequestTest();
    void Finish();

    NetworkManager& m_Manager;
    NetKit::Peer m_Peer;
    NetKit::SystemAddress m_Address;
    int m_Status = -1;
    int m_Mode = 0; // 0 none, 1 NAT-type test, 2 public-address test
    double m_StartTime = 0;
    int m_AttemptIntervalMs = 500;
};
