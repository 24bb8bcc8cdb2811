// The preferences store's file: read as the store opens it; a store that
// reads is written back, and the file it writes must read and write back
// to the same bytes (nothing lost or changed by a round trip).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "Platform/Foundation/DurableWriteQueue.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Tests/Fuzz/FuzzSupport.h"

namespace
{
std::string ReadPreferencesFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = FuzzScratchFolder() + "/store.defaults";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    {
        UserDefaults store(path);
        if (!store.Keys().empty())
        {
            // The file is read back as the disk has it: its queued write done.
            store.Synchronize();
            DurableWriteQueue::Shared().WaitFor(path);
            const std::string first = ReadPreferencesFile(path);
            UserDefaults again(path);
            again.Synchronize();
            DurableWriteQueue::Shared().WaitFor(path);
            const std::string second = ReadPreferencesFile(path);
            if (first != second)
            {
                std::fprintf(stderr, "fuzz: the preferences store changed on a round trip (%zu keys)\n",
                             store.Keys().size());
                std::abort();
            }
        }
    }
    std::remove(path.c_str());
    std::remove((path + ".bad").c_str());
    return 0;
}
