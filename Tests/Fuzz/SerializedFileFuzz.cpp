// The serialised-file reader: the header, the metadata (type trees, object
// table, externals) and every object it lists, read with its class's read
// pass and then put through the other passes (written back, read again from
// its own bytes, its references followed).
#include <cstring>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Serialize/SerializeUtility.h"
#include "Runtime/Core/Serialize/SerializedFile.h"
#include "Runtime/Core/Serialize/TransferFlags.h"
#include "Tests/Fuzz/FuzzSupport.h"

namespace
{
// The memory reader's block size.
const size_t kSerializedFuzzBlock = 102400;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzEngine();
    std::vector<std::vector<uint8_t>> storage((size + kSerializedFuzzBlock - 1) / kSerializedFuzzBlock);
    std::vector<uint8_t*> blocks;
    for (size_t i = 0; i < storage.size(); ++i)
    {
        size_t begin = i * kSerializedFuzzBlock;
        size_t count = std::min(kSerializedFuzzBlock, size - begin);
        // Each block exactly as long as the bytes it holds, so reads past
        // the input are caught, not hidden by slack.
        storage[i].assign(data + begin, data + begin + count);
        blocks.push_back(storage[i].data());
    }
    std::set<int32_t> before = LiveObjectIDs();
    {
        SerializedFile file;
        if (file.InitializeMemoryBlocks("fuzz.assets", blocks.empty() ? nullptr : blocks.data(), uint32_t(size), 0,
                                        0))
        {
            for (const SerializedObjectEntry& entry : file.GetObjects())
            {
                Object* object = nullptr;
                file.ReadObject(int32_t(entry.pathID), 0, kCreateObjectDefault, true, object);
                if (!object)
                    continue;
                dynamic_array<uint8_t> bytes(kMemSerialization);
                WriteObjectToVector(*object, bytes, kTransferFileRefs);
                ReadObjectFromVector(*object, bytes, kTransferFileRefs);
                std::set<int32_t> referenced;
                CollectReferencedObjects(*object, referenced);
            }
        }
    }
    DestroyObjectsSince(before);
    return 0;
}
