#pragma once

#include <cstdint>

// The plug-in entry points scripts call by name. The web view entries are
// the game's web-view plug-in (Assets/Plugins/iOS/WebViewPlugin), the ios*
// entries the social network's glue (Assets/Plugins/iOS/SocialnetGlue), the
// share, advertising-identifier, ad-event, purchase and web-page entries the
// platform plug-ins (Assets/Plugins/iOS/PlatformPluginEntries). The retain,
// release and error accessors of platform objects at the end are the shell's.
extern "C"
{
    void* webViewPluginInit(const char* gameObjectName, const char* linkScheme);
    void webViewPluginDestroy(void* instance);
    void webViewPluginLoadURL(void* instance, const char* url);
    void webViewPluginSetVisibility(void* instance, int visibility);
    void webViewPluginSetFrame(void* instance, int x, int y, int width, int height);
    void webViewPluginSetMargins(void* instance, int left, int top, int right, int bottom);
    void _share(const char* text, const char* url, const char* filePath, int activityMask);
    void _prewarm();
    void _addCustomActivity(const char* className);
    bool _isSocialnetConnected();
    bool _isTwitterConnected();
    void iosInit(bool cookie, bool logging, bool status, bool frictionlessRequests, const char* urlSuffix);
    void iosLogin(const char* scope);
    void iosLogout();
    void iosSetShareDialogMode(int mode);
    void iosFeedRequest(int requestId, const char* to, const char* link, const char* linkName, const char* caption,
                        const char* description, const char* picture, const char* mediaSource,
                        const char* actionName, const char* actionLink, const char* reference);
    void iosAppRequest(int requestId, const char* message, const char* actionType, const char* objectId,
                       const char** to, int toCount, const char* filters, const char** excludeIds,
                       int excludeIdsCount, bool hasMaxRecipients, int maxRecipients, const char* data,
                       const char* title);
    void iosSNSettingsPublishInstall(int requestId, const char* appId);
    void iosSNAppEventsLogEvent(const char* eventName, double valueToSum, int count, const char** keys,
                                const char** values);
    void iosSNAppEventsLogPurchase(double amount, const char* currency, int count, const char** keys,
                                   const char** values);
    void iosSNAppEventsSetLimitEventUsage(bool limit);
    void iosGetDeepLink();
    void _GetIDFA();
    void vq_ad_init(const char* gameId);
    void vq_ad_reportEvent(const char* eventName, const char* uid);
    void InAppPurchase(const char* requestJson);
    // The purchases the platform confirmed that wait for the game server's
    // credit, as JSON text (valid until the next call); the game server's
    // credit of one of them, which finishes its store transaction.
    const char* InAppPurchasesToCredit();
    void FinishInAppPurchase(const char* transaction);
    void OpenWebView(const char* url);
    void OpenWebBrowser(const char* url);

    intptr_t KorvaNSObject_RetainObject(intptr_t object);
    void KorvaNSObject_ReleaseObject(intptr_t object);
    int KorvaNSError_Code(intptr_t error);
    const char* KorvaNSError_Description(intptr_t error);
    const char* KorvaNSError_Reason(intptr_t error);
    const char* KorvaNSNotification_Name(intptr_t notification);
}
