#pragma once
// The free view-id numbers of one peer and who owns which batch. The server
// owns the numbering: it keeps batches for itself and grants batches to
// clients; batch b covers b * size .. b * size + size - 1.
#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Networking/NetworkViewID.h"

class NetworkViewIDAllocator
{
public:
    void Reset(int batchSize, int minimumAvailable, int serverPlayer, int ownPlayer);
    // Server only: records player as the owner of a new batch; its number.
    int GrantBatch(int player);
    void AddClientBatch(int batch);
    // Batch 0 starts at 1: number 0 is the unassigned id.
    void AddServerBatch(int batch);
    // The next free allocated id, or the unassigned id when none is left.
    NetworkViewID TakeViewID();
    int OwnerOf(const NetworkViewID& id) const;
    // Batches still needed to keep the minimum available.
    int BatchesToRequest() const;

    int GetBatchSize() const { return m_BatchSize; }
    int GetMinimumAvailable() const { return m_MinimumAvailable; }
    void SetMinimumAvailable(int minimum) { m_MinimumAvailable = minimum; }
    int GetPendingBatches() const { return m_PendingBatches; }
    void AddPendingBatches(int count) { m_PendingBatches += count; }
    int GetServerPlayer() const { return m_ServerPlayer; }
    int GetOwnPlayer() const { return m_OwnPlayer; }

private:
    std::vector<int32_t> m_BatchOwners;
    std::vector<int32_t> m_OwnBatches;
    std::vector<std::pair<int32_t, int32_t>> m_FreeRanges; // first free number, count
    int32_t m_BatchSize = 50;
    int32_t m_MinimumAvailable = 100;
    int32_t m_PendingBatches = 0;
    int32_t m_OwnPlayer = -1;
    int32_t m_ServerPlayer = 0;
};
