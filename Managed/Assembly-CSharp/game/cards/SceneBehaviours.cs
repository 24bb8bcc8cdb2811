using KorvaEngine;

// A row of objects shown from the front: star pips, grade marks, counters.
public class ObjectList : MonoBehaviour
{
    public GameObject[] objects;

    // Shows the first n objects and hides the rest; a negative n hides all.
    public void ShowFirst(int n)
    {
        int count = objects != null ? objects.Length : 0;
        if (n > count)
            n = count;
        for (int i = 0; i < count; ++i)
            if (objects[i] != null)
                objects[i].SetActive(i < n);
    }
}

// Stretches a background to its camera's pixel size.
public class CameraFitScaler : MonoBehaviour
{
    public const float Factor = 2.8f;

    public Camera fitCamera;

    void Start() { Apply(); }

    public void Apply()
    {
        if (fitCamera == null)
            return;
        transform.localScale = new Vector3(Factor * (float)fitCamera.pixelWidth, Factor * (float)fitCamera.pixelHeight, 1f);
    }
}

// Loads the anchor's effect under itself.
public class EffectAnchor : MonoBehaviour
{
    void Start() { Attach(); }

    public void Attach() { Effect.LoadByName(ProtocolNames.Cards.AnchorEffect, OnEffectLoaded); }

    public void OnEffectLoaded(Effect effect)
    {
        // A missing effect prefab leaves the anchor empty.
        if (effect == null || this == null)
            return;
        effect.transform.parent = transform;
        effect.transform.localPosition = Vector3.zero;
    }
}

// One button that opens the event screen.
public class EventScreenOpener : MonoBehaviour
{
    public void Open() { ScreenStack.Instance().Open(ProtocolNames.Cards.EventScreen); }
}

// One button that opens the shortcut screen.
public class ScreenShortcut : MonoBehaviour
{
    public void Open() { ScreenStack.Instance().Open(ProtocolNames.Cards.ShortcutScreen); }
}

// One button on an overlay that closes it and opens the mode screen in its
// third mode. The chapter map's stage popup is the map's own child, not an
// overlay of the stack: a button on it closes it through its map, so Back
// from the mode screen finds the map without the popup left over it.
public class ModeScreenOpener : MonoBehaviour
{
    public const int Mode = 3;

    public void Open()
    {
        ScreenStack stack = ScreenStack.Instance();
        StagePopupBase stagePopup = null;
        for (Transform t = transform; t != null && stagePopup == null; t = t.parent)
            stagePopup = t.GetComponent<StagePopupBase>();
        if (stagePopup != null)
            stagePopup.Close();
        else
            stack.ClosePopup(gameObject);
        PlayerSession session = PlayerSession.Instance();
        if (session != null)
            session.screenMode = Mode;
        stack.Open(ProtocolNames.Cards.ModeScreen);
    }
}
