using System;
using System.Runtime.InteropServices;

// The native plug-in entry points the player executable exports, as the
// game's scripts call them. Each resolves in the executable itself
// ("__Internal"). Native bools are one byte; texts the native side returns
// stay owned by it, so they come back as pointers (read them with
// Marshal.PtrToStringAnsi, never free them).
public static class NativePlugins
{
    // Web view plug-in.
    [DllImport("__Internal")]
    public static extern IntPtr webViewPluginInit(string gameObjectName, string linkScheme);
    [DllImport("__Internal")]
    public static extern void webViewPluginDestroy(IntPtr instance);
    [DllImport("__Internal")]
    public static extern void webViewPluginLoadURL(IntPtr instance, string url);
    [DllImport("__Internal")]
    public static extern void webViewPluginSetVisibility(IntPtr instance, int visibility);
    [DllImport("__Internal")]
    public static extern void webViewPluginSetFrame(IntPtr instance, int x, int y, int width, int height);
    [DllImport("__Internal")]
    public static extern void webViewPluginSetMargins(IntPtr instance, int left, int top, int right, int bottom);

    // Share plug-in.
    [DllImport("__Internal")]
    public static extern void _share(string text, string url, string filePath, int activityMask);
    [DllImport("__Internal")]
    public static extern void _prewarm();
    [DllImport("__Internal")]
    public static extern void _addCustomActivity(string className);
    [DllImport("__Internal")]
    [return: MarshalAs(UnmanagedType.I1)]
    public static extern bool _isSocialnetConnected();
    [DllImport("__Internal")]
    [return: MarshalAs(UnmanagedType.I1)]
    public static extern bool _isTwitterConnected();

    // Social-network SDK glue.
    [DllImport("__Internal")]
    public static extern void iosInit([MarshalAs(UnmanagedType.I1)] bool cookie, [MarshalAs(UnmanagedType.I1)] bool logging,
                                      [MarshalAs(UnmanagedType.I1)] bool status,
                                      [MarshalAs(UnmanagedType.I1)] bool frictionlessRequests, string urlSuffix);
    [DllImport("__Internal")]
    public static extern void iosLogin(string scope);
    [DllImport("__Internal")]
    public static extern void iosLogout();
    [DllImport("__Internal")]
    public static extern void iosSetShareDialogMode(int mode);
    [DllImport("__Internal")]
    public static extern void iosFeedRequest(int requestId, string to, string link, string linkName, string caption,
                                             string description, string picture, string mediaSource, string actionName,
                                             string actionLink, string reference);
    [DllImport("__Internal")]
    public static extern void iosAppRequest(int requestId, string message, string actionType, string objectId, string[] to,
                                            int toCount, string filters, string[] excludeIds, int excludeIdsCount,
                                            [MarshalAs(UnmanagedType.I1)] bool hasMaxRecipients, int maxRecipients,
                                            string data, string title);
    [DllImport("__Internal")]
    public static extern void iosSNSettingsPublishInstall(int requestId, string appId);
    [DllImport("__Internal")]
    public static extern void iosSNAppEventsLogEvent(string eventName, double valueToSum, int count, string[] keys,
                                                     string[] values);
    [DllImport("__Internal")]
    public static extern void iosSNAppEventsLogPurchase(double amount, string currency, int count, string[] keys,
                                                        string[] values);
    [DllImport("__Internal")]
    public static extern void iosSNAppEventsSetLimitEventUsage([MarshalAs(UnmanagedType.I1)] bool limit);
    [DllImport("__Internal")]
    public static extern void iosGetDeepLink();

    // Advertising identifier, the maker's advertising module, purchases and
    // web pages.
    [DllImport("__Internal")]
    public static extern void _GetIDFA();
    [DllImport("__Internal")]
    public static extern void vq_ad_init(string gameId);
    [DllImport("__Internal")]
    public static extern void vq_ad_reportEvent(string eventName, string uid);
    [DllImport("__Internal")]
    public static extern void InAppPurchase(string requestJson);
    // The purchases the platform confirmed that wait for the game server's
    // credit: a JSON list of {"transaction", "product"} (read it at once: the
    // native text lasts until the next call).
    [DllImport("__Internal")]
    public static extern IntPtr InAppPurchasesToCredit();
    // The game server credited the transaction: the store transaction is
    // finished and the purchase's record dropped.
    [DllImport("__Internal")]
    public static extern void FinishInAppPurchase(string transaction);
    [DllImport("__Internal")]
    public static extern void OpenWebView(string url);
    [DllImport("__Internal")]
    public static extern void OpenWebBrowser(string url);

    // Platform object handles.
    [DllImport("__Internal")]
    public static extern IntPtr KorvaNSObject_RetainObject(IntPtr handle);
    [DllImport("__Internal")]
    public static extern void KorvaNSObject_ReleaseObject(IntPtr handle);
    [DllImport("__Internal")]
    public static extern int KorvaNSError_Code(IntPtr error);
    [DllImport("__Internal")]
    public static extern IntPtr KorvaNSError_Description(IntPtr error);
    [DllImport("__Internal")]
    public static extern IntPtr KorvaNSError_Reason(IntPtr error);
    [DllImport("__Internal")]
    public static extern IntPtr KorvaNSNotification_Name(IntPtr notification);
}
