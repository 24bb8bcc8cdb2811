using System.Runtime.InteropServices;

namespace Dralm.Plugin.IOS
{
    // The native plug-in entries the library calls, resolved in the player
    // executable; texts go out as zero-terminated UTF-8 that the call frees.
    public static class IosHelper
    {
        [DllImport("__Internal")]
        public static extern void InAppPurchase(string json);

        [DllImport("__Internal")]
        public static extern void OpenWebView(string address);

        [DllImport("__Internal")]
        public static extern void OpenWebBrowser(string address);
    }
}
