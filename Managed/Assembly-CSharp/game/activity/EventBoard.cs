using System;
using System.Collections.Generic;
using GameJson;
using KorvaEngine;
using A = ProtocolNames.Activity;

// The announcement popup the event board and the calendar share: shown once
// per pending flag, its picture fetched and its link opened only when they
// are https addresses on the allow-list.
public static class Announcement
{
    internal static bool TakePending()
    {
        PlayerData player = ActivitySession.Record();
        if (player == null || player.GetNoticeFlag() != 1 || !ActivitySession.announcementPending)
            return false;
        ActivitySession.announcementPending = false;
        return true;
    }

    internal static void FetchPicture(DownloadCallback callback)
    {
        PlayerData player = ActivitySession.Record();
        string address = player != null ? player.GetNoticePicture() : "";
        if (ActivityRules.AddressAllowed(address))
            HttpRequester.Instance().Fetch(address, callback);
    }

    internal static void OpenLink()
    {
        PlayerData player = ActivitySession.Record();
        string address = player != null ? player.GetNoticeLink() : "";
        if (ActivityRules.AddressAllowed(address))
            Application.OpenURL(address);
    }

    public static void SetPicture(GameObject popup, WWW download)
    {
        Texture texture = download != null && string.IsNullOrEmpty(download.error) ? download.texture : null;
        UIWidget widget = popup != null ? popup.GetComponentInChildren<UITextureWidget>() : null;
        if (texture != null && widget != null)
            widget.SetTexture(texture);
    }
}

public class EventBoardScreen : MonoBehaviour
{
    public UIChildLayout grid;
    public GameObject entryTemplate;
    public UITextWidget clockLabel;
    public GameObject announcementPopup;
    public GameObject popupBackdrop;
    public string pictureBase;
    public Dictionary<string, GameObject> entries;
    public int tab;
    public DateTime serverTime;
    bool asked;

    string PictureBase()
    {
        return string.IsNullOrEmpty(pictureBase) ? GameConfig.Instance.serverAddress + A.PictureFolder : pictureBase;
    }

    void HidePopup()
    {
        ActivityViews.Show(announcementPopup, false);
        ActivityViews.Show(popupBackdrop, false);
    }

    // The navigation bar calls ShowTab in its open callback, right after
    // this message; the feature menu opens the board on its own, and without
    // a ShowTab the board would stay empty: on a later frame it asks for its
    // entries itself, on the first tab.
    public void OnScreenOpen(ScreenOptions options) { GameConfig.Instance.Delay(ShowOnItsOwn); }

    public void ShowOnItsOwn()
    {
        if (this != null && !asked)
            ShowTab(0);
    }

    public void ShowTab(int value)
    {
        asked = true;
        HidePopup();
        tab = value;
        HttpRequester.Instance().Send(RequestPaths.EventBoard, null, OnBoardAnswer);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public void OnBoardAnswer(Response response)
    {
        // A board that was left meanwhile is filled no more.
        if (this == null)
            return;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (response != null && !response.IsEmpty() && response.IsSuccess())
            Populate(response.GetData(), response.HasServerTime() ? response.GetServerTime() : DateTime.Now);
    }

    public void Populate(JsonData list, DateTime now)
    {
        HidePopup();
        if (announcementPopup != null && Announcement.TakePending())
        {
            ActivityViews.Show(announcementPopup, true);
            ActivityViews.Show(popupBackdrop, true);
            Announcement.FetchPicture(OnPopupPictureLoaded);
        }
        entries = new Dictionary<string, GameObject>(StringComparer.Ordinal);
        serverTime = now;
        ShowClock();
        CancelInvoke(A.ClockTick);
        InvokeRepeating(A.ClockTick, 1f, 1f);
        int count = list != null && list.IsArray() ? list.Count() : 0;
        for (int i = 0; i < count; ++i)
        {
            JsonData e = list.ItemAt(i);
            GameObject o = ActivityViews.Place(entryTemplate, grid != null ? grid.transform : transform, new Vector3(0f, 0f, -1f));
            if (o == null)
                continue;
            o.name = i.ToString(A.EntryFormat, System.Globalization.CultureInfo.InvariantCulture);
            EventBoardEntry entry = o.GetComponent<EventBoardEntry>();
            if (entry == null)
                continue;
            entry.SetLink(ActivityRules.Has(e, A.Link) ? ActivityRules.Text(e, A.Link) : null);
            if (!ActivityRules.Has(e, A.Picture))
            {
                entry.SetPicture(null);
                continue;
            }
            string name = ActivityRules.Text(e, A.Picture);
            Texture cached;
            if (ActivitySession.pictures.TryGet(name, out cached))
                entry.SetPicture(cached);
            else if (!entries.ContainsKey(name))
                StartDownload(name);
            if (!entries.ContainsKey(name))
                entries[name] = o;
        }
        if (grid != null)
            grid.ArrangeChildren();
        if (tab == 1)
            GoToRewards();
    }

    // A picture is fetched only under its plain file name below the base,
    // and only when the whole address is https on the allow-list.
    bool StartDownload(string name)
    {
        if (!ActivityRules.IsPlainName(name))
        {
            Debug.LogWarning(A.BadNameLog + name);
            return false;
        }
        string address = PictureBase() + name;
        if (!ActivityRules.AddressAllowed(address))
            return false;
        HttpRequester.Instance().Fetch(address, OnPictureLoaded);
        return true;
    }

    public void OnClockTick()
    {
        serverTime = serverTime.AddSeconds(1.0);
        ShowClock();
    }

    public void ShowClock()
    {
        if (clockLabel == null)
            return;
        clockLabel.SetRightToLeft(false);
        clockLabel.SetText(ActivityRules.ClockText(serverTime));
    }

    public void OnPictureLoaded(WWW download)
    {
        if (download == null)
            return;
        if (!string.IsNullOrEmpty(download.error))
        {
            DebugConsole.Log(download.error);
            return;
        }
        Texture2D texture = download.texture;
        if (texture == null)
            return;
        string name = ActivityRules.LastSegment(download.url);
        ActivitySession.pictures.Put(name, texture);
        if (entries == null)
        {
            DebugConsole.Log(A.LateLog);
            return;
        }
        GameObject o;
        if (entries.TryGetValue(name, out o) && o != null)
        {
            EventBoardEntry entry = o.GetComponent<EventBoardEntry>();
            if (entry != null)
                entry.SetPicture(texture);
        }
    }

    public void OnPopupPictureLoaded(WWW download) { Announcement.SetPicture(announcementPopup, download); }

    public void OpenPopupLink()
    {
        if (announcementPopup != null)
            HidePopup();
        Announcement.OpenLink();
    }

    public void ClosePopup()
    {
        if (announcementPopup != null)
            HidePopup();
    }

    // True when the board had been filled.
    bool Forget()
    {
        bool existed = entries != null;
        if (entries != null && entries.Count > 0)
        {
            entries.Clear();
            entries = null;
        }
        return existed;
    }

    public void GoToPageA()
    {
        Forget();
        ScreenStack.Instance().Back(gameObject);
        ScreenStack.Instance().OpenWithCallback(A.PageAPath, null);
    }

    public void GoToPageC()
    {
        Forget();
        ScreenStack.Instance().Back(gameObject);
        ActivitySession.pageMode = 2;
        ScreenStack.Instance().Open(A.PageCPath);
    }

    public void GoBack()
    {
        Forget();
        ScreenStack.Instance().Back(gameObject);
    }

    public void GoToRewards()
    {
        bool existed = Forget();
        ScreenStack.Instance().Back(gameObject);
        ScreenStack.Instance().OpenWithCallback(existed ? A.RewardPagePath : A.SecondExitPath, null);
    }

    internal void OnNothing() { }
}

public class EventBoardEntry : MonoBehaviour
{
    public UIWidget picture;
    public Component placeholder;
    public string link = "";

    public void SetPicture(Texture texture)
    {
        if (texture == null || picture == null)
            return;
        picture.SetTexture(texture);
        ActivityViews.Show(picture, true);
        ActivityViews.Show(placeholder, false);
    }

    public void SetLink(string value)
    {
        if (value != null)
            link = value;
    }

    public void OnTap()
    {
        Debug.Log(A.TapLog + link);
        if (string.IsNullOrEmpty(link) || !ActivityRules.AddressAllowed(link))
            return;
        ScreenStack.Instance().OpenWithCallback(A.WebPagePath, OnWebPageOpened);
    }

    public void OnWebPageOpened(GameObject screen)
    {
        WebPageScreen page = screen != null ? screen.GetComponent<WebPageScreen>() : null;
        if (page == null)
            return;
        page.ShowUrl(link);
        screen.transform.localPosition = new Vector3(0f, 0f, -1f);
        screen.transform.localScale = Vector3.one;
    }
}

// An address shown in the game's web view, fitted into the UI camera's
// viewport less small margins; the view goes with the screen.
public class WebPageScreen : MonoBehaviour
{
    public WebViewFront webView;
    public string scheme = ProtocolNames.WebPage.Scheme;
    public string receiver = ProtocolNames.WebPage.Receiver;

    public void CreateView()
    {
        if (webView != null)
            return;
        GameObject holder = new GameObject(ProtocolNames.WebPage.ViewObject);
        webView = holder.AddComponent<WebViewFront>();
    }

    public void Awake() { CreateView(); }

    public void ShowUrl(string address)
    {
        if (!ActivityRules.AddressAllowed(address))
            return;
        CreateView();
        GameObject cameraObject = GameObject.Find(ProtocolNames.WebPage.UiCamera);
        Camera camera = cameraObject != null ? cameraObject.GetComponent<Camera>() : null;
        Rect r = camera != null ? camera.rect : new Rect(0f, 0f, 1f, 1f);
        int[] m = ActivityRules.WebMargins(Screen.width, Screen.height, r);
        Debug.Log(A.WebLog + address);
        webView.Init(webView.gameObject.name, scheme, receiver);
        webView.LoadURL(address);
        webView.SetMargins(m[0], m[1], m[2], m[3]);
        webView.SetVisibility(true);
    }

    public void OnBack()
    {
        Debug.Log(A.WebBackLog);
        ScreenStack.Instance().Back(gameObject);
    }

    public void DestroyView()
    {
        if (webView == null)
            return;
        webView.SetVisibility(false);
        webView.DestroyView();
        KorvaEngine.Object.Destroy(webView.gameObject);
        webView = null;
    }

    public void OnDestroy() { DestroyView(); }

    internal void OnPageStarted() { Debug.Log(A.WebEventLog); }
    internal void OnPageLoaded() { Debug.Log(A.WebEventLog); }
    internal void OnPageFailed() { Debug.Log(A.WebEventLog); }
}
