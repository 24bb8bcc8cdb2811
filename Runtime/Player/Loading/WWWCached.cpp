/*
 * Runs a scripted bundle request as a small state machine that holds a cache load, a download or
 * neither. The constructor tries the disk cache first, and IsTransferDone moves from one source to
 * the next: a cache miss starts a download, and a download that went into the cache is dropped for
 * a second cache load. Errors found on the way are kept in m_Error and end the request through
 * m_Finished. GetAssetBundle waits for the end and takes the bundle from whichever source is left,
 * while the raw data getters just log an error and return nothing.
 */
#include "Runtime/Player/Loading/WWWCached.h"

#include <chrono>
#include <thread>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Player/Bundles/AssetBundle.h"
#include "Runtime/Player/Bundles/BundleDiskCache.h"
#include "Runtime/Player/Loading/PreloadManager.h"
#include "Runtime/Player/Streams/UrlParts.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

namespace
{
const char kDataOnlyThroughBundle[] = "WWWCached data can only be accessed using the assetBundle property!";

void Pause()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// Looks the bundle up by instance ID on each call instead of keeping a pointer, so a bundle that
// has since been destroyed comes back as null. ID 0 means the load produced no bundle.
AssetBundle* BundleOf(AsyncCachedKorvaWebStream& load)
{
    const int32_t id = load.GetBundleInstanceID();
    return id ? dynamic_cast<AssetBundle*>(FindObjectLocked(id)) : nullptr;
}
} // namespace

WWWCached::WWWCached(const char* url, int version, uint32_t crc)
    : WWW(false, version, crc), m_Url(url ? url : ""), m_Version(version), m_CRC(crc)
{
    if (GetBundleDiskCache().IsEnabled())
        StartCacheLoad();
    // Covers both a disabled cache and a cache load that could not be created. This download does
    // not write to the cache.
    if (!m_CacheLoad)
        StartDownload(false);
}

WWWCached::~WWWCached()
{
    ReleaseCacheLoad();
    ReleaseDownload();
}

void WWWCached::StartCacheLoad()
{
    ReleaseCacheLoad();
    m_CacheLoad = LoadFromCacheAsync(m_Url, m_Version, m_CRC);
}

void WWWCached::StartDownload(bool cache)
{
    ReleaseDownload();
    ConsolePrint("starting www download: %s\n", RedactUrlCredentials(m_Url).c_str());
    m_Download = WWW::Create(m_Url.c_str(), nullptr, -1, WWWHeaders(), cache, m_Version, m_CRC);
    // Each replacement download takes over the priority set on this object, since
    // SetThreadPriority reaches just the download that exists at the time.
    if (m_Download)
        m_Download->SetThreadPriority(GetThreadPriority());
    else
    {
        // With neither a download nor a cache load left, nothing could end the request later, so
        // it is finished here with an error.
        m_Error = "WWWCached: no web request could be made";
        m_Finished = true;
    }
}

// Clearing the pointer makes a repeated call harmless and tells the other methods that no download
// is active.
void WWWCached::ReleaseDownload()
{
    if (m_Download)
        m_Download->Release();
    m_Download = nullptr;
}

void WWWCached::ReleaseCacheLoad()
{
    if (m_CacheLoad)
        m_CacheLoad->Release();
    m_CacheLoad = nullptr;
}

// Each call takes at most one step. A step that fails or switches source returns false, and after
// a failure the next call returns true through m_Finished.
bool WWWCached::IsTransferDone()
{
    if (m_Finished)
        return true;
    if (!m_Download && m_CacheLoad && m_CacheLoad->IsDone())
    {
        if (m_CacheLoad->GetBundleInstanceID() != 0)
        {
            AssetBundle* bundle = BundleOf(*m_CacheLoad);
            // The load succeeded but its bundle no longer exists. The transfer still counts as
            // done, and GetAssetBundle will return null.
            if (!bundle)
                return true;
            std::string error;
            if (!TestAssetBundleCompatibility(*bundle, m_Url, error))
            {
                m_Error = error;
                m_Finished = true;
                return false;
            }
            return true;
        }
        // A name clash is final, because downloading the same bundle again would not remove it.
        if (m_CacheLoad->HasNameClash())
        {
            m_Error = m_CacheLoad->GetError();
            m_Finished = true;
            return false;
        }
        // m_LoadingFromCache is set once a download has been handed to the cache. If the load
        // after it fails too, the next download bypasses the cache, which stops an endless cycle
        // of download and failed cache load.
        const bool cache = !m_LoadingFromCache && GetBundleDiskCache().IsReady();
        ReleaseCacheLoad();
        StartDownload(cache);
        return false;
    }
    if (m_Download && m_Download->IsDone())
    {
        const char* error = m_Download->GetError();
        if (m_Download->IsCached() && !error)
        {
            m_LoadingFromCache = true;
            ConsolePrint("loading from cache: %s\n", RedactUrlCredentials(m_Url).c_str());
            ReleaseDownload();
            StartCacheLoad();
            if (!m_CacheLoad)
                StartDownload(false);
            return false;
        }
        // A failed download through the cache gets another try without it. That one is not cached,
        // so its own error ends the request below.
        if (m_Download->IsCached() && error)
        {
            StartDownload(false);
            return false;
        }
        if (!error)
            return true;
        // The text is copied before ReleaseDownload, because the pointer came from the download.
        m_Error = error;
        m_Finished = true;
        ReleaseDownload();
        return false;
    }
    return false;
}

void WWWCached::LogDataAccess()
{
    ErrorString(kDataOnlyThroughBundle);
}

const uint8_t* WWWCached::GetData()
{
    LogDataAccess();
    return nullptr;
}

const uint8_t* WWWCached::GetPartialData()
{
    LogDataAccess();
    return nullptr;
}

size_t WWWCached::GetSize()
{
    LogDataAccess();
    return 0;
}

size_t WWWCached::GetPartialSize()
{
    LogDataAccess();
    return 0;
}

// Reports 0 while the first cache load is still undecided, and 1 as soon as the data is known to
// come from the cache.
float WWWCached::GetProgress()
{
    if (m_LoadingFromCache || (m_CacheLoad && m_CacheLoad->IsDone() && m_CacheLoad->GetBundleInstanceID() != 0))
        return 1.0f;
    return m_Download ? m_Download->GetProgress() : 0.0f;
}

double WWWCached::GetETA()
{
    if (m_LoadingFromCache || (m_CacheLoad && m_CacheLoad->IsDone() && m_CacheLoad->GetBundleInstanceID() != 0))
        return 0.0;
    return m_Download ? m_Download->GetETA() : 0.0;
}

const char* WWWCached::GetError()
{
    if (!m_Error.empty())
        return m_Error.c_str();
    return m_Download ? m_Download->GetError() : nullptr;
}

bool WWWCached::HasDownloadedOrMayBlock()
{
    if (const char* error = GetError())
    {
        ErrorString(FormatString("You are trying to load data from a www stream which had the following error when "
                                 "downloading.\n%s",
                                 error)
                        .c_str());
        return false;
    }
    // Without a download there is still a cache load to wait for, so the caller may block.
    return m_Download ? m_Download->HasDownloadedOrMayBlock() : true;
}

void WWWCached::BlockUntilDone()
{
    while (!IsDone())
    {
        if (m_Download)
            m_Download->BlockUntilDone();
        // The cache load is advanced by the preload manager, so the waiting thread has to drive it
        // or the loop would not end.
        if (m_CacheLoad && !m_CacheLoad->IsDone())
            GetPreloadManager().UpdatePreloading();
        Pause();
    }
}

void WWWCached::SetThreadPriority(int priority)
{
    WWW::SetThreadPriority(priority);
    if (m_Download)
        m_Download->SetThreadPriority(priority);
}

void WWWCached::Cancel()
{
    if (m_Download)
        m_Download->Cancel();
    // A bundle already given to a caller is left alone. Otherwise the load is run to its end
    // first, so that the bundle it creates can be found and unloaded.
    if (m_CacheLoad && !m_BundleHandedOut)
    {
        while (!m_CacheLoad->IsDone())
        {
            GetPreloadManager().UpdatePreloading();
            if (!m_CacheLoad->IsDone())
                Pause();
        }
        if (AssetBundle* bundle = BundleOf(*m_CacheLoad))
            UnloadAssetBundle(*bundle, true);
    }
    m_Finished = true;
}

AssetBundle* WWWCached::GetAssetBundle()
{
    BlockUntilDone();
    // A download outside the cache holds the bundle data itself. One that went through the cache
    // is read through m_CacheLoad.
    if (m_Download && !m_Download->IsCached())
        return CreateAssetBundleFromWWW(*m_Download);
    if (m_CacheLoad)
    {
        // From here on Cancel no longer unloads the bundle.
        m_BundleHandedOut = true;
        return BundleOf(*m_CacheLoad);
    }
    return nullptr;
}

// For a cached request this goes through GetAssetBundle, which may call back here with its inner
// download. A request with an error is turned down before any waiting.
AssetBundle* CreateAssetBundleFromWWW(WWW& www)
{
    if (!www.HasDownloadedOrMayBlock())
        return nullptr;
    www.BlockUntilDone();
    if (www.GetType() == WWW::kCachedDownload)
        return static_cast<WWWCached&>(www).GetAssetBundle();
    return CreateAssetBundleFromStream(www.GetKorvaWebStream(), www.GetUrl(), true);
}
