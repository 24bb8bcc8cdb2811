using KorvaEngine;
using S = ProtocolNames.Screens;

// A panel of three screen buttons and a back button.
public class FeatureMenuPanel : MonoBehaviour
{
    void Start()
    {
        Transform child = transform.Find(S.MenuChild);
        if (child != null)
            child.gameObject.SetActive(true);
    }

    public void OpenFirst() { ScreenStack.Instance().Open(S.MenuFirst); }
    public void OpenSecond() { ScreenStack.Instance().Open(S.MenuSecond); }
    public void OpenThird() { ScreenStack.Instance().Open(S.MenuThird); }
    public void OnBack() { ScreenStack.Instance().Back(gameObject); }
}

// Passes a tap up to the object's parents as a named message; a parent
// must take it, or the engine logs the missing receiver.
public class ClickRelayA : MonoBehaviour
{
    public void OnClick() { SendMessageUpwards(S.RelayA, SendMessageOptions.RequireReceiver); }
}

public class ClickRelayB : MonoBehaviour
{
    public void OnClick() { SendMessageUpwards(S.RelayB, SendMessageOptions.RequireReceiver); }
}

// Marks a panel; no behaviour of its own.
public class PanelMarker : MonoBehaviour
{
}
