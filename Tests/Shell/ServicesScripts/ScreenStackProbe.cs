using System;
using System.Collections;
using KorvaEngine;

// A level script that builds a UI root with its camera, lets the
// configuration service start, then walks the screen stack through full
// screens, popups, toasts, the transition and input blockers, a notice and a
// scene change, printing what each step leaves, and sets the sound volumes
// (or, on a second run, prints the ones the first run kept). The open screen
// stays up for the run's last frame.
public class ScreenStackProbe : MonoBehaviour
{
    static void Say(string text) { Console.WriteLine("ScreenStackProbe: " + text); }

    static string Z(GameObject go) { return go == null ? "none" : go.transform.localPosition.z.ToString("0"); }

    void Awake()
    {
        ProbeUI.MakeRoot();
        GameConfig config = GameConfig.Instance;
        Say("config " + (config != null));
    }

    void Start() { StartCoroutine(Run()); }

    IEnumerator Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            yield return null;
    }

    IEnumerator Run()
    {
        yield return StartCoroutine(Frames(3));
        if (PlayerPrefs.HasKey(ProtocolNames.Prefs.MusicOn))
            Say("kept volumes " + SoundSettings.GetMusicVolume().ToString("0.00") + " " + SoundSettings.GetEffectVolume().ToString("0.00"));
        else
        {
            Say("first volumes " + SoundSettings.GetMusicVolume().ToString("0.00") + " " + SoundSettings.GetEffectVolume().ToString("0.00"));
            SoundSettings.Instance().SetMusicVolume(0.25f);
            SoundSettings.Instance().SetEffectVolume(0.5f);
        }
        string music = SoundSettings.Instance().musicSource != null ? SoundSettings.Instance().musicSource.name : "none";
        Say("music source " + music);

        // The text table of the profile's locale, loaded at start, and its word list.
        Say("text " + TextTable.Instance().Get("greeting") + " missing " + (TextTable.Instance().Get("nothing") == null) +
            " masked " + TextTable.Filter().Mask("a bad, badder day"));

        // A delayed call runs on a later frame, not inside the call.
        int asked = Time.frameCount, ran = -1;
        GameConfig.Instance.Delay(() => ran = Time.frameCount);
        GameConfig.Instance.Delay(null);
        Say("delay at once " + (ran != -1));
        yield return null;
        yield return null;
        Say("delay later " + (ran > asked));

        ScreenStack stack = ScreenStack.Instance();
        Say("camera near " + stack.uiCamera.GetComponent<Camera>().nearClipPlane.ToString("0.0") + " far " +
            stack.uiCamera.GetComponent<Camera>().farClipPlane.ToString("0.0") + " multi-touch " + stack.uiCamera.multiTouch);
        GameObject main = null, again = null, detail = null;
        stack.OpenWithCallback("Main", s => main = s);
        Say("main opened at once " + (main != null));
        stack.OpenWithCallback("Main", s => again = s);
        Say("main again same " + (again == main) + " depth " + stack.screens.Count);
        stack.OpenWithCallback("Game/Detail", s => detail = s);
        Say("detail " + (detail != null ? detail.name : "none") + " depth " + stack.screens.Count + " main z " + Z(main) + " detail z " + Z(detail));
        Transform button = detail.transform.FindChild("Button");
        GameObject back = stack.Back(button.gameObject);
        Say("back to " + (back != null ? back.name : "none") + " depth " + stack.screens.Count + " main z " + Z(main) + " detail gone " + (detail == null));
        GameObject stay = stack.Back(main);
        Say("back from the last " + (stay != null ? stay.name : "none") + " depth " + stack.screens.Count);
        bool missingNone = false;
        stack.OpenWithCallback("Nope", s => missingNone = s == null);
        Say("missing screen called back with none " + missingNone + " depth " + stack.screens.Count);
        bool missingPopupNone = false;
        stack.OpenAtDepth("NopePopup", -700, p => missingPopupNone = p == null);
        Say("missing popup called back with none " + missingPopupNone + " queue " + stack.popupQueue.Count);

        GameObject dialog = (GameObject)Resources.Load(ScreenStack.ScreenFolder + "Common/Dialog");
        dialog.AddComponent<PopupPanel>();
        GameObject first = null, second = null;
        stack.OpenAtDepth("Common/Dialog", -700, p => first = p);
        stack.OpenAtDepth("Common/Dialog", -800, p => second = p);
        Say("popups " + Z(first) + " " + Z(second) + " queue " + stack.popupQueue.Count + " background " +
            (first.transform.FindChild("ModalBackground") != null));
        stack.ClosePopup(main);
        Say("close from outside queue " + stack.popupQueue.Count);
        stack.ClosePopup(first);
        yield return null;
        Say("after close " + (first == null) + " second " + Z(second) + " queue " + stack.popupQueue.Count);
        stack.ClosePopup(second);

        GameObject toastA = null, toastB = null;
        stack.ShowToast(t => toastA = t);
        stack.ShowToast(t => toastB = t);
        Say("toasts " + Z(toastA) + " " + toastA.activeSelf + " " + toastB.activeSelf);
        stack.ToastDone(toastB);
        stack.ToastDone(toastA);
        yield return null;
        Say("toast done " + (toastA == null) + " next active " + toastB.activeSelf + " queue " + stack.toastQueue.Count);
        stack.ToastDone(toastB);

        stack.CloseTop(main);
        Say("transition " + stack.animating + " blocker " + Z(stack.transitionBlocker));
        stack.ShowTopOnly(gameObject);
        yield return null;
        Say("transition ended " + !stack.animating + " blocker gone " + (stack.transitionBlocker == null));
        // A screen left while the transition it was to end still runs (a
        // battle left before its start was answered) takes the transition
        // and its blocker with it.
        GameObject leaving = null;
        stack.OpenWithCallback("Game/Detail", s => leaving = s);
        stack.CloseTop(leaving);
        bool wasRunning = stack.animating && stack.transitionBlocker != null;
        stack.Back(leaving);
        yield return null;
        Say("left mid-transition " + wasRunning + " ended " + !stack.animating + " blocker gone " + (stack.transitionBlocker == null) +
            " depth " + stack.screens.Count);
        stack.SetInputBlocker(false);
        GameObject blocker = stack.inputBlocker;
        Say("input blocker " + Z(blocker));
        stack.SetInputBlocker(true);
        yield return null;
        Say("input blocker gone " + (blocker == null));

        GameObject notice = null, secondNotice = null;
        bool secondCalled = false;
        stack.OpenNotice("Common/Dialog", n => notice = n);
        stack.OpenNotice("Common/Dialog", n => { secondNotice = n; secondCalled = true; });
        Say("notice " + Z(notice) + " second " + (secondCalled && secondNotice == null) + " blocker " + (stack.inputBlocker == null));
        stack.CloseNotice(notice);

        stack.BeginSceneChange();
        GameObject refused = main;
        stack.OpenWithCallback("Game/Detail", s => refused = s);
        GameObject backBusy = stack.Back(main);
        Say("busy open " + (refused == null) + " back " + (backBusy == null));
        stack.EndSceneChange();
        Say("after scene change depth " + stack.screens.Count + " top " + (stack.Top() != null ? stack.Top().name : "none"));

        // Loaded textures reach their widget; anything else clears it.
        UITextureWidget picture = new GameObject("Picture").AddComponent<UITextureWidget>();
        TextureApply apply = new TextureApply();
        apply.widget = picture;
        apply.recordId = "42";
        apply.path = "UIText/PixelFontSheet";
        apply.log = TextureApply.FailureLog.WarningWhenLoadedNone;
        AssetLoader.Instance().LoadAsync(apply.path, apply.Callback());
        Say("texture set " + (picture.GetTexture() != null));
        apply.path = "English";
        AssetLoader.Instance().LoadAsync(apply.path, apply.Callback());
        Say("text asset clears " + (picture.GetTexture() == null));
        apply.path = "Textures/NoSuchIcon";
        AssetLoader.Instance().LoadAsync(apply.path, apply.Callback());

        // The item detail panels' pictures and the calendar's card entry, with
        // a console to read their failure lines from: the panels name their
        // record by its own key member when the picture shows nothing; the
        // entry shows its picture and writes the path only when nothing loaded.
        DebugConsole console = new GameObject("Probe Console").AddComponent<DebugConsole>();
        console.label = new GameObject("Probe Console Label").AddComponent<UITextWidget>();
        CardInfoPanel cardPanel = new GameObject("Card Panel").AddComponent<CardInfoPanel>();
        cardPanel.picture = new GameObject("Card Picture").AddComponent<UITextureWidget>();
        GearInfoPanel gearPanel = new GameObject("Gear Panel").AddComponent<GearInfoPanel>();
        gearPanel.picture = new GameObject("Gear Picture").AddComponent<UITextureWidget>();
        GameJson.JsonData cardRecord = GameJson.JsonText.Parse("{\"" + ProtocolNames.CardTemplate.Key + "\":\"101\"}");
        GameJson.JsonData gearRecord = GameJson.JsonText.Parse("{\"" + ProtocolNames.CardTemplate.Key + "\":\"9\",\"" +
                                                              ProtocolNames.RuneTemplate.Key + "\":\"7\"}");
        AssetLoader.Instance().LoadAsync("UIText/PixelFontSheet", cardPanel.PictureApply(cardRecord, "UIText/PixelFontSheet"));
        bool cardShown = cardPanel.picture.GetTexture() != null;
        // The second of two loads on one picture wins, also when it brings no texture.
        AssetLoader.Instance().LoadAsync("English", cardPanel.PictureApply(cardRecord, "English"));
        AssetLoader.Instance().LoadAsync("English", gearPanel.PictureApply(gearRecord, "English"));
        UITextureWidget entryPicture = new GameObject("Entry Picture").AddComponent<UITextureWidget>();
        entryPicture.gameObject.SetActive(false);
        AssetLoader.Instance().LoadAsync("English", CardStarsView.PictureApply(entryPicture, null, "English"));
        bool entryShown = entryPicture.gameObject.activeSelf;
        AssetLoader.Instance().LoadAsync("Textures/NoSuchIcon", CardStarsView.PictureApply(entryPicture, null, "Textures/NoSuchIcon"));
        console.Flush();
        string consoleText = console.label.Text;
        Say("item panels card shown " + cardShown + " then " + (cardPanel.picture.GetTexture() != null) +
            " card line " + consoleText.Contains(TextureApply.FailurePrefix + "101" + TextureApply.FailureSuffix) +
            " gear line " + consoleText.Contains(TextureApply.FailurePrefix + "7" + TextureApply.FailureSuffix) +
            " lines " + (consoleText.Split('\n').Length - 1));
        Say("record entry shown " + entryShown + " line for a text asset " + consoleText.Contains(TextureApply.MissingIconPrefix + "English") +
            " line for nothing " + consoleText.Contains(TextureApply.MissingIconPrefix + "Textures/NoSuchIcon"));
        // The reward table's card and item entries load their pictures with
        // one callback: a texture shows; a picture that shows nothing writes
        // the pictures' shared line with the entry's identifier, for either kind.
        console.Flush();
        console.label.SetText("");
        RewardTableItem tableItem = new GameObject("Reward Table Item").AddComponent<RewardTableItem>();
        tableItem.iconWidget = new GameObject("Reward Table Icon").AddComponent<UITextureWidget>();
        tableItem.entry = GameJson.JsonText.Parse("{\"" + ProtocolNames.Rewards.TableId + "\":\"313\"}");
        AssetLoader.Instance().LoadAsync("UIText/PixelFontSheet", tableItem.PictureApply("UIText/PixelFontSheet"));
        bool tableShown = tableItem.iconWidget.GetTexture() != null;
        console.Flush();
        string tableLinesAfterTexture = console.label.Text;
        tableItem.Setup(GameJson.JsonText.Parse("{\"" + ProtocolNames.Rewards.TableKind + "\":\"" + ProtocolNames.Rewards.TableKindCard +
                                                "\",\"" + ProtocolNames.Rewards.TableId + "\":\"990001\"}"), 0, "list", null);
        tableItem.Setup(GameJson.JsonText.Parse("{\"" + ProtocolNames.Rewards.TableKind + "\":\"" + ProtocolNames.Rewards.TableKindItem +
                                                "\",\"" + ProtocolNames.Rewards.TableId + "\":\"990002\"}"), 1, "list", null);
        // The goods entry's picture writes the same line with its card id.
        PointCardShopEntry goods = new GameObject("Goods Entry").AddComponent<PointCardShopEntry>();
        goods.cardPicture = new GameObject("Goods Picture").AddComponent<UITextureWidget>();
        goods.Init(GameJson.JsonText.Parse("{\"" + ProtocolNames.Shops.PointCard + "\":\"990003\"}"), null, 0);
        console.Flush();
        string tableText = console.label.Text;
        Say("reward table picture shown " + tableShown + " silent " + !tableLinesAfterTexture.Contains(TextureApply.FailurePrefix) +
            " then " + (tableItem.iconWidget.GetTexture() != null) +
            " card line " + tableText.Contains(TextureApply.FailurePrefix + "990001" + TextureApply.FailureSuffix) +
            " item line " + tableText.Contains(TextureApply.FailurePrefix + "990002" + TextureApply.FailureSuffix) +
            " goods line " + tableText.Contains(TextureApply.FailurePrefix + "990003" + TextureApply.FailureSuffix));
        Destroy(console.gameObject);

        // The record views' and the shop entry's pictures: a texture shows on
        // the widget taken at the load's start, a later load of anything else
        // clears it.
        string[] viewNames = { "album", "achievement", "shop entry" };
        Func<UIWidget, string, AssetCallback>[] viewLoads = { PictureLoad.Apply, AchievementEntry.IconApply, CardShopEntryView.PictureApply };
        string viewsSeen = "";
        for (int i = 0; i < viewLoads.Length; ++i)
        {
            UITextureWidget viewPicture = new GameObject("View Picture").AddComponent<UITextureWidget>();
            AssetLoader.Instance().LoadAsync("UIText/PixelFontSheet", viewLoads[i](viewPicture, "UIText/PixelFontSheet"));
            bool shown = viewPicture.GetTexture() != null;
            AssetLoader.Instance().LoadAsync("English", viewLoads[i](viewPicture, "English"));
            viewsSeen += " " + viewNames[i] + " " + shown + " " + (viewPicture.GetTexture() == null) + ";";
        }
        Say("record views" + viewsSeen);

        // Three placeholder rows under a container, then one relayout.
        GameObject list = new GameObject("List");
        AssetLoader.Instance().LoadAsync(ScreenStack.ScreenFolder + "Main",
                                         PrefabPlacement.PlaceholderRows(list.transform, 3, null));
        int atDepth = 0;
        for (int i = 0; i < list.transform.childCount; ++i)
            if (list.transform.GetChild(i).localPosition.z == PrefabPlacement.PlaceholderZ)
                ++atDepth;
        Say("placeholder rows " + list.transform.childCount + " at depth " + atDepth);
        GameObject flash = null;
        AssetLoader.Instance().LoadAsync(ScreenStack.ScreenFolder + "Main",
                                         PrefabPlacement.TimedFlash(list.transform, "Main", f => flash = f));
        Say("flash " + (flash != null ? flash.name + " z " + Z(flash) + " scale " + flash.transform.localScale.x.ToString("0") : "none"));
        // A texture at the flash's path is no prefab: nothing is copied or kept.
        int textures = KorvaEngine.Object.FindObjectsOfTypeAll(typeof(Texture2D)).Length;
        GameObject notFlash = null;
        AssetLoader.Instance().LoadAsync("UIText/PixelFontSheet", PrefabPlacement.TimedFlash(list.transform, "UIText/PixelFontSheet", f => notFlash = f));
        Say("flash of a texture " + (notFlash != null) + " copies " + (KorvaEngine.Object.FindObjectsOfTypeAll(typeof(Texture2D)).Length - textures));

        // The toolkit's real-time loop runs on while game time stands still.
        float realSteps = 0f;
        int realCalls = 0;
        UpdateManager.RegisterRealTime(this, 0, dt => { realSteps += dt; ++realCalls; });
        Time.timeScale = 0f;
        float gameTime = Time.time;
        float started = Time.realtimeSinceStartup;
        while (Time.realtimeSinceStartup - started < 0.2f)
            yield return null;
        Say("real-time loop at time scale 0 ran " + (realCalls > 3) + " stepped " + (realSteps > 0.1f) +
            " game time still " + (Time.time == gameTime));
        Time.timeScale = 1f;

        // The effect button's placement: under the screens' UI camera, at its origin.
        GameObject sample = new GameObject("SampleEffect");
        Effect placed = sample.AddComponent<Effect>();
        sample.transform.localPosition = new Vector3(5f, 6f, 7f);
        TestEffect.Place(placed);
        Say("test effect under camera " + (sample.transform.parent == stack.uiCamera.transform) + " at " +
            sample.transform.localPosition.ToString("0"));

        // A rich-text label in a scroll area, reset to the end after its rebuild.
        GameObject scroller = new GameObject("Scroller");
        UIScrollArea area = scroller.AddComponent<UIScrollArea>();
        area.restAnchor = new Vector2(0.5f, 0.5f);
        GameObject rich = new GameObject("RichLabel");
        rich.transform.parent = scroller.transform;
        UIRichTextLabel richLabel = rich.AddComponent<UIRichTextLabel>();
        richLabel.scrollReset = UIRichTextLabel.ScrollResetMode.ToEnd;
        richLabel.Text = "line";
        yield return null;
        yield return null;
        Say("rich label reset to " + area.restAnchor.ToString("0"));
        Say("done");
    }
}
