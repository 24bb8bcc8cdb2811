using System.Collections.Generic;
using KorvaEngine;

// Where the UI camera's pointer data comes from each frame: platform
// defaults at start-up, the mouse with its hover highlight, the touches,
// the keys and controller axes, typed text, the scroll wheel and tooltips.
// Only the first active UI camera polls; the others take part in ray casts
// and selection lookups only.
public partial class UICamera
{
    public const char DeleteMarker = (char)8;
    public const int KeyTab = 9, KeyDelete = 127, KeyUp = 273, KeyDown = 274, KeyRight = 275, KeyLeft = 276;
    public const int KeyRightShift = 303, KeyLeftShift = 304, KeyEscape = 27;
    public const float AxisThreshold = 0.75f, AxisStepInterval = 0.25f;

    static bool KeyDownNow(int code) { return code != 0 && Input.GetKeyDown((KeyCode)code); }
    static bool KeyUpNow(int code) { return code != 0 && Input.GetKeyUp((KeyCode)code); }
    static bool KeyHeld(int code) { return code != 0 && Input.GetKey((KeyCode)code); }

    void Start() { ApplyPlatformDefaults(); }
    void FixedUpdate() { ProbeHover(); }
    void Update() { PollFrame(); }

    public void ApplyPlatformDefaults()
    {
        Camera cam = OwnCamera();
        if (cam != null)
            cam.eventMask = 0;
        switch (Application.platform)
        {
        case 8:
            mouseInput = false;
            touchInput = true;
            keyboardInput = false;
            controllerInput = false;
            break;
        case 11:
        case 22:
            mouseInput = false;
            touchInput = true;
            break;
        case 9:
        case 10:
            mouseInput = false;
            touchInput = false;
            keyboardInput = false;
            controllerInput = true;
            break;
        case 7:
        case 0:
            mouseAsTouch = true;
            break;
        }
        Vector3 mouse = Input.mousePosition;
        mousePointers[0].position = new Vector2(mouse.x, mouse.y);
        lastPointerPosition = mousePointers[0].position;
        if (eventLayers == -1 && cam != null)
            eventLayers = cam.cullingMask;
    }

    public void ProbeHover()
    {
        if (!mouseInput || !Application.isPlaying || !IsFirstActive())
            return;
        CastAt(Input.mousePosition);
        for (int i = 0; i < 3; ++i)
            mousePointers[i].underPointer = rayTarget;
    }

    public void PollFrame()
    {
        if (!Application.isPlaying || !IsFirstActive())
            return;
        activeUICamera = this;
        if (mouseInput || (touchInput && mouseAsTouch))
            PollMouse();
        if (touchInput)
            PollTouches();
        if (customInputHook != null)
            customInputHook();
        if (mouseInput && selection != null && (KeyDownNow(backKeyA) || KeyDownNow(backKeyB)))
            SetSelection(null);
        if (selection != null)
        {
            string text = Input.inputString;
            if (keyboardInput && Input.GetKeyDown((KeyCode)KeyDelete))
                text += DeleteMarker;
            if (!string.IsNullOrEmpty(text))
            {
                if (!keepTooltipWhileMoving && tooltipTarget != null)
                    SetTooltipVisible(false);
                SendEvent(selection, TextTypedMessage, text);
            }
        }
        else
            typingFocus = false;
        if (selection != null)
            PollKeysAndController();
        if (mouseInput && mouseHover != null)
        {
            float v = string.IsNullOrEmpty(wheelAxis) ? 0f : Input.GetAxis(wheelAxis);
            if (v != 0f)
                SendEvent(mouseHover, ScrolledMessage, v);
            float now = Time.realtimeSinceStartup;
            if (tooltipsEnabled && tooltipDueTime != 0f &&
                (tooltipDueTime < now || KeyHeld(KeyLeftShift) || KeyHeld(KeyRightShift)))
            {
                tooltipTarget = mouseHover;
                SetTooltipVisible(true);
            }
        }
        activeUICamera = null;
    }

    public void PollMouse()
    {
        bool castNeeded = mouseInput && Time.timeScale < 0.9f;
        if (!castNeeded)
            for (int b = 0; b < 3; ++b)
                if (Input.GetMouseButton(b) || Input.GetMouseButtonUp(b))
                    castNeeded = true;
        MouseOrTouch first = mousePointers[0];
        Vector3 mouse = Input.mousePosition;
        first.position = new Vector2(mouse.x, mouse.y);
        first.moveDelta = first.position - lastPointerPosition;
        bool moved = first.position != lastPointerPosition;
        lastPointerPosition = first.position;
        if (castNeeded)
        {
            CastAt(mouse);
            first.underPointer = rayTarget;
        }
        for (int i = 1; i < 3; ++i)
        {
            mousePointers[i].position = first.position;
            mousePointers[i].moveDelta = first.moveDelta;
            mousePointers[i].underPointer = first.underPointer;
        }
        bool anyHeld = Input.GetMouseButton(0) || Input.GetMouseButton(1) || Input.GetMouseButton(2);
        if (anyHeld)
            tooltipDueTime = 0f;
        float now = Time.realtimeSinceStartup;
        if (mouseInput && moved && (!keepTooltipWhileMoving || mouseHover != first.underPointer))
        {
            if (tooltipDueTime != 0f)
                tooltipDueTime = now + tooltipWait;
            if (tooltipTarget != null)
                SetTooltipVisible(false);
        }
        if (mouseInput && !anyHeld && mouseHover != null && mouseHover != first.underPointer)
        {
            HideTooltipIfShown();
            SetHighlight(mouseHover, false);
            mouseHover = null;
        }
        if (mouseInput)
        {
            for (int i = 0; i < 3; ++i)
            {
                bool pressed = Input.GetMouseButtonDown(i);
                bool released = Input.GetMouseButtonUp(i);
                activePointer = mousePointers[i];
                activePointerId = MousePointerBaseId - i;
                if (pressed)
                    activePointer.pressCamera = activeCamera;
                else if (activePointer.pressTarget != null)
                    activeCamera = activePointer.pressCamera;
                AdvancePointer(pressed, released);
            }
            activePointer = null;
        }
        if (mouseInput && !anyHeld && mouseHover != first.underPointer)
        {
            tooltipDueTime = now + tooltipWait;
            mouseHover = first.underPointer;
            SetHighlight(mouseHover, true);
        }
    }

    public void PollTouches()
    {
        int count = Input.touchCount;
        for (int i = 0; i < count; ++i)
        {
            Touch t = Input.GetTouch(i);
            activePointerId = multiTouch ? t.fingerIndex : 1;
            MouseOrTouch p = PointerForFinger(activePointerId);
            activePointer = p;
            bool pressed = t.phase == TouchStage.Began || p.freshTouch;
            bool released = t.phase == TouchStage.Canceled || t.phase == TouchStage.Ended;
            p.freshTouch = false;
            p.moveDelta = pressed ? Vector2.zero : t.position - p.position;
            p.position = t.position;
            CastAt(new Vector3(p.position.x, p.position.y, 0f));
            p.underPointer = rayTarget;
            lastPointerPosition = p.position;
            if (pressed)
                p.pressCamera = activeCamera;
            else if (p.pressTarget != null)
                activeCamera = p.pressCamera;
            if (t.tapCount > 1)
                p.lastClickTime = Time.realtimeSinceStartup;
            AdvancePointer(pressed, released);
            if (released)
                ForgetFinger(activePointerId);
            activePointer = null;
            if (!multiTouch)
                break;
        }
    }

    public void PollKeysAndController()
    {
        activePointerId = ControllerPointerId;
        activePointer = controllerPointer;
        typingFocus = selection != null && selection.GetComponent<UITextEntry>() != null;
        bool submitDown = KeyDownNow(confirmKeyA) || KeyDownNow(confirmKeyB);
        bool submitUp = KeyUpNow(confirmKeyA) || KeyUpNow(confirmKeyB);
        if (submitDown || submitUp)
        {
            controllerPointer.underPointer = selection;
            AdvancePointer(submitDown, submitUp);
            controllerPointer.underPointer = null;
        }
        int vertical = 0, horizontal = 0;
        if (keyboardInput)
        {
            if (typingFocus)
            {
                vertical += KeyStep(KeyUp, KeyDown);
                horizontal += KeyStep(KeyRight, KeyLeft);
            }
            else
            {
                vertical += KeyStep(119, KeyUp, 115, KeyDown);
                horizontal += KeyStep(100, KeyRight, 97, KeyLeft);
            }
        }
        if (controllerInput)
        {
            if (!string.IsNullOrEmpty(upDownAxis))
                vertical += AxisStep(upDownAxis);
            if (!string.IsNullOrEmpty(leftRightAxis))
                horizontal += AxisStep(leftRightAxis);
        }
        if (vertical != 0)
            SendEvent(selection, KeyNavigatedMessage, vertical > 0 ? KeyUp : KeyDown);
        if (horizontal != 0)
            SendEvent(selection, KeyNavigatedMessage, horizontal > 0 ? KeyRight : KeyLeft);
        if (keyboardInput && Input.GetKeyDown((KeyCode)KeyTab))
            SendEvent(selection, KeyNavigatedMessage, KeyTab);
        if (KeyDownNow(backKeyA))
            SendEvent(selection, KeyNavigatedMessage, KeyEscape);
        if (KeyDownNow(backKeyB))
            SendEvent(selection, KeyNavigatedMessage, KeyEscape);
        activePointer = null;
    }

    public static int KeyStep(int up, int down)
    {
        if (Input.GetKeyDown((KeyCode)up))
            return 1;
        if (Input.GetKeyDown((KeyCode)down))
            return -1;
        return 0;
    }

    public static int KeyStep(int upA, int upB, int downA, int downB)
    {
        if (Input.GetKeyDown((KeyCode)upA) || Input.GetKeyDown((KeyCode)upB))
            return 1;
        if (Input.GetKeyDown((KeyCode)downA) || Input.GetKeyDown((KeyCode)downB))
            return -1;
        return 0;
    }

    public static int AxisStep(string axis)
    {
        float now = Time.realtimeSinceStartup;
        if (nextAxisStepTime < now)
        {
            float v = Input.GetAxis(axis);
            if (v > AxisThreshold)
            {
                nextAxisStepTime = now + AxisStepInterval;
                return 1;
            }
            if (v < -AxisThreshold)
            {
                nextAxisStepTime = now + AxisStepInterval;
                return -1;
            }
        }
        return 0;
    }

    public void SetTooltipVisible(bool show)
    {
        tooltipDueTime = 0f;
        SendEvent(tooltipTarget, TooltipToggledMessage, show);
        if (!show)
            tooltipTarget = null;
    }
}
