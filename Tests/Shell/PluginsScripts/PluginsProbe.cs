using System;
using System.Runtime.InteropServices;
using KorvaEngine;

// A level script for the platform plug-ins, its mode from PLUGINS_PROBE_MODE:
//   buy      reports a launch through the ad front, buys the product named by
//            PLUGINS_PROBE_PRODUCT through the purchase entry and quits once
//            the purchase message came (or after PLUGINS_PROBE_WAIT seconds),
//            finishing the confirmed purchases as a game does once its
//            server credited them;
//   wait     only waits for a purchase message (a redelivered purchase);
//   entries  calls every registered plug-in entry once and quits;
//   toast    asks for a product the store does not sell (its toasts show)
//            and keeps running.
public class PluginsProbe : MonoBehaviour
{
    string m_Mode;
    float m_Started;
    float m_Wait = 60f;
    bool m_Quitting;

    void Start()
    {
        m_Mode = Environment.GetEnvironmentVariable("PLUGINS_PROBE_MODE") ?? "";
        string wait = Environment.GetEnvironmentVariable("PLUGINS_PROBE_WAIT");
        if (!string.IsNullOrEmpty(wait))
            m_Wait = float.Parse(wait);
        m_Started = Time.realtimeSinceStartup;
        new GameObject("NewRecharge").AddComponent<PluginsRechargeReceiver>().probe = this;
        new GameObject("IDFA").AddComponent<PluginsIdfaReceiver>();
        Console.WriteLine("PluginsProbe mode " + m_Mode);
        if (m_Mode == "buy")
        {
            vesk_adv_lib.IosHelper.Init("game-7");
            vesk_adv_lib.IosHelper.ReportAdEvent("launch", "u-7");
            string product = Environment.GetEnvironmentVariable("PLUGINS_PROBE_PRODUCT") ?? "gem.10";
            NativePlugins.InAppPurchase("{\"productId\":\"" + product + "\",\"order\":\"o-level\",\"userName\":\"player\"}");
        }
        else if (m_Mode == "entries")
            CallEveryEntry();
        else if (m_Mode == "toast")
            NativePlugins.InAppPurchase("{\"productId\":\"not.sold\"}");
    }

    void Update()
    {
        if ((m_Mode == "buy" || m_Mode == "wait") && !m_Quitting && Time.realtimeSinceStartup - m_Started > m_Wait)
        {
            Console.WriteLine("PluginsProbe gave up waiting");
            Quit();
        }
    }

    public void Quit()
    {
        m_Quitting = true;
        Application.Quit();
    }

    static void Called(string name)
    {
        Console.WriteLine("PluginsProbe entry " + name + " called");
    }

    void CallEveryEntry()
    {
        IntPtr view = NativePlugins.webViewPluginInit("Web Object", "korva-page://");
        Called("webViewPluginInit");
        NativePlugins.webViewPluginLoadURL(view, null); Called("webViewPluginLoadURL");
        NativePlugins.webViewPluginSetVisibility(view, 1); Called("webViewPluginSetVisibility");
        NativePlugins.webViewPluginSetFrame(view, 0, 0, 200, 100); Called("webViewPluginSetFrame");
        NativePlugins.webViewPluginSetMargins(view, 0, 0, 0, 0); Called("webViewPluginSetMargins");
        NativePlugins.webViewPluginDestroy(view); Called("webViewPluginDestroy");
        NativePlugins._share(null, null, null, 1022); Called("_share");
        NativePlugins._prewarm(); Called("_prewarm");
        NativePlugins._addCustomActivity("NoSuchActivity"); Called("_addCustomActivity");
        Console.WriteLine("PluginsProbe accounts " + NativePlugins._isSocialnetConnected() + " " +
                          NativePlugins._isTwitterConnected());
        Called("_isSocialnetConnected");
        Called("_isTwitterConnected");
        NativePlugins.iosInit(false, false, false, false, null); Called("iosInit");
        NativePlugins.iosSetShareDialogMode(0); Called("iosSetShareDialogMode");
        NativePlugins.iosFeedRequest(1, null, null, null, null, null, null, null, null, null, null); Called("iosFeedRequest");
        NativePlugins.iosAppRequest(2, "hi", null, null, new string[0], 0, null, null, 0, false, 0, null, null);
        Called("iosAppRequest");
        NativePlugins.iosSNSettingsPublishInstall(3, null); Called("iosSNSettingsPublishInstall");
        NativePlugins.iosSNAppEventsLogEvent("e", 1.5, 0, new string[0], new string[0]); Called("iosSNAppEventsLogEvent");
        NativePlugins.iosSNAppEventsLogPurchase(2.5, "EUR", 0, null, null); Called("iosSNAppEventsLogPurchase");
        NativePlugins.iosSNAppEventsSetLimitEventUsage(true); Called("iosSNAppEventsSetLimitEventUsage");
        NativePlugins.iosGetDeepLink(); Called("iosGetDeepLink");
        NativePlugins.iosLogout(); Called("iosLogout");
        NativePlugins.iosLogin(null); Called("iosLogin");
        NativePlugins._GetIDFA(); Called("_GetIDFA");
        vesk_adv_lib.IosHelper.Init(null); Called("vq_ad_init");
        vesk_adv_lib.IosHelper.ReportAdEvent(null, null); Called("vq_ad_reportEvent");
        NativePlugins.InAppPurchase(null); Called("InAppPurchase");
        Console.WriteLine("PluginsProbe to credit " + Marshal.PtrToStringAnsi(NativePlugins.InAppPurchasesToCredit()));
        Called("InAppPurchasesToCredit");
        NativePlugins.FinishInAppPurchase(null); Called("FinishInAppPurchase");
        NativePlugins.OpenWebView(null); Called("OpenWebView");
        NativePlugins.OpenWebBrowser("javascript:alert(1)"); Called("OpenWebBrowser");
        NativePlugins.KorvaNSObject_ReleaseObject(NativePlugins.KorvaNSObject_RetainObject(IntPtr.Zero));
        Called("KorvaNSObject_RetainObject");
        Called("KorvaNSObject_ReleaseObject");
        Console.WriteLine("PluginsProbe error " + NativePlugins.KorvaNSError_Code(IntPtr.Zero));
        Called("KorvaNSError_Code");
        NativePlugins.KorvaNSError_Description(IntPtr.Zero); Called("KorvaNSError_Description");
        NativePlugins.KorvaNSError_Reason(IntPtr.Zero); Called("KorvaNSError_Reason");
        NativePlugins.KorvaNSNotification_Name(IntPtr.Zero); Called("KorvaNSNotification_Name");
        Quit();
    }
}

public class PluginsRechargeReceiver : MonoBehaviour
{
    public PluginsProbe probe;

    void OnDralmBuyComplete(string product)
    {
        Console.WriteLine("PluginsProbe bought " + product);
        // The probe stands for a game whose server credited the purchase:
        // each confirmed purchase is finished.
        string pending = Marshal.PtrToStringAnsi(NativePlugins.InAppPurchasesToCredit());
        Console.WriteLine("PluginsProbe to credit " + pending);
        const string member = "\"transaction\":\"";
        for (int at = pending.IndexOf(member); at >= 0; at = pending.IndexOf(member, at + 1))
        {
            int start = at + member.Length;
            NativePlugins.FinishInAppPurchase(pending.Substring(start, pending.IndexOf('"', start) - start));
        }
        probe.Quit();
    }

    void OnDralmBuyFailed(string product)
    {
        Console.WriteLine("PluginsProbe purchase failed " + product);
        probe.Quit();
    }
}

public class PluginsIdfaReceiver : MonoBehaviour
{
    void setUdid(string id)
    {
        Console.WriteLine("PluginsProbe identifier '" + id + "'");
    }
}
