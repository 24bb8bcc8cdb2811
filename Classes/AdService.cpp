#include "Classes/AdService.h"

#include <memory>

#include "Classes/DeviceQueries.h"
#include "Classes/PlayerStartup.h"
#include "Platform/Application/RunLoop.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Classes/LiveHandles.h"

namespace
{
bool s_LoadByThemselves = true;
bool s_MediumRectangles = false;
// A standard banner's size in the main view: the full width, a tenth of
// the height; a medium rectangle is a square of half the width.
const float kBannerWidth = 1.0f, kBannerHeight = 0.1f;
const float kRectangleWidth = 0.5f, kRectangleHeight = 0.3f;

LiveHandles<AdBanner>& Banners()
{
    static LiveHandles<AdBanner> banners;
    return banners;
}

LiveHandles<AdInterstitial>& Interstitials()
{
    static LiveHandles<AdInterstitial> ads;
    return ads;
}

// The stand-in network answers on a later run-loop turn, as the platform's
// delegate would; a record destroyed before then is not reached.
void QueueBannerAd(const AdBanner* banner)
{
    if (!s_LoadByThemselves)
        return;
    RunLoop::Main().PerformOnNextTurn([banner] {
        if (AdBanner* live = Banners().Find(banner))
            ReportBannerAdLoaded(live);
    });
}

void QueueInterstitialAd(const AdInterstitial* ad)
{
    if (!s_LoadByThemselves)
        return;
    RunLoop::Main().PerformOnNextTurn([ad] {
        if (AdInterstitial* live = Interstitials().Find(ad))
            ReportInterstitialLoaded(live);
    });
}

// Standard banners honour only top or bottom and are centred; medium
// rectangles take both the vertical and the horizontal place.
void PlaceBanner(AdBanner* banner)
{
    if (banner->layout < 0)
        return;
    const int vertical = banner->layout & 3;
    const int horizontal = (banner->layout >> 2) & 3;
    if (banner->type == 0)
    {
        banner->x = 0.5f - banner->width / 2;
        banner->y = (vertical & 1) ? 1.0f - banner->height : 0.0f;
        return;
    }
    banner->x = horizontal == 0 ? 0.0f : horizontal == 1 ? 1.0f - banner->width : 0.5f - banner->width / 2;
    banner->y = vertical == 0 ? 0.0f : vertical == 1 ? 1.0f - banner->height : 0.5f - banner->height / 2;
}
} // namespace

void SetAdsLoadByThemselves(bool load)
{
    s_LoadByThemselves = load;
}

void SetMediumRectangleBannersAvailable(bool available)
{
    s_MediumRectangles = available;
}

bool AreMediumRectangleBannersAvailable()
{
    return s_MediumRectangles;
}

AdBanner* CreateBanner(int type, int layout)
{
    AdBanner* banner = Banners().Add(new AdBanner);
    banner->type = type;
    banner->width = type == 1 ? kRectangleWidth : kBannerWidth;
    banner->height = type == 1 ? kRectangleHeight : kBannerHeight;
    LayoutBanner(banner, layout);
    QueueBannerAd(banner);
    return banner;
}

AdBanner* FindBanner(const void* handle)
{
    return Banners().Find(handle);
}

void DestroyBanner(const void* handle)
{
    delete Banners().Take(handle);
}

void ShowBanner(AdBanner* banner, bool show)
{
    banner->visible = show;
}

void LayoutBanner(AdBanner* banner, int layout)
{
    banner->layout = layout;
    PlaceBanner(banner);
}

void MoveBanner(AdBanner* banner, float yFraction)
{
    const float centreY = banner->height / 2 + yFraction;
    banner->x = 0.5f - banner->width / 2;
    banner->y = centreY - banner->height / 2;
    banner->layout = -1;
}

bool AreInterstitialsAvailable()
{
    return GetHardwareModel().compare(0, 4, "iPad") == 0;
}

AdInterstitial* CreateInterstitial(bool autoReload)
{
    if (!AreInterstitialsAvailable())
    {
        ConsolePrint("ADInterstitialAd is not available.\n");
        return nullptr;
    }
    AdInterstitial* ad = Interstitials().Add(new AdInterstitial);
    ad->autoReload = autoReload;
    QueueInterstitialAd(ad);
    return ad;
}

AdInterstitial* FindInterstitial(const void* handle)
{
    return Interstitials().Find(handle);
}

void DestroyInterstitial(const void* handle)
{
    delete Interstitials().Take(handle);
}

void ShowInterstitial(AdInterstitial* ad)
{
    if (ad->loaded)
        ad->showing = true;
}

void ReloadInterstitial(AdInterstitial* ad)
{
    ad->loaded = false;
    QueueInterstitialAd(ad);
}

void ReportBannerAdLoaded(AdBanner* banner)
{
    banner->loaded = true;
    SignalBannerLoaded();
}

void ReportBannerActionFinished(AdBanner*)
{
    SignalBannerActionFinished();
}

void ReportBannerError(AdBanner* banner, const char* description)
{
    ConsolePrint("ADBannerView error: %s\n", description ? description : "");
    banner->visible = false;
    banner->loaded = false;
    PlaceBanner(banner);
}

void ReportInterstitialLoaded(AdInterstitial* ad)
{
    ad->loaded = true;
    SignalInterstitialLoaded();
}

void ReportInterstitialClosed(AdInterstitial* ad)
{
    ad->showing = false;
    ad->loaded = false;
    if (ad->autoReload)
        ReloadInterstitial(ad);
}
