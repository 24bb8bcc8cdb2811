using KorvaEngine;

// A popup frame that slides in from the right edge of the screen, loads a
// content prefab by name into its body, passes named messages on to that
// content and slides out to the left. Its collider is off while it moves.
public class PrefabFactory : PopupBase
{
    public const string ContentFolder = ProtocolNames.Popups.FrameContentFolder;
    public const string WideContent = ProtocolNames.Popups.RewardContent;
    public const string TallContent = ProtocolNames.Popups.SummaryContent;
    public const string SlideOutFinish = ProtocolNames.Popups.FrameSlideOutFinish;
    public const float CloseDelay = 3f;

    public UIPositionTween slideTween;
    public GameObject content;
    public Component background;

    // Placed behind another popup and not revealed yet; a close asked for
    // meanwhile waits until the frame is shown.
    bool waiting;
    bool closeWhenShown;

    // The slide's start: one screen width, in units of a screen 640 units
    // high (integer arithmetic, as the layout is pixel-based), plus 350.
    public static int SlideStartX(int screenWidth, int screenHeight)
    {
        return screenHeight > 0 ? screenWidth * 640 / screenHeight + 350 : 350;
    }

    void SetInput(bool on)
    {
        Collider frame = GetComponent<Collider>();
        if (frame != null)
            frame.enabled = on;
    }

    public override void OnOpened(bool shownNow)
    {
        SetInput(false);
        float x = SlideStartX(Screen.width, Screen.height);
        slideTween.fromValue = new Vector3(x, 0f, 0f);
        slideTween.toValue = Vector3.zero;
        slideTween.Rewind();
        waiting = !shownNow;
        if (!shownNow)
            slideTween.enabled = false;
    }

    public override void OnRevealed()
    {
        waiting = false;
        slideTween.enabled = true;
        slideTween.Rewind();
        if (closeWhenShown)
        {
            closeWhenShown = false;
            CloseLater();
        }
    }

    // Resources arrive within the call, so callers may message the content
    // right after it; a bundle load arrives later.
    public void LoadByName(string name) { LoadByName(name, null); }

    // The same, with a call once the content is in place (or failed to load),
    // for callers that need the content itself.
    public void LoadByName(string name, SimpleCallback loaded)
    {
        AssetCallback place = NamedPrefabs.PrefabByName(name, this);
        AssetLoader.Instance().LoadAsync(ContentFolder + name, asset => {
            if (asset == null)
                PopupLog.Warn(ProtocolNames.Popups.FrameNoContent + name);
            else if (this != null)
                place(asset);
            if (loaded != null)
                loaded();
        });
    }

    // Messages sent before a content exists are dropped.
    public void SendToContent(string method, object argument)
    {
        if (method == null || content == null)
            return;
        content.SendMessage(method, argument, SendMessageOptions.DontRequireReceiver);
    }

    public void EnableInput() { SetInput(true); }

    public void Confirm() { CloseWith(1); }

    public void SlideOut()
    {
        if (this == null)
            return;
        SetInput(false);
        slideTween.enabled = true;
        slideTween.toValue = -slideTween.fromValue;
        slideTween.fromValue = Vector3.zero;
        slideTween.Rewind();
        slideTween.finishReceiver = gameObject;
        slideTween.finishMessage = SlideOutFinish;
    }

    // The frame's own end of the slide out: it leaves the queue as a close
    // by confirmation.
    internal void OnSlidOut(Object tween) { Confirm(); }

    // The frame stays shown for 3 seconds, then slides out. A frame still
    // waiting behind another popup counts its 3 seconds from when it is
    // revealed: sliding out unseen would report its close before the player
    // saw it, and again when it came to the front.
    public void CloseLater()
    {
        if (waiting)
        {
            closeWhenShown = true;
            return;
        }
        GameConfig.Instance.DelayFor(SlideOut, CloseDelay);
    }
}
