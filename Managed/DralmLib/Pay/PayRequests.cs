using System;
using System.Globalization;
using System.Collections.Generic;
using System.Text;
using Dralm.Model;
using Dralm.Plugin.IOS;
using KorvaEngine;

namespace Dralm
{
    // Pay types; the value names are protocol values of the platform.
    public enum PayType
    {
        None = 0, Alipay = 1, UnionPay = 2, Tenpay = 3, Card = 4, Wechat = 5, Sms = 6, Paypal = 7, Mycard = 8, Mol = 9,
        Gash = 10, Prepaid = 11, AppStore = 12, Points = 13, WebBank = 14
    }

    // Holds the purchase parameters and hands them to the device for one
    // kind of payment.
    public abstract class PayRequest
    {
        public Dictionary<string, object> Parameters;

        public abstract void Start(Action<ServerResultMsg> completion);
    }

    // Pay type 12: the parameters go as JSON text to the native payment
    // service's entry. The outcome comes back as the native script message,
    // never through the completion.
    public sealed class AppStorePayRequest : PayRequest
    {
        static readonly object s_Lock = new object();
        static AppStorePayRequest s_Instance;

        public static AppStorePayRequest Instance
        {
            get
            {
                lock (s_Lock)
                    return s_Instance ?? (s_Instance = new AppStorePayRequest());
            }
        }

        public static void Release()
        {
            lock (s_Lock)
                s_Instance = null;
        }

        public override void Start(Action<ServerResultMsg> completion) { IosHelper.InAppPurchase(Json.Serialize(Parameters)); }
    }

    public abstract class ChannelPayRequest : PayRequest
    {
        public string channelName;
    }

    // The web pay channels: the pay page in the in-game web view.
    public sealed class WebPayRequest : ChannelPayRequest
    {
        public WebPayRequest(string channel) { channelName = channel; }

        public string PageAddress()
        {
            StringBuilder a = new StringBuilder(PlatformConfig.payPageAddress);
            string[] members = {"udid", "gameRoleId", "userName", "gameName", "productId"};
            foreach (string name in members)
                Append(a, name, Parameters[name]);
            Append(a, "payment_channel", channelName);
            Append(a, "clientType", Parameters["clientType"]);
            Append(a, "releaseChannel", Parameters["releaseChannel"]);
            return a.ToString();
        }

        // Every value is escaped, so that a player's name or a product id
        // holding '&', '=' or '#' cannot add members to the pay page's
        // address or cut it; the page reads them back decoded.
        static void Append(StringBuilder a, string name, object value)
        {
            a.Append(a.ToString().IndexOf('?') < 0 ? '?' : '&').Append(name).Append('=');
            a.Append(Uri.EscapeDataString(value != null ? Convert.ToString(value, CultureInfo.InvariantCulture) : ""));
        }

        public override void Start(Action<ServerResultMsg> completion)
        {
            string address = PageAddress();
            WebPageOpener.Instance.OpenInWebView(address);
        }
    }

    public static class PayRequestFactory
    {
        public static PayRequest CreatePayRequest(PayType payType)
        {
            switch ((int)payType)
            {
            case 12:
                return AppStorePayRequest.Instance;
            case 1:
            case 2:
            case 3:
            case 5:
            case 7:
            case 9:
            case 14:
                return new WebPayRequest(ChannelName(payType));
            }
            return null;
        }

        public static string ChannelName(PayType payType)
        {
            switch ((int)payType)
            {
            case 1: return "alipay";
            case 5: return "wechat";
            case 7: return "paypalWeb1";
            case 9: return "mol";
            case 14: return WebBankChannel;
            }
            return payType.ToString();
        }

        // The web bank channel's name is a list of the banks it covers.
        static readonly string WebBankChannel = MakeWebBankChannel();

        static string MakeWebBankChannel()
        {
            StringBuilder b = new StringBuilder("webbank:");
            for (int i = 1; b.Length < 266; ++i)
                b.Append("bank").Append(i.ToString("D3")).Append(',');
            return b.ToString(0, 266);
        }
    }

    // Opens a requested page on its next frame, on the main thread: at most
    // one per frame, the last request winning.
    public class WebPageOpener : MonoBehaviour, WebPageExtension
    {
        public const string ObjectName = "Dwpo";

        static WebPageOpener s_Instance;

        public string address;
        public int mode;

        public static WebPageOpener Instance
        {
            get
            {
                if (s_Instance == null)
                {
                    GameObject holder = new GameObject(ObjectName);
                    s_Instance = holder.AddComponent<WebPageOpener>();
                }
                return s_Instance;
            }
        }

        public void OpenInWebView(string page)
        {
            address = page;
            mode = 1;
        }

        public void OpenInBrowser(string page)
        {
            address = page;
            mode = 2;
        }

        void Update()
        {
            try
            {
                if (mode == 1)
                    IosHelper.OpenWebView(address);
                else if (mode == 2)
                    IosHelper.OpenWebBrowser(address);
            }
            catch (Exception e)
            {
                Debug.Log(e.Message, PlatformMessageReceiver.Instance);
            }
            mode = 0;
        }

        public void OpenPage(string page) { OpenInWebView(page); }
        public void OpenPageInBrowser(string page) { OpenInBrowser(page); }
        public void ClosePage() {}
        public void ShowPage() {}
        public void HidePage() {}
        public void SetPageFrame(object view, double x, double y, double width, double height) {}
        public void SetPageOptions(object a, object b, object c, object d, object e) {}
        public void EvaluateScript(object script) {}
        public bool IsPageOpen() { return false; }
        public void ReloadPage() {}
        public void ConfigurePage(object a, object b, object c, object d, object e, object f, object g, object h, object i) {}
    }
}
