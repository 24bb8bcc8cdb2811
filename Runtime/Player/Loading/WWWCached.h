#pragma once

#include <string>

#include "Runtime/Player/Loading/WWW.h"

class AssetBundle;
class AsyncCachedKorvaWebStream;

// The scripts' cached bundle download: served from the bundle disk cache
// when the version is there, otherwise downloaded while the web stream
// writes it into the cache, then loaded from the cache. Only its asset
// bundle can be read.
class WWWCached : public WWW
{
public:
    WWWCached(const char* url, int version, uint32_t crc);

    const uint8_t* GetData() override;
    const uint8_t* GetPartialData() override;
    size_t GetSize() override;
    size_t GetPartialSize() override;
    double GetETA() override;
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override;
    float GetProgress() override;
    float GetUploadProgress() override { return 0.0f; }
    const char* GetError() override;
    const char* GetUrl() override { return m_Url.c_str(); }
    bool HasDownloadedOrMayBlock() override;
    void BlockUntilDone() override;
    bool IsDataReady() override { return IsTransferDone(); }
    int GetType() override { return kCachedDownload; }
    void SetThreadPriority(int priority) override;
    // Also moves the download along: polled each frame by the script and by
    // a waiting coroutine.
    bool IsTransferDone() override;

    AssetBundle* GetAssetBundle();

protected:
    ~WWWCached() override;

private:
    void StartDownload(bool cache);
    void StartCacheLoad();
    void ReleaseDownload();
    void ReleaseCacheLoad();
    void LogDataAccess();

    std::string m_Url;
    bool m_LoadingFromCache = false;
    bool m_Finished = false;
    WWW* m_Download = nullptr;
    std::string m_Error;
    AsyncCachedKorvaWebStream* m_CacheLoad = nullptr;
    bool m_BundleHandedOut = false;
    int m_Version;
    uint32_t m_CRC;
};

// The asset bundle a finished download holds, or null.
AssetBundle* CreateAssetBundleFromWWW(WWW& www);
