namespace KorvaEngine
{
    // The window that asks the user whether a script may use the web cam,
    // the microphone or both. The native authorisation manager adds it to a
    // hidden game object while a request is pending and destroys it once the
    // request is answered; the GUI runs it alone while it lives.
    internal class UserAuthorizationDialog : MonoBehaviour
    {
        internal const int kWidth = 385;
        internal const int kHeight = 155;

        internal const string kTitle = "Allow this content to use your device?";
        internal const string kTooSmall = "The window is too small for the permission dialog; the request is denied.";
        internal const string kDenyText = "Deny";
        internal const string kAlwaysAllowText = "Always allow for this game";
        internal const string kAllowText = "Allow";
        internal const string kUnknownMode = "The permission dialog asks only for the web cam, the microphone or both; the request for mode {0} is denied.";

        const string kWarningIcon = "WarningSign.psd";
        const string kBoxBackground = "GameSkin/box.png";
        const string kButtonBackground = "GameSkin/button.png";
        const string kButtonHoverBackground = "GameSkin/button hover.png";
        const string kButtonActiveBackground = "GameSkin/button active.png";
        const string kWindowBackground = "GameSkin/window.png";
        const string kSkinClass = "GUISkin";
        const string kContentStyle = "box";

        // The labels do not wrap: each request text carries its own line
        // breaks so that it fits the window's width.
        const string kBothText = "This content asks to use your camera and your\n" +
                                 "microphone. Allow it only if you trust where\n" +
                                 "it comes from; you can deny it now.";
        const string kWebCamText = "This content asks to use your web cam.\n" +
                                   "Allow it only if you trust where it comes\n" +
                                   "from; deny it to keep it switched off.";
        const string kMicrophoneText = "This content asks to use your microphone.\n" +
                                       "Allow it only if you trust where it comes\n" +
                                       "from; deny it to keep it muted now.";

        private Texture2D m_WarningIcon;
        private Rect m_WindowRect;
        // The skin of the last GUI pass, destroyed when the next pass has
        // made its own, so that open dialogs do not pile up skins.
        private GUISkin m_PassSkin;

        void Start()
        {
            m_WarningIcon = Resources.GetBuiltinResource(typeof(Texture2D), kWarningIcon) as Texture2D;
            int width = Screen.width;
            int height = Screen.height;
            if (width < kWidth || height < kHeight)
            {
                Debug.LogError(kTooSmall);
                Application.ReplyToUserAuthorizationRequest(false);
            }
            m_WindowRect = WindowRect(width, height);
        }

        // Centred, with the halves truncated before the subtraction.
        internal static Rect WindowRect(int screenWidth, int screenHeight)
        {
            return new Rect(screenWidth / 2 - kWidth / 2, screenHeight / 2 - kHeight / 2, kWidth, kHeight);
        }

        // The request text of a mode, null for a mode the dialog does not ask.
        internal static string RequestText(int mode)
        {
            switch (mode)
            {
                case 1: return kWebCamText;
                case 2: return kMicrophoneText;
                case 3: return kBothText;
                default: return null;
            }
        }

        void OnGUI()
        {
            GUISkin previous = GUI.skin;
            GUISkin skin = MakeSkin();
            GUI.skin = skin;
            try
            {
                m_WindowRect = GUI.Window(0, m_WindowRect, DoWindow, kTitle);
            }
            finally
            {
                GUI.skin = previous;
                // The window now holds this pass's skin: the last pass's one is
                // no longer used by anything.
                ReplacePassSkin(skin);
            }
        }

        void OnDestroy()
        {
            ReplacePassSkin(null);
        }

        void ReplacePassSkin(GUISkin skin)
        {
            if (m_PassSkin != null && m_PassSkin != skin)
                Object.DestroyImmediate(m_PassSkin);
            m_PassSkin = skin;
        }

        // A skin of its own, made on every pass, so that the dialog looks the
        // same whatever the game's scripts did to theirs.
        static GUISkin MakeSkin()
        {
            GUISkin skin = ScriptableObject.CreateInstance(kSkinClass) as GUISkin;
            if (skin == null)
                return null;
            Color grey = new Color(0.9f, 0.9f, 0.9f, 1f);
            Color white = new Color(1f, 1f, 1f, 1f);

            GUIStyle box = skin.box;
            SetState(box.normal, kBoxBackground, grey);
            box.border = new RectOffset(6, 6, 6, 6);
            box.padding = new RectOffset(6, 6, 4, 4);
            box.margin = new RectOffset(4, 4, 4, 4);

            GUIStyle button = skin.button;
            SetState(button.normal, kButtonBackground, grey);
            SetState(button.hover, kButtonHoverBackground, white);
            SetState(button.active, kButtonActiveBackground, grey);
            button.border = new RectOffset(6, 6, 6, 6);
            button.padding = new RectOffset(8, 8, 4, 4);
            button.margin = new RectOffset(4, 4, 4, 4);

            GUIStyle label = skin.label;
            label.normal.textColor = grey;
            label.padding = new RectOffset(6, 6, 4, 4);
            label.margin = new RectOffset(4, 4, 4, 4);
            label.alignment = TextAnchor.UpperLeft;

            GUIStyle window = skin.window;
            SetState(window.normal, kWindowBackground, white);
            window.border = new RectOffset(8, 8, 18, 8);
            window.padding = new RectOffset(8, 8, 20, 5);
            window.alignment = TextAnchor.UpperCenter;
            window.contentOffset = new Vector2(0f, -18f);
            return skin;
        }

        static void SetState(GUIStyleState state, string background, Color textColor)
        {
            state.background = Resources.GetBuiltinResource(typeof(Texture2D), background) as Texture2D;
            state.textColor = textColor;
        }

        void DoWindow(int windowID)
        {
            int mode = (int)Application.GetUserAuthorizationRequestMode();
            string text = RequestText(mode);
            if (text == null)
            {
                // A request the window has no question for could never be
                // answered, and the game's GUI waits while it is pending:
                // it is denied instead.
                if (mode != 0)
                {
                    Debug.LogError(string.Format(kUnknownMode, mode));
                    Application.ReplyToUserAuthorizationRequest(false);
                }
                return;
            }
            AutoLayout.AddFiller();
            GUI.backgroundColor = new Color(0.9f, 0.9f, 0.9f, 0.7f);
            AutoLayout.OpenRow(kContentStyle);
            AutoLayout.AddFiller();
            AutoLayout.OpenColumn();
            AutoLayout.AddFiller();
            AutoLayout.PlaceLabel(m_WarningIcon);
            AutoLayout.AddFiller();
            AutoLayout.CloseColumn();
            AutoLayout.AddFiller();
            AutoLayout.OpenColumn();
            AutoLayout.AddFiller();
            AutoLayout.PlaceLabel(text);
            AutoLayout.AddFiller();
            AutoLayout.CloseColumn();
            AutoLayout.AddFiller();
            AutoLayout.CloseRow();

            AutoLayout.AddFiller();
            GUI.backgroundColor = Color.white;
            AutoLayout.OpenRow();
            if (AutoLayout.PlaceButton(kDenyText))
                Application.ReplyToUserAuthorizationRequest(false);
            AutoLayout.AddFiller();
            if (AutoLayout.PlaceButton(kAlwaysAllowText))
                Application.ReplyToUserAuthorizationRequest(true, true);
            AutoLayout.AddGap(5);
            if (AutoLayout.PlaceButton(kAllowText))
                Application.ReplyToUserAuthorizationRequest(true);
            AutoLayout.CloseRow();
            AutoLayout.AddFiller();
        }
    }
}
