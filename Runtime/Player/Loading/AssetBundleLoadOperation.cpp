#include "Runtime/Player/Loading/AssetBundleLoadOperation.h"

#include <algorithm>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Player/Bundles/AssetBundle.h"
#include "Runtime/Player/Loading/PreloadManager.h"

AsyncOperation* CreateAssetBundleLoadOperation(AssetBundle& bundle, const std::string& name)
{
    const AssetInfo* info = name.empty() ? &bundle.m_MainAsset : nullptr;
    for (size_t i = 0; !info && i < bundle.m_Container.size(); ++i)
        if (name == bundle.m_Container[i].first.c_str())
            info = &bundle.m_Container[i].second;
    if (!info || FindObjectLocked(info->asset.GetInstanceID()))
        return CreateFinishedOperation();

    const int64_t begin = std::max(0, info->preloadIndex);
    const int64_t end =
        std::min<int64_t>(int64_t(bundle.m_PreloadTable.size()), int64_t(info->preloadIndex) + info->preloadSize);
    if (begin >= end)
        return CreateFinishedOperation();
    PreloadLevelOperation* operation = new PreloadLevelOperation("", "", -1, kLoadAssetBundlePreload, false);
    for (int64_t i = begin; i < end; ++i)
        operation->GetPreloadList().push_back(bundle.m_PreloadTable[size_t(i)].GetInstanceID());
    GetPreloadManager().AddToQueue(operation);
    return operation;
}
