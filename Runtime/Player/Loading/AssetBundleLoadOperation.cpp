#include "Runtime/Player/Loading/AssetBundleLoadOperation.h"

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Player/Bundles/AssetBundle.h"
#include "Runtime/Player/Loading/PreloadManager.h"
#include "Runtime/Player/Streams/StreamText.h"

namespace
{
// The entry filed under exactly `name` (the main asset for an empty name)
// and its range of the bundle's preload table; false when there is no such
// entry or its asset is already loaded.
bool FindUnloadedEntryRange(AssetBundle& bundle, const std::string& name, int64_t& begin, int64_t& end)
{
    const AssetInfo* info = name.empty() ? &bundle.m_MainAsset : nullptr;
    if (!info)
    {
        AssetBundle::range entries = bundle.GetPathRange(name);
        if (entries.first == entries.second)
            return false;
        info = &entries.first->second;
    }
    if (FindObjectLocked(info->asset.GetInstanceID()))
        return false;
    begin = info->preloadIndex;
    end = begin + info->preloadSize;
    // A range outside the table would load other entries' objects in place
    // of this one's: refuse it whole.
    if (info->preloadIndex < 0 || info->preloadSize < 0 || end > int64_t(bundle.m_PreloadTable.size()))
    {
        ErrorString(FormatText("The asset bundle's entry '%s' has a preload range (%d, %d) outside its preload table "
                               "of %d objects",
                               name.c_str(), info->preloadIndex, info->preloadSize, int(bundle.m_PreloadTable.size())));
        return false;
    }
    return begin < end;
}
} // namespace

AsyncOperation* CreateAssetBundleLoadOperation(AssetBundle& bundle, const std::string& name)
{
    int64_t begin = 0, end = 0;
    if (!FindUnloadedEntryRange(bundle, name, begin, end))
        return CreateFinishedOperation();
    PreloadLevelOperation* operation = new PreloadLevelOperation("", "", -1, kLoadAssetBundlePreload, false);
    for (int64_t i = begin; i < end; ++i)
        operation->GetPreloadList().push_back(bundle.m_PreloadTable[size_t(i)].GetInstanceID());
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

int PreloadAssetBundleRange(AssetBundle& bundle, const std::string& name)
{
    int64_t begin = 0, end = 0;
    if (!FindUnloadedEntryRange(bundle, name, begin, end))
        return 0;
    for (int64_t i = begin; i < end; ++i)
        ObjectFromInstanceID(bundle.m_PreloadTable[size_t(i)].GetInstanceID());
    return int(end - begin);
}
