using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KorvaEngine
{
    public enum FullScreenMovieControlMode
    {
        AllControls = 0,
        FewControls = 1,
        EndOnTouch = 2,
        NoControls = 3
    }

    public enum FullScreenMovieScalingMode
    {
        Unscaled = 0,
        FitInside = 1,
        FillCropped = 2,
        Stretch = 3
    }

    // Styles of the loading activity indicator; a negative style shows none.
    public enum ActivityIndicatorStyle
    {
        NoIndicator = -1,
        LargeLight = 0,
        SmallLight = 1,
        SmallDark = 2
    }

    public enum TouchScreenKeyboardType
    {
        Default = 0,
        Ascii = 1,
        NumbersAndSigns = 2,
        WebAddress = 3,
        Digits = 4,
        PhoneNumber = 5,
        NameOrPhoneNumber = 6,
        Mail = 7
    }

    // Full-screen movies, vibration and the loading indicator.
    public sealed class Handheld
    {
        public Handheld()
        {
        }

        public static bool PlayFullScreenMovie(string path, Color bgColor, FullScreenMovieControlMode controlMode,
                                               FullScreenMovieScalingMode scalingMode)
        {
            return INTERNAL_CALL_PlayFullScreenMovie(path, ref bgColor, controlMode, scalingMode);
        }

        public static bool PlayFullScreenMovie(string path, Color bgColor, FullScreenMovieControlMode controlMode)
        {
            return PlayFullScreenMovie(path, bgColor, controlMode, FullScreenMovieScalingMode.FitInside);
        }

        public static bool PlayFullScreenMovie(string path, Color bgColor)
        {
            return PlayFullScreenMovie(path, bgColor, FullScreenMovieControlMode.AllControls, FullScreenMovieScalingMode.FitInside);
        }

        public static bool PlayFullScreenMovie(string path)
        {
            return PlayFullScreenMovie(path, new Color(0f, 0f, 0f, 1f), FullScreenMovieControlMode.AllControls,
                                       FullScreenMovieScalingMode.FitInside);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_CALL_PlayFullScreenMovie(string path, ref Color bgColor,
                                                                     FullScreenMovieControlMode controlMode,
                                                                     FullScreenMovieScalingMode scalingMode);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Vibrate();

        public static extern bool use32BitDisplayBuffer
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static void SetActivityIndicatorStyle(ActivityIndicatorStyle style)
        {
            SetActivityIndicatorStyleImpl((int)style);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void SetActivityIndicatorStyleImpl(int style);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetActivityIndicatorStyle();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void StartActivityIndicator();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void StopActivityIndicator();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ClearShaderCache();
    }

    [StructLayout(LayoutKind.Sequential)]
    internal struct TouchScreenKeyboard_InternalConstructorHelperArguments
    {
        public uint keyboardType;
        public uint autocorrection;
        public uint multiline;
        public uint secure;
        public uint alert;
    }

    // The on-screen keyboard. Each object owns one native keyboard record;
    // there is one platform keyboard, so a second object reconfigures it.
    public sealed class TouchScreenKeyboard
    {
        private IntPtr nativeKeyboard;

        public TouchScreenKeyboard(string text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline,
                                   bool secure, bool alert, string textPlaceholder)
        {
            TouchScreenKeyboard_InternalConstructorHelperArguments arguments =
                new TouchScreenKeyboard_InternalConstructorHelperArguments();
            arguments.keyboardType = Convert.ToUInt32(keyboardType);
            arguments.autocorrection = Convert.ToUInt32(autocorrection);
            arguments.multiline = Convert.ToUInt32(multiline);
            arguments.secure = Convert.ToUInt32(secure);
            arguments.alert = Convert.ToUInt32(alert);
            TouchScreenKeyboard_InternalConstructorHelper(ref arguments, text, textPlaceholder);
        }

        ~TouchScreenKeyboard()
        {
            Destroy();
        }

        public static TouchScreenKeyboard Open(string text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                               bool multiline, bool secure, bool alert, string textPlaceholder)
        {
            return new TouchScreenKeyboard(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder);
        }

        public static TouchScreenKeyboard Open(string text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                               bool multiline, bool secure, bool alert)
        {
            return Open(text, keyboardType, autocorrection, multiline, secure, alert, "");
        }

        public static TouchScreenKeyboard Open(string text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                               bool multiline, bool secure)
        {
            return Open(text, keyboardType, autocorrection, multiline, secure, false, "");
        }

        public static TouchScreenKeyboard Open(string text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                               bool multiline)
        {
            return Open(text, keyboardType, autocorrection, multiline, false, false, "");
        }

        public static TouchScreenKeyboard Open(string text, TouchScreenKeyboardType keyboardType, bool autocorrection)
        {
            return Open(text, keyboardType, autocorrection, false, false, false, "");
        }

        public static TouchScreenKeyboard Open(string text, TouchScreenKeyboardType keyboardType)
        {
            return Open(text, keyboardType, true, false, false, false, "");
        }

        public static TouchScreenKeyboard Open(string text)
        {
            return Open(text, TouchScreenKeyboardType.Default, true, false, false, false, "");
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Destroy();
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void TouchScreenKeyboard_InternalConstructorHelper(
            ref TouchScreenKeyboard_InternalConstructorHelperArguments arguments, string text, string textPlaceholder);

        public extern string text
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern bool hideInput
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern bool active
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern bool done { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool wasCanceled { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Rect area { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool visible { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    // The device-generation code of the model identifier; known models have
    // their small codes, unlisted models of a family the three codes below.
    public enum DeviceGeneration
    {
        Unknown = 0,
        UnknownPhone = 10001,
        UnknownTablet = 10002,
        UnknownPlayer = 10003
    }

    // Device queries of the handheld: generation, backup exclusion and the
    // vendor and advertising identifiers.
    public sealed class iPhone
    {
        public static extern DeviceGeneration generation { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetNoBackupFlag(string path);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ResetNoBackupFlag(string path);
        public static extern string vendorIdentifier { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string advertisingIdentifier { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool advertisingTrackingEnabled { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // A platform error that a plug-in handed to scripts; the wrapper
        // keeps the object alive until it is collected.
        public sealed class NSError
        {
            private IntPtr m_Handle;

            private NSError(IntPtr handle)
            {
                m_Handle = handle;
                KorvaNSObject_RetainObject(m_Handle);
            }

            ~NSError()
            {
                KorvaNSObject_ReleaseObject(m_Handle);
            }

            public static NSError CreateNSError(IntPtr handle)
            {
                return handle == IntPtr.Zero ? null : new NSError(handle);
            }

            public int code { get { return KorvaNSError_Code(m_Handle); } }
            public string localizedDescription { get { return Utf8Text(KorvaNSError_Description(m_Handle)); } }
            public string localizedFailureReason { get { return Utf8Text(KorvaNSError_Reason(m_Handle)); } }

            [DllImport("__Internal")]
            private static extern int KorvaNSError_Code(IntPtr error);
            [DllImport("__Internal")]
            private static extern IntPtr KorvaNSError_Description(IntPtr error);
            [DllImport("__Internal")]
            private static extern IntPtr KorvaNSError_Reason(IntPtr error);
        }

        // A platform notification that a plug-in handed to scripts, kept
        // alive the same way.
        public sealed class NSNotification
        {
            private IntPtr m_Handle;

            private NSNotification(IntPtr handle)
            {
                m_Handle = handle;
                KorvaNSObject_RetainObject(m_Handle);
            }

            ~NSNotification()
            {
                KorvaNSObject_ReleaseObject(m_Handle);
            }

            public static NSNotification CreateNSNotification(IntPtr handle)
            {
                return handle == IntPtr.Zero ? null : new NSNotification(handle);
            }

            public string name { get { return Utf8Text(KorvaNSNotification_Name(m_Handle)); } }

            [DllImport("__Internal")]
            private static extern IntPtr KorvaNSNotification_Name(IntPtr notification);
        }

        // UTF-8 text owned by the platform object; null stays null.
        private static string Utf8Text(IntPtr text)
        {
            if (text == IntPtr.Zero)
                return null;
            int length = 0;
            while (Marshal.ReadByte(text, length) != 0)
                ++length;
            byte[] bytes = new byte[length];
            Marshal.Copy(text, bytes, 0, length);
            return System.Text.Encoding.UTF8.GetString(bytes);
        }

        [DllImport("__Internal")]
        private static extern IntPtr KorvaNSObject_RetainObject(IntPtr handle);
        [DllImport("__Internal")]
        private static extern void KorvaNSObject_ReleaseObject(IntPtr handle);
    }
}
