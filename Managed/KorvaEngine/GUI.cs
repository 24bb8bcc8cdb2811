using System;
using System.Collections;

namespace KorvaEngine
{
    // The stack of open scroll views and of open layout groups.
    public class GUIObjectStack : Stack
    {
        public GUIObjectStack()
            : base()
        {
        }
    }

    // The immediate-mode GUI's process-wide state: the scrollbar and slider
    // repeat timing, the text field holding the on-screen keyboard, the open
    // scroll views and the control-id hints of the control kinds.
    public partial class GUI
    {
        // The texts whose hashes are the control-id hints, in hint order.
        internal const string kBoxHintText = "GUI.Box";
        internal const string kRepeatButtonHintText = "GUI.RepeatButton";
        internal const string kToggleHintText = "GUI.Toggle";
        internal const string kButtonGridHintText = "GUI.ButtonGrid";
        internal const string kSliderHintText = "GUI.Slider";
        internal const string kGroupHintText = "GUI.Group";
        internal const string kScrollViewHintText = "GUI.ScrollView";

        internal static float scrollButtonStep;
        internal static int heldScrollbarId;
        internal static int keyboardTextFieldId;
        private static Rect s_TooltipRect;
        internal static readonly int boxControlHint;
        internal static readonly int repeatButtonControlHint;
        internal static readonly int toggleControlHint;
        internal static readonly int buttonGridControlHint;
        internal static readonly int sliderControlHint;
        internal static readonly int groupControlHint;
        internal static readonly int scrollViewControlHint;
        internal static readonly GUIObjectStack scrollViewStateStack;
        private static DateTime s_ScrollRepeatDueTime;
        private static int s_PageScrollSide;

        public GUI()
        {
        }

        static GUI()
        {
            scrollButtonStep = 10f;
            keyboardTextFieldId = -1;
            boxControlHint = HintHash(kBoxHintText);
            repeatButtonControlHint = HintHash(kRepeatButtonHintText);
            toggleControlHint = HintHash(kToggleHintText);
            buttonGridControlHint = HintHash(kButtonGridHintText);
            sliderControlHint = HintHash(kSliderHintText);
            groupControlHint = HintHash(kGroupHintText);
            scrollViewControlHint = HintHash(kScrollViewHintText);
            scrollViewStateStack = new GUIObjectStack();
            scrollRepeatDueTime = DateTime.Now;
        }

        // The seedless string hash of a hint text: h = 31 h + c over its
        // UTF-16 units, wrapping in 32 bits, so a hint is the same number
        // on every run and in every runtime.
        internal static int HintHash(string text)
        {
            int h = 0;
            unchecked
            {
                for (int i = 0; i < text.Length; ++i)
                    h = 31 * h + text[i];
            }
            return h;
        }

        // When a held scrollbar arrow, or a held page-scroll press on a
        // slider, fires next.
        internal static DateTime scrollRepeatDueTime
        {
            get { return s_ScrollRepeatDueTime; }
            set { s_ScrollRepeatDueTime = value; }
        }

        // The side of the thumb the current page-scroll press lies on: -1 or
        // 1, 0 while no page scroll is going on.
        internal static int pageScrollSide
        {
            get { return s_PageScrollSide; }
            set { s_PageScrollSide = value; }
        }

        // The rectangle of the last tooltip shown; kept for the GUI's own
        // use, read and written as it stands.
        internal static Rect tooltipRect
        {
            get { return s_TooltipRect; }
            set { s_TooltipRect = value; }
        }
    }
}
