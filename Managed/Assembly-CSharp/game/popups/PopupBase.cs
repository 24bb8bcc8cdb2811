using KorvaEngine;

// The base of every popup of the game. The screen stack keeps popups in a
// first-in first-out queue and calls the hooks below: a popup opened while
// another one is shown waits out of view and is revealed when the earlier
// one closes. The result callback hears how the popup was closed: 0 cancel
// or no, 1 confirm or yes, 2 a third choice (some popups report more).
public class PopupBase : PopupPanel
{
    // The stack's three hooks, under the popups' own names.
    public sealed override void OnBackKey(bool flag) { Close(flag); }

    public sealed override void Activate() { OnRevealed(); }

    public sealed override void SetVisible(bool shownNow) { OnOpened(shownNow); }

    // Closes the popup as a cancel: result 0, then the callback is dropped.
    public virtual void Close(bool flag)
    {
        ScreenStack.Instance().ClosePopup(gameObject);
        if (choiceCallback != null)
            choiceCallback(0);
        choiceCallback = null;
    }

    // The popup came to the front of the queue after waiting.
    public virtual void OnRevealed() { }

    // The popup was placed: shown at once, or waiting behind another one.
    public virtual void OnOpened(bool shownNow) { }

    public int GetTag() { return depth; }

    public void SetTag(int value) { depth = value; }

    public void SetResultCallback(ChoiceCallback callback) { choiceCallback = callback; }

    // A button's close: the popup leaves the queue and the result is
    // reported; the callback stays set.
    protected void CloseWith(int result)
    {
        ScreenStack.Instance().ClosePopup(gameObject);
        if (choiceCallback != null)
            choiceCallback(result);
    }

    protected static GameTextLabel LabelOf(GameObject holder)
    {
        return holder != null ? holder.GetComponent<GameTextLabel>() : null;
    }

    protected static bool RightToLeft() { return GameConfig.GetLocale() == GameConfig.RightToLeftLocale; }
}

// The popups' refusals and failures: on the game's console and in the
// engine log, where they are seen without a console.
public static class PopupLog
{
    public static void Warn(string line)
    {
        DebugConsole.Log(line);
        Debug.LogWarning(line);
    }
}
