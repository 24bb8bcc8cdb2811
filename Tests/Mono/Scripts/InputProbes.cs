using System;
using KorvaEngine;
using Object = KorvaEngine.Object;

namespace KorvaTests
{
    public static class InputProbes
    {
        static string Try(Func<bool> query)
        {
            try
            {
                return query().ToString();
            }
            catch (KorvaException e)
            {
                return e.Message;
            }
        }

        // Keys by code and by name, with the range and name checks.
        public static string Keys()
        {
            return Try(() => Input.GetKey(KeyCode.None)) + "|" + Try(() => Input.GetKey(KeyCode.Space)) + "|" +
                   Try(() => Input.GetKeyDown("space")) + "|" + Try(() => Input.GetKeyUp(KeyCode.A)) + "|" +
                   Try(() => Input.GetKey((KeyCode)569)) + "|" + Try(() => Input.GetKey((KeyCode)570)) + "|" +
                   Try(() => Input.GetKeyDown((KeyCode)(-1))) + "|" + Try(() => Input.GetKey("A")) + "|" +
                   Try(() => Input.GetKey("a")) + "|" + (Input.GetKey("mouse 0") == Input.GetMouseButton(0)) + "|" +
                   Input.GetMouseButtonDown(0) + Input.GetMouseButton(300) + "|" + Input.anyKey + Input.anyKeyDown;
        }

        public static string Axes()
        {
            return Input.GetAxis("Horizontal").ToString("0.00") + " " + Input.GetAxisRaw("Horizontal") + " " +
                   Input.GetButton("Fire1") + Input.GetButtonDown("Jump") + Input.GetButtonUp("Jump") + " " +
                   Input.GetAxis("NoSuchAxis");
        }

        // Scripts' reset changes nothing here; the stored flags round-trip.
        public static string ResetAndFlags()
        {
            float before = Input.GetAxis("Horizontal");
            Input.ResetInputAxes();
            Input.imeCompositionMode = IMECompositionMode.On;
            Input.compositionCursorPos = new Vector2(3, 4);
            Input.eatKeyPressOnTextFieldFocus = false;
            return (Input.GetAxis("Horizontal") == before) + "|" + Input.imeCompositionMode + "|" +
                   Input.compositionCursorPos.x + "," + Input.compositionCursorPos.y + "|" +
                   Input.eatKeyPressOnTextFieldFocus + "|" + Input.mousePresent + "|" + (Input.inputString == "") + "|" +
                   (Input.mainGyroscope == Input.mainGyroscope) + "|" + (Input.mainGyroscope.gravity == Input.mainGyroscope.gravity);
        }

        static string Describe(Touch t)
        {
            return t.fingerIndex + ":" + t.phase + ":" + t.tapCount;
        }

        // The current records, the older records and their index checks.
        public static string Touches()
        {
            string text = Input.touchCount + "|";
            foreach (Touch t in Input.touches)
                text += Describe(t) + " ";
            iPhoneTouch[] legacy = iPhoneInput.touches;
            text += "|" + legacy.Length;
            foreach (iPhoneTouch t in legacy)
                text += " " + t.fingerId + ":" + t.phase + ":" + (t.positionDelta == t.deltaPosition) + (t.timeDelta == t.deltaTime);
            int count = Input.touchCount;
            text += "|" + Try(() => { Input.GetTouch(count); return true; }) + "|" +
                    Try(() => { iPhoneInput.GetTouch(-1); return true; });
            return text;
        }

        public static string Acceleration()
        {
            string text = Input.accelerationEventCount + "|";
            foreach (AccelerationEvent e in Input.accelerationEvents)
                text += e.acceleration.x + "," + e.acceleration.y + "," + e.acceleration.z + "@" + e.deltaTime.ToString("0.00") + " ";
            iPhoneAccelerationEvent[] legacy = iPhoneInput.accelerationEvents;
            text += "|" + legacy.Length + ":" + (legacy.Length > 0 ? legacy[legacy.Length - 1].acceleration.z.ToString() : "-");
            text += "|" + Try(() => { Input.GetAccelerationEvent(Input.accelerationEventCount); return true; });
            return text;
        }

        // A live object's own address finds its wrapper; any other address
        // (inside the object, or one never made) finds nothing.
        public static string LookUpAddresses()
        {
            GameObject probe = new GameObject("address probe");
            IntPtr own = (IntPtr)typeof(Object).GetField("m_CachedNativePointer", System.Reflection.BindingFlags.NonPublic |
                                                                              System.Reflection.BindingFlags.Instance).GetValue(probe);
            Object found = Touch.Internal_GetPtr(own);
            Object inside = Touch.Internal_GetPtr(new IntPtr(own.ToInt64() + 8));
            Object forged = Touch.Internal_GetPtr(new IntPtr(0x10));
            Object.DestroyImmediate(probe);
            Object stale = Touch.Internal_GetPtr(own);
            return ((object)found == (object)probe) + "|" + ((object)inside == null) + ((object)forged == null) + ((object)stale == null);
        }

        public static string LocationWarnsWhileStopped()
        {
            LocationInfo info = Input.locationService.lastData;
            LocationInfo older = iPhoneInput.lastLocation;
            return Input.locationService.status + "|" + (info.timestamp + older.timestamp) + "|" +
                   iPhoneSettings.locationServiceStatus;
        }
    }

    public static class HandheldProbes
    {
        // A keyboard's record: what it answers while it lives and after it
        // is destroyed (through its finalizer's call).
        public static string KeyboardLifecycle()
        {
            TouchScreenKeyboard k = TouchScreenKeyboard.Open("hello", TouchScreenKeyboardType.Mail, false, false, true);
            string alive = k.active + "|" + k.text + "|" + TouchScreenKeyboard.visible;
            k.active = false;
            string hidden = k.active + "|" + TouchScreenKeyboard.visible;
            k.active = true;
            string reopened = k.active + "|" + (k.text == "");
            typeof(TouchScreenKeyboard).GetMethod("Destroy", System.Reflection.BindingFlags.NonPublic |
                                                               System.Reflection.BindingFlags.Instance).Invoke(k, null);
            k.text = "ignored";
            k.active = true;
            string gone = k.active + "|" + (k.text == "") + k.done + k.wasCanceled;
            iPhoneKeyboard legacy = iPhoneKeyboard.Open("old");
            string legacyText = legacy.text + "|" + legacy.active;
            return alive + "#" + hidden + "#" + reopened + "#" + gone + "#" + legacyText;
        }

        public static bool PlayMovie(string path)
        {
            return Handheld.PlayFullScreenMovie(path, new Color(1.5f, -0.2f, 0.5f, 1f), FullScreenMovieControlMode.EndOnTouch);
        }
    }
}
