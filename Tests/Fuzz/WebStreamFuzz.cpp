// Web streams (raw and LZMA bodies) and the asset bundles made from them:
// the header parser on its own, then the whole stream fed in two pieces to
// the streaming reader, and a stream that becomes ready made into a bundle
// whose objects (the preload table's among them) are all loaded and then
// unloaded.
#include <string>
#include <vector>

#include "Runtime/Core/Files/ApplicationFolders.h"
#include "Runtime/Player/Bundles/AssetBundle.h"
#include "Runtime/Player/Bundles/BundleDiskCache.h"
#include "Runtime/Player/Loading/PreloadManager.h"
#include "Runtime/Player/Streams/KorvaWebStream.h"
#include "Tests/Fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzEngine();
    static bool homeSet = false;
    if (!homeSet)
    {
        homeSet = true;
        SetApplicationHomeFolder(FuzzScratchFolder() + "/home");
    }
    WebStreamHeader header;
    ParseWebStreamHeader(header, data, data + size);

    std::set<int32_t> before = LiveObjectIDs();
    KorvaWebStream* stream = new KorvaWebStream("", 0, 0);
    stream->Retain();
    size_t split = size / 3;
    stream->FeedDownloadedData(data, split, false);
    stream->FeedDownloadedData(data + split, size - split, true);
    stream->WaitAndUpdate();
    if (stream->IsDone() && !stream->IsFailed())
        if (AssetBundle* bundle = CreateAssetBundleFromStream(stream, "fuzz", true))
        {
            std::vector<Object*> loaded;
            LoadAllObjectsFromAssetBundle(*bundle, AssetBundleTypeFilter(), loaded);
            LoadMainObjectFromAssetBundle(*bundle);
            UnloadAssetBundle(*bundle, true);
        }
    stream->Release();
    DestroyObjectsSince(before);
    return 0;
}
