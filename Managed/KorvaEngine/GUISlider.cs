using System;

namespace KorvaEngine
{
    // The drag in progress of one slider or scroll bar, kept per control id.
    internal sealed class SliderDragState
    {
        public float dragStartPosition;
        public float dragStartValue;
        public bool dragging;
    }

    // One slider or scroll bar for one event: turns presses, drags and
    // releases into a value, draws trough and thumb on repaint, and pages by
    // nine tenths of the thumb while the mouse is held on the trough.
    internal struct SliderHandler
    {
        const int kFirstPageDelayMs = 250;
        const int kPageRepeatMs = 30;
        const float kMinimumHitExtent = 12f;

        readonly Rect position;
        readonly float currentValue;
        readonly float size;
        readonly float start;
        readonly float end;
        readonly GUIStyle slider;
        readonly GUIStyle thumb;
        readonly bool horiz;
        readonly int id;

        // The clock paging steps are timed by; replaceable so that paging can
        // be driven deterministically.
        internal static Func<DateTime> s_Now = () => DateTime.Now;

        public SliderHandler(Rect position, float currentValue, float size, float start, float end, GUIStyle slider,
            GUIStyle thumb, bool horiz, int id)
        {
            this.position = position;
            this.currentValue = currentValue;
            this.size = size;
            this.start = start;
            this.end = end;
            this.slider = slider;
            this.thumb = thumb;
            this.horiz = horiz;
            this.id = id;
        }

        public float HandleEvent()
        {
            if (slider == null || thumb == null)
                return currentValue;
            switch (CurrentEvent().GetTypeForControl(id))
            {
                case EventType.MouseDown:
                    return OnMouseDown();
                case EventType.MouseDrag:
                    return OnMouseDrag();
                case EventType.MouseUp:
                    return OnMouseUp();
                case EventType.Repaint:
                    return OnRepaint();
            }
            return currentValue;
        }

        float OnMouseDown()
        {
            if (!position.Contains(CurrentEvent().mousePosition) || IsEmptySlider())
                return currentValue;
            GUI.pageScrollSide = 0;
            GUIUtility.hotControl = id;
            CurrentEvent().Use();
            if (ThumbSelectionRect().Contains(CurrentEvent().mousePosition))
            {
                StartDraggingWithValue(ClampedCurrentValue());
                return currentValue;
            }
            GUI.changed = true;
            if (SupportsPageMovements())
            {
                SliderState().dragging = false;
                GUI.scrollRepeatDueTime = s_Now().AddMilliseconds(kFirstPageDelayMs);
                GUI.pageScrollSide = CurrentScrollTroughSide();
                return PageMovementValue();
            }
            float value = ValueForCurrentMousePosition();
            StartDraggingWithValue(value);
            return Clamp(value);
        }

        float OnMouseDrag()
        {
            if (GUIUtility.hotControl != id)
                return currentValue;
            SliderDragState state = SliderState();
            if (!state.dragging)
                return currentValue;
            GUI.changed = true;
            CurrentEvent().Use();
            float deltaPixels = MousePosition() - state.dragStartPosition;
            return Clamp(state.dragStartValue + deltaPixels / ValuesPerPixel());
        }

        float OnMouseUp()
        {
            if (GUIUtility.hotControl == id)
            {
                CurrentEvent().Use();
                GUIUtility.hotControl = 0;
            }
            return currentValue;
        }

        float OnRepaint()
        {
            slider.Draw(position, GUIContent.none, id);
            thumb.Draw(ThumbRect(), GUIContent.none, id);
            if (GUIUtility.hotControl != id || !position.Contains(CurrentEvent().mousePosition) || IsEmptySlider())
                return currentValue;
            if (ThumbRect().Contains(CurrentEvent().mousePosition))
            {
                // Paging ends once the thumb has reached the mouse.
                if (GUI.pageScrollSide != 0)
                    GUIUtility.hotControl = 0;
                return currentValue;
            }
            GUI.InternalRepaintEditorWindow();
            DateTime now = s_Now();
            if (now < GUI.scrollRepeatDueTime)
                return currentValue;
            if (CurrentScrollTroughSide() != GUI.pageScrollSide)
                return currentValue;
            GUI.scrollRepeatDueTime = now.AddMilliseconds(kPageRepeatMs);
            if (SupportsPageMovements())
            {
                SliderState().dragging = false;
                GUI.changed = true;
                return PageMovementValue();
            }
            return ClampedCurrentValue();
        }

        static Event CurrentEvent()
        {
            return Event.current;
        }

        bool IsEmptySlider()
        {
            return start == end;
        }

        bool SupportsPageMovements()
        {
            return size != 0f && GUI.usePageScrollbars;
        }

        float PageMovementValue()
        {
            float value = currentValue;
            float sign = start > end ? -1f : 1f;
            if (MousePosition() > PageUpMovementBound())
                value += size * sign * 0.9f;
            else
                value -= size * sign * 0.9f;
            return Clamp(value);
        }

        float PageUpMovementBound()
        {
            Rect thumbRect = ThumbRect();
            if (horiz)
                return thumbRect.xMax - position.x;
            return thumbRect.yMax - position.y;
        }

        float ValueForCurrentMousePosition()
        {
            Rect thumbRect = ThumbRect();
            float extent = horiz ? thumbRect.width : thumbRect.height;
            return (MousePosition() - extent * 0.5f) / ValuesPerPixel() + start - size * 0.5f;
        }

        float Clamp(float value)
        {
            float min = Mathf.Min(start, end);
            float max = Mathf.Max(start, end) - size;
            if (value < min)
                return min;
            if (value > max)
                return max;
            return value;
        }

        // The thumb rectangle grown symmetrically to a minimum pressable size.
        Rect ThumbSelectionRect()
        {
            Rect rect = ThumbRect();
            if (rect.width < kMinimumHitExtent)
            {
                rect.x -= (kMinimumHitExtent - rect.width) * 0.5f;
                rect.width = kMinimumHitExtent;
            }
            if (rect.height < kMinimumHitExtent)
            {
                rect.y -= (kMinimumHitExtent - rect.height) * 0.5f;
                rect.height = kMinimumHitExtent;
            }
            return rect;
        }

        void StartDraggingWithValue(float dragStartValue)
        {
            SliderDragState state = SliderState();
            state.dragStartPosition = MousePosition();
            state.dragStartValue = dragStartValue;
            state.dragging = true;
        }

        SliderDragState SliderState()
        {
            return (SliderDragState)GUIUtility.GetStateObject(typeof(SliderDragState), id);
        }

        Rect ThumbRect()
        {
            return horiz ? HorizontalThumbRect() : VerticalThumbRect();
        }

        Rect VerticalThumbRect()
        {
            float valuesPerPixel = ValuesPerPixel();
            RectOffset pad = slider.padding;
            float c = ClampedCurrentValue();
            if (start < end)
                return new Rect(position.x + pad.left, (c - start) * valuesPerPixel + position.y + pad.top,
                    position.width - pad.horizontal, size * valuesPerPixel + ThumbSize());
            return new Rect(position.x + pad.left, (c + size - start) * valuesPerPixel + position.y + pad.top,
                position.width - pad.horizontal, size * -valuesPerPixel + ThumbSize());
        }

        Rect HorizontalThumbRect()
        {
            float valuesPerPixel = ValuesPerPixel();
            RectOffset pad = slider.padding;
            float c = ClampedCurrentValue();
            if (start < end)
                return new Rect((c - start) * valuesPerPixel + position.x + pad.left, position.y + pad.top,
                    size * valuesPerPixel + ThumbSize(), position.height - pad.vertical);
            // A reversed horizontal slider's thumb spans the full height.
            return new Rect((c + size - start) * valuesPerPixel + position.x + pad.left, position.y,
                size * -valuesPerPixel + ThumbSize(), position.height);
        }

        float ClampedCurrentValue()
        {
            return Clamp(currentValue);
        }

        float MousePosition()
        {
            Vector2 mouse = CurrentEvent().mousePosition;
            return horiz ? mouse.x - position.x : mouse.y - position.y;
        }

        // Pixels per value unit: negative for a reversed slider.
        float ValuesPerPixel()
        {
            if (horiz)
                return (position.width - slider.padding.horizontal - ThumbSize()) / (end - start);
            return (position.height - slider.padding.vertical - ThumbSize()) / (end - start);
        }

        float ThumbSize()
        {
            if (horiz)
                return thumb.fixedWidth != 0f ? thumb.fixedWidth : thumb.padding.horizontal;
            return thumb.fixedHeight != 0f ? thumb.fixedHeight : thumb.padding.vertical;
        }

        int CurrentScrollTroughSide()
        {
            Vector2 mouse = CurrentEvent().mousePosition;
            Rect thumbRect = ThumbRect();
            float along = horiz ? mouse.x : mouse.y;
            float thumbStart = horiz ? thumbRect.x : thumbRect.y;
            return along > thumbStart ? 1 : -1;
        }
    }
}
