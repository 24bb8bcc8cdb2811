#pragma once
// A UDP relay on 127.0.0.1 for tests: datagrams from the first sender are
// passed to the target and the target's answers back to that sender, with
// a share of them dropped and others held back and sent after the next one
// (reordered). At most kDropsInARow datagrams in a row are dropped in either
// direction: a link that loses datagrams, never so many in a row that the
// transport's resends of one message all go (its peer would give up the
// connection, which is no loss a session survives). Runs on its own thread
// until destroyed. A tap, when given,
// sees every datagram first on the relay's thread (side 0 from the client,
// 1 from the target), may change it, and drops it by returning false.
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

class LossyRelay
{
public:
    typedef std::function<bool(int side, std::vector<uint8_t>& datagram)> Tap;
    static const int kDropsInARow = 2;
    // dropPercent and reorderPercent of the datagrams in each direction.
    LossyRelay(uint16_t targetPort, int dropPercent, int reorderPercent, uint32_t seed = 7, Tap tap = nullptr);
    ~LossyRelay();
    uint16_t GetPort() const { return m_Port; }
    int GetDropped() const { return m_Dropped.load(); }
    int GetReordered() const { return m_Reordered.load(); }
    int GetForwarded() const { return m_Forwarded.load(); }

private:
    void Run();
    int m_ClientSocket = -1; // faces the client
    int m_TargetSocket = -1; // faces the target
    uint16_t m_Port = 0;
    uint16_t m_TargetPort;
    int m_DropPercent, m_ReorderPercent;
    uint32_t m_Seed;
    Tap m_Tap;
    std::atomic<bool> m_Stop{false};
    std::atomic<int> m_Dropped{0}, m_Reordered{0}, m_Forwarded{0};
    std::thread m_Thread;
};
