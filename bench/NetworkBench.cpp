// The networking layer's two hot paths: one state send of 200 views (as a
// 15 Hz send interval runs it: each view's transform serialised into its
// own state message and sent to one client, which drains them), through our
// kit against raw ENet sends of the same bytes; and serialising 10k values
// into a bit stream, plain (one value a call and the values as one run) and
// delta-coded, against copying their bytes.
#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "BenchIterations.h"
#include "Platform/Network/NetPeer.h"
#include "Runtime/Networking/BitStreamSerializer.h"

namespace
{
const int kBenchViews = 200;

struct BenchViewState
{
    Vector3f position;
    Quaternionf rotation;
};

std::vector<BenchViewState> BenchStates(int frame)
{
    std::vector<BenchViewState> states(kBenchViews);
    for (int i = 0; i < kBenchViews; ++i)
    {
        states[i].position = Vector3f(i * 0.5f + frame * 0.01f, 1.0f, -i * 0.25f);
        states[i].rotation = Quaternionf(0, 0, 0, 1);
    }
    return states;
}

// One view's state message: id, view id, position and rotation.
void BenchWriteState(NetKit::BitStream& out, int view, BenchViewState& state)
{
    out.WriteUInt8(127);
    NetworkViewID id = NetworkViewID::Allocated((uint32_t)(view + 1));
    BitStreamSerializer serializer(out, false);
    serializer.Serialize(id);
    serializer.Serialize(state.position, 0.001f);
    serializer.Serialize(state.rotation, 0.001f);
}

void BenchDrain(NetKit::Peer& peer, int expected)
{
    int got = 0;
    for (int spins = 0; got < expected && spins < 10000; ++spins)
    {
        peer.Service(0);
        while (NetKit::Packet* packet = peer.Receive())
        {
            got += packet->data[0] == 127 ? 1 : 0;
            peer.DeallocatePacket(packet);
        }
    }
}

void BM_StateSendThroughKit(benchmark::State& state)
{
    NetKit::Peer server, client;
    server.Startup(4, 0, "127.0.0.1");
    server.SetMaximumIncomingConnections(2);
    client.Startup(2, 0, "127.0.0.1");
    client.Connect("127.0.0.1", server.GetInternalID().port, nullptr, 0);
    NetKit::SystemAddress clientAddress;
    bool connected = false;
    for (int i = 0; i < 5000 && !connected; ++i)
    {
        server.Service(1);
        client.Service(0);
        while (NetKit::Packet* p = server.Receive())
        {
            if (p->data[0] == NetKit::kEventNewIncomingConnection)
            {
                clientAddress = p->address;
                connected = true;
            }
            server.DeallocatePacket(p);
        }
        while (NetKit::Packet* p = client.Receive())
            client.DeallocatePacket(p);
    }
    if (!connected)
    {
        state.SkipWithError("no connection");
        return;
    }
    std::vector<BenchViewState> states = BenchStates(0);
    size_t bytes = 0;
    for (auto _ : state)
    {
        for (int view = 0; view < kBenchViews; ++view)
        {
            NetKit::BitStream message;
            BenchWriteState(message, view, states[view]);
            bytes += message.GetNumberOfBytesUsed();
            server.Send(message, 1, NetKit::kUnreliableSequenced, 0, clientAddress, false);
        }
        server.Flush();
        BenchDrain(client, kBenchViews);
    }
    state.SetBytesProcessed((int64_t)bytes);
}
BENCHMARK(BM_StateSendThroughKit)->Unit(benchmark::kMicrosecond);

void BM_StateSendRawENet(benchmark::State& state)
{
    enet_initialize();
    ENetAddress address;
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = 0;
    ENetHost* server = enet_host_create(&address, 4, 2, 0, 0);
    ENetAddress bound;
    enet_socket_get_address(server->socket, &bound);
    ENetHost* client = enet_host_create(nullptr, 1, 2, 0, 0);
    enet_address_set_host_ip(&bound, "127.0.0.1");
    ENetPeer* toServer = enet_host_connect(client, &bound, 2, 0);
    ENetPeer* toClient = nullptr;
    ENetEvent event;
    for (int i = 0; i < 5000 && (!toClient || toServer->state != ENET_PEER_STATE_CONNECTED); ++i)
    {
        if (enet_host_service(server, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
            toClient = event.peer;
        enet_host_service(client, &event, 0);
    }
    if (!toClient)
    {
        state.SkipWithError("no connection");
        return;
    }
    // The same bytes, made once: only the sending is measured.
    std::vector<BenchViewState> states = BenchStates(0);
    std::vector<std::vector<uint8_t>> messages;
    for (int view = 0; view < kBenchViews; ++view)
    {
        NetKit::BitStream message;
        BenchWriteState(message, view, states[view]);
        messages.emplace_back(message.GetData(), message.GetData() + message.GetNumberOfBytesUsed());
    }
    size_t bytes = 0;
    for (auto _ : state)
    {
        for (const auto& m : messages)
        {
            enet_peer_send(toClient, 1, enet_packet_create(m.data(), m.size(), 0));
            bytes += m.size();
        }
        enet_host_flush(server);
        int got = 0;
        for (int spins = 0; got < kBenchViews && spins < 10000; ++spins)
            while (enet_host_service(client, &event, 0) > 0)
                if (event.type == ENET_EVENT_TYPE_RECEIVE)
                {
                    ++got;
                    enet_packet_destroy(event.packet);
                }
    }
    state.SetBytesProcessed((int64_t)bytes);
    enet_host_destroy(client);
    enet_host_destroy(server);
}
BENCHMARK(BM_StateSendRawENet)->Unit(benchmark::kMicrosecond);

const int kBenchValues = 10000;

std::vector<int> BenchValues()
{
    std::vector<int> values(kBenchValues);
    for (int i = 0; i < kBenchValues; ++i)
        values[i] = i * 2654435761u;
    return values;
}

// The timed loops of one value per call and of their floor are functions
// of their own, each starting a 64-byte code block (see NetworkBench.cmake):
// a loop of a few dozen bytes runs about a quarter slower when it straddles
// two blocks, and inside the bench's own function where it fell moved with
// any change to the file. Here it depends on the function's own code only.
__attribute__((noinline, aligned(64))) void SerializeEach(NetKit::BitStream& stream, std::vector<int>& values)
{
    BitStreamSerializer serializer(stream, false);
    for (int& v : values)
        serializer.Serialize(v);
}

// One stream of the values, one value per call, as a sender makes it.
void SerializeEachIntoNewStream(std::vector<int>& values)
{
    NetKit::BitStream stream;
    stream.Write1(); // unaligned, as values usually are
    SerializeEach(stream, values);
    benchmark::DoNotOptimize(stream.GetData());
}

void BM_BitStreamSerialize10k(benchmark::State& state)
{
    std::vector<int> values = BenchValues();
    for (auto _ : state)
        SerializeEachIntoNewStream(values);
    state.SetBytesProcessed((int64_t)state.iterations() * kBenchValues * 4);
}
BENCHMARK(BM_BitStreamSerialize10k)->Unit(benchmark::kMicrosecond);

// The same values as one run through the serializer.
void BM_BitStreamSerializeRun10k(benchmark::State& state)
{
    std::vector<int> values = BenchValues();
    for (auto _ : state)
    {
        NetKit::BitStream stream;
        stream.Write1(); // unaligned, as values usually are
        BitStreamSerializer serializer(stream, false);
        serializer.Serialize(values.data(), values.size());
        benchmark::DoNotOptimize(stream.GetData());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kBenchValues * 4);
}
BENCHMARK(BM_BitStreamSerializeRun10k)->Unit(benchmark::kMicrosecond);

// The same values through a write cursor held across the run.
void BM_BitStreamWriter10k(benchmark::State& state)
{
    std::vector<int> values = BenchValues();
    for (auto _ : state)
    {
        NetKit::BitStream stream;
        stream.Write1(); // unaligned, as values usually are
        {
            NetKit::BitStream::Writer writer(stream, values.size() * 32);
            for (int v : values)
                writer.WriteUInt32((uint32_t)v);
        }
        benchmark::DoNotOptimize(stream.GetData());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kBenchValues * 4);
}
BENCHMARK(BM_BitStreamWriter10k)->Unit(benchmark::kMicrosecond);

void BM_BitStreamDelta10k(benchmark::State& state)
{
    std::vector<int> values = BenchValues();
    std::vector<uint8_t> baseline(values.size() * 4);
    std::memcpy(baseline.data(), values.data(), baseline.size());
    for (int i = 0; i < kBenchValues; i += 2)
        values[i] += 1; // half changed
    std::vector<uint8_t> next;
    next.reserve(baseline.size());
    for (auto _ : state)
    {
        NetKit::BitStream stream;
        BitStreamSerializer serializer(stream, &next, baseline.data(), baseline.size(), false);
        for (int& v : values)
            serializer.Serialize(v);
        benchmark::DoNotOptimize(stream.GetData());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kBenchValues * 4);
}
BENCHMARK(BM_BitStreamDelta10k)->Unit(benchmark::kMicrosecond);

// The engine's own caller of the plain writes: a view's transform as the
// view's state synchronisation sends it (position, rotation and scale in
// one state call of the serializer), for 1,000 views: the same 40,000 bytes.
void BM_BitStreamTransformStates10k(benchmark::State& state)
{
    std::vector<int> values = BenchValues();
    struct Transform
    {
        Vector3f position;
        Quaternionf rotation;
        Vector3f scale;
    };
    std::vector<Transform> views(kBenchValues / 10);
    const float* from = reinterpret_cast<const float*>(values.data());
    for (Transform& view : views)
    {
        view.position = Vector3f(from[0], from[1], from[2]);
        view.rotation = Quaternionf(from[3], from[4], from[5], from[6]);
        view.scale = Vector3f(from[7], from[8], from[9]);
        from += 10;
    }
    for (auto _ : state)
    {
        NetKit::BitStream stream;
        stream.Write1(); // unaligned, as values usually are
        BitStreamSerializer serializer(stream, false);
        for (Transform& view : views)
            serializer.SerializeState(view.position, view.rotation, view.scale, 0.00001f, 0.0001f);
        benchmark::DoNotOptimize(stream.GetData());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kBenchValues * 4);
}
BENCHMARK(BM_BitStreamTransformStates10k)->Unit(benchmark::kMicrosecond);

// The floor of any writer that keeps its bit position in memory between
// calls, as the stream does for one value per call: each call reads the
// position the call before stored, adds its width and stores it back, and
// does nothing else. The next call's read waits for that store to be
// forwarded, so the calls run one after the other at that latency.
__attribute__((noinline, aligned(64))) size_t AddToPositionInMemory()
{
    volatile size_t position = 1;
    for (int i = 0; i < kBenchValues; ++i)
        position = position + 32;
    return position;
}

void BM_PositionInMemory10k(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(AddToPositionInMemory());
    state.SetBytesProcessed((int64_t)state.iterations() * kBenchValues * 4);
}
BENCHMARK(BM_PositionInMemory10k)->Unit(benchmark::kMicrosecond);

// The values' bytes copied into a new buffer.
void CopyIntoNewBuffer(const std::vector<int>& values)
{
    const size_t bytes = values.size() * 4;
    // The copy starts at the source's offset within 64 bytes: the library's
    // copy of 40 KB is about 15 times slower when the two addresses differ
    // by 16 modulo 32, as this process's operator new and the values'
    // vector may place them, which would make the floor a measure of the
    // two buffers' placement.
    // The buffer is left uncleared, as the stream leaves its new bytes: a
    // cleared one would make the floor a clear and a copy.
    std::unique_ptr<uint8_t[]> out(new uint8_t[bytes + 64]);
    uint8_t* start = out.get() + ((uintptr_t(values.data()) - uintptr_t(out.get())) & 63);
    std::memcpy(start, values.data(), bytes);
    benchmark::DoNotOptimize(start);
}

void BM_ByteCopy10k(benchmark::State& state)
{
    std::vector<int> values = BenchValues();
    for (auto _ : state)
        CopyIntoNewBuffer(values);
    state.SetBytesProcessed((int64_t)state.iterations() * kBenchValues * 4);
}
BENCHMARK(BM_ByteCopy10k)->Unit(benchmark::kMicrosecond);

// One value per call against the byte copy, as one figure that holds still.
// This machine's cores run for seconds at a time at about half speed (a
// loop that only adds to a number in memory takes 5.9 us, then 3.1 us in
// the same process; the same binary gives 19 us or 10 us for the values),
// and the two sides do not slow down alike: the copy, bound by memory,
// takes a fifth to a half longer, the writes, bound by the core's integer
// units, nearly twice as long. So two cases timed one after the other
// measure the core's speed as much as the code. Here the two sides alternate in short
// rounds (each about 0.2 ms, which goes first switching every round), each
// round also times that adding loop, and the figure is the median of the
// ratios of the rounds run at full speed (their adding loop within a tenth
// of the fastest); the median of every round's ratio is shown beside it,
// with the share of rounds at full speed and the adding loop's fastest
// time, which tells whether the run reached full speed at all.
double ElapsedSeconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double Median(std::vector<double> figures)
{
    if (figures.empty())
        return 0;
    std::nth_element(figures.begin(), figures.begin() + figures.size() / 2, figures.end());
    return figures[figures.size() / 2];
}

void BM_BitStreamSerialize10kOverByteCopy(benchmark::State& state)
{
    const int kSerializesPerRound = 8, kCopiesPerRound = 64;
    std::vector<int> values = BenchValues();
    auto serializeSide = [&values] {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kSerializesPerRound; ++i)
            SerializeEachIntoNewStream(values);
        return ElapsedSeconds(start) / kSerializesPerRound;
    };
    auto copySide = [&values] {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCopiesPerRound; ++i)
            CopyIntoNewBuffer(values);
        return ElapsedSeconds(start) / kCopiesPerRound;
    };
    auto speedProbe = [] {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(AddToPositionInMemory());
        return ElapsedSeconds(start);
    };
    struct Round
    {
        double serialize, copy, probe;
    };
    std::vector<Round> rounds;
    bool serializeFirst = true;
    for (auto _ : state)
    {
        Round round;
        round.probe = speedProbe();
        if (serializeFirst)
        {
            round.serialize = serializeSide();
            round.copy = copySide();
        }
        else
        {
            round.copy = copySide();
            round.serialize = serializeSide();
        }
        round.probe = std::min(round.probe, speedProbe());
        serializeFirst = !serializeFirst;
        rounds.push_back(round);
    }
    double fastest = 1e30;
    for (const Round& round : rounds)
        fastest = std::min(fastest, round.probe);
    std::vector<double> ratios, fullSpeedRatios, serializes, copies;
    for (const Round& round : rounds)
    {
        ratios.push_back(round.serialize / round.copy);
        if (round.probe > fastest * 1.1)
            continue;
        fullSpeedRatios.push_back(round.serialize / round.copy);
        serializes.push_back(round.serialize);
        copies.push_back(round.copy);
    }
    state.counters["ratio"] = Median(fullSpeedRatios);
    state.counters["ratio_all_rounds"] = Median(ratios);
    state.counters["full_speed_share"] = double(fullSpeedRatios.size()) / double(rounds.size());
    // The adding loop's fastest time: about 3.1 us at full speed on this
    // machine, about 5.9 us on a core that never reached it in this run,
    // whose ratio is then that of the slower speed.
    state.counters["probe_us"] = fastest * 1e6;
    state.counters["serialize_us"] = Median(serializes) * 1e6;
    state.counters["copy_us"] = Median(copies) * 1e6;
}
// 10,000 rounds (about three seconds), so that some run at full speed; one
// round in the test command's single run.
BENCHMARK(BM_BitStreamSerialize10kOverByteCopy)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(KorvaBenchIterations(10000));
} // namespace

BENCHMARK_MAIN();
