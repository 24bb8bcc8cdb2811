using KorvaEngine;
using S = ProtocolNames.Screens;

// The game's hub of screen buttons: eight plain openers and four with a
// step first, the markers fed from the player record, a log-out button
// behind a confirmation and a button that opens the game's web page in the
// device's browser. Some objects exist only for some locales, and two
// buttons trade places at start.
public class MenuHubScreen : MonoBehaviour
{
    public static readonly Vector3 FirstSwappedAt = new Vector3(480f, -260f, 0f);
    public static readonly Vector3 SecondSwappedAt = new Vector3(320f, -260f, 0f);

    public GameObject badgeParent;
    public GameObject badgePrefab;
    public GameObject localeObjectA;
    public GameObject replacedButton;
    public GameObject replacedCompanion;
    public GameObject localeObjectB;
    public int value;
    public string webLink = S.HubWebLink;
    public string altWebLink = S.HubAltWebLink;
    public GameObject badge;
    public GameObject unreadMarker;
    public Component firstSwapped;
    public Component secondSwapped;
    public Component announcementMarker;

    static ScreenCallback s_LogOutOpened;
    static ChoiceCallback s_LogOutResult;

    static void Open(string path) { ScreenStack.Instance().Open(path); }

    public void OpenScreenA() { Open(S.HubScreenA); }
    public void OpenScreenB() { Open(S.HubScreenB); }
    internal void OpenScreenC() { Open(S.HubScreenC); }
    internal void OpenScreenD() { Open(S.HubScreenD); }
    internal void OpenScreenE() { Open(S.HubScreenE); }
    internal void OpenScreenF() { Open(S.HubScreenF); }
    // The seventh screen is the group hub (the registry's alias of the group
    // screen): a player in no group reaches its list and create tabs here.
    internal void OpenScreenG() { Open(S.GroupScreen); }
    public void OpenScreenH() { Open(S.HubScreenH); }

    public void OpenUnreadScreen()
    {
        PlayerProfile profile = PlayerSession.Profile;
        if (profile != null && profile.GetUnreadFlag() == 1)
        {
            profile.SetUnreadFlag(0);
            profile.SetSeenFlag(1);
            if (unreadMarker != null)
                unreadMarker.SetActive(false);
        }
        Open(S.HubUnreadScreen);
    }

    public void OpenListPlain() { PlayerSession.Instance().screenFlag4 = false; Open(S.HubListScreen); }
    public void OpenListVariant() { PlayerSession.Instance().screenFlag4 = true; Open(S.HubListScreen); }
    public void OpenFromMenu() { PlayerSession.Instance().returnMode = 1; Open(S.HubFromMenuScreen); }
    public void OnBack() { ScreenStack.Instance().Back(gameObject); }
    public int GetValue() { return value; }

    static bool IsFontLocale(string locale) { return locale == S.HubFontLocale; }

    public void OnStart()
    {
        string locale = GameConfig.GetLocale();
        if (locale == S.HubLinkLocale)
            webLink = altWebLink;
        if (secondSwapped != null)
        {
            secondSwapped.transform.localPosition = SecondSwappedAt;
            secondSwapped.gameObject.SetActive(true);
        }
        if (firstSwapped != null)
        {
            firstSwapped.transform.localPosition = FirstSwappedAt;
            firstSwapped.gameObject.SetActive(false);
        }
        if ((IsFontLocale(locale) || locale == GameConfig.RightToLeftLocale) && localeObjectB != null)
            localeObjectB.SetActive(true);
        PlayerProfile profile = PlayerSession.Profile;
        if (announcementMarker != null)
        {
            announcementMarker.gameObject.SetActive(false);
            if (profile != null && profile.GetNoticeFlag() == 0)
                announcementMarker.gameObject.SetActive(true);
        }
        ReplaceButton();
        ReflowButtons();
    }

    void Start() { OnStart(); }

    // The screen buttons stand on the kit's grid, which places those that
    // show one after another: after the locale's buttons are shown or
    // hidden, it places them again, so that a hidden one leaves no hole.
    // The news button (locale object A) is the hub's own child; shown, it
    // takes the grid's cell after the last button shown.
    void ReflowButtons()
    {
        UIChildLayout grid = GetComponentInChildren<UIChildLayout>();
        if (grid == null)
            return;
        grid.ArrangeChildren();
        if (localeObjectA == null || localeObjectA.transform.parent != transform || grid.transform.parent != transform)
            return;
        int shown = 0;
        Transform cells = grid.transform;
        for (int c = 0, n = cells.childCount; c < n; ++c)
            if (cells.GetChild(c).gameObject.activeSelf)
                ++shown;
        int perLine = grid.perLine > 0 ? grid.perLine : 1;
        Vector3 origin = cells.localPosition;
        Vector3 at = localeObjectA.transform.localPosition;
        localeObjectA.transform.localPosition = new Vector3(origin.x + grid.cellSizeX * (shown % perLine),
                                                            origin.y - grid.cellSizeY * (shown / perLine), at.z);
    }

    public void ReplaceButton()
    {
        if (replacedButton == null)
            return;
        if (localeObjectB != null)
        {
            // The replacing button's caption is a text key, so it reads in
            // the locale that shows it.
            GameTextLabel text = localeObjectB.GetComponentInChildren<GameTextLabel>();
            if (text != null)
                text.SetTextKey(S.HubReplacedText);
            Transform child = localeObjectB.transform.Find(S.HubReplacedChild);
            UIImageWidget image = child != null ? child.GetComponent<UIImageWidget>() : null;
            if (image != null)
                image.SetImageName(S.HubReplacedImage);
        }
        HidePair();
    }

    void HidePair()
    {
        if (replacedButton == null)
            return;
        replacedButton.SetActive(false);
        if (replacedCompanion != null)
            replacedCompanion.SetActive(false);
    }

    public void OnPlayer(Response answer) { Refresh(); }

    public void Refresh()
    {
        Debug.Log(S.HubRefreshLine);
        PlayerProfile profile = PlayerSession.Profile;
        if (unreadMarker != null)
            unreadMarker.SetActive(profile != null && profile.GetUnreadFlag() == 1);
        RefreshBadge();
        if (localeObjectA != null)
            localeObjectA.SetActive(true);
        HidePair();
        string locale = GameConfig.GetLocale();
        if (locale == S.HubLocaleC)
        {
            if (localeObjectA != null)
                localeObjectA.SetActive(false);
        }
        else if (IsFontLocale(locale))
        {
            if (localeObjectA != null)
                localeObjectA.SetActive(true);
            HidePair();
        }
        ReflowButtons();
    }

    // One badge while the new-item count is above 0, none otherwise.
    public void RefreshBadge()
    {
        PlayerProfile profile = PlayerSession.Profile;
        int count = profile != null ? profile.GetNewItemCount() : 0;
        if (count > 0 && badge == null && badgePrefab != null && badgeParent != null)
        {
            badge = (GameObject)Instantiate(badgePrefab);
            badge.transform.parent = badgeParent.transform;
            badge.transform.localPosition = new Vector3(-10f, -10f, -2f);
            badge.transform.localScale = Vector3.one;
        }
        else if (count <= 0 && badge != null)
        {
            Destroy(badge);
            badge = null;
        }
    }

    public void AskLogOut()
    {
        if (s_LogOutResult == null)
            s_LogOutResult = result => {
                if (result == 1)
                    GameConfig.Instance.Restart();
            };
        if (s_LogOutOpened == null)
            s_LogOutOpened = popup => {
                ConfirmPopup confirm = popup != null ? popup.GetComponentInChildren<ConfirmPopup>() : null;
                if (confirm == null)
                    return;
                confirm.SetTextKey(S.HubLogOutKey);
                confirm.SetResultCallback(s_LogOutResult);
            };
        ScreenStack.Instance().OpenOverlay(S.HubLogOutPopup, s_LogOutOpened);
    }

    // A set link opens the game's own page, whatever the link's text.
    public void OpenWebLink()
    {
        if (string.IsNullOrEmpty(webLink))
            return;
        webLink = S.HubOpenedLink;
        NativePlugins.OpenWebBrowser(webLink);
    }

    internal void OnNothing1() { }
    internal void OnNothing2() { }
    internal void OnNothing3() { }
}
