// The networking layer's two hot paths: one state send of 200 views (as a
// 15 Hz send interval runs it: each view's transform serialised into its
// own state message and sent to one client, which drains them), through our
// kit against raw ENet sends of the same bytes; and serialising 10k values
// into a bit stream, plain (one value a call and the values as one run) and
// delta-coded, against copying their bytes; each pair also alternated in
// one run.
#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "AlternatedPair.h"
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

// A server and a client of our kit on loopback, connected, that send one
// state of the 200 views and drain it.
struct KitLink
{
    NetKit::Peer server, client;
    NetKit::SystemAddress clientAddress;
    std::vector<BenchViewState> states = BenchStates(0);

    bool Connect()
    {
        server.Startup(4, 0, "127.0.0.1");
        server.SetMaximumIncomingConnections(2);
        client.Startup(2, 0, "127.0.0.1");
        client.Connect("127.0.0.1", server.GetInternalID().port, nullptr, 0);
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
        return connected;
    }

    // The bytes sent.
    size_t Send()
    {
        size_t bytes = 0;
        for (int view = 0; view < kBenchViews; ++view)
        {
            NetKit::BitStream message;
            BenchWriteState(message, view, states[view]);
            bytes += message.GetNumberOfBytesUsed();
            server.Send(message, 1, NetKit::kUnreliableSequenced, 0, clientAddress, false);
        }
        server.Flush();
        BenchDrain(client, kBenchViews);
        return bytes;
    }
};

// The same on raw ENet hosts, the messages' bytes made once: only the
// sending is measured.
struct ENetLink
{
    ENetHost* server = nullptr;
    ENetHost* client = nullptr;
    ENetPeer* toClient = nullptr;
    std::vector<std::vector<uint8_t>> messages;

    bool Connect()
    {
        enet_initialize();
        ENetAddress address;
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = 0;
        server = enet_host_create(&address, 4, 2, 0, 0);
        ENetAddress bound;
        enet_socket_get_address(server->socket, &bound);
        client = enet_host_create(nullptr, 1, 2, 0, 0);
        enet_address_set_host_ip(&bound, "127.0.0.1");
        ENetPeer* toServer = enet_host_connect(client, &bound, 2, 0);
        ENetEvent event;
        for (int i = 0; i < 5000 && (!toClient || toServer->state != ENET_PEER_STATE_CONNECTED); ++i)
        {
            if (enet_host_service(server, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
                toClient = event.peer;
            enet_host_service(client, &event, 0);
        }
        std::vector<BenchViewState> states = BenchStates(0);
        for (int view = 0; view < kBenchViews; ++view)
        {
            NetKit::BitStream message;
            BenchWriteState(message, view, states[view]);
            messages.emplace_back(message.GetData(), message.GetData() + message.GetNumberOfBytesUsed());
        }
        return toClient != nullptr;
    }

    size_t Send()
    {
        size_t bytes = 0;
        for (const auto& m : messages)
        {
            enet_peer_send(toClient, 1, enet_packet_create(m.data(), m.size(), 0));
            bytes += m.size();
        }
        enet_host_flush(server);
        ENetEvent event;
        int got = 0;
        for (int spins = 0; got < kBenchViews && spins < 10000; ++spins)
            while (enet_host_service(client, &event, 0) > 0)
                if (event.type == ENET_EVENT_TYPE_RECEIVE)
                {
                    ++got;
                    enet_packet_destroy(event.packet);
                }
        return bytes;
    }

    ~ENetLink()
    {
        if (client)
            enet_host_destroy(client);
        if (server)
            enet_host_destroy(server);
    }
};

void BM_StateSendThroughKit(benchmark::State& state)
{
    KitLink kit;
    if (!kit.Connect())
    {
        state.SkipWithError("no connection");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state)
        bytes += kit.Send();
    state.SetBytesProcessed((int64_t)bytes);
}
BENCHMARK(BM_StateSendThroughKit)->Unit(benchmark::kMicrosecond);

void BM_StateSendRawENet(benchmark::State& state)
{
    ENetLink raw;
    if (!raw.Connect())
    {
        state.SkipWithError("no connection");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state)
        bytes += raw.Send();
    state.SetBytesProcessed((int64_t)bytes);
}
BENCHMARK(BM_StateSendRawENet)->Unit(benchmark::kMicrosecond);

// The kit's send and raw ENet's alternated in short shuffled rounds
// (AlternatedPair.h): the median of the rounds' ratios.
void BM_StateSendOverRawENetAlternated(benchmark::State& state)
{
    KitLink kit;
    ENetLink raw;
    if (!kit.Connect() || !raw.Connect())
    {
        state.SkipWithError("no connection");
        return;
    }
    AlternatedPairResult result;
    for (auto _ : state)
        result = RunAlternatedPair([&kit] { kit.Send(); }, [&raw] { raw.Send(); }, KorvaBenchCount(101, 1),
                                   KorvaBenchCount(4, 1));
    state.counters["ratio_to_enet"] = result.ratio;
    state.counters["kit_us"] = result.firstNs / 1000;
    state.counters["enet_us"] = result.secondNs / 1000;
}
BENCHMARK(BM_StateSendOverRawENetAlternated)->Iterations(1)->Unit(benchmark::kMillisecond);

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

void SerializeRunIntoNewStream(std::vector<int>& values)
{
    NetKit::BitStream stream;
    stream.Write1(); // unaligned, as values usually are
    BitStreamSerializer serializer(stream, false);
    serializer.Serialize(values.data(), values.size());
    benchmark::DoNotOptimize(stream.GetData());
}

struct BenchTransform
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;
};

// 1,000 views' transforms made of the values' bits: the same 40,000 bytes.
std::vector<BenchTransform> BenchTransforms(const std::vector<int>& values)
{
    std::vector<BenchTransform> views(values.size() / 10);
    const float* from = reinterpret_cast<const float*>(values.data());
    for (BenchTransform& view : views)
    {
        view.position = Vector3f(from[0], from[1], from[2]);
        view.rotation = Quaternionf(from[3], from[4], from[5], from[6]);
        view.scale = Vector3f(from[7], from[8], from[9]);
        from += 10;
    }
    return views;
}

void SerializeTransformsIntoNewStream(std::vector<BenchTransform>& views)
{
    NetKit::BitStream stream;
    stream.Write1(); // unaligned, as values usually are
    BitStreamSerializer serializer(stream, false);
    for (BenchTransform& view : views)
        serializer.SerializeState(view.position, view.rotation, view.scale, 0.00001f, 0.0001f);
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
        SerializeRunIntoNewStream(values);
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
    std::vector<BenchTransform> views = BenchTransforms(values);
    for (auto _ : state)
        SerializeTransformsIntoNewStream(views);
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

// The stream's plain writes against the byte copy, each pair alternated in
// short shuffled rounds (AlternatedPair.h), the figure the median of the
// rounds' ratios: this machine's cores run for seconds at a time at about
// half speed, and the two sides do not slow down alike (the copy, bound by
// memory, takes a fifth to a half longer, the writes, bound by the core's
// integer units, nearly twice as long), so two cases timed one after the
// other measure the core's speed as much as the code. Each round also times
// the adding loop of BM_PositionInMemory10k; its fastest time (about 3.1 us
// at full speed here, about 5.9 us on a core that never reached it) tells
// whether the run reached full speed at all. The pairs: one value a call,
// the values as one run, and the transforms' state calls.
void BM_BitStreamOverByteCopyAlternated(benchmark::State& state)
{
    std::vector<int> values = BenchValues();
    std::vector<BenchTransform> views = BenchTransforms(values);
    const auto copy = [&values] { CopyIntoNewBuffer(values); };
    double probeNs = 1e30;
    const auto probe = [&probeNs]
    {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(AddToPositionInMemory());
        probeNs = std::min(probeNs,
                           std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
    };
    const auto none = [] {};
    const int rounds = KorvaBenchCount(2001, 1), calls = KorvaBenchCount(16, 1);
    AlternatedPairResult each, run, transforms;
    for (auto _ : state)
    {
        each = RunAlternatedPair([&values] { SerializeEachIntoNewStream(values); }, copy, rounds, calls, probe, none);
        run = RunAlternatedPair([&values] { SerializeRunIntoNewStream(values); }, copy, rounds, calls);
        transforms = RunAlternatedPair([&views] { SerializeTransformsIntoNewStream(views); }, copy, rounds, calls);
    }
    state.counters["each_ratio"] = each.ratio;
    state.counters["each_us"] = each.firstNs / 1000;
    state.counters["copy_us"] = each.secondNs / 1000;
    state.counters["run_ratio"] = run.ratio;
    state.counters["transforms_ratio"] = transforms.ratio;
    state.counters["probe_us"] = probeNs / 1000;
}
BENCHMARK(BM_BitStreamOverByteCopyAlternated)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
