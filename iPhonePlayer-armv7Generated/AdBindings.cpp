// The native halves of the managed ADBannerView and ADInterstitialAd over the
// shell's ad records. Handles come from managed fields: each is looked up
// among the live records first, so a stale or zero handle does nothing.

#include <mono/metadata/object.h>

#include "Classes/AdService.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

namespace
{
void* ADBannerView_Native_CreateBanner(int type, int layout)
{
    return CreateBanner(type, layout);
}
void ADBannerView_Native_ShowBanner(void* handle, MonoBoolean show)
{
    if (AdBanner* banner = FindBanner(handle))
        ShowBanner(banner, show != 0);
}
void ADBannerView_INTERNAL_CALL_Native_MoveBanner(void* handle, Vector2f* position)
{
    RequireNonNull(position);
    if (AdBanner* banner = FindBanner(handle))
        MoveBanner(banner, position->y);
}
void ADBannerView_Native_LayoutBanner(void* handle, int layout)
{
    if (AdBanner* banner = FindBanner(handle))
        LayoutBanner(banner, layout);
}
MonoBoolean ADBannerView_Native_BannerTypeAvailable(int type)
{
    return type == 0 || (type == 1 && AreMediumRectangleBannersAvailable());
}
void ADBannerView_Native_BannerPosition(void* handle, Vector2f* position)
{
    RequireNonNull(position);
    const AdBanner* banner = FindBanner(handle);
    position->x = banner ? banner->x : 0.0f;
    position->y = banner ? banner->y : 0.0f;
}
void ADBannerView_Native_BannerSize(void* handle, Vector2f* size)
{
    RequireNonNull(size);
    const AdBanner* banner = FindBanner(handle);
    size->x = banner ? banner->width : 0.0f;
    size->y = banner ? banner->height : 0.0f;
}
MonoBoolean ADBannerView_Native_BannerAdLoaded(void* handle)
{
    const AdBanner* banner = FindBanner(handle);
    return banner && banner->loaded;
}
MonoBoolean ADBannerView_Native_BannerAdVisible(void* handle)
{
    const AdBanner* banner = FindBanner(handle);
    return banner && banner->visible;
}
void ADBannerView_Native_DestroyBanner(void* handle)
{
    DestroyBanner(handle);
}

void* ADInterstitialAd_Native_CreateInterstitial(MonoBoolean autoReload)
{
    return CreateInterstitial(autoReload != 0);
}
void ADInterstitialAd_Native_ShowInterstitial(void* handle)
{
    if (AdInterstitial* ad = FindInterstitial(handle))
        ShowInterstitial(ad);
}
void ADInterstitialAd_Native_ReloadInterstitial(void* handle)
{
    if (AdInterstitial* ad = FindInterstitial(handle))
        ReloadInterstitial(ad);
}
MonoBoolean ADInterstitialAd_Native_InterstitialAdLoaded(void* handle)
{
    const AdInterstitial* ad = FindInterstitial(handle);
    return ad && ad->loaded;
}
MonoBoolean ADInterstitialAd_Native_InterstitialAvailable()
{
    return AreInterstitialsAvailable();
}
void ADInterstitialAd_Native_DestroyInterstitial(void* handle)
{
    DestroyInterstitial(handle);
}
} // namespace

#define KORVA_AD_CALL(klass, method) REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine." #klass "::" #method, klass##_##method)

void RegisterAdInternalCalls()
{
    KORVA_AD_CALL(ADBannerView, Native_CreateBanner);
    KORVA_AD_CALL(ADBannerView, Native_ShowBanner);
    KORVA_AD_CALL(ADBannerView, INTERNAL_CALL_Native_MoveBanner);
    KORVA_AD_CALL(ADBannerView, Native_LayoutBanner);
    KORVA_AD_CALL(ADBannerView, Native_BannerTypeAvailable);
    KORVA_AD_CALL(ADBannerView, Native_BannerPosition);
    KORVA_AD_CALL(ADBannerView, Native_BannerSize);
    KORVA_AD_CALL(ADBannerView, Native_BannerAdLoaded);
    KORVA_AD_CALL(ADBannerView, Native_BannerAdVisible);
    KORVA_AD_CALL(ADBannerView, Native_DestroyBanner);
    KORVA_AD_CALL(ADInterstitialAd, Native_CreateInterstitial);
    KORVA_AD_CALL(ADInterstitialAd, Native_ShowInterstitial);
    KORVA_AD_CALL(ADInterstitialAd, Native_ReloadInterstitial);
    KORVA_AD_CALL(ADInterstitialAd, Native_InterstitialAdLoaded);
    KORVA_AD_CALL(ADInterstitialAd, Native_InterstitialAvailable);
    KORVA_AD_CALL(ADInterstitialAd, Native_DestroyInterstitial);
}
