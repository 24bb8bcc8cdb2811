#include "Runtime/Player/Loading/AssetBundleLoadOperation.h"

#include <algorithm>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Player/Bundles/AssetBundle.h"
#include "Runtime/Player/Loading/PreloadManager.h"

namespace
{
// The entry filed under exactly `name` (the main asset for an empty name)
// and its range of the bundle's preload table; false when there is no such
// entry or its asset is already loaded.
bool FindUnloadedEntryRange(AssetBundle& bundle, const std::string& name, int64_t& begin, int64_t& end)
{
    const AssetInfo* info = name.empty() ? &bundle.m_MainAsset : nullptr;
    for (size_t i = 0; !info && i < bundle.m_Container.size(); ++i)
        if (name == bundle.m_Container[i].first.c_str())
            info = &bundle.m_Container[i].second;
    if (!info || FindObjectLocked(info->asset.GetInstanceID()))
        return false;
    begin = std::max(0, info->preloadIndex);
    end = std::min<int64_t>(int64_t(bundle.m_PreloadTable.size()), int64_t(info->preloadIndex) + info->preloadSize);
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
