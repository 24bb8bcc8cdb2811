#pragma once

// The shell's banner and full-screen ads. This machine has no ad network:
// the ad views are records with the state scripts read, and the network's
// reports (an ad loaded, a banner's ad opened and closed, a failure) come in
// through the Report calls, from a test or from the stand-in's own queued
// answer. Every report that scripts hear is raised as a deferred platform
// event, which the frame delivers once per frame. Main thread only.

struct AdBanner
{
    int type = 0;   // 0 standard, 1 medium rectangle
    int layout = 0; // placement bits, -1 manual
    bool visible = false;
    bool loaded = false;
    // Top-left corner and size as fractions of the main view.
    float x = 0, y = 0, width = 0, height = 0;
};

struct AdInterstitial
{
    bool autoReload = false;
    bool loaded = false;
    bool showing = false;
};

// Whether the stand-in answers a new banner or interstitial with a loaded ad
// on the next run-loop turn (on by default).
void SetAdsLoadByThemselves(bool load);
// Medium-rectangle banners (off by default, as on a phone).
void SetMediumRectangleBannersAvailable(bool available);
bool AreMediumRectangleBannersAvailable();

// The banner records scripts hold, by handle; a handle that is not a live
// banner finds nothing.
AdBanner* CreateBanner(int type, int layout);
AdBanner* FindBanner(const void* handle);
void DestroyBanner(const void* handle);
void ShowBanner(AdBanner* banner, bool show);
void LayoutBanner(AdBanner* banner, int layout);
// Centred horizontally, its centre at half its height plus y times the
// parent's height; the layout becomes manual.
void MoveBanner(AdBanner* banner, float yFraction);

// Interstitials exist only on tablets; elsewhere the create call answers
// null after a console line.
bool AreInterstitialsAvailable();
AdInterstitial* CreateInterstitial(bool autoReload);
AdInterstitial* FindInterstitial(const void* handle);
void DestroyInterstitial(const void* handle);
void ShowInterstitial(AdInterstitial* ad);
void ReloadInterstitial(AdInterstitial* ad);

// The ad network's reports.
void ReportBannerAdLoaded(AdBanner* banner);
void ReportBannerActionFinished(AdBanner* banner);
void ReportBannerError(AdBanner* banner, const char* description);
void ReportInterstitialLoaded(AdInterstitial* ad);
void ReportInterstitialClosed(AdInterstitial* ad);
