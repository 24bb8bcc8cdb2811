#pragma once
// The bits of a kit stream as text ("0101..."), for comparing encodings.
#include <string>

#include "Platform/Network/NetBitStream.h"

inline std::string StreamBits(const NetKit::BitStream& stream)
{
    std::string bits;
    for (size_t i = 0; i < stream.GetNumberOfBitsUsed(); ++i)
        bits += (stream.GetData()[i / 8] & (0x80 >> (i % 8))) ? '1' : '0';
    return bits;
}

// A stream holding the given bits, in order.
inline NetKit::BitStream StreamFromBits(const std::string& bits)
{
    NetKit::BitStream stream;
    for (char c : bits)
        stream.WriteBit(c == '1');
    return stream;
}

#include "Runtime/Core/Logging/LogAssert.h"

// The engine log's entries while it lives.
class NetworkLogCapture
{
public:
    NetworkLogCapture()
    {
        Text().clear();
        SetLogEntryObserver(&Observe);
    }
    ~NetworkLogCapture() { SetLogEntryObserver(nullptr); }
    bool Has(const std::string& line) const { return Text().find(line) != std::string::npos; }
    static std::string& Text()
    {
        static std::string s_Text;
        return s_Text;
    }

private:
    static void Observe(const char* fullText, int, const char*, int, int, int, int)
    {
        Text() += fullText;
        Text() += "\n";
    }
};

#include <vector>

#include "Runtime/Networking/NetworkManager.h"

// A network manager whose script messages are kept as text
// ("Name(argument)").
struct RecordingManager
{
    NetworkManager manager;
    std::vector<std::string> messages;
    RecordingManager()
    {
        manager.SetMessageSink(
            [this](const char* message, bool hasArgument, int argument)
            {
                messages.push_back(hasArgument ? std::string(message) + "(" + std::to_string(argument) + ")"
                                               : std::string(message));
            });
    }
};

// Runs the managers' frames until want() holds or the time (five seconds
// unless given) passes.
template <class Want>
bool RunManagersUntil(const std::vector<RecordingManager*>& rigs, Want want, int milliseconds = 5000)
{
    const uint64_t end = NetKit::GetTimeMS() + (uint64_t)milliseconds;
    while (NetKit::GetTimeMS() < end)
    {
        for (RecordingManager* rig : rigs)
        {
            rig->manager.GetPeer().Service(1);
            rig->manager.UpdateNetwork();
        }
        if (want())
            return true;
    }
    return false;
}
