using System.Runtime.InteropServices;

namespace vesk_adv_lib
{
    // The scripts' front to the native ad-event service: one start with the
    // game's text, then one report per event with the player's id (or the
    // empty text). The service answers nothing back; refused reports are
    // logged natively.
    public static class IosHelper
    {
        [DllImport("__Internal")]
        private static extern void vq_ad_init(string gameText);
        [DllImport("__Internal")]
        private static extern void vq_ad_reportEvent(string eventName, string userId);

        public static void Init(string gameText)
        {
            vq_ad_init(gameText);
        }

        public static void ReportAdEvent(string eventName, string userId)
        {
            vq_ad_reportEvent(eventName, userId);
        }
    }
}
