using System;
using System.Collections.Generic;
using KorvaEngine;

// Options handed with the open and reveal messages; a screen may change them.
public class ScreenOptions
{
    public bool animate;
    public bool localize = true;
}

// The base of every popup prefab's component: its choice callback and the
// depth it was opened at.
public class PopupPanel : MonoBehaviour
{
    public ChoiceCallback choiceCallback;
    public int depth;

    public void SetChoiceCallback(ChoiceCallback callback) { choiceCallback = callback; }

    public virtual void OnBackKey(bool flag)
    {
        ScreenStack.Instance().ClosePopup(gameObject);
        if (choiceCallback != null)
        {
            ChoiceCallback callback = choiceCallback;
            choiceCallback = null;
            callback(0);
        }
    }

    public virtual void Activate() { }

    public virtual void SetVisible(bool visible) { }
}

// The game's navigation: every full screen, popup, notice, toast and input
// blocker is a prefab instance under the UI camera, and only this service
// opens, reveals, hides and closes them. Open full screens form a stack (the
// top shown, the others moved far away), popups a queue (the front shown),
// with one notice slot, a queue of toasts, a transition blocker while a
// screen animates in and a busy state during scene changes.
public class ScreenStack
{
    public const string ScreenFolder = ProtocolNames.ContentPaths.ScreenFolder;
    public const string SecondRootTag = ProtocolNames.ContentPaths.UIRootTag;
    public const string OpenMessage = "OnScreenOpen";
    public const string RevealMessage = "OnScreenReveal";
    public const string CloseMessage = "OnClose";
    public const string TransitionBlockerPath = ScreenFolder + ProtocolNames.ContentResources.TransitionBlocker;
    public const string ModalBackgroundPath = ScreenFolder + ProtocolNames.ContentResources.ModalBackground;
    public const string ToastPath = ScreenFolder + ProtocolNames.ContentResources.Toast;
    public const string ExitPopupPath = ProtocolNames.ContentResources.ExitPopup;
    public const string ExitTextKey = ProtocolNames.TextKeys.ExitQuestion;
    public const string SnappedFontName = ProtocolNames.Objects.GameFont;
    public const float HiddenZ = 100000f;
    public const float OverlayZ = -500f;
    public const float ToastZ = -600f;
    public const float NoticeZ = -1000f;
    public const float TransitionZ = -1100f;
    public const float InputBlockerZ = -1295f;
    public const int ExitPopupDepth = -1300;
    public const string BusyWarning = "ScreenStack: busy with a scene change; refused: ";

    static ScreenStack instance;

    public UIScreenScaler uiRoot;
    public UIScreenScaler taggedRoot;
    public UICamera uiCamera;
    public Dictionary<string, GameObject> screensByName = new Dictionary<string, GameObject>();
    public List<GameObject> screens = new List<GameObject>();
    public GameObject noticeObject;
    public GameObject inputBlocker;
    public Queue<GameObject> popupQueue = new Queue<GameObject>();
    public Queue<GameObject> toastQueue = new Queue<GameObject>();
    public GameObject transitionBlocker;
    public GameObject exitPopup;
    public bool animating;
    public bool busy;
    // The screens whose prefab is still loading, by name, each with the
    // callbacks of the opens that came while it loaded: a second open of a
    // loading screen joins the first instead of placing a second copy
    // under the same name.
    readonly Dictionary<string, List<ScreenCallback>> loading = new Dictionary<string, List<ScreenCallback>>();

    // The answer to a screen's own request: the screen shows again (its wait
    // comes down); true when the screen is still there and the answer
    // succeeded.
    internal static bool Answered(MonoBehaviour screen, Response answer)
    {
        if (screen == null)
            return false;
        Instance().ShowTopOnly(screen.gameObject);
        return Response.Succeeded(answer);
    }

    // As Answered, for a list screen: a successful answer's data is logged
    // to the debug console and handed back.
    internal static bool AnsweredData(MonoBehaviour screen, Response answer, out GameJson.JsonData data)
    {
        data = null;
        if (!Answered(screen, answer))
            return false;
        data = answer.GetData();
        DebugConsole.Log(data != null ? GameJson.JsonText.Write(data) : "");
        return true;
    }

    // As Answered; a failed answer also takes the screen back.
    internal static bool AnsweredOrBack(MonoBehaviour screen, Response answer)
    {
        if (screen == null)
            return false;
        if (Answered(screen, answer))
            return true;
        Instance().Back(screen.gameObject);
        return false;
    }

    public static ScreenStack Instance()
    {
        if (instance == null)
        {
            instance = new ScreenStack();
            instance.Init();
        }
        return instance;
    }

    // A Back or removal the stack refuses goes to the engine log as well:
    // on the debug console alone a Back that leaves nothing looks like a
    // button whose touch never arrived.
    static void Warn(string text)
    {
        DebugConsole.LogTimed("ScreenStack: " + text);
        Debug.LogWarning("ScreenStack: " + text);
    }

    // A prefab the stack cannot place: the line goes to the engine log as
    // well as to the debug console, which a build may show nowhere, so that
    // a button whose screen is missing is never a silent one.
    static void NoPrefab(string line)
    {
        DebugConsole.LogTimedAlt(line);
        Debug.LogWarning(line);
    }

    bool Refused(string what)
    {
        if (!busy)
            return false;
        DebugConsole.LogTimed(BusyWarning + what);
        return true;
    }

    // The last non-empty segment of the path, split at both slashes.
    public static string NameOf(string path)
    {
        string[] parts = (path ?? "").Split(new char[] { '/', '\\' }, StringSplitOptions.RemoveEmptyEntries);
        return parts.Length > 0 ? parts[parts.Length - 1] : "";
    }

    public void Init()
    {
        uiRoot = null;
        taggedRoot = null;
        uiCamera = null;
        foreach (KorvaEngine.Object found in KorvaEngine.Object.FindObjectsOfType(typeof(UIScreenScaler)))
        {
            UIScreenScaler root = (UIScreenScaler)found;
            if (root.tag == SecondRootTag)
                taggedRoot = root;
            else
            {
                if (uiRoot != null)
                    Warn("a second UI root; the later one is used");
                uiRoot = root;
            }
        }
        if (uiRoot == null)
        {
            Warn("no UI root in the scene");
            return;
        }
        uiCamera = uiRoot.GetComponentInChildren<UICamera>();
        if (uiCamera == null)
        {
            Warn("no UI camera under the UI root");
            return;
        }
        Camera camera = uiCamera.GetComponent<Camera>();
        if (camera != null)
        {
            camera.nearClipPlane = -7f;
            camera.farClipPlane = 0.5f;
        }
        foreach (KorvaEngine.Object found in KorvaEngine.Object.FindObjectsOfType(typeof(UICamera)))
        {
            ((UICamera)found).multiTouch = false;
            DebugConsole.Log("ScreenStack: single touch on " + found.name);
        }
        screensByName.Clear();
        screens.Clear();
        Transform parent = uiCamera.transform;
        List<GameObject> children = new List<GameObject>();
        for (int i = 0; i < parent.childCount; ++i)
            children.Add(parent.GetChild(i).gameObject);
        for (int i = 0; i < children.Count; ++i)
        {
            if (i == 0)
            {
                screensByName[children[i].name] = children[i];
                screens.Add(children[i]);
            }
            else
            {
                DebugConsole.Log("ScreenStack: scene " + Application.loadedLevelName + " brought the extra screen " + children[i].name);
                KorvaEngine.Object.DestroyImmediate(children[i]);
            }
        }
        ActivateTop();
    }

    public bool IsBusy() { return busy; }

    public GameObject First() { return screens.Count > 0 ? screens[0] : null; }

    public GameObject Top() { return screens.Count > 0 ? screens[screens.Count - 1] : null; }

    bool InsideTop(GameObject sender)
    {
        GameObject top = Top();
        return sender != null && top != null && sender.transform.IsChildOf(top.transform);
    }

    // A copy of the prefab under the UI camera, at the depth z, as every
    // screen, popup and notice of the stack stands: the UI root above the
    // camera scales the screen's pixels to the camera's units. (Public for
    // the screens a caller drives itself, without the stack's opening.)
    public GameObject Place(KorvaEngine.Object prefab, string name, float z)
    {
        GameObject instance = KorvaEngine.Object.Instantiate(prefab) as GameObject;
        if (instance == null)
            return null;
        Transform t = instance.transform;
        t.parent = uiCamera != null ? uiCamera.transform : null;
        t.localScale = Vector3.one;
        t.localPosition = new Vector3(0f, 0f, z);
        t.localEulerAngles = Vector3.zero;
        instance.name = name;
        return instance;
    }

    public void Open(string path) { OpenWithCallback(path, null); }

    public void OpenWithCallback(string path, ScreenCallback callback)
    {
        if (Refused("open " + path))
        {
            if (callback != null)
                callback(null);
            return;
        }
        string name = NameOf(path);
        GameObject open;
        if (screensByName.TryGetValue(name, out open) && open != null)
        {
            DebugConsole.Log("ScreenStack: the screen " + name + " is open already");
            if (callback != null)
                callback(open);
            return;
        }
        List<ScreenCallback> waiting;
        if (loading.TryGetValue(name, out waiting))
        {
            string line = "ScreenStack: the screen " + name + " is loading already; this open joins it";
            DebugConsole.Log(line);
            Debug.Log(line);
            waiting.Add(callback);
            return;
        }
        waiting = new List<ScreenCallback>();
        waiting.Add(callback);
        loading[name] = waiting;
        AssetLoader.Instance().LoadAsync(ScreenFolder + path, prefab => {
            // A scene change in between dropped the opens that waited on
            // this load; the load's own open still places its screen.
            List<ScreenCallback> joined;
            if (loading.TryGetValue(name, out joined) && joined == waiting)
                loading.Remove(name);
            else
                joined = new List<ScreenCallback> { callback };
            if (prefab == null)
            {
                NoPrefab("ScreenStack: no screen prefab " + path);
                CallAll(joined, null);
                return;
            }
            GameObject screen = Place(prefab, name, 0f);
            if (screen == null)
            {
                NoPrefab("ScreenStack: " + path + " is no screen prefab");
                CallAll(joined, null);
                return;
            }
            screensByName[name] = screen;
            screens.Add(screen);
            ActivateTop();
            CallAll(joined, screen);
        });
    }

    static void CallAll(List<ScreenCallback> callbacks, GameObject screen)
    {
        foreach (ScreenCallback c in callbacks)
            if (c != null)
                c(screen);
    }

    void ActivateTop()
    {
        GameObject top = Top();
        if (top == null)
            return;
        ScreenOptions options = new ScreenOptions();
        top.SendMessage(OpenMessage, options, SendMessageOptions.DontRequireReceiver);
        // A screen that left while it opened (its request failed at once and
        // it went back) starts no transition: no answer would end it, and its
        // blocker would hold the taps of every later screen.
        if (Top() != top)
            return;
        if (options.localize && GameConfig.GetLocale() != GameConfig.DefaultLocale)
            foreach (Component c in top.GetComponentsInChildren(typeof(UITextWidget)))
            {
                UITextWidget label = (UITextWidget)c;
                if (label.Font != null && label.Font.name == SnappedFontName)
                    label.SnapToPixels();
            }
        if (!options.animate)
        {
            ShowOnlyTop();
            return;
        }
        if (screens.Count > 1)
            HideScreen(top);
        StartTransition();
    }

    void ShowOnlyTop()
    {
        for (int i = 0; i + 1 < screens.Count; ++i)
            HideScreen(screens[i]);
        ShowScreen(Top());
    }

    void Reveal(GameObject screen)
    {
        ScreenOptions options = new ScreenOptions();
        ShowScreen(screen);
        screen.SendMessage(RevealMessage, options, SendMessageOptions.DontRequireReceiver);
        if (options.animate)
            StartTransition();
    }

    public void HideScreen(GameObject screen)
    {
        if (screen != null)
            screen.transform.localPosition = new Vector3(0f, 0f, HiddenZ);
    }

    public void ShowScreen(GameObject screen)
    {
        if (screen != null)
            screen.transform.localPosition = Vector3.zero;
    }

    void StartTransition()
    {
        if (animating)
            return;
        animating = true;
        AssetLoader.Instance().LoadAsync(TransitionBlockerPath, prefab => {
            if (prefab != null && animating && transitionBlocker == null)
                transitionBlocker = Place(prefab, NameOf(TransitionBlockerPath), TransitionZ);
        });
    }

    public bool IsTransitionRunning() { return animating; }

    public void CloseTop(GameObject sender)
    {
        if (Refused("close top"))
            return;
        if (sender != null && !InsideTop(sender))
            Warn("CloseTop from outside the top screen");
        StartTransition();
    }

    public void ShowTopOnly(GameObject sender)
    {
        if (busy)
            return;
        if (InsideTop(sender))
            ShowOnlyTop();
        EndTransition();
    }

    void EndTransition()
    {
        if (!animating)
            return;
        animating = false;
        if (transitionBlocker != null)
            KorvaEngine.Object.Destroy(transitionBlocker);
        transitionBlocker = null;
    }

    public GameObject Back(GameObject sender)
    {
        if (Refused("back"))
            return null;
        if (screens.Count > 1 && InsideTop(sender))
        {
            RemoveScreen(Top());
            GameObject top = Top();
            Reveal(top);
            return top;
        }
        if (screens.Count == 1 && InsideTop(sender))
            Warn("the last screen cannot be left");
        else
            Warn("Back from outside the top screen");
        return null;
    }

    public void RemoveScreen(GameObject screen)
    {
        if (Refused("remove"))
            return;
        GameObject registered;
        if (screen != null && screensByName.TryGetValue(screen.name, out registered))
        {
            // The top screen ends its own transition once its content is in
            // (a battle when its start is answered); removed before that, it
            // never would, and the stack would stay blocked for good.
            if (registered == Top())
                EndTransition();
            screensByName.Remove(screen.name);
            screens.Remove(registered);
            KorvaEngine.Object.DestroyImmediate(registered);
        }
        else
            Warn("RemoveScreen of a screen that is not open");
    }

    public GameObject BackTo(string path)
    {
        if (Refused("back to " + path))
            return null;
        if (screens.Count <= 1)
        {
            Warn("the last screen cannot be left");
            return null;
        }
        string name = NameOf(path);
        if (!screensByName.ContainsKey(name))
        {
            Warn("BackTo a screen that is not open: " + name);
            return null;
        }
        while (Top() != null && Top().name != name)
            RemoveScreen(Top());
        Reveal(Top());
        return Top();
    }

    public void BackToFirst()
    {
        if (Refused("back to first"))
            return;
        while (screens.Count > 1)
            RemoveScreen(Top());
        if (Top() != null)
            Reveal(Top());
    }

    public bool IsTop(string path) { return Top() != null && Top().name == NameOf(path); }

    public bool IsFirst(string path) { return First() != null && First().name == NameOf(path); }

    public void OpenOverlay(string path, ScreenCallback callback) { OpenAtDepth(path, (int)OverlayZ, callback); }

    // A popup that cannot be placed reaches the callback as none and joins
    // no queue.
    public void OpenAtDepth(string path, int depth, ScreenCallback callback)
    {
        OpenPopup(path, depth, popup => {
            if (popup == null)
            {
                if (callback != null)
                    callback(null);
                return;
            }
            PopupPanel panel = popup.GetComponent<PopupPanel>();
            if (popupQueue.Count > 0)
            {
                if (panel != null)
                    panel.SetVisible(false);
                popup.transform.localPosition = new Vector3(0f, 0f, HiddenZ);
            }
            else if (panel != null)
                panel.SetVisible(true);
            popupQueue.Enqueue(popup);
            if (callback != null)
                callback(popup);
        });
    }

    public void OpenPopup(string path, int depth, ScreenCallback onLoaded)
    {
        if (Refused("popup " + path))
        {
            onLoaded(null);
            return;
        }
        AssetLoader.Instance().LoadAsync(ScreenFolder + path, prefab => {
            GameObject popup = prefab != null ? Place(prefab, NameOf(path), depth) : null;
            if (popup == null)
            {
                NoPrefab("ScreenStack: no popup prefab " + path);
                onLoaded(null);
                return;
            }
            AddModalBackground(popup.transform);
            PopupPanel panel = popup.GetComponent<PopupPanel>();
            if (panel != null)
                panel.depth = depth;
            onLoaded(popup);
        });
    }

    static GameObject AddModalBackground(Transform parent)
    {
        KorvaEngine.Object prefab = Resources.Load(ModalBackgroundPath);
        GameObject background = prefab != null ? KorvaEngine.Object.Instantiate(prefab) as GameObject : null;
        if (background == null)
            return null;
        background.name = NameOf(ModalBackgroundPath);
        background.transform.parent = parent;
        background.transform.localPosition = Vector3.zero;
        background.transform.localScale = Vector3.one;
        return background;
    }

    public void ClosePopup(GameObject sender)
    {
        if (Refused("close popup"))
            return;
        if (exitPopup != null && sender != null && sender.transform.IsChildOf(exitPopup.transform))
        {
            KorvaEngine.Object.Destroy(exitPopup);
            exitPopup = null;
            return;
        }
        if (popupQueue.Count == 0)
            return;
        GameObject front = popupQueue.Peek();
        if (sender == null || front == null || !sender.transform.IsChildOf(front.transform))
        {
            Warn("ClosePopup from outside the shown popup");
            return;
        }
        popupQueue.Dequeue();
        KorvaEngine.Object.Destroy(front);
        if (popupQueue.Count > 0)
        {
            GameObject next = popupQueue.Peek();
            PopupPanel panel = next.GetComponent<PopupPanel>();
            next.transform.localPosition = new Vector3(0f, 0f, panel != null ? panel.depth : 0);
            if (panel != null)
                panel.Activate();
        }
    }

    public bool IsPopupShown() { return popupQueue.Count > 0; }

    public void OpenNotice(string path, ScreenCallback callback)
    {
        if (Refused("notice " + path) || noticeObject != null)
        {
            callback(null);
            return;
        }
        SetInputBlocker(false);
        AssetLoader.Instance().LoadAsync(ScreenFolder + path, prefab => {
            GameObject notice = prefab != null ? Place(prefab, NameOf(path), NoticeZ) : null;
            if (notice == null)
                NoPrefab("ScreenStack: no notice prefab " + path);
            noticeObject = notice;
            SetInputBlocker(true);
            callback(notice);
        });
    }

    public void CloseNotice(GameObject notice)
    {
        if (Refused("close notice"))
            return;
        if (noticeObject != null && noticeObject == notice)
        {
            KorvaEngine.Object.Destroy(noticeObject);
            noticeObject = null;
        }
    }

    public void ShowToast(ScreenCallback callback)
    {
        AssetLoader.Instance().LoadAsync(ToastPath, prefab => {
            GameObject toast = prefab != null ? Place(prefab, NameOf(ToastPath), ToastZ) : null;
            if (toast == null)
            {
                NoPrefab("ScreenStack: no toast prefab");
                return;
            }
            toastQueue.Enqueue(toast);
            if (toastQueue.Count > 1)
                toast.SetActive(false);
            callback(toast);
        });
    }

    public void ToastDone(GameObject toast)
    {
        if (toastQueue.Count == 0 || toastQueue.Peek() != toast)
        {
            Warn("ToastDone of a toast that is not shown");
            return;
        }
        toastQueue.Dequeue();
        KorvaEngine.Object.Destroy(toast);
        // Off the screen now: a scripted run's taps may follow this line.
        Debug.Log(ProtocolNames.Popups.ToastGoneLine);
        if (toastQueue.Count > 0)
            toastQueue.Peek().SetActive(true);
    }

    public void SetInputBlocker(bool remove)
    {
        if (remove)
        {
            if (inputBlocker != null)
                KorvaEngine.Object.Destroy(inputBlocker);
            inputBlocker = null;
            return;
        }
        if (inputBlocker != null || uiCamera == null)
            return;
        inputBlocker = AddModalBackground(uiCamera.transform);
        if (inputBlocker != null)
            inputBlocker.transform.localPosition = new Vector3(0f, 0f, InputBlockerZ);
    }

    public void BeginSceneChange()
    {
        busy = true;
        screensByName.Clear();
        screens.Clear();
        loading.Clear();
        popupQueue.Clear();
        noticeObject = null;
        transitionBlocker = null;
        exitPopup = null;
    }

    public void EndSceneChange()
    {
        busy = false;
        Init();
    }

    public void HandleBackKey()
    {
        if (!Input.GetKeyDown(KeyCode.Escape) || backKeyTakenAt == Time.frameCount)
            return;
        OnBackKey();
    }

    // The press of the back key answered last, by the frame it went down
    // in (a key goes down at most once a frame): the stack's own answer or
    // that of a screen's own poll (the territory map's). Neither answers a
    // press taken already, whichever of the two saw the key first, so one
    // press does one thing and the next press is answered again.
    int backKeyTakenAt = -1;

    public void TakeBackKey() { backKeyTakenAt = Time.frameCount; }

    public bool BackKeyTaken() { return backKeyTakenAt == Time.frameCount; }

    // Whether a press of the back key now is the screen's own to answer: it
    // is the top screen, answers the key itself, and the stack would take
    // it back (no popup, exit question, guided sequence, notice, transition
    // or fight asks otherwise, and it is not the first screen).
    public bool LeavesBackKeyTo(GameObject screen)
    {
        return screen != null && screen == Top() && AnswersBackKeyItself(screen) && WouldGoBack(screen);
    }

    bool WouldGoBack(GameObject top)
    {
        return top != null && exitPopup == null && popupQueue.Count == 0 && GameFlow.Instance().IsIdle() && noticeObject == null &&
               !animating && top != First() && FightOf(top) == null;
    }

    // Whether the top screen answers the back key by its own poll, which
    // asks its own question before it goes back (the territory map's leave
    // question): the stack does not take that screen down itself.
    static bool AnswersBackKeyItself(GameObject top)
    {
        return top != null && top.GetComponent<TerritoryMapScreen>() != null;
    }

    static readonly string[] BackKeyForms = { ProtocolNames.Objects.BackKeyForm1, ProtocolNames.Objects.BackKeyForm2,
                                              ProtocolNames.Objects.BackKeyForm3, ProtocolNames.Objects.BackKeyForm4 };

    // On the login road the back key does nothing until one of its account
    // forms is open.
    public static bool BackKeyIgnored()
    {
        if (GameObject.Find(ProtocolNames.Objects.LoginObject) == null)
            return false;
        for (int i = 0; i < BackKeyForms.Length; ++i)
            if (GameObject.Find(BackKeyForms[i]) != null)
                return false;
        return true;
    }

    // The fight of the top screen, whose pause the exit question holds.
    internal static FightController FightOf(GameObject top)
    {
        return top != null ? top.GetComponentInChildren<FightController>() : null;
    }

    // One press of the back key: the exit question closes, else the shown
    // popup answers it, else the top screen goes back (or, when it answers
    // the key itself, is left to do so); a guided sequence, an open notice,
    // a transition, the first screen or a fight asks whether to leave the
    // game instead, the fight paused while the question is up. A press the
    // stack answers is taken for its frame, so the top screen's own poll
    // does not answer it too.
    public void OnBackKey()
    {
        Connector.ConnectorService connector = GameConfig.Instance != null ? GameConfig.Instance.GetConnector() as Connector.ConnectorService : null;
        if (connector != null)
            connector.HideToolbar();
        if (BackKeyIgnored())
            return;
        // The press that takes the exit question or a popup down is theirs:
        // the screen beneath, the front from now on, does not answer it too.
        if (exitPopup != null)
        {
            TakeBackKey();
            exitPopup.SendMessage(CloseMessage, SendMessageOptions.DontRequireReceiver);
            return;
        }
        if (popupQueue.Count > 0)
        {
            TakeBackKey();
            PopupPanel panel = popupQueue.Peek() != null ? popupQueue.Peek().GetComponent<PopupPanel>() : null;
            if (panel != null)
                panel.OnBackKey(true);
            return;
        }
        GameObject top = Top();
        FightController fight = FightOf(top);
        if (WouldGoBack(top))
        {
            if (AnswersBackKeyItself(top))
                return;
            TakeBackKey();
            Back(top);
            return;
        }
        TakeBackKey();
        if (busy || exitPopupRequested)
            return;
        FightPauseLock pause = fight != null ? fight.GetPauseLock() : null;
        if (pause != null)
            pause.Lock();
        exitPopupRequested = true;
        OpenPopup(ExitPopupPath, ExitPopupDepth, popup => {
            exitPopupRequested = false;
            if (popup != null)
                exitPopup = popup;
            PopupPanel panel = popup != null ? popup.GetComponent<PopupPanel>() : null;
            if (panel == null)
            {
                // No question to answer: the fight goes on.
                if (pause != null)
                    pause.Unlock();
                return;
            }
            panel.SetVisible(true);
            // The popup's label asks the exit question.
            TwoLabelPanel labels = panel as TwoLabelPanel;
            if (labels != null)
                labels.SetMessage(TextTable.Instance().Get(ExitTextKey) ?? ExitTextKey);
            panel.SetChoiceCallback(choice => {
                if (choice == 1)
                    Application.Quit();
                else if (pause != null)
                    pause.Unlock();
            });
        });
    }

    bool exitPopupRequested;
}

// Messages to every open screen through the UI root.
public static class Messaging
{
    public static void Broadcast(string message, object argument)
    {
        ScreenStack stack = ScreenStack.Instance();
        if (stack.busy)
        {
            DebugConsole.LogTimed(ScreenStack.BusyWarning + "broadcast " + message);
            return;
        }
        if (stack.uiRoot != null)
            stack.uiRoot.BroadcastMessage(message, argument, SendMessageOptions.DontRequireReceiver);
    }

    public static void Send(string message)
    {
        ScreenStack stack = ScreenStack.Instance();
        if (stack.busy)
        {
            DebugConsole.LogTimed(ScreenStack.BusyWarning + "send " + message);
            return;
        }
        if (stack.uiRoot != null)
            stack.uiRoot.BroadcastMessage(message, SendMessageOptions.DontRequireReceiver);
    }
}
