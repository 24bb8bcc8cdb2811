using System;
using System.Runtime.CompilerServices;

namespace KorvaEngine
{
    public enum BannerKind
    {
        Standard = 0,
        MediumRectangle = 1
    }

    // Bits 0-1: vertical place (0 top, 1 bottom, 2 centre); bits 2-3:
    // horizontal place (0 left, 1 right, 2 centre); -1 placed by position.
    public enum BannerPlacement
    {
        Top = 0,
        Bottom = 1,
        CentreLeft = 2,
        TopRight = 4,
        BottomRight = 5,
        CentreRight = 6,
        TopCentre = 8,
        BottomCentre = 9,
        Centre = 10,
        Manual = -1
    }

    public delegate void BannerClickHandler();
    public delegate void BannerLoadHandler();
    public delegate void InterstitialLoadHandler();

    // A banner ad over the main view; it lives until the collector takes
    // this object.
    public sealed class ADBannerView
    {
        private BannerPlacement m_Layout;
        private IntPtr m_Handle;

        private static BannerClickHandler s_BannerClicked;
        private static BannerLoadHandler s_BannerLoaded;

        public ADBannerView(BannerKind type, BannerPlacement layout)
        {
            m_Layout = layout;
            m_Handle = Native_CreateBanner((int)type, (int)layout);
        }

        ~ADBannerView()
        {
            Native_DestroyBanner(m_Handle);
        }

        public static bool IsAvailable(BannerKind type)
        {
            return Native_BannerTypeAvailable((int)type);
        }

        public bool loaded { get { return Native_BannerAdLoaded(m_Handle); } }

        public bool visible
        {
            get { return Native_BannerAdVisible(m_Handle); }
            set { Native_ShowBanner(m_Handle, value); }
        }

        public BannerPlacement layout
        {
            get { return m_Layout; }
            set
            {
                m_Layout = value;
                Native_LayoutBanner(m_Handle, (int)m_Layout);
            }
        }

        // Top-left corner and size as fractions of the main view.
        internal Vector2 fractionalPosition
        {
            get
            {
                Vector2 value;
                Native_BannerPosition(m_Handle, out value);
                return value;
            }
        }

        internal Vector2 fractionalSize
        {
            get
            {
                Vector2 value;
                Native_BannerSize(m_Handle, out value);
                return value;
            }
        }

        // Places the banner at fractions of the main view's size; only the
        // vertical one is used (a placed banner stays centred).
        internal void MoveToFraction(Vector2 fraction)
        {
            INTERNAL_CALL_Native_MoveBanner(m_Handle, ref fraction);
        }

        public static event BannerClickHandler bannerClicked
        {
            add { s_BannerClicked = (BannerClickHandler)Delegate.Combine(s_BannerClicked, value); }
            remove { s_BannerClicked = (BannerClickHandler)Delegate.Remove(s_BannerClicked, value); }
        }

        public static event BannerLoadHandler bannerLoaded
        {
            add { s_BannerLoaded = (BannerLoadHandler)Delegate.Combine(s_BannerLoaded, value); }
            remove { s_BannerLoaded = (BannerLoadHandler)Delegate.Remove(s_BannerLoaded, value); }
        }

        // Called by name by the frame's deferred platform events.
        private static void FireBannerWasClicked()
        {
            if (s_BannerClicked != null)
                s_BannerClicked();
        }

        private static void FireBannerWasLoaded()
        {
            if (s_BannerLoaded != null)
                s_BannerLoaded();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern IntPtr Native_CreateBanner(int type, int layout);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Native_ShowBanner(IntPtr view, bool show);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Native_MoveBanner(IntPtr view, ref Vector2 pos);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Native_LayoutBanner(IntPtr view, int layout);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool Native_BannerTypeAvailable(int type);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Native_BannerPosition(IntPtr view, out Vector2 pos);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Native_BannerSize(IntPtr view, out Vector2 size);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool Native_BannerAdLoaded(IntPtr view);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool Native_BannerAdVisible(IntPtr view);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Native_DestroyBanner(IntPtr view);
    }

    // A full-screen ad (tablets only; elsewhere the handle stays zero and
    // every call does nothing).
    public sealed class ADInterstitialAd
    {
        private IntPtr m_Handle;

        private static InterstitialLoadHandler s_InterstitialLoaded;

        public ADInterstitialAd(bool autoReload)
        {
            m_Handle = Native_CreateInterstitial(autoReload);
        }

        public ADInterstitialAd() : this(false)
        {
        }

        ~ADInterstitialAd()
        {
            Native_DestroyInterstitial(m_Handle);
        }

        public static bool isAvailable { get { return Native_InterstitialAvailable(); } }

        public void Show()
        {
            Native_ShowInterstitial(m_Handle);
        }

        public void ReloadAd()
        {
            Native_ReloadInterstitial(m_Handle);
        }

        public bool loaded { get { return Native_InterstitialAdLoaded(m_Handle); } }

        public static event InterstitialLoadHandler interstitialLoaded
        {
            add { s_InterstitialLoaded = (InterstitialLoadHandler)Delegate.Combine(s_InterstitialLoaded, value); }
            remove { s_InterstitialLoaded = (InterstitialLoadHandler)Delegate.Remove(s_InterstitialLoaded, value); }
        }

        private static void FireInterstitialWasLoaded()
        {
            if (s_InterstitialLoaded != null)
                s_InterstitialLoaded();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern IntPtr Native_CreateInterstitial(bool autoReload);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Native_ShowInterstitial(IntPtr view);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Native_ReloadInterstitial(IntPtr view);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool Native_InterstitialAdLoaded(IntPtr view);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool Native_InterstitialAvailable();
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Native_DestroyInterstitial(IntPtr view);
    }
}
