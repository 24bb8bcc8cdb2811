#include "Classes/PluginEntryPoints.h"

#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
void Unavailable(const char* entryPoint, const char* service)
{
    ErrorString(std::string(entryPoint) + ": the " + service + " is not available in this build");
}
} // namespace

extern "C"
{
    void _share(const char*, const char*, const char*)
    {
        Unavailable("_share", "share plug-in");
    }
    void _prewarm()
    {
        Unavailable("_prewarm", "share plug-in");
    }
    void _addCustomActivity(const char*, const char*, const char*, const char*)
    {
        Unavailable("_addCustomActivity", "share plug-in");
    }
    bool _isSocialnetConnected()
    {
        Unavailable("_isSocialnetConnected", "share plug-in");
        return false;
    }
    bool _isTwitterConnected()
    {
        Unavailable("_isTwitterConnected", "share plug-in");
        return false;
    }
    void iosInit(bool, bool, bool, bool, const char*)
    {
        Unavailable("iosInit", "social-network SDK");
    }
    void iosLogin(const char*)
    {
        Unavailable("iosLogin", "social-network SDK");
    }
    void iosLogout()
    {
        Unavailable("iosLogout", "social-network SDK");
    }
    void iosSetShareDialogMode(int)
    {
        Unavailable("iosSetShareDialogMode", "social-network SDK");
    }
    void iosFeedRequest(int, const char*)
    {
        Unavailable("iosFeedRequest", "social-network SDK");
    }
    void iosAppRequest(int, const char*)
    {
        Unavailable("iosAppRequest", "social-network SDK");
    }
    void iosSNSettingsPublishInstall(int, const char*)
    {
        Unavailable("iosSNSettingsPublishInstall", "social-network SDK");
    }
    void iosSNAppEventsLogEvent(const char*, double, const char*)
    {
        Unavailable("iosSNAppEventsLogEvent", "social-network SDK");
    }
    void iosSNAppEventsLogPurchase(double, const char*, const char*)
    {
        Unavailable("iosSNAppEventsLogPurchase", "social-network SDK");
    }
    void iosSNAppEventsSetLimitEventUsage(bool)
    {
        Unavailable("iosSNAppEventsSetLimitEventUsage", "social-network SDK");
    }
    void iosGetDeepLink()
    {
        Unavailable("iosGetDeepLink", "social-network SDK");
    }
    void _GetIDFA()
    {
        Unavailable("_GetIDFA", "advertising-identifier plug-in");
    }
    void vq_ad_init(const char*)
    {
        Unavailable("vq_ad_init", "advertising-event module");
    }
    void vq_ad_reportEvent(const char*, const char*)
    {
        Unavailable("vq_ad_reportEvent", "advertising-event module");
    }
    void InAppPurchase(const char*)
    {
        Unavailable("InAppPurchase", "purchase service");
    }
    void OpenWebView(const char*)
    {
        Unavailable("OpenWebView", "in-game web view");
    }
    void OpenWebBrowser(const char*)
    {
        Unavailable("OpenWebBrowser", "system browser");
    }
}
