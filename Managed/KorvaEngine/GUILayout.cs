using System;

namespace KorvaEngine
{
    // Controls without rectangles: each operation asks the layout utility for
    // a rectangle sized from its content, style and parameters, then runs the
    // matching GUI control in it. The groups open and close layout boxes.
    public static class AutoLayout
    {
        // Texts that only size the default request of sliders and scroll bars.
        const string kHorizontalSample = "mmmm";
        const string kVerticalSliderSample = "m";
        const string kVerticalScrollbarSample = "mm";
        // Name suffixes of a scroll area's own bar styles in the skin.
        const string kVerticalBarSuffix = "VerticalScrollbar";
        const string kHorizontalBarSuffix = "HorizontalScrollbar";
        const int kFillerWeight = 10000;

        // ---- layout parameters ----

        public static LayoutParam ParamFixedWidth(float width)
        {
            return new LayoutParam(LayoutParamKind.kFixedWidth, width);
        }

        public static LayoutParam ParamFixedHeight(float height)
        {
            return new LayoutParam(LayoutParamKind.kFixedHeight, height);
        }

        public static LayoutParam ParamMinWidth(float width)
        {
            return new LayoutParam(LayoutParamKind.kMinWidth, width);
        }

        public static LayoutParam ParamMaxWidth(float width)
        {
            return new LayoutParam(LayoutParamKind.kMaxWidth, width);
        }

        public static LayoutParam ParamMinHeight(float height)
        {
            return new LayoutParam(LayoutParamKind.kMinHeight, height);
        }

        public static LayoutParam ParamMaxHeight(float height)
        {
            return new LayoutParam(LayoutParamKind.kMaxHeight, height);
        }

        public static LayoutParam ParamStretchWidth(bool stretch)
        {
            return new LayoutParam(LayoutParamKind.kStretchWidth, stretch ? 1 : 0);
        }

        public static LayoutParam ParamStretchHeight(bool stretch)
        {
            return new LayoutParam(LayoutParamKind.kStretchHeight, stretch ? 1 : 0);
        }

        // ---- simple controls ----

        public static void PlaceLabel(string text, params LayoutParam[] options) { DoLabel(GUIContent.Temporary(text), GUI.skin.label, options); }
        public static void PlaceLabel(Texture image, params LayoutParam[] options) { DoLabel(GUIContent.Temporary(image), GUI.skin.label, options); }
        public static void PlaceLabel(GUIContent content, params LayoutParam[] options) { DoLabel(content, GUI.skin.label, options); }
        public static void PlaceLabel(string text, GUIStyle style, params LayoutParam[] options) { DoLabel(GUIContent.Temporary(text), style, options); }
        public static void PlaceLabel(Texture image, GUIStyle style, params LayoutParam[] options) { DoLabel(GUIContent.Temporary(image), style, options); }
        public static void PlaceLabel(GUIContent content, GUIStyle style, params LayoutParam[] options) { DoLabel(content, style, options); }

        static void DoLabel(GUIContent content, GUIStyle style, LayoutParam[] options)
        {
            GUI.Label(GUILayoutUtility.RequestRect(content, style, options), content, style);
        }

        public static void PlaceBox(string text, params LayoutParam[] options) { DoBox(GUIContent.Temporary(text), GUI.skin.box, options); }
        public static void PlaceBox(Texture image, params LayoutParam[] options) { DoBox(GUIContent.Temporary(image), GUI.skin.box, options); }
        public static void PlaceBox(GUIContent content, params LayoutParam[] options) { DoBox(content, GUI.skin.box, options); }
        public static void PlaceBox(string text, GUIStyle style, params LayoutParam[] options) { DoBox(GUIContent.Temporary(text), style, options); }
        public static void PlaceBox(Texture image, GUIStyle style, params LayoutParam[] options) { DoBox(GUIContent.Temporary(image), style, options); }
        public static void PlaceBox(GUIContent content, GUIStyle style, params LayoutParam[] options) { DoBox(content, style, options); }

        static void DoBox(GUIContent content, GUIStyle style, LayoutParam[] options)
        {
            GUI.Box(GUILayoutUtility.RequestRect(content, style, options), content, style);
        }

        public static bool PlaceButton(string text, params LayoutParam[] options) { return DoButton(GUIContent.Temporary(text), GUI.skin.button, options); }
        public static bool PlaceButton(Texture image, params LayoutParam[] options) { return DoButton(GUIContent.Temporary(image), GUI.skin.button, options); }
        public static bool PlaceButton(GUIContent content, params LayoutParam[] options) { return DoButton(content, GUI.skin.button, options); }
        public static bool PlaceButton(string text, GUIStyle style, params LayoutParam[] options) { return DoButton(GUIContent.Temporary(text), style, options); }
        public static bool PlaceButton(Texture image, GUIStyle style, params LayoutParam[] options) { return DoButton(GUIContent.Temporary(image), style, options); }
        public static bool PlaceButton(GUIContent content, GUIStyle style, params LayoutParam[] options) { return DoButton(content, style, options); }

        static bool DoButton(GUIContent content, GUIStyle style, LayoutParam[] options)
        {
            return GUI.Button(GUILayoutUtility.RequestRect(content, style, options), content, style);
        }

        public static bool PlaceHoldButton(string text, params LayoutParam[] options) { return DoHoldButton(GUIContent.Temporary(text), GUI.skin.button, options); }
        public static bool PlaceHoldButton(Texture image, params LayoutParam[] options) { return DoHoldButton(GUIContent.Temporary(image), GUI.skin.button, options); }
        public static bool PlaceHoldButton(GUIContent content, params LayoutParam[] options) { return DoHoldButton(content, GUI.skin.button, options); }
        public static bool PlaceHoldButton(string text, GUIStyle style, params LayoutParam[] options) { return DoHoldButton(GUIContent.Temporary(text), style, options); }
        public static bool PlaceHoldButton(Texture image, GUIStyle style, params LayoutParam[] options) { return DoHoldButton(GUIContent.Temporary(image), style, options); }
        public static bool PlaceHoldButton(GUIContent content, GUIStyle style, params LayoutParam[] options) { return DoHoldButton(content, style, options); }

        static bool DoHoldButton(GUIContent content, GUIStyle style, LayoutParam[] options)
        {
            return GUI.RepeatButton(GUILayoutUtility.RequestRect(content, style, options), content, style);
        }

        public static bool PlaceToggle(bool value, string text, params LayoutParam[] options) { return DoToggle(value, GUIContent.Temporary(text), GUI.skin.toggle, options); }
        public static bool PlaceToggle(bool value, Texture image, params LayoutParam[] options) { return DoToggle(value, GUIContent.Temporary(image), GUI.skin.toggle, options); }
        public static bool PlaceToggle(bool value, GUIContent content, params LayoutParam[] options) { return DoToggle(value, content, GUI.skin.toggle, options); }
        public static bool PlaceToggle(bool value, string text, GUIStyle style, params LayoutParam[] options) { return DoToggle(value, GUIContent.Temporary(text), style, options); }
        public static bool PlaceToggle(bool value, Texture image, GUIStyle style, params LayoutParam[] options) { return DoToggle(value, GUIContent.Temporary(image), style, options); }
        public static bool PlaceToggle(bool value, GUIContent content, GUIStyle style, params LayoutParam[] options) { return DoToggle(value, content, style, options); }

        static bool DoToggle(bool value, GUIContent content, GUIStyle style, LayoutParam[] options)
        {
            return GUI.Toggle(GUILayoutUtility.RequestRect(content, style, options), value, content, style);
        }

        // ---- text entry ----

        public static string PlaceTextLine(string text, params LayoutParam[] options) { return DoTextEntry(text, -1, false, GUI.skin.textField, options); }
        public static string PlaceTextLine(string text, int maxLength, params LayoutParam[] options) { return DoTextEntry(text, maxLength, false, GUI.skin.textField, options); }
        public static string PlaceTextLine(string text, GUIStyle style, params LayoutParam[] options) { return DoTextEntry(text, -1, false, style, options); }
        // Like the GUI text field of the same shape, this form edits several lines.
        public static string PlaceTextLine(string text, int maxLength, GUIStyle style, params LayoutParam[] options) { return DoTextEntry(text, maxLength, true, style, options); }

        public static string PlaceTextBlock(string text, params LayoutParam[] options) { return DoTextEntry(text, -1, true, GUI.skin.textArea, options); }
        public static string PlaceTextBlock(string text, int maxLength, params LayoutParam[] options) { return DoTextEntry(text, maxLength, true, GUI.skin.textArea, options); }
        public static string PlaceTextBlock(string text, GUIStyle style, params LayoutParam[] options) { return DoTextEntry(text, -1, true, style, options); }
        public static string PlaceTextBlock(string text, int maxLength, GUIStyle style, params LayoutParam[] options) { return DoTextEntry(text, maxLength, true, style, options); }

        // A focused field is sized for its text plus what the input method is
        // composing, but edits the bare text.
        static string DoTextEntry(string text, int maxLength, bool multiline, GUIStyle style, LayoutParam[] options)
        {
            int id = GUIUtility.GetControlID(0, FocusType.Keyboard);
            bool focused = GUIUtility.keyboardControl == id;
            GUIContent content = GUIContent.Temporary(focused ? text + Input.compositionString : text);
            Rect rect = GUILayoutUtility.RequestRect(content, style, options);
            if (focused)
                content = GUIContent.Temporary(text);
            GUI.DoTextField(rect, id, content, multiline, maxLength, style, null, '\0');
            return content.text;
        }

        public static string PlaceMaskedText(string password, char maskChar, params LayoutParam[] options) { return DoMaskedText(password, maskChar, -1, GUI.skin.textField, options); }
        public static string PlaceMaskedText(string password, char maskChar, int maxLength, params LayoutParam[] options) { return DoMaskedText(password, maskChar, maxLength, GUI.skin.textField, options); }
        public static string PlaceMaskedText(string password, char maskChar, GUIStyle style, params LayoutParam[] options) { return DoMaskedText(password, maskChar, -1, style, options); }
        public static string PlaceMaskedText(string password, char maskChar, int maxLength, GUIStyle style, params LayoutParam[] options) { return DoMaskedText(password, maskChar, maxLength, style, options); }

        static string DoMaskedText(string password, char maskChar, int maxLength, GUIStyle style, LayoutParam[] options)
        {
            GUIContent content = GUIContent.Temporary(GUI.PasswordFieldDisplayText(password, maskChar));
            Rect rect = GUILayoutUtility.RequestRect(content, style, options);
            return GUI.PasswordField(rect, password, maskChar, maxLength, style);
        }

        // ---- button bars and grids ----

        public static int PlaceButtonBar(int selected, string[] texts, params LayoutParam[] options) { return PlaceButtonBar(selected, GUIContent.TemporaryArray(texts), GUI.skin.button, options); }
        public static int PlaceButtonBar(int selected, Texture[] images, params LayoutParam[] options) { return PlaceButtonBar(selected, GUIContent.TemporaryArray(images), GUI.skin.button, options); }
        public static int PlaceButtonBar(int selected, GUIContent[] contents, params LayoutParam[] options) { return PlaceButtonBar(selected, contents, GUI.skin.button, options); }
        public static int PlaceButtonBar(int selected, string[] texts, GUIStyle style, params LayoutParam[] options) { return PlaceButtonBar(selected, GUIContent.TemporaryArray(texts), style, options); }
        public static int PlaceButtonBar(int selected, Texture[] images, GUIStyle style, params LayoutParam[] options) { return PlaceButtonBar(selected, GUIContent.TemporaryArray(images), style, options); }

        // Sizes the bar from its widest and tallest button, measured with the
        // style each cell position uses, plus the collapsed margins between.
        public static int PlaceButtonBar(int selected, GUIContent[] contents, GUIStyle style, params LayoutParam[] options)
        {
            GUIStyle first;
            GUIStyle middle;
            GUIStyle last;
            GUI.FindBarStyles(style, out first, out middle, out last);
            int n = contents.Length;
            if (n <= 1)
                first = middle = last = style;
            GUIStyle measuring = first;
            GUIStyle next = middle;
            float margins = measuring.margin.left;
            float largestWidth = 0f;
            float largestHeight = 0f;
            for (int i = 0; i < n; ++i)
            {
                if (i == n - 2)
                {
                    measuring = middle;
                    next = last;
                }
                if (i == n - 1)
                    measuring = last;
                Vector2 size = measuring.CalcSize(contents[i]);
                largestWidth = Mathf.Max(largestWidth, size.x);
                largestHeight = Mathf.Max(largestHeight, size.y);
                if (i == n - 1)
                    margins += measuring.margin.right;
                else
                    margins += Math.Max(measuring.margin.right, next.margin.left);
            }
            Rect rect = GUILayoutUtility.RequestSizeRect(largestWidth * n + margins, largestHeight, style, options);
            return GUI.Toolbar(rect, selected, contents, style);
        }

        public static int PlaceButtonGrid(int selected, string[] texts, int columns, params LayoutParam[] options) { return PlaceButtonGrid(selected, GUIContent.TemporaryArray(texts), columns, GUI.skin.button, options); }
        public static int PlaceButtonGrid(int selected, Texture[] images, int columns, params LayoutParam[] options) { return PlaceButtonGrid(selected, GUIContent.TemporaryArray(images), columns, GUI.skin.button, options); }
        public static int PlaceButtonGrid(int selected, GUIContent[] contents, int columns, params LayoutParam[] options) { return PlaceButtonGrid(selected, contents, columns, GUI.skin.button, options); }
        public static int PlaceButtonGrid(int selected, string[] texts, int columns, GUIStyle style, params LayoutParam[] options) { return PlaceButtonGrid(selected, GUIContent.TemporaryArray(texts), columns, style, options); }
        public static int PlaceButtonGrid(int selected, Texture[] images, int columns, GUIStyle style, params LayoutParam[] options) { return PlaceButtonGrid(selected, GUIContent.TemporaryArray(images), columns, style, options); }

        public static int PlaceButtonGrid(int selected, GUIContent[] contents, int columns, GUIStyle style, params LayoutParam[] options)
        {
            Rect rect = GUILayoutUtility.RequestGridRect(contents, columns, style, options);
            return GUI.SelectionGrid(rect, selected, contents, columns, style);
        }

        // ---- sliders and scroll bars ----

        public static float PlaceSliderX(float value, float leftValue, float rightValue, params LayoutParam[] options)
        {
            return PlaceSliderX(value, leftValue, rightValue, GUI.skin.horizontalSlider, GUI.skin.horizontalSliderThumb, options);
        }

        public static float PlaceSliderX(float value, float leftValue, float rightValue, GUIStyle slider, GUIStyle thumb,
            params LayoutParam[] options)
        {
            Rect rect = GUILayoutUtility.RequestRect(GUIContent.Temporary(kHorizontalSample), slider, options);
            return GUI.HorizontalSlider(rect, value, leftValue, rightValue, slider, thumb);
        }

        public static float PlaceSliderY(float value, float topValue, float bottomValue, params LayoutParam[] options)
        {
            return PlaceSliderY(value, topValue, bottomValue, GUI.skin.verticalSlider, GUI.skin.verticalSliderThumb, options);
        }

        public static float PlaceSliderY(float value, float topValue, float bottomValue, GUIStyle slider, GUIStyle thumb,
            params LayoutParam[] options)
        {
            Rect rect = GUILayoutUtility.RequestRect(GUIContent.Temporary(kVerticalSliderSample), slider, options);
            return GUI.VerticalSlider(rect, value, topValue, bottomValue, slider, thumb);
        }

        public static float PlaceScrollbarX(float value, float size, float leftValue, float rightValue, params LayoutParam[] options)
        {
            return PlaceScrollbarX(value, size, leftValue, rightValue, GUI.skin.horizontalScrollbar, options);
        }

        public static float PlaceScrollbarX(float value, float size, float leftValue, float rightValue, GUIStyle style,
            params LayoutParam[] options)
        {
            Rect rect = GUILayoutUtility.RequestRect(GUIContent.Temporary(kHorizontalSample), style, options);
            return GUI.HorizontalScrollbar(rect, value, size, leftValue, rightValue, style);
        }

        public static float PlaceScrollbarY(float value, float size, float topValue, float bottomValue, params LayoutParam[] options)
        {
            return PlaceScrollbarY(value, size, topValue, bottomValue, GUI.skin.verticalScrollbar, options);
        }

        public static float PlaceScrollbarY(float value, float size, float topValue, float bottomValue, GUIStyle style,
            params LayoutParam[] options)
        {
            Rect rect = GUILayoutUtility.RequestRect(GUIContent.Temporary(kVerticalScrollbarSample), style, options);
            return GUI.VerticalScrollbar(rect, value, size, topValue, bottomValue, style);
        }

        // ---- gaps and fillers ----

        public static void AddGap(float pixels)
        {
            GUIUtility.CheckOnGUI();
            if (GUILayoutUtility.CurrentBox().isVertical)
                GUILayoutUtility.RequestSizeRect(0f, pixels, GUILayoutUtility.GapStyle(), new LayoutParam[] { ParamFixedHeight(pixels) });
            else
                GUILayoutUtility.RequestSizeRect(pixels, 0f, GUILayoutUtility.GapStyle(), new LayoutParam[] { ParamFixedWidth(pixels) });
        }

        // A gap that takes nearly all surplus space from siblings that
        // stretch with weight 1.
        public static void AddFiller()
        {
            GUIUtility.CheckOnGUI();
            LayoutParam p = GUILayoutUtility.CurrentBox().isVertical ? ParamStretchHeight(true) : ParamStretchWidth(true);
            p.value = kFillerWeight;
            GUILayoutUtility.RequestSizeRect(0f, 0f, GUILayoutUtility.GapStyle(), new LayoutParam[] { p });
        }

        // ---- rows and columns ----

        public static void OpenRow(params LayoutParam[] options) { OpenGroup(GUIContent.none, GUIStyle.none, options, false); }
        public static void OpenRow(GUIStyle style, params LayoutParam[] options) { OpenGroup(GUIContent.none, style, options, false); }
        public static void OpenRow(string text, GUIStyle style, params LayoutParam[] options) { OpenGroup(GUIContent.Temporary(text), style, options, false); }
        public static void OpenRow(Texture image, GUIStyle style, params LayoutParam[] options) { OpenGroup(GUIContent.Temporary(image), style, options, false); }
        public static void OpenRow(GUIContent content, GUIStyle style, params LayoutParam[] options) { OpenGroup(content, style, options, false); }

        public static void CloseRow()
        {
            GUILayoutUtility.CloseBox();
        }

        public static void OpenColumn(params LayoutParam[] options) { OpenGroup(GUIContent.none, GUIStyle.none, options, true); }
        public static void OpenColumn(GUIStyle style, params LayoutParam[] options) { OpenGroup(GUIContent.none, style, options, true); }
        public static void OpenColumn(string text, GUIStyle style, params LayoutParam[] options) { OpenGroup(GUIContent.Temporary(text), style, options, true); }
        public static void OpenColumn(Texture image, GUIStyle style, params LayoutParam[] options) { OpenGroup(GUIContent.Temporary(image), style, options, true); }
        public static void OpenColumn(GUIContent content, GUIStyle style, params LayoutParam[] options) { OpenGroup(content, style, options, true); }

        public static void CloseColumn()
        {
            GUILayoutUtility.CloseBox();
        }

        static void OpenGroup(GUIContent content, GUIStyle style, LayoutParam[] options, bool vertical)
        {
            LayoutBox box = GUILayoutUtility.OpenBox(style, options, typeof(LayoutBox));
            box.isVertical = vertical;
            bool styled = !ReferenceEquals(style, GUIStyle.none);
            // A row also shows a content without a style; a column does not.
            if (styled || (!vertical && !ReferenceEquals(content, GUIContent.none)))
                GUI.Box(box.rect, content, style);
        }

        // ---- areas ----

        public static void OpenArea(Rect screenRect) { OpenArea(screenRect, GUIContent.none, GUIStyle.none); }
        public static void OpenArea(Rect screenRect, string text) { OpenArea(screenRect, GUIContent.Temporary(text), GUIStyle.none); }
        public static void OpenArea(Rect screenRect, Texture image) { OpenArea(screenRect, GUIContent.Temporary(image), GUIStyle.none); }
        public static void OpenArea(Rect screenRect, GUIContent content) { OpenArea(screenRect, content, GUIStyle.none); }
        public static void OpenArea(Rect screenRect, GUIStyle style) { OpenArea(screenRect, GUIContent.none, style); }
        public static void OpenArea(Rect screenRect, string text, GUIStyle style) { OpenArea(screenRect, GUIContent.Temporary(text), style); }
        public static void OpenArea(Rect screenRect, Texture image, GUIStyle style) { OpenArea(screenRect, GUIContent.Temporary(image), style); }

        public static void OpenArea(Rect screenRect, GUIContent content, GUIStyle style)
        {
            GUIUtility.CheckOnGUI();
            LayoutBox box = GUILayoutUtility.OpenAreaBox(style, typeof(LayoutBox));
            if (Event.current.type == EventType.Layout)
            {
                box.resetCoords = true;
                box.minWidth = box.maxWidth = screenRect.width;
                box.minHeight = box.maxHeight = screenRect.height;
                box.rect = new Rect(screenRect.x, screenRect.y, box.rect.width, box.rect.height);
            }
            GUI.BeginGroup(box.rect, content, style);
        }

        public static void CloseArea()
        {
            GUIUtility.CheckOnGUI();
            if (Event.current.type == EventType.Used)
                return;
            GUILayoutUtility.current.boxStack.Pop();
            GUILayoutUtility.current.topBox = GUILayoutUtility.current.boxStack.Peek();
            GUI.EndGroup();
        }

        // ---- scroll areas ----

        public static Vector2 OpenScrollArea(Vector2 scrollPosition, params LayoutParam[] options)
        {
            return OpenScrollArea(scrollPosition, false, false, GUI.skin.horizontalScrollbar, GUI.skin.verticalScrollbar,
                GUI.skin.scrollView, options);
        }

        public static Vector2 OpenScrollArea(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
            params LayoutParam[] options)
        {
            return OpenScrollArea(scrollPosition, alwaysShowHorizontal, alwaysShowVertical, GUI.skin.horizontalScrollbar,
                GUI.skin.verticalScrollbar, GUI.skin.scrollView, options);
        }

        public static Vector2 OpenScrollArea(Vector2 scrollPosition, GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar,
            params LayoutParam[] options)
        {
            return OpenScrollArea(scrollPosition, false, false, horizontalScrollbar, verticalScrollbar, GUI.skin.scrollView, options);
        }

        public static Vector2 OpenScrollArea(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
            GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar, params LayoutParam[] options)
        {
            return OpenScrollArea(scrollPosition, alwaysShowHorizontal, alwaysShowVertical, horizontalScrollbar, verticalScrollbar,
                GUI.skin.scrollView, options);
        }

        public static Vector2 OpenScrollArea(Vector2 scrollPosition, GUIStyle background)
        {
            return OpenScrollArea(scrollPosition, background, null);
        }

        // A background style brings its own bar styles when the skin has them
        // under the style's name with the bar suffixes.
        public static Vector2 OpenScrollArea(Vector2 scrollPosition, GUIStyle background, params LayoutParam[] options)
        {
            GUISkin skin = GUI.skin;
            string name = background.name;
            GUIStyle vertical = skin.FindStyleOrNull(name + kVerticalBarSuffix) ?? skin.verticalScrollbar;
            GUIStyle horizontal = skin.FindStyleOrNull(name + kHorizontalBarSuffix) ?? skin.horizontalScrollbar;
            return OpenScrollArea(scrollPosition, false, false, horizontal, vertical, background, options);
        }

        public static Vector2 OpenScrollArea(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
            GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar, GUIStyle background, params LayoutParam[] options)
        {
            GUIUtility.CheckOnGUI();
            ScrollLayoutBox box = (ScrollLayoutBox)GUILayoutUtility.OpenBox(background, null, typeof(ScrollLayoutBox));
            if (Event.current.type == EventType.Layout)
            {
                box.resetCoords = true;
                box.isVertical = true;
                box.stretchWidth = 1;
                box.stretchHeight = 1;
                box.verticalScrollbar = verticalScrollbar;
                box.horizontalScrollbar = horizontalScrollbar;
                box.needsVerticalScrollbar = alwaysShowVertical;
                box.needsHorizontalScrollbar = alwaysShowHorizontal;
                box.ApplyParams(options);
            }
            return GUI.BeginScrollView(box.rect, scrollPosition, new Rect(0f, 0f, box.clientWidth, box.clientHeight),
                alwaysShowHorizontal, alwaysShowVertical, horizontalScrollbar, verticalScrollbar, background);
        }

        public static void CloseScrollArea()
        {
            CloseScrollArea(true);
        }

        internal static void CloseScrollArea(bool handleScrollWheel)
        {
            GUILayoutUtility.CloseBox();
            GUI.EndScrollView(handleScrollWheel);
        }

        // ---- windows ----

        public static Rect PlaceWindow(int id, Rect screenRect, GUI.WindowFunction func, string text, params LayoutParam[] options)
        {
            return PlaceWindow(id, screenRect, func, GUIContent.Temporary(text), GUI.skin.window, options);
        }

        public static Rect PlaceWindow(int id, Rect screenRect, GUI.WindowFunction func, Texture image, params LayoutParam[] options)
        {
            return PlaceWindow(id, screenRect, func, GUIContent.Temporary(image), GUI.skin.window, options);
        }

        public static Rect PlaceWindow(int id, Rect screenRect, GUI.WindowFunction func, GUIContent content, params LayoutParam[] options)
        {
            return PlaceWindow(id, screenRect, func, content, GUI.skin.window, options);
        }

        public static Rect PlaceWindow(int id, Rect screenRect, GUI.WindowFunction func, string text, GUIStyle style,
            params LayoutParam[] options)
        {
            return PlaceWindow(id, screenRect, func, GUIContent.Temporary(text), style, options);
        }

        public static Rect PlaceWindow(int id, Rect screenRect, GUI.WindowFunction func, Texture image, GUIStyle style,
            params LayoutParam[] options)
        {
            return PlaceWindow(id, screenRect, func, GUIContent.Temporary(image), style, options);
        }

        public static Rect PlaceWindow(int id, Rect screenRect, GUI.WindowFunction func, GUIContent content, GUIStyle style,
            params LayoutParam[] options)
        {
            GUIUtility.CheckOnGUI();
            LayoutWindowBinder binder = new LayoutWindowBinder(func, screenRect, content, options, style);
            return GUI.Window(id, screenRect, binder.Invoke, content, style);
        }

        // Joins a script's window function to automatic layout: the window's
        // root box takes the window's rect, parameters and style before the
        // function runs.
        internal sealed class LayoutWindowBinder
        {
            internal GUI.WindowFunction func;
            internal LayoutParam[] options;
            internal GUIStyle style;
            internal Rect screenRect;

            public LayoutWindowBinder(GUI.WindowFunction func, Rect screenRect, GUIContent content, LayoutParam[] options,
                GUIStyle style)
            {
                this.func = func;
                this.screenRect = screenRect;
                this.options = options;
                this.style = style;
            }

            public void Invoke(int windowID)
            {
                LayoutBox box = GUILayoutUtility.current.topBox;
                if (Event.current.type == EventType.Layout)
                {
                    box.resetCoords = true;
                    box.rect = screenRect;
                    if (options != null)
                        box.ApplyParams(options);
                    box.isWindow = true;
                    box.windowID = windowID;
                    // Set last, so the style's stretch settings win over the
                    // parameters.
                    box.SetStyle(style);
                }
                else
                {
                    box.ResetCursor();
                }
                func(windowID);
            }
        }
    }
}
