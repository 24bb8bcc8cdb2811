using System.Runtime.InteropServices;

namespace vesk_adv_lib
{
    // The scripts' front to the native ad-event service: one start with the
    // game id, then one report per event with the player's id. The service
    // answers nothing back; refused reports are logged natively.
    public static class IosHelper
    {
        [DllImport("__Internal")]
        private static extern void vq_ad_init(string gameId);
        [DllImport("__Internal")]
        private static extern void vq_ad_reportEvent(string eventName, string uid);

        public static void Init(string gameId)
        {
            vq_ad_init(gameId);
        }

        public static void ReportEvent(string eventName, string uid)
        {
            vq_ad_reportEvent(eventName, uid);
        }
    }
}
