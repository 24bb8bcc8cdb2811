/*
 * Hands out numbers from contiguous free ranges and maps a number back to its batch by dividing by
 * the batch size. Reset sets that size and drops all ranges and owners, so ids from before it no
 * longer resolve as they did. Batches come in through AddClientBatch or AddServerBatch, and
 * TakeViewID uses them up in order of arrival.
 */
#include "Runtime/Networking/NetworkViewIDAllocator.h"

#include <algorithm>

void NetworkViewIDAllocator::Reset(int batchSize, int minimumAvailable, int serverPlayer, int ownPlayer)
{
    m_BatchSize = batchSize;
    m_MinimumAvailable = minimumAvailable;
    m_ServerPlayer = serverPlayer;
    m_OwnPlayer = ownPlayer;
    m_BatchOwners.clear();
    m_OwnBatches.clear();
    m_FreeRanges.clear();
    m_PendingBatches = 0;
}

int NetworkViewIDAllocator::GrantBatch(int player)
{
    m_BatchOwners.push_back(player);
    return (int)m_BatchOwners.size() - 1;
}

void NetworkViewIDAllocator::AddClientBatch(int batch)
{
    // Recorded for OwnerOf as well as for handing out. The pending count is not lowered here; that
    // is left to the caller, through AddPendingBatches.
    m_OwnBatches.push_back(batch);
    m_FreeRanges.emplace_back(batch * m_BatchSize, m_BatchSize);
}

void NetworkViewIDAllocator::AddServerBatch(int batch)
{
    if (batch == 0)
        m_FreeRanges.emplace_back(1, m_BatchSize - 1);
    else
        m_FreeRanges.emplace_back(batch * m_BatchSize, m_BatchSize);
}

NetworkViewID NetworkViewIDAllocator::TakeViewID()
{
    // A batch of size 1 at 0 leaves an empty range behind it.
    while (!m_FreeRanges.empty() && m_FreeRanges.front().second <= 0)
        m_FreeRanges.erase(m_FreeRanges.begin());
    if (m_FreeRanges.empty())
        return NetworkViewID::Unassigned();
    std::pair<int32_t, int32_t>& range = m_FreeRanges.front();
    const NetworkViewID id = NetworkViewID::Allocated((uint32_t)range.first);
    ++range.first;
    if (--range.second == 0)
        m_FreeRanges.erase(m_FreeRanges.begin());
    return id;
}

int NetworkViewIDAllocator::OwnerOf(const NetworkViewID& id) const
{
    if (id.IsScene())
        return m_ServerPlayer;
    if (m_BatchSize <= 0)
        return -1;
    const uint32_t batch = id.m_ID / (uint32_t)m_BatchSize;
    // A peer with client batches knows only its own and credits every other allocated id to the
    // server. Without them the grant table decides, and a batch it lacks gives -1.
    if (!m_OwnBatches.empty())
        return std::find(m_OwnBatches.begin(), m_OwnBatches.end(), (int32_t)batch) != m_OwnBatches.end()
                   ? m_OwnPlayer
                   : m_ServerPlayer;
    return batch < m_BatchOwners.size() ? m_BatchOwners[batch] : -1;
}

int NetworkViewIDAllocator::BatchesToRequest() const
{
    int available = m_PendingBatches * m_BatchSize;
    for (const auto& range : m_FreeRanges)
        available += range.second;
    if (available >= m_MinimumAvailable)
        return 0;
    if (m_BatchSize <= 0)
        return 0;
    // Rounds up: with a minimum of 100, 30 available and batches of 50, 69 / 50 + 1 asks for 2.
    return (m_MinimumAvailable - available - 1) / m_BatchSize + 1;
}
