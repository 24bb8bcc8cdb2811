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
