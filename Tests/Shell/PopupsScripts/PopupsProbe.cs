using System;
using System.Collections;
using System.Collections.Generic;
using System.Text;
using GameJson;
using KorvaEngine;

// Drives the game's popups in the running player on the content kit's start
// scene and logs what they show ("PopupsProbe <what>"). The "units" suite
// goes through the popups one behaviour at a time; the "peer" suite polls
// the game server's status, and runs a claim whose answer queues three
// notices and then a toast, with a screenshot of each window.
public class PopupsProbe : MonoBehaviour
{
    public string suite = "units";

    static void Log(string line) { Console.WriteLine("PopupsProbe " + line); }

    static string Flat(string text) { return (text ?? "(null)").Replace("\n", "|"); }

    void Start() { StartCoroutine(Run()); }

    IEnumerator Run()
    {
        // The configuration's start sequence loads the text table.
        for (int i = 0; i < 300 && TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) == null; ++i)
            yield return null;
        Log("ready texts " + (TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) != null) + " screen " +
            Screen.width + "x" + Screen.height);
        ScreenStack.Instance();
        FillTables();
        IEnumerator body = suite == "peer" ? PeerSuite() : suite == "bench" ? BenchSuite() : suite == "guide" ? GuideSuite() : UnitSuite();
        while (body.MoveNext())
            yield return body.Current;
        Log("done");
        Application.Quit();
    }

    // --- fixtures ---

    static void FillTables()
    {
        try
        {
            DataTable.Instance().Fill(JsonText.Parse(
                "[{\"key\": \"101\", \"name\": \"Flame Knight\", \"grade\": 5, \"type\": \"1\"}," +
                " {\"key\": \"102\", \"name\": \"Tide Mage\", \"grade\": 2, \"type\": \"2\"}]"));
            ItemTemplateTable.Instance().Fill(JsonText.Parse(
                "[{\"rune_key\": \"201\", \"rune_name\": \"Ember Rune\", \"grade\": 3, \"rune_type\": \"1\"}]"));
            PlayerSession.Instance().player = new PlayerData(JsonText.Parse(
                "{\"id\": \"p7\", \"name\": \"Aria\", \"level\": 12, \"kind\": 1, \"p03\": \"0\"}"));
            Log("tables cards " + PopupRecords.FindCard("101").name + " rune " + PopupRecords.FindRune("201").name +
                " player " + PopupRecords.PlayerName() + " level " + PopupRecords.PlayerLevel());
        }
        catch (Exception e)
        {
            Log("fixture failed " + e.Message);
        }
    }

    static List<GameObject> Queue() { return new List<GameObject>(ScreenStack.Instance().popupQueue); }

    static GameObject Front()
    {
        Queue<GameObject> q = ScreenStack.Instance().popupQueue;
        return q.Count > 0 ? q.Peek() : null;
    }

    // Closes every queued popup as a cancel (its callback hears 0).
    static void CloseAllPopups()
    {
        while (Front() != null)
        {
            PopupPanel panel = Front().GetComponent<PopupPanel>();
            if (panel != null)
                panel.OnBackKey(false);
            else
                ScreenStack.Instance().ClosePopup(Front());
        }
    }

    static string Z(GameObject o) { return o != null ? o.transform.localPosition.z.ToString("0") : "gone"; }

    static GameObject Open(string path, int depth)
    {
        GameObject opened = null;
        ScreenStack.Instance().OpenAtDepth(path, depth, p => opened = p);
        return opened;
    }

    // --- the units suite ---

    IEnumerator UnitSuite()
    {
        OverlayOrder();
        FrameContentByName();
        TypedCode();
        yield return null;
        OutcomeSections();
        IEnumerator buttons = OutcomeButtons();
        while (buttons.MoveNext())
            yield return buttons.Current;
        IEnumerator kinds = NoticeKindsTable();
        while (kinds.MoveNext())
            yield return kinds.Current;
        IEnumerator late = LateBackdrops();
        while (late.MoveNext())
            yield return late.Current;
        IEnumerator chain = Chaining();
        while (chain.MoveNext())
            yield return chain.Current;
        FollowUps();
        IEnumerator slide = Slide();
        while (slide.MoveNext())
            yield return slide.Current;
        IEnumerator panels = Panels();
        while (panels.MoveNext())
            yield return panels.Current;
        IEnumerator timers = Countdowns();
        while (timers.MoveNext())
            yield return timers.Current;
        IEnumerator toast = IdleToast();
        while (toast.MoveNext())
            yield return toast.Current;
        OptionMenus();
        MarqueeMessages();
        IEnumerator taps = SmallPopups();
        while (taps.MoveNext())
            yield return taps.Current;
        LiteOutcome();
        IEnumerator sequences = Sequences();
        while (sequences.MoveNext())
            yield return sequences.Current;
        IEnumerator details = DetailResults();
        while (details.MoveNext())
            yield return details.Current;
        IEnumerator titles = TitlesAndCaptions();
        while (titles.MoveNext())
            yield return titles.Current;
        IEnumerator dialogs = Dialogs();
        while (dialogs.MoveNext())
            yield return dialogs.Current;
        IEnumerator confirmations = Confirmations();
        while (confirmations.MoveNext())
            yield return confirmations.Current;
        IEnumerator console = ConsoleLayout();
        while (console.MoveNext())
            yield return console.Current;
        IEnumerator held = ConsoleHeldLines();
        while (held.MoveNext())
            yield return held.Current;
    }

    // The kit's console label lays its growing, trimmed text out a line at a
    // time, keeping the lines it laid out before: at every check the result
    // (text and size) is the one pass over the whole text gives, which a line
    // limit the text never reaches asks for. Lines that wrap, colour codes,
    // escaped line breaks and empty lines all pass through; between checks
    // the label lays out only the lines it has not seen.
    IEnumerator ConsoleLayout()
    {
        DebugConsole console = DebugConsole.Instance();
        UITextWidget label = console != null ? console.label : null;
        if (label == null)
        {
            Log("console layout: no console in the start scene");
            yield break;
        }
        string words = "the burst opens every queued notice in one call and each of them writes its lines here ";
        bool same = true, wrapped = false, trimmed = false;
        for (int i = 0; i < 130; ++i)
        {
            switch (i % 5)
            {
            case 0:
                DebugConsole.Log(words + words + i);
                break;
            case 1:
                DebugConsole.LogTimed("[ff4040]red[-] and [40ff40]green[-] " + i);
                break;
            case 2:
                DebugConsole.Log("escaped\\nbreak " + i);
                break;
            case 3:
                DebugConsole.LogTimedAlt("\n\nafter two empty lines " + i);
                break;
            default:
                DebugConsole.Log(i);
                break;
            }
            if (i % 37 != 36 && i != 129)
                continue;
            console.Flush();
            string byLines = label.GetLayoutText();
            Vector2 sizeByLines = label.GetUnitSize();
            label.SetMaxLines(1000000);
            string whole = label.GetLayoutText();
            Vector2 sizeWhole = label.GetUnitSize();
            label.SetMaxLines(0);
            if (!string.Equals(byLines, whole, StringComparison.Ordinal) || sizeByLines != sizeWhole)
            {
                same = false;
                Log("console layout differs after line " + i + ": " + sizeByLines + " " + sizeWhole);
            }
            wrapped = wrapped || whole.Split('\n').Length > label.Text.Split('\n').Length;
            trimmed = trimmed || !label.Text.Contains(words + words + "0\n");
            yield return null;
        }
        Log("console layout by lines equals one pass " + same + " wrapped " + wrapped + " trimmed " + trimmed);
    }

    // The kit's console holds what is appended and sets its label from the
    // held lines once: when asked while its window is hidden (a hidden
    // console leaves its label alone, frames later too), at the frame's end
    // while the window is shown. What the label then holds and how it lays
    // out is what setting and trimming the same lines one at a time gives (a
    // copy of the kit's label set so, line by line), through bursts from none
    // to more lines than the console keeps, wrapped lines, colour codes,
    // escaped and empty lines among them, and bursts of one display line
    // each, where the console keeps exactly the last 100 it held.
    IEnumerator ConsoleHeldLines()
    {
        DebugConsole console = DebugConsole.Instance();
        UITextWidget label = console != null ? console.label : null;
        if (label == null || console.panel == null)
        {
            Log("console held lines: no console in the start scene");
            yield break;
        }
        console.Flush();
        GameObject copy = (GameObject)Instantiate(label.gameObject);
        copy.transform.parent = label.transform.parent;
        copy.transform.localScale = label.transform.localScale;
        UITextWidget oneAtATime = copy.GetComponent<UITextWidget>();
        oneAtATime.SetText(label.Text);
        string words = "a burst of lines while the window is hidden sets the label once when it is asked to ";
        int[] bursts = { 1, 7, 0, 40, 99, 100, 101, 150, 100, 3, 2, 130, 5 };
        bool same = true, untouched = true;
        int n = 0;
        for (int b = 0; b < bursts.Length; ++b)
        {
            // The last three bursts are logged with the window shown.
            bool shown = b >= bursts.Length - 3;
            bool single = b == 5 || b == 7 || b == 8;
            console.panel.gameObject.SetActive(shown);
            string before = label.Text;
            for (int i = 0; i < bursts[b]; ++i, ++n)
            {
                string[] kinds = { words + words + n, "[ff4040]red[-] and [40ff40]green[-] " + n, "escaped\\nbreak " + n,
                                   "\n\nafter two empty lines " + n, n.ToString() };
                string line = "00:00:" + (n % 60).ToString("00") + ": " + (single ? "single " + n : kinds[n % kinds.Length]) + "\n";
                console.Append(line);
                oneAtATime.SetText(oneAtATime.Text + line);
                oneAtATime.SetText(DebugConsole.TrimToLines(oneAtATime.Text, oneAtATime.GetLayoutText(), DebugConsole.MaxLines));
            }
            untouched = untouched && ReferenceEquals(before, label.Text);
            yield return null;
            if (!shown)
            {
                untouched = untouched && ReferenceEquals(before, label.Text);
                console.Flush();
            }
            if (!string.Equals(label.Text, oneAtATime.Text, StringComparison.Ordinal) ||
                !string.Equals(label.GetLayoutText(), oneAtATime.GetLayoutText(), StringComparison.Ordinal) ||
                label.GetUnitSize() != oneAtATime.GetUnitSize())
            {
                same = false;
                Log("console held lines differ after burst " + b + " (" + bursts[b] + " lines): " +
                    label.Text.Length + " against " + oneAtATime.Text.Length);
            }
        }
        console.panel.gameObject.SetActive(false);
        Destroy(copy);
        Log("console held lines as appended one at a time " + same + " label untouched while held " + untouched +
            " kept " + label.GetLayoutText().Split(new char[] { '\n' }, StringSplitOptions.RemoveEmptyEntries).Length);
    }

    static IEnumerator WaitFor(Func<bool> condition, int frames)
    {
        for (int i = 0; i < frames && !condition(); ++i)
            yield return null;
    }

    // A tap on the widget's place through the UI camera (the engine's
    // raycast picks what it hits); the name of what the ray hits first.
    static IEnumerator TapOn(Transform widget, List<string> hits)
    {
        ScreenStack stack = ScreenStack.Instance();
        Camera camera = stack.uiCamera != null ? stack.uiCamera.GetComponent<Camera>() : null;
        if (camera == null || widget == null)
        {
            hits.Add("none");
            yield break;
        }
        Vector3 p = camera.WorldToScreenPoint(widget.position);
        RaycastHit hit;
        hits.Add(UICamera.CastPointerRay(p, out hit) ? hit.collider.gameObject.name : "nothing");
        IEnumerator tap = Tap(new Vector2(p.x, p.y));
        while (tap.MoveNext())
            yield return tap.Current;
    }

    static string LabelOf(GameObject o, string path)
    {
        Transform t = o != null ? o.transform.Find(path) : null;
        GameTextLabel label = t != null ? t.GetComponent<GameTextLabel>() : null;
        return label != null ? label.GetTextKey() + (label.formatArgs != null && label.formatArgs.Length > 0 ? "(" + string.Join("|", label.formatArgs) + ")" : "") : "-";
    }

    // The dialogs filled once they exist, each answered by a tap through the
    // UI camera: the item action dialogs asked by the script that holds
    // their callbacks, with their texts and the handler each choice reaches,
    // the message question, and the owner list from its two openers.
    IEnumerator Dialogs()
    {
        ScreenStack stack = ScreenStack.Instance();
        GameObject screen = new GameObject("Item Actions");
        ItemActionScreen actions = screen.AddComponent<ItemActionScreen>();
        actions.SetItem(new ItemData(JsonText.Parse("{\"" + ProtocolNames.Records.ItemId + "\": \"77\", \"" + ProtocolNames.Records.TemplateId + "\": \"201\"}")));
        yield return null;
        System.Action[] askers = { actions.OnUse, actions.OnDescribe, actions.OnSell, actions.OnDiscard };
        // Each dialog's answer button: the one-line popup's OK, the label
        // holder's yes (dialog 2) and no (dialog 4), the message popup's OK.
        string[] answers = { "OK", "Yes", "OK", "No" };
        for (int i = 0; i < 4; ++i)
        {
            actions.lastChoiceA = actions.lastChoiceB = actions.lastChoiceC = -1;
            List<string> hits = new List<string>();
            askers[i]();
            yield return StartCoroutine(WaitFor(() => Front() != null, 120));
            GameObject popup = Front();
            yield return null;
            string shown = popup == null ? "none" : popup.GetComponent<TextPanel>() != null ? "TextPanel " + LabelOf(popup, "Line")
                         : popup.GetComponent<LabelHolder>() != null ? "LabelHolder " + LabelOf(popup, "Message")
                         : popup.GetComponent<TwoLabelPanel>() != null ? "TwoLabelPanel " + LabelOf(popup, "Body") + " " + LabelOf(popup, "Title") : popup.name;
            IEnumerator tap = TapOn(popup != null ? popup.transform.Find(answers[i]) : null, hits);
            while (tap.MoveNext())
                yield return tap.Current;
            yield return StartCoroutine(WaitFor(() => Front() == null, 60));
            Log("dialog " + (i + 1) + " taps " + string.Join(",", hits.ToArray()) + " " + shown + " choices " + actions.lastChoiceA + " " +
                actions.lastChoiceB + " " + actions.lastChoiceC + " closed " + (Front() == null));
        }
        KorvaEngine.Object.Destroy(screen);

        screen = new GameObject("Message Question");
        ConfirmScreen message = screen.AddComponent<ConfirmScreen>();
        {
            message.messageArgs = new[] { "Aria" };
            List<string> hits = new List<string>();
            message.Ask();
            yield return StartCoroutine(WaitFor(() => Front() != null, 120));
            GameObject popup = Front();
            yield return null;
            string shown = popup != null && popup.GetComponent<LabelHolder>() != null ? LabelOf(popup, "Message") : "none";
            IEnumerator tap = TapOn(popup != null ? popup.transform.Find("Yes") : null, hits);
            while (tap.MoveNext())
                yield return tap.Current;
            yield return StartCoroutine(WaitFor(() => Front() == null, 60));
            Log("message screen taps " + string.Join(",", hits.ToArray()) + " " + shown + " choice " + message.lastChoice);
        }
        KorvaEngine.Object.Destroy(screen);

        GameObject home = stack.Top();
        screen = Holder("List Owner");
        ListOwner owner = screen.AddComponent<ListOwner>();
        owner.firstFlag = true;
        owner.firstRows = new[] { "Alpha", "Beta" };
        owner.secondRows = new[] { "Gamma" };
        string[] openers = { "First", "Second" };
        System.Action[] opens = { owner.OpenFirst, owner.OpenSecond };
        for (int i = 0; i < 2; ++i)
        {
            List<string> hits = new List<string>();
            opens[i]();
            IEnumerator tap;
            OwnerList list = null;
            yield return StartCoroutine(WaitFor(() => (list = stack.Top() != null ? stack.Top().GetComponent<OwnerList>() : null) != null &&
                                                      ProbeSteps.TransitionEnded(), 600));
            yield return null;
            Log("owner list " + openers[i] + (list == null ? " none" :
                " rows " + string.Join("|", list.rows.ToArray()) + " label0 [" + list.rowLabels[0].Text + "] label2 [" + list.rowLabels[2].Text +
                "] detailed " + list.detailed + " flags " + list.firstFlag + " " + list.secondFlag));
            if (list != null)
            {
                tap = TapOn(list.transform.Find("Close"), hits);
                while (tap.MoveNext())
                    yield return tap.Current;
                yield return StartCoroutine(WaitFor(() => stack.Top() == home && ProbeSteps.TransitionEnded(), 600));
            }
        }
        KorvaEngine.Object.Destroy(screen);
    }

    static IEnumerator OpenScreen(string path, GameObject[] opened)
    {
        ScreenStack stack = ScreenStack.Instance();
        opened[0] = null;
        stack.OpenWithCallback(path, s => opened[0] = s);
        for (int i = 0; i < 600 && (opened[0] == null || !ProbeSteps.TransitionEnded()); ++i)
            yield return null;
    }

    // An object for a script that holds dialog callbacks, placed on the top
    // screen, as the screen's own scripts are (the stack's top screen is
    // the one they start and end a transition from).
    static GameObject Holder(string name)
    {
        GameObject holder = new GameObject(name);
        GameObject top = ScreenStack.Instance().Top();
        if (top != null)
            holder.transform.parent = top.transform;
        return holder;
    }

    // A record panel template of the unlock screen: the panel with its title
    // label, an object of its own outside the screen.
    static GameObject UnlockTemplate(string name)
    {
        GameObject template = new GameObject(name);
        UnlockPanel panel = template.AddComponent<UnlockPanel>();
        panel.titleLabel = Child<UITextWidget>(template, "Title");
        return template;
    }

    static IEnumerator CloseScreen(GameObject screen)
    {
        ScreenStack stack = ScreenStack.Instance();
        stack.Back(screen);
        for (int i = 0; i < 600 && !ProbeSteps.TransitionEnded(); ++i)
            yield return null;
    }

    // The two confirmation questions and the two forms' confirmations, asked
    // by the scripts that hold their callbacks: each question's keys and
    // arguments as shown, tapped away through the UI camera, and the choice
    // the owner heard. The forms' slot holds the popup's panel until the
    // owner takes it.
    IEnumerator Confirmations()
    {
        string[][] args = { new[] { "Aria", "3" }, new[] { "Gem pack" } };
        for (int i = 0; i < 2; ++i)
        {
            GameObject screen = new GameObject("Confirm " + (i + 1));
            ConfirmAskScreen asker = screen.AddComponent<ConfirmAskScreen>();
            asker.second = i == 1;
            asker.args = args[i];
            List<string> hits = new List<string>();
            asker.Ask();
            yield return StartCoroutine(WaitFor(() => Front() != null, 120));
            GameObject popup = Front();
            yield return null;
            string shown = popup != null && popup.GetComponent<TwoLabelPanel>() != null ? LabelOf(popup, "Body") + " " + LabelOf(popup, "Title") : "none";
            IEnumerator tap = TapOn(popup != null ? popup.transform.Find("OK") : null, hits);
            while (tap.MoveNext())
                yield return tap.Current;
            yield return StartCoroutine(WaitFor(() => Front() == null, 60));
            Log("confirm " + (i + 1) + " taps " + string.Join(",", hits.ToArray()) + " " + shown + " choice " + asker.lastChoice + " closed " + (Front() == null));
            KorvaEngine.Object.Destroy(screen);
        }

        GameObject formScreen = new GameObject("Form Confirm");
        FormConfirmScreen forms = formScreen.AddComponent<FormConfirmScreen>();
        System.Action[] askers = { forms.OnFirstForm, forms.OnSecondForm };
        for (int i = 0; i < 2; ++i)
        {
            forms.lastForm = 0;
            forms.lastChoice = -1;
            List<string> hits = new List<string>();
            askers[i]();
            IEnumerator tap;
            PanelSlot slot = forms.confirmation;
            yield return StartCoroutine(WaitFor(() => Front() != null, 120));
            GameObject popup = Front();
            TwoLabelPanel panel = popup != null ? popup.GetComponent<TwoLabelPanel>() : null;
            bool held = slot != null && panel != null && slot.panel == panel;
            yield return StartCoroutine(WaitFor(() => forms.hooked, 60));
            string shown = panel != null ? LabelOf(popup, "Body") + " " + LabelOf(popup, "Title") : "none";
            // The first form is confirmed with the popup's button, the
            // second closed with the back key (a cancel).
            if (i == 0)
            {
                tap = TapOn(popup != null ? popup.transform.Find("OK") : null, hits);
                while (tap.MoveNext())
                    yield return tap.Current;
            }
            else if (panel != null)
                panel.OnBackKey(false);
            yield return StartCoroutine(WaitFor(() => Front() == null, 60));
            Log("form " + (i + 1) + " taps " + (hits.Count > 0 ? string.Join(",", hits.ToArray()) : "none") + " " + shown + " slot " + held + " taken " +
                forms.hooked + " heard form " + forms.lastForm + " choice " + forms.lastChoice + " closed " + (Front() == null));
        }
        KorvaEngine.Object.Destroy(formScreen);
    }

    static string DialogKeys()
    {
        StringBuilder keys = new StringBuilder();
        foreach (GameObject o in Queue())
        {
            MessageDialog d = o.GetComponent<MessageDialog>();
            if (d != null)
                keys.Append(d.label.GetTextKey()).Append(" ");
        }
        return keys.ToString();
    }

    // A detail result's continuation: follow-up notices on the first
    // opening, then the announcement of a rare card, or only the reward
    // dialog for a reward record; the level check after the story notices.
    IEnumerator DetailResults()
    {
        JsonData followUps = JsonText.Parse("[{\"content\": \"welcome\", \"kind\": 1, \"sender\": \"Guide\", \"sender_id\": \"g\"}]");
        JsonData data = JsonText.Parse("{\"level\": 12}");
        NoticeFollowUp.DetailResultAfterNotices(true, followUps, false, "", "", PopupRecords.FindCard("101"), data, "level")(1);
        string story = MarqueeQueue.Current != null ? MarqueeQueue.Current.GetComponent<StoryWindow>().line.Text : "none";
        string dialogs = DialogKeys();
        MarqueeQueue.Current.GetComponent<StoryWindow>().OnFinished();
        Log("detail rare story [" + story + "] dialogs " + dialogs + "story slot free " + (MarqueeQueue.Current == null));
        CloseAllPopups();
        NoticeFollowUp.DetailResultAfterNotices(false, followUps, true, "Silver chest", "r9", PopupRecords.FindCard("101"), data, "level")(1);
        GameObject reward = Front();
        MessageDialog dialog = reward != null ? reward.GetComponent<MessageDialog>() : null;
        Log("detail reward dialogs " + DialogKeys() + "story " + (MarqueeQueue.Current != null) + " text [" +
            (dialog != null ? Text(dialog.label) : "") + "] single " + (dialog != null && dialog.singleLayout.activeSelf));
        CloseAllPopups();
        yield return null;
    }

    IEnumerator TitlesAndCaptions()
    {
        GameObject holder = new GameObject("Countdown Title");
        CountdownTitleScreen title = holder.AddComponent<CountdownTitleScreen>();
        title.titleLabel = Child<GameTextLabel>(holder, "Title");
        title.firstObject = ChildObject(holder, "First");
        title.countdownLabel = Child<GameTextLabel>(holder, "Count");
        title.Show(1);
        StringBuilder shown = new StringBuilder("title [" + Text(title.titleLabel) + "] first " + title.firstObject.activeSelf + " counts");
        float start = Time.time;
        for (int second = 0; second < 6; ++second)
        {
            while (Time.time - start < second + 0.5f)
                yield return null;
            shown.Append(" [").Append(title.countdownLabel.gameObject.activeSelf ? Text(title.countdownLabel) : "hidden").Append("]");
        }
        Log("five seconds " + shown + " first " + title.firstObject.activeSelf);
        title.Show(0);
        Log("five seconds off title [" + Text(title.titleLabel) + "] first " + title.firstObject.activeSelf + " count " +
            title.countdownLabel.gameObject.activeSelf);
        Destroy(holder);

        GameObject captions = new GameObject("Captions");
        captions.AddComponent<GameTextLabel>();
        OptionCaptionLabel first = captions.AddComponent<OptionCaptionLabel>();
        OptionCaptionLabelB third = captions.AddComponent<OptionCaptionLabelB>();
        first.ShowFirstSet(1);
        bool before = captions.GetComponent<GameTextLabel>().GetTextKey() == "";
        first.Init();
        third.Init();
        StringBuilder keys = new StringBuilder();
        foreach (int v in new int[] { 1, 4, 95, 96, 99, 0, 97, 98 })
        {
            first.ShowFirstSet(v);
            keys.Append(v).Append("=").Append(captions.GetComponent<GameTextLabel>().GetTextKey()).Append(" ");
        }
        foreach (int v in new int[] { 1, 4, 5 })
        {
            first.ShowSecondSet(v);
            keys.Append("s").Append(v).Append("=").Append(captions.GetComponent<GameTextLabel>().GetTextKey()).Append(" ");
        }
        foreach (int v in new int[] { 1, 5, 6 })
        {
            third.ShowValue(v);
            keys.Append("b").Append(v).Append("=").Append(captions.GetComponent<GameTextLabel>().GetTextKey()).Append(" ");
        }
        Log("captions before init unchanged " + before + " " + keys);
        Destroy(captions);

        // The label alignment after an opening, and a refresh a second later.
        GameObject aligned = new GameObject("Aligned Screen");
        AlignedLabelScreen align = aligned.AddComponent<AlignedLabelScreen>();
        align.firstObject = ChildObject(aligned, "First Label");
        align.firstObject.transform.localPosition = new Vector3(100f, 5f, 0f);
        GameObject follower = new GameObject(ProtocolNames.Popups.AlignSecondObject);
        follower.transform.localPosition = new Vector3(0f, 7f, -1f);
        TextTailMarker.LastPrintedWidth = 62.5f;
        align.AlignAfterOpening(ProtocolNames.Widgets.WidgetScreen);
        yield return null;
        yield return null;
        // The printer sets the pen position whenever a text is printed, so
        // the position is checked against the rule, and the follower moved.
        string plain = "x for 62.5 after 100: " + LabelAlignRoutine.AlignedX(62.5f, 100f) + " moved " +
                       (follower.transform.localPosition.x != 0f) + " y " + follower.transform.localPosition.y + " z " +
                       follower.transform.localPosition.z;
        GameConfig.Instance.localeCode1 = ProtocolNames.Popups.CountdownPlainLocale;
        align.StartCoroutine(new LabelAlignRoutine(align));
        yield return null;
        yield return null;
        GameConfig.Instance.localeCode1 = GameConfig.DefaultLocale;
        Log("aligned " + plain + " in the fixed locale " + follower.transform.localPosition + " opened " + ScreenStack.Instance().Top().name);
        ScreenStack.Instance().Back(ScreenStack.Instance().Top());
        Destroy(aligned);
        Destroy(follower);
        GameObject panelObject = new GameObject("Status Panel");
        RecordStatusPanel panel = panelObject.AddComponent<RecordStatusPanel>();
        panel.RefreshLater();
        start = Time.time;
        while (Time.time - start < 0.9f)
            yield return null;
        int early = panel.refreshes;
        while (Time.time - start < 1.2f)
            yield return null;
        Log("refresh after 0.9 s " + early + " after 1.2 s " + panel.refreshes);
        Destroy(panelObject);
    }

    static GameObject ChildObject(GameObject parent, string name)
    {
        GameObject o = new GameObject(name);
        o.transform.parent = parent.transform;
        return o;
    }

    static T Child<T>(GameObject parent, string name) where T : Component { return ChildObject(parent, name).AddComponent<T>(); }

    static IEnumerator Tap(Vector2 at)
    {
        UICamera camera = FindObjectOfType(typeof(UICamera)) as UICamera;
        camera.ProcessTouch(1, at, TouchStage.Began, 1);
        yield return null;
        camera.ProcessTouch(1, at, TouchStage.Ended, 1);
        yield return null;
    }

    // The four-choice buttons tapped through the UI camera, on the kit's
    // popup that carries them (the chat's player actions); the small
    // popups' setters and buttons.
    IEnumerator SmallPopups()
    {
        string[] buttons = { "Friend", "Chat", "Info", "Close" };
        StringBuilder results = new StringBuilder();
        List<string> hits = new List<string>();
        for (int i = 0; i < 4; ++i)
        {
            GameObject popup = Open("player_actions", -500);
            FourChoicePopup four = popup != null ? popup.GetComponent<FourChoicePopup>() : null;
            if (four == null)
            {
                results.Append("none; ");
                continue;
            }
            four.SetResultCallback(r => results.Append(r).Append(" "));
            // The new colliders take touches from the next frame.
            yield return null;
            IEnumerator tap = TapOn(popup.transform.Find(buttons[i]), hits);
            while (tap.MoveNext())
                yield return tap.Current;
            results.Append(popup == null ? "closed " : "open ").Append(four != null && four.choiceCallback != null ? "kept; " : "; ");
        }
        Log("four choice " + results);
        CloseAllPopups();

        GameObject holder = new GameObject("Label Holder");
        LabelHolder labels = holder.AddComponent<LabelHolder>();
        labels.label = Child<GameTextLabel>(holder, "Label");
        labels.SetTextAndArray(ProtocolNames.TextKeys.NoticeLevel, new string[] { "4" });
        labels.SetTextAndArray(ProtocolNames.TextKeys.NoticeLevel, null);
        int heard = -1, calls = 0;
        labels.SetResultCallback(r => { heard = r; ++calls; });
        labels.OnButton2();
        labels.OnButton2();
        Log("label holder [" + Text(labels.label) + "] button 2 heard " + heard + " calls " + calls);
        Destroy(holder);

        GameObject choiceObject = new GameObject("Choice");
        ChoicePopup choice = choiceObject.AddComponent<ChoicePopup>();
        choice.label = Child<GameTextLabel>(choiceObject, "Label");
        StringBuilder choices = new StringBuilder();
        choice.SetResultCallback(r => choices.Append(r));
        choice.SetTextKey(ProtocolNames.TextKeys.PopupTitle);
        choice.OnNo();
        choice.OnYes();
        choice.Close(false);
        choice.OnYes();
        Log("choice [" + Text(choice.label) + "] heard " + choices + " after close " + (choice.choiceCallback == null));
        Destroy(choiceObject);

        GameObject rewardObject = new GameObject("Reward");
        RewardPopup reward = rewardObject.AddComponent<RewardPopup>();
        reward.firstLabelObject = Child<GameTextLabel>(rewardObject, "First").gameObject;
        reward.secondLabelObject = Child<GameTextLabel>(rewardObject, "Second").gameObject;
        reward.iconContainer = ChildObject(rewardObject, "Icons").transform;
        GameObject template = new GameObject("Icon");
        template.AddComponent<UITextureWidget>();
        reward.iconTemplate = template;
        reward.Show(ProtocolNames.TextKeys.Notice1, ProtocolNames.TextKeys.Notice2, new string[0]);
        int empty = reward.iconContainer.transform.childCount;
        reward.Show(ProtocolNames.TextKeys.Notice1, ProtocolNames.TextKeys.Notice2, new string[] { "101", "102" });
        yield return null;
        Transform icons = reward.iconContainer.transform;
        Log("reward popup empty icons " + empty + " keys [" + Text(reward.firstLabelObject.GetComponent<GameTextLabel>()) + "|" +
            Text(reward.secondLabelObject.GetComponent<GameTextLabel>()) + "] icons " + icons.childCount + " " + icons.GetChild(0).name + " " +
            icons.GetChild(1).name + " " + icons.GetChild(1).GetComponent<UIWidget>().GetTexture().name);
        Destroy(rewardObject);
        Destroy(template);
    }

    void LiteOutcome()
    {
        GameObject root = new GameObject("Lite");
        ResultPopupLite lite = root.AddComponent<ResultPopupLite>();
        lite.outcomeImage = Child<UIImageWidget>(root, "Outcome");
        lite.firstNumberLabel = Child<UITextWidget>(root, "First");
        lite.thirdNumberLabel = Child<UITextWidget>(root, "Third");
        lite.secondNumberLabel = Child<UITextWidget>(root, "Second");
        lite.textLabelA = Child<UITextWidget>(root, "TextA");
        lite.textLabelB = Child<UITextWidget>(root, "TextB");
        lite.textLabelC = Child<UITextWidget>(root, "TextC");
        lite.tipLabel = Child<GameTextLabel>(root, "Tip");
        lite.sectionA = ChildObject(root, "A");
        lite.sectionB = ChildObject(root, "B");
        lite.sectionC = ChildObject(root, "C");
        lite.sectionD = ChildObject(root, "D");
        lite.sectionE = ChildObject(root, "E");
        lite.gradeImage = Child<UIImageWidget>(root, "Grade");
        lite.gradeFirstLabel = Child<UITextWidget>(root, "GradeFirst");
        lite.gradeSecondLabel = Child<UITextWidget>(root, "GradeSecond");
        lite.gradeExtra = ChildObject(root, "Extra");
        lite.ShowGrade(10, 6, 3);
        string six = Sections(lite) + " " + lite.gradeImage.GetImageName() + " extra " + lite.gradeExtra.activeSelf;
        lite.ShowGrade(10, 5, 3);
        string five = lite.gradeImage.GetImageName();
        lite.ShowFirstNumber(1);
        lite.ShowThirdNumber(3);
        string numbers = Sections(lite);
        lite.ShowSecondNumber(2);
        lite.ShowGrade(10, 1, 3);
        string low = "extra " + lite.gradeExtra.activeSelf + " image " + lite.gradeImage.gameObject.activeSelf;
        lite.ShowTip("7");
        Log("lite grade 6 " + six + " grade 5 " + five + " numbers keep " + numbers + " second " + lite.secondNumberLabel.Text +
            " grade 1 " + low + " tip [" + lite.tipLabel.GetText() + "]");
        Destroy(root);
    }

    // The screens' timed sequences on the game's clock.
    IEnumerator Sequences()
    {
        GameObject holder = new GameObject("Sequences");
        SlotTimerScreen screen = holder.AddComponent<SlotTimerScreen>();
        screen.statusLabel = Child<UITextWidget>(holder, "Status");
        screen.mainObject = ChildObject(holder, "Main");
        for (int i = 0; i < SlotTimerScreen.SlotCount; ++i)
        {
            screen.slotLabels[i] = Child<UITextWidget>(holder, "Slot" + i);
            screen.slotObjects[i] = screen.slotLabels[i].gameObject;
        }
        screen.cooldowns = new int[] { 2, 0, -1, 65 };
        screen.countdown = -1;
        screen.StartCoroutine("LoadingDots");
        screen.StartCoroutine("SlotCooldowns");
        screen.StartCoroutine("RepeatedAdvance");
        // The sequences' seconds are the game clock's: each frame steps it a
        // tenth of a second, so the 74 s they run take some hundreds of
        // frames, not the thousands a free-running clock draws.
        Time.captureFramerate = 10;
        float start = Time.time;
        StringBuilder dots = new StringBuilder(), cool = new StringBuilder(), advances = new StringBuilder();
        int seen = 0, sample = 0;
        while (Time.time - start < 74f)
        {
            float t = Time.time - start;
            if (screen.advances != seen)
            {
                seen = screen.advances;
                advances.Append(Mathf.RoundToInt(t)).Append(" ");
            }
            if (sample < 4 && t >= sample + 0.5f)
            {
                ++sample;
                dots.Append("[").Append(screen.statusLabel.Text).Append("]");
                cool.Append("[").Append(screen.cooldowns[0]).Append(" ").Append(screen.slotLabels[0].Text).Append(" ")
                    .Append(screen.cooldowns[1]).Append(" ").Append(screen.cooldowns[3]).Append(" ").Append(screen.slotLabels[3].Text).Append("]");
            }
            yield return null;
        }
        Time.captureFramerate = 0;
        GameObject overlay = Front();
        Log("sequence dots " + dots + " cooldowns " + cool + " advances at " + advances + "overlay " +
            (overlay != null ? overlay.name + " [" + Text(overlay.GetComponent<TwoLabelPanel>().firstLabelObject.GetComponent<GameTextLabel>()) + "]" : "none") +
            " main shown " + screen.mainObject.activeSelf);
        CloseAllPopups();
        Destroy(holder);

        // A screen that holds toasts back while it shows its answer closes
        // after the unused assets are released, then reports.
        GameObject opened = null;
        ScreenStack.Instance().OpenWithCallback(ProtocolNames.Widgets.WidgetScreen, o => opened = o);
        OutcomeScreen outcome = opened.AddComponent<OutcomeScreen>();
        string reported = "none";
        outcome.completion = (won, reference) => reported = won + " " + reference;
        outcome.result = 1;
        outcome.reference = "ref";
        outcome.ShowAnswer();
        bool held = PopupRecords.ToastsHeld();
        outcome.Close();
        // The report waits for the unload the close starts, which a busy
        // machine can stretch over seconds: the wait ends with the report.
        start = Time.time;
        while (reported == "none" && Time.time - start < 30f)
            yield return null;
        Log("outcome screen held " + held + " reported " + reported + " released " + !PopupRecords.ToastsHeld() + " closed " +
            (opened == null) + " top " + ScreenStack.Instance().Top().name);
    }

    // Two popups in a row: the second waits out of view until the first
    // closes, then takes its depth and is revealed.
    void OverlayOrder()
    {
        GameObject first = Open(ProtocolNames.ContentResources.MessagePopup, -500);
        GameObject second = Open(ProtocolNames.Popups.NoticePopup, -700);
        PrefabFactory frame = second.GetComponent<PrefabFactory>();
        Log("overlay opened z " + Z(first) + " " + Z(second) + " waiting tween " + frame.slideTween.enabled);
        first.GetComponent<TwoLabelPanel>().OnConfirm();
        Log("overlay revealed z " + Z(second) + " tween " + frame.slideTween.enabled + " front " + (Front() == second));
        CloseAllPopups();
    }

    // A frame's content placed by name from a loaded prefab: only the two
    // backdrop names size the backdrop; the clone becomes the current content
    // (the one before it stays) with the frame's collider off; nothing loaded
    // or an asset that is no game object changes nothing. The effect loader
    // hands on no effect for an asset that is no game object.
    void FrameContentByName()
    {
        GameObject window = Open(ProtocolNames.Popups.NoticePopup, -700);
        PrefabFactory frame = window.GetComponent<PrefabFactory>();
        KorvaEngine.Object prefab = null;
        AssetLoader.Instance().LoadAsync(PrefabFactory.ContentFolder + PrefabFactory.WideContent, a => prefab = a);
        Transform backdrop = frame.background.gameObject.transform;
        Collider collider = frame.GetComponent<Collider>();
        StringBuilder line = new StringBuilder("frame by name");
        backdrop.localScale = new Vector3(3f, 4f, 1f);
        collider.enabled = true;
        NamedPrefabs.PrefabByName("Elsewhere", frame)(prefab);
        GameObject first = frame.content;
        line.Append(" other scale ").Append(backdrop.localScale.x).Append("x").Append(backdrop.localScale.y)
            .Append(" under body ").Append(first != null && first.transform.parent == frame.slideTween.transform)
            .Append(" at ").Append(first != null ? first.transform.localPosition.ToString() : "-")
            .Append(" collider ").Append(collider.enabled);
        NamedPrefabs.PrefabByName(PrefabFactory.WideContent, frame)(prefab);
        line.Append("; wide scale ").Append(backdrop.localScale.x).Append("x").Append(backdrop.localScale.y)
            .Append(" new ").Append(frame.content != first).Append(" first kept ").Append(first != null);
        NamedPrefabs.PrefabByName(PrefabFactory.TallContent, frame)(prefab);
        line.Append("; tall scale ").Append(backdrop.localScale.x).Append("x").Append(backdrop.localScale.y);
        GameObject current = frame.content;
        backdrop.localScale = Vector3.one;
        NamedPrefabs.PrefabByName(PrefabFactory.WideContent, frame)(null);
        line.Append("; none scale ").Append(backdrop.localScale.x).Append(" kept ").Append(frame.content == current);
        RenderTexture notPrefab = new RenderTexture(4, 4, 0);
        NamedPrefabs.PrefabByName("Elsewhere", frame)(notPrefab);
        line.Append("; texture kept ").Append(frame.content == current);
        string effect = "unheard";
        NamedPrefabs.EffectLoader(e => effect = e == null ? "none" : e.name)(notPrefab);
        line.Append("; effect of a texture ").Append(effect);
        Log(line.ToString());
        // One prefab placed behind the owner's parts, its fixed object hidden;
        // nothing is kept when nothing (or no game object) loaded.
        GameObject owner = new GameObject("PlaceOwner");
        GameObject hidden = new GameObject("PlaceHidden");
        hidden.transform.parent = owner.transform;
        List<GameObject> kept = new List<GameObject>();
        ListCallbacks.PrefabPlace("Probe/NoSuchPrefab", " is missing", owner.transform, kept.Add, hidden)(null);
        ListCallbacks.PrefabPlace("Probe/Texture", " is missing", owner.transform, kept.Add, hidden)(notPrefab);
        line = new StringBuilder("prefab place missing kept ").Append(kept.Count).Append(" hidden active ").Append(hidden.activeSelf);
        ListCallbacks.PrefabPlace("Probe/Wide", " is missing", owner.transform, kept.Add, hidden)(prefab);
        GameObject placed = kept.Count > 0 ? kept[0] : null;
        line.Append("; placed kept ").Append(kept.Count)
            .Append(" under owner ").Append(placed != null && placed.transform.parent == owner.transform)
            .Append(" at ").Append(placed != null ? placed.transform.localPosition.ToString() : "-")
            .Append(" scale ").Append(placed != null ? placed.transform.localScale.ToString() : "-")
            .Append(" hidden active ").Append(hidden.activeSelf);
        Log(line.ToString());
        Destroy(owner);
        Destroy(first);
        CloseAllPopups();
    }

    void TypedCode()
    {
        string[] typed = { "1234", "1235", "12a4", "" };
        foreach (string text in typed)
        {
            GameObject popup = Open("Common/Confirm", -500);
            ConfirmPopup confirm = popup.GetComponent<ConfirmPopup>();
            int result = -1;
            confirm.SetResultCallback(r => result = r);
            confirm.SetTextKey(ProtocolNames.TextKeys.MessageBody);
            confirm.PrepareCode();
            bool prompt = confirm.label.GetText().StartsWith(TextTable.Instance().Get(ProtocolNames.TextKeys.CodePrompt));
            int drawn = confirm.expectedNumber;
            confirm.expectedNumber = 1234;
            confirm.numberInput.SetText(text);
            string outcome;
            try
            {
                confirm.OnConfirm();
                outcome = "result " + result;
            }
            catch (Exception e)
            {
                outcome = "raised " + e.GetType().Name;
            }
            GameObject front = Front();
            Log("code [" + text + "] " + outcome + " front " + (front != null ? front.name : "none") +
                " drawn in range " + (drawn >= 1000 && drawn <= 9998) + " prompt " + prompt);
            CloseAllPopups();
        }
        // Without a number to type, confirming reads no input.
        GameObject plain = Open("Common/Confirm", -500);
        ConfirmPopup noCode = plain.GetComponent<ConfirmPopup>();
        int plainResult = -1;
        noCode.SetResultCallback(r => plainResult = r);
        noCode.numberInput.SetText("junk");
        noCode.OnConfirm();
        Log("code none result " + plainResult);
        CloseAllPopups();
    }

    static string Sections(OutcomePopupBase p)
    {
        GameObject[] s = { p.sectionA, p.sectionB, p.sectionC, p.sectionD, p.sectionE };
        StringBuilder b = new StringBuilder();
        for (int i = 0; i < s.Length; ++i)
            if (s[i].activeSelf)
                b.Append("ABCDE"[i]);
        return b.ToString();
    }

    void OutcomeSections()
    {
        GameObject popup = Open("Common/Result", -1300);
        ResultPopup r = popup.GetComponent<ResultPopup>();
        r.SetTexts("a", "b", "c");
        Log("outcome texts " + Sections(r) + " [" + r.textLabelA.Text + r.textLabelB.Text + r.textLabelC.Text + "]");
        r.ShowFirstNumber(11);
        Log("outcome first " + Sections(r) + " " + r.firstNumberLabel.Text);
        r.ShowThirdNumber(33);
        Log("outcome third " + Sections(r) + " " + r.thirdNumberLabel.Text);
        r.ShowSecondNumber(22);
        Log("outcome second " + Sections(r) + " " + r.secondNumberLabel.Text);
        r.ShowGrade(10, 1, 3);
        Log("outcome grade 1 " + Sections(r) + " image " + r.gradeImage.gameObject.activeSelf);
        r.ShowGrade(10, 6, 3);
        Log("outcome grade 6 " + Sections(r) + " image " + r.gradeImage.gameObject.activeSelf + " " + r.gradeImage.GetImageName() +
            " labels " + r.gradeFirstLabel.Text + " " + r.gradeSecondLabel.Text);
        r.ShowGrade(10, 3, 3);
        Log("outcome grade 3 image " + r.gradeImage.GetImageName());
        r.SetTexts("a", "b", "c");
        Log("outcome texts after grade " + Sections(r));
        r.ShowDetails("detail", "one", ProtocolNames.Codes.NoneMarker);
        Log("outcome details " + Sections(r) + " second shown " + r.detailArgTwo.gameObject.activeSelf);
        r.ShowDetails("detail", "one", "two");
        Log("outcome details two " + r.detailArgTwo.gameObject.activeSelf + " [" + r.detailArgTwo.GetProcessedText() + "]");
        foreach (int level in new int[] { 6, 7 })
        {
            PlayerSession.Instance().player.SetLevel(level);
            r.SetOutcome(false);
            Log("outcome loss at " + level + " further " + r.furtherA.activeSelf + " " + r.furtherB.activeSelf + " image " +
                r.outcomeImage.GetImageName() + " " + Sections(r));
        }
        r.SetOutcome(true);
        Log("outcome win further " + r.furtherA.activeSelf + " " + r.furtherB.activeSelf + " image " + r.outcomeImage.GetImageName());
        PlayerSession.Instance().player.SetLevel(12);
        r.ShowTip("5");
        Log("outcome tip [" + r.tipLabel.GetText() + "]");
        r.ShowTip(ProtocolNames.Codes.NoneMarker);
        Log("outcome random tip [" + r.tipLabel.GetText() + "]");
        r.ShowHint("Bo", true);
        Log("outcome hint [" + r.tipLabel.GetProcessedText() + "]");
        r.ShowCount(4);
        Log("outcome count [" + r.tipLabel.GetText() + "]");
        int closed = -1;
        r.SetResultCallback(c => closed = c);
        PlayerSession.Instance().screenFlag3 = true;
        r.OnClose();
        Log("outcome closed " + closed + " pending " + PlayerSession.Instance().screenFlag3);
        CloseAllPopups();
    }

    // The two buttons close the popup and open their screens. A screen they
    // open asks the server for its data; this run has no server, so the
    // request's error dialog comes a few frames later: it is let come and
    // closed before the next check.
    IEnumerator OutcomeButtons()
    {
        foreach (bool first in new[] { true, false })
        {
            ResultPopup go = Open("Common/Result", -1300).GetComponent<ResultPopup>();
            int told = -1;
            go.SetResultCallback(c => told = c);
            int sent = HttpRequester.Instance().requestCounter;
            if (first)
                go.OnGoFirst();
            else
                go.OnGoSecond();
            int results = 0;
            foreach (GameObject p in ScreenStack.Instance().popupQueue)
                if (p != null && p.GetComponent<ResultPopup>() != null)
                    ++results;
            // The lineup screen asks for the lineups as it opens; with no
            // server the request fails, its error dialog shows and the
            // screen leaves.
            if (first)
                yield return ProbeSteps.Until(() => Front() != null, 2f);
            Log("outcome go " + (first ? "first" : "second") + " told " + told + " result popups " + results + " asked " +
                (HttpRequester.Instance().requestCounter != sent));
            CloseAllPopups();
            LineupScreen lineups = FindObjectOfType(typeof(LineupScreen)) as LineupScreen;
            Log("outcome go " + (first ? "first" : "second") + " screen left " + (lineups == null) + " transition " +
                ScreenStack.Instance().IsTransitionRunning());
        }
    }

    static string Text(UITextWidget w) { return w != null ? Flat(w.Text) : "-"; }

    static string Text(GameTextLabel w) { return w != null ? Flat(w.GetProcessedText()) : "-"; }

    static string Describe(GameObject window)
    {
        PrefabFactory frame = window.GetComponent<PrefabFactory>();
        GameObject content = frame.content;
        if (content == null)
            return "no content";
        NoticeBackdrop b = content.GetComponent<NoticeBackdrop>();
        StringBuilder d = new StringBuilder(content.name.Replace(" Backdrop(Clone)", ""));
        d.Append(" title=[").Append(Text(b.title)).Append("]");
        if (b.subtitle != null)
            d.Append(" sub=[").Append(Text(b.subtitle)).Append("]");
        if (b.arguments != null && b.arguments.Length > 0 && b.arguments[0] != null)
            d.Append(" args=[").Append(Text(b.arguments[0])).Append("|").Append(Text(b.arguments[1])).Append("|").Append(Text(b.arguments[2])).Append("]");
        if (b.levelLabel != null)
            d.Append(" level=[").Append(Text(b.levelLabel)).Append("]");
        if (b.text != null)
            d.Append(" text=[").Append(Text(b.text)).Append("]");
        if (b.number != null)
        {
            // A shown number's caption stands before it.
            string caption = b.numberCaption != null && b.numberCaption.gameObject.activeInHierarchy ? Text(b.numberCaption) + " " : "";
            d.Append(" number=[").Append(caption).Append(Text(b.number)).Append("] extra=[").Append(Text(b.extra)).Append("]");
        }
        if (b.icon != null)
            d.Append(" icon=").Append(b.icon.GetTexture() != null ? b.icon.GetTexture().name : "none");
        if (b.optional != null && b.optional.Length > 0 && b.optional[0] != null)
            d.Append(" optional=").Append(b.optional[0].activeSelf);
        if (b.pictureObject != null)
            d.Append(" picture=").Append(b.pictureObject.activeSelf).Append(" ").Append(b.picture.GetTexture() != null ? b.picture.GetTexture().name : "none");
        if (b.rewards != null)
        {
            SixSlotCardPanel r = b.rewards;
            d.Append(" panel=[").Append(Text(r.title)).Append("] slots=[");
            for (int i = 0; i < 6; ++i)
                if (r.slots[i].gameObject.activeSelf)
                    d.Append(i).Append(":").Append(r.names[i].Text).Append(" stars ").Append(r.starRows[i].transform.childCount).Append(";");
            d.Append("]");
        }
        return d.ToString();
    }

    static readonly string[] s_Kinds = {
        "notice.gain_Gold_250", "notice.daily_Gold_100_Day 3", "notice.record_Best_0", "notice.text_Maintenance at noon",
        "notice.level_12_30_5", "notice.card_101_x2", "notice.cardnew_102", "notice.cardup_101", "notice.rune_201",
        "notice.runeup_999", "notice.coin_500", "notice.gem_20", "notice.point_7", "notice.found_101_!",
        "notice.rewards_101*102*101", "notice.counts_101*2_102*5", "notice.rewards_101*999" };
    static readonly string[] s_Unfit = { "notice.bogus_1", "notice.gain_only", "notice.rewards_1*2*3*4*5*6*7",
                                         "notice.counts_101", "", "notice.record_Best_x", "notice.counts_1*1_2*2_3*3_4*4_5*5_6*6_7*7" };

    IEnumerator NoticeKindsTable()
    {
        foreach (string unfit in s_Unfit)
            NoticeQueue.Push(unfit);
        int heard = 0, value = -1;
        NoticeQueue.Show(c => { ++heard; value = c; });
        Log("unfit notices opened " + Queue().Count + " callback " + heard + " with " + value);
        foreach (string notice in s_Kinds)
            NoticeQueue.Push(notice);
        NoticeQueue.Show(null);
        yield return null;
        List<GameObject> windows = Queue();
        Log("kinds opened " + windows.Count + " at depth " + windows[0].GetComponent<PopupBase>().GetTag());
        for (int i = 0; i < windows.Count; ++i)
            Log("kind " + i + " " + Describe(windows[i]));
        CloseAllPopups();
    }

    // Backdrops that arrive frames after their windows opened (the bundle
    // that should hold them fails to download, so the loader falls back to
    // the built-in resources later): each window is filled when its own
    // backdrop has arrived, and the windows keep the notices' order.
    IEnumerator LateBackdrops()
    {
        AssetLoader loader = AssetLoader.Instance();
        int source = GameConfig.Instance.assetSource;
        GameConfig.Instance.assetSource = 2;
        loader.SetBundleBase("https://127.0.0.1:9/");
        loader.ParseIndex("{\"bundles\": [[\"late.bundle\", 1]], \"assets\": [[\"assets/notices/rewards\", " +
                          "\"KorvaEngine.GameObject\", \"late.bundle\"], [\"assets/notices/picture\", \"KorvaEngine.GameObject\", " +
                          "\"late.bundle\"]]}");
        NoticeQueue.Push("notice.counts_101*2_102*5");
        NoticeQueue.Push("notice.gain_Gold_9");
        NoticeQueue.Push("notice.found_102_?");
        int heard = 0;
        NoticeQueue.Show(c => ++heard);
        List<GameObject> windows = Queue();
        StringBuilder first = new StringBuilder();
        foreach (GameObject w in windows)
            first.Append(w.GetComponent<PrefabFactory>().content != null ? "C" : "-");
        float start = Time.time;
        while (windows[0].GetComponent<PrefabFactory>().content == null && Time.time - start < 10f)
            yield return null;
        while (windows[2].GetComponent<PrefabFactory>().content == null && Time.time - start < 10f)
            yield return null;
        yield return null;
        StringBuilder later = new StringBuilder();
        foreach (GameObject w in windows)
            later.Append(Describe(w)).Append(" / ");
        Log("late backdrops at first " + first + " then " + later);
        while (Front() != null)
            Front().GetComponent<PrefabFactory>().Confirm();
        Log("late backdrops heard " + heard);
        loader.ParseIndex("{\"bundles\": [], \"assets\": []}");
        GameConfig.Instance.assetSource = source;
    }

    // Three notices: shown one after another; the caller hears once, when
    // the last window closes. Notices pushed meanwhile wait for the next Show.
    IEnumerator Chaining()
    {
        NoticeQueue.Push("notice.coin_1");
        NoticeQueue.Push("notice.coin_2");
        NoticeQueue.Push("notice.coin_3");
        int heard = 0;
        NoticeQueue.Show(c => ++heard);
        NoticeQueue.Push("notice.coin_4");
        yield return null;
        StringBuilder order = new StringBuilder();
        while (Front() != null)
        {
            GameObject front = Front();
            order.Append(Describe(front).Contains("Coins: ") ? Text(front.GetComponent<PrefabFactory>().content.GetComponent<NoticeBackdrop>().text) : "?");
            order.Append(" z ").Append(Z(front)).Append(" heard ").Append(heard).Append("; ");
            front.GetComponent<PrefabFactory>().Confirm();
        }
        Log("chain " + order + "after " + heard + " still queued " + NoticeQueue.Count);
        int empty = -1;
        NoticeQueue.Show(null);
        CloseAllPopups();
        NoticeQueue.Show(c => empty = c);
        Log("chain empty queue callback " + empty + " opened " + Queue().Count);

        // A notice that closes itself by time, queued behind another one:
        // its 3 seconds run from when it is shown, and the caller hears once.
        NoticeQueue.Push("notice.gain_Gold_1");
        NoticeQueue.Push("notice.daily_Gold_2_Day 1");
        int timed = 0;
        NoticeQueue.Show(c => ++timed);
        float start = Time.time;
        while (Time.time - start < 4.5f)
            yield return null;
        string waiting = "queued " + Queue().Count + " heard " + timed;
        Front().GetComponent<PrefabFactory>().Confirm();
        start = Time.time;
        while (Time.time - start < 1f)
            yield return null;
        string shown = "shown after 1 s " + Queue().Count + " heard " + timed;
        while (Time.time - start < 5f)
            yield return null;
        Log("chain timed notice waiting " + waiting + "; " + shown + "; after 5 s " + Queue().Count + " heard " + timed);
        CloseAllPopups();
    }

    void FollowUps()
    {
        string player = PopupRecords.PlayerId();
        PlayerPrefs.DeleteKey(NoticeFollowUp.MarkKey(player));
        PlayerPrefs.DeleteKey(NoticeFollowUp.MarkKey("p8"));
        StringBuilder marks = new StringBuilder();
        foreach (string id in new string[] { "40", "40", "12", "57", "x9" })
        {
            bool raised = NoticeFollowUp.RaiseMark(player, id, NoticeFollowUp.HighestAnnounced(player));
            marks.Append(id).Append(raised ? "+" : "=").Append(NoticeFollowUp.HighestAnnounced(player)).Append(" ");
        }
        Log("mark " + marks + "other player " + NoticeFollowUp.HighestAnnounced("p8") + " key " + NoticeFollowUp.MarkKey(player));
        // The continuation stores the mark when the notices are gone.
        int next = 0;
        NoticeQueue.Show(NoticeFollowUp.RaiseMarkAfterNotices("63", () => ++next));
        Log("mark after notices " + NoticeFollowUp.HighestAnnounced(player) + " next " + next);
        JsonData data = JsonText.Parse("{\"level\": 13, \"same\": 12, \"word\": \"ten\"}");
        Log("level check above " + NoticeFollowUp.LevelCheck(NoticeFollowUp.LevelText(data, "level")) + " equal " +
            NoticeFollowUp.LevelCheck(NoticeFollowUp.LevelText(data, "same")) + " word " +
            NoticeFollowUp.LevelCheck(NoticeFollowUp.LevelText(data, "word")) + " missing " +
            NoticeFollowUp.LevelCheck(NoticeFollowUp.LevelText(data, "none")));
        // A rare card is announced; a common one is not.
        // The failed player reload of the level check opened the error
        // dialog; it is closed first.
        CloseAllPopups();
        NoticeFollowUp.AnnounceAfterNotices(PopupRecords.FindCard("102"))(1);
        Log("announce common opened " + Queue().Count);
        NoticeQueue.Show(NoticeFollowUp.AnnounceAfterNotices(PopupRecords.FindCard("101")));
        MessageDialog message = null;
        foreach (GameObject o in Queue())
            if (o.GetComponent<MessageDialog>() != null)
                message = o.GetComponent<MessageDialog>();
        Log("announce rare " + (message != null ? Text(message.label) + " depth " + message.GetTag() + " single " +
                                                      message.singleLayout.activeSelf + " double " + message.doubleLayout.activeSelf
                                                : "none"));
        CloseAllPopups();
    }

    IEnumerator Slide()
    {
        Log("slide x 960x640 " + PrefabFactory.SlideStartX(960, 640) + " 1136x640 " + PrefabFactory.SlideStartX(1136, 640) +
            " 1024x768 " + PrefabFactory.SlideStartX(1024, 768));
        GameObject shown = Open(ProtocolNames.Popups.NoticePopup, -500);
        GameObject waiting = Open(ProtocolNames.Popups.NoticePopup, -500);
        PrefabFactory a = shown.GetComponent<PrefabFactory>(), b = waiting.GetComponent<PrefabFactory>();
        Log("slide start " + a.slideTween.fromValue.x + " body " + a.slideTween.transform.localPosition.x.ToString("0") +
            " collider " + shown.GetComponent<Collider>().enabled + " waiting tween " + b.slideTween.enabled + " body " +
            b.slideTween.transform.localPosition.x.ToString("0"));
        for (int i = 0; i < 30; ++i)
            yield return null;
        Log("slide in body " + a.slideTween.transform.localPosition.x.ToString("0") + " waiting body " +
            b.slideTween.transform.localPosition.x.ToString("0") + " collider " + shown.GetComponent<Collider>().enabled);
        a.LoadByName("no-such-content");
        a.SendToContent(null, "x");
        a.SendToContent(ProtocolNames.Popups.MsgTitle, "x");
        Log("slide empty content " + (a.content == null) + " background " + a.background.transform.localScale);
        a.LoadByName(ProtocolNames.Popups.RewardContent);
        Log("slide reward background " + a.background.transform.localScale);
        a.SlideOut();
        Log("slide out from " + a.slideTween.fromValue.x + " to " + a.slideTween.toValue.x);
        for (int i = 0; i < 30; ++i)
            yield return null;
        Log("slide out closed " + (shown == null) + " revealed front " + (Front() == waiting) + " tween " + b.slideTween.enabled);
        CloseAllPopups();
    }

    IEnumerator Panels()
    {
        GameObject window = Open(ProtocolNames.Popups.NoticePopup, -500);
        PrefabFactory frame = window.GetComponent<PrefabFactory>();
        frame.LoadByName(ProtocolNames.Popups.Backdrop6);
        SixSlotCardPanel six = frame.content.GetComponent<SixSlotCardPanel>();
        six.Reset(true);
        StringBuilder after = new StringBuilder();
        for (int i = 0; i < 6; ++i)
            after.Append(six.slots[i].gameObject.activeSelf ? "S" : "s").Append(six.extras[i].gameObject.activeSelf ? "E" : "e");
        six.Reset(false);
        after.Append(" ").Append(six.extras[0].gameObject.activeSelf ? "E" : "e");
        six.SetSlot(0, "101", "0");
        six.SetSlot(1, "102", "00");
        six.SetSlot(2, "101", "3");
        six.SetSlot(3, "102", "many");
        six.SetSlot(6, "101", "1");
        six.ShowStars(4, 0);
        six.SetSlot(0, "101", "0");
        yield return null;
        Log("six reset " + after + " title [" + Text(six.title) + "] names [" + six.names[0].Text + "|" + six.names[1].Text + "|" +
            six.names[2].Text + "|" + six.names[3].Text + "] stars " + six.starRows[0].transform.childCount + " " +
            six.starRows[1].transform.childCount + " " + six.starRows[4].transform.childCount + " picture " +
            (six.pictures[0].GetTexture() != null ? six.pictures[0].GetTexture().name : "none"));
        // A slot's picture takes only a 2D texture; another texture class clears it.
        StarRow.PictureOn(six.pictures[0], "probe")(new RenderTexture(4, 4, 0));
        Log("six picture of another texture class " + (six.pictures[0].GetTexture() == null ? "cleared" : "kept"));
        // A portrait holder takes a loaded 2D texture; a prefab at the path
        // clears it; a holder without a picture widget loads nothing.
        GameObject holder = six.pictures[0].gameObject;
        FriendButtons.LoadPortrait(holder, IconPath.ForId("101"));
        string portrait = six.pictures[0].GetTexture() != null ? six.pictures[0].GetTexture().name : "none";
        FriendButtons.LoadPortrait(holder, PrefabFactory.ContentFolder + PrefabFactory.WideContent);
        Log("portrait " + portrait + " then a prefab " + (six.pictures[0].GetTexture() == null ? "cleared" : "kept"));
        CloseAllPopups();

        // The item panel, driven by name through the frame.
        foreach (string order in new string[] { "picture", "image", "both" })
        {
            GameObject w = Open(ProtocolNames.Popups.NoticePopup, -500);
            PrefabFactory f = w.GetComponent<PrefabFactory>();
            f.LoadByName("iteminfo");
            if (order != "image")
                f.SendToContent("SetPicture", IconPath.ForId("101"));
            if (order != "picture")
                f.SendToContent("SetImage", "IconGem");
            ItemInfoPanel panel = f.content.GetComponent<ItemInfoPanel>();
            Log("info " + order + " picture " + panel.picture.gameObject.activeSelf + " image " + panel.image.gameObject.activeSelf);
            if (order == "both")
            {
                f.SendToContent("SetTitleKey", ProtocolNames.TextKeys.NoticeLevel);
                f.SendToContent("SetTitleArguments", new string[] { "9" });
                f.SendToContent("SetDescription", "A blade");
                panel.lineA.gameObject.SetActive(false);
                panel.lineD.gameObject.SetActive(false);
                f.SendToContent("SetLineA", "a");
                f.SendToContent("SetLineB", "b");
                f.SendToContent("SetLineC", "c");
                f.SendToContent("SetLineD", "d");
                f.SendToContent("ShowStars", 3);
                yield return null;
                Log("info setters title [" + Text(panel.title) + "] description [" + panel.description.Text + "] lines [" +
                    panel.lineA.Text + "|" + panel.lineB.Text + "|" + panel.lineC.Text + "|" + panel.lineD.Text + "] shown " +
                    panel.lineA.gameObject.activeSelf + " " + panel.lineD.gameObject.activeSelf + " rtl " + panel.lineA.RightToLeft +
                    " stars " + panel.starRow.transform.childCount);
            }
            CloseAllPopups();
        }
    }

    IEnumerator Countdowns()
    {
        GameObject holder = new GameObject("Slot Timer");
        SlotTimerScreen screen = holder.AddComponent<SlotTimerScreen>();
        GameObject label = new GameObject("Countdown");
        label.transform.parent = holder.transform;
        label.AddComponent<UITextWidget>();
        screen.countdownObject = label;
        screen.countingObject = new GameObject("Counting");
        screen.idleObject = new GameObject("Idle");
        screen.countdown = 3;
        screen.StartCoroutine(ProtocolNames.Popups.CountdownRoutineName);
        StringBuilder steps = new StringBuilder();
        float start = Time.time;
        for (int second = 1; second <= 6; ++second)
        {
            while (Time.time - start < second + 0.5f)
                yield return null;
            steps.Append(screen.countdown).Append(" [").Append(label.GetComponent<UITextWidget>().Text).Append("] ")
                .Append(screen.countingObject.activeSelf ? "counting" : "idle").Append(" up ").Append(screen.timeUps).Append("; ");
        }
        Log("countdown " + steps);
        screen.countdown = SlotTimerScreen.NotRunning;
        label.GetComponent<UITextWidget>().SetText("kept");
        start = Time.time;
        while (Time.time - start < 3.5f)
            yield return null;
        Log("countdown frozen " + screen.countdown + " [" + label.GetComponent<UITextWidget>().Text + "] up " + screen.timeUps);
        Destroy(holder);

        // The remaining time and the five-second title.
        GameObject info = new GameObject("Player Info");
        PlayerInfoScreen remaining = info.AddComponent<PlayerInfoScreen>();
        remaining.timeLabel = info.AddComponent<UITextWidget>();
        remaining.Fill(90062);
        start = Time.time;
        while (Time.time - start < 1.5f)
            yield return null;
        Log("remaining " + remaining.remainingSeconds + " [" + remaining.timeLabel.Text + "] same span of the day [" +
            CountdownText.HoursMinutesSeconds(90061) + "]");
        Destroy(info);
    }

    IEnumerator IdleToast()
    {
        PopupRecords.SetToastsHeld(true);
        ToastNotice.Show(ProtocolNames.TextKeys.NoticeToast, new string[] { "held" });
        float start = Time.time;
        while (Time.time - start < 1f)
            yield return null;
        int waiting = ScreenStack.Instance().toastQueue.Count;
        PopupRecords.SetToastsHeld(false);
        float released = Time.time;
        while (ScreenStack.Instance().toastQueue.Count == 0 && Time.time - released < 1f)
            yield return null;
        float after = Time.time - released;
        GameObject toast = ScreenStack.Instance().toastQueue.Count > 0 ? ScreenStack.Instance().toastQueue.Peek() : null;
        Log("toast held " + waiting + " shown after release " + (toast != null) + " within " + (after <= 0.05f + 1f / 30f) +
            " text [" + (toast != null ? Text(toast.GetComponent<ToastNotice>().label) : "") + "]");
        // Two in a row: the second waits for the first to finish.
        ToastNotice.Show(ProtocolNames.TextKeys.NoticeToast, new string[] { "second" });
        yield return null;
        yield return null;
        List<GameObject> toasts = new List<GameObject>(ScreenStack.Instance().toastQueue);
        Log("toast queue " + toasts.Count + " second active " + (toasts.Count > 1 && toasts[1].activeSelf));
        start = Time.time;
        while (ScreenStack.Instance().toastQueue.Count > 1 && Time.time - start < 3f)
            yield return null;
        Log("toast first gone after " + (Time.time - start).ToString("0.0") + " s second active " +
            (ScreenStack.Instance().toastQueue.Count == 1 && ScreenStack.Instance().toastQueue.Peek().activeSelf));
        while (ScreenStack.Instance().toastQueue.Count > 0 && Time.time - start < 6f)
            yield return null;
    }

    // The sort menu and the option list screen, built in place.
    void OptionMenus()
    {
        GameObject menu = new GameObject("Menu");
        ItemListBuilder builder = menu.AddComponent<ItemListBuilder>();
        GameObject list = new GameObject("List");
        list.transform.parent = menu.transform;
        list.AddComponent<UIChildCentering>();
        GameObject container = new GameObject("Rows");
        container.transform.parent = list.transform;
        builder.rowContainer = container.AddComponent<UIChildLayout>();
        builder.rowContainer.cellSizeY = 40f;
        GameObject row = new GameObject("Row");
        row.AddComponent<GameTextLabel>();
        row.AddComponent<ItemListRow>();
        GameObject tap = new GameObject("Tap");
        tap.transform.parent = row.transform;
        tap.AddComponent<ItemListRowButton>();
        builder.rowPrefab = row;
        int[] values = { 0, 1, 2, 4, 3, 99, 2 };
        foreach (int v in values)
            builder.AddItem(OptionCaptions.FirstSet(v), v);
        builder.Layout(7);
        int before = builder.selectedValue;
        builder.Layout(2);
        StringBuilder heard = new StringBuilder();
        builder.Show(v => heard.Append("select ").Append(v).Append(" "));
        builder.SetResultCallback(r => heard.Append("result ").Append(r).Append(" "));
        Transform rows = container.transform;
        // A tap on a row the list has not centred sends nothing.
        rows.GetChild(3).Find("Tap").GetComponent<ItemListRowButton>().OnClick();
        list.GetComponent<UIChildCentering>().centredObject = rows.GetChild(5).gameObject;
        rows.GetChild(5).Find("Tap").GetComponent<ItemListRowButton>().OnClick();
        builder.Close(false);
        Log("menu rows " + rows.childCount + " missing value keeps " + before + " marked " + builder.selectedValue + " caption [" +
            Text(rows.GetChild(5).GetComponent<GameTextLabel>()) + "] heard " + heard);
        Destroy(menu);
        Destroy(row);

        GameObject screen = new GameObject("Options");
        OptionListPopup popup = screen.AddComponent<OptionListPopup>();
        GameObject rowsObject = new GameObject("Rows");
        rowsObject.transform.parent = screen.transform;
        popup.rowContainer = rowsObject.AddComponent<UIChildLayout>();
        GameObject itemPrefab = new GameObject("Item");
        itemPrefab.AddComponent<OptionListItem>();
        popup.rowPrefab = itemPrefab;
        List<OptionRecord> options = new List<OptionRecord> { new OptionRecord("a", "Alpha"), new OptionRecord("b", "Beta") };
        popup.SetSelectedKey("b");
        popup.Fill(options);
        popup.Fill(options);
        OptionListItem marked = null;
        StringBuilder names = new StringBuilder();
        foreach (Transform t in rowsObject.transform)
        {
            names.Append(t.name).Append(" ");
            if (t.GetComponent<OptionListItem>().isMarked)
                marked = t.GetComponent<OptionListItem>();
        }
        popup.OnOptionListSelected("a");
        Log("option rows " + names + "marked " + (marked != null ? marked.key : "none") + " after select a: " +
            rowsObject.transform.GetChild(0).GetComponent<OptionListItem>().isMarked + " " +
            rowsObject.transform.GetChild(1).GetComponent<OptionListItem>().isMarked + " key " + popup.selectedKey);
        popup.SetSelectedKey("z");
        popup.Fill(options);
        int anyMarked = 0;
        foreach (Transform t in rowsObject.transform)
            if (t.GetComponent<OptionListItem>().isMarked)
                ++anyMarked;
        popup.Confirm();
        Log("option unknown key marks " + anyMarked + " confirm off the stack keeps key " + popup.selectedKey);
        Destroy(screen);
        Destroy(itemPrefab);
    }

    void MarqueeMessages()
    {
        MarqueeQueue.Load(JsonText.Parse("[{\"content\": \"hello\", \"kind\": 1, \"sender\": \"Kai\", \"sender_id\": \"k1\"}," +
                                         " {\"content\": \"second\", \"kind\": 2, \"sender\": \"Mo\", \"sender_id\": \"self\"}," +
                                         " {\"content\": \"broken\", \"kind\": 2}]"));
        Log("marquee queued " + MarqueeQueue.Count);
        StringBuilder shown = new StringBuilder();
        int done = 0;
        MarqueeQueue.ShowNext(c => ++done);
        for (int i = 0; i < 3 && MarqueeQueue.Current != null; ++i)
        {
            StoryWindow w = MarqueeQueue.Current.GetComponent<StoryWindow>();
            MarqueeMessage m = w.shown;
            shown.Append("[").Append(w.line.Text).Append("] first ").Append(m.firstName ?? "-").Append("/").Append(m.firstId ?? "-")
                .Append(" second ").Append(m.secondName ?? "-").Append("/").Append(m.secondId ?? "-").Append("; ");
            w.OnFinished();
        }
        Log("marquee " + shown + "done " + done + " slot free " + (MarqueeQueue.Current == null));
    }

    // --- the guide suite ---

    sealed class GuideProbeTarget : GuideTarget
    {
        public void OnGuideStepBegins() { }
        public void OnGuideStepEnds() { }
        public bool IsGuideStepActive() { return false; }
        public void ShowGuideHint(string hint) { Log("guide hint " + hint); }
    }

    static string StepOf(Guide guide)
    {
        GuideStep step = guide.index >= 0 && guide.index < guide.StepCount() ? guide.steps[guide.index] : null;
        return step == null ? "none" : step.number + (step.executed ? " executed" : " waiting");
    }

    // Waits for the guide's step; a guide dialog on the way is left by its
    // Continue, as a player leaves it.
    static IEnumerator WaitForStep(Guide guide, string step)
    {
        for (int i = 0; i < 200 && StepOf(guide) != step; ++i)
        {
            GuideStepPanel dialog = FindObjectOfType<GuideStepPanel>();
            if (dialog != null && dialog.GetComponent<GuideDialog>() != null)
                dialog.OnPressed();
            yield return null;
        }
    }

    static readonly string s_GuidesDone = "\"" + ProtocolNames.Guides.Key1 + "\": \"21\", \"" + ProtocolNames.Guides.Key2 +
        "\": \"17\", \"" + ProtocolNames.Guides.Key3 + "\": \"17\", \"" + ProtocolNames.Guides.Key4 + "\": \"15\"";

    static void SetGuidePlayer(string map)
    {
        PlayerSession.Instance().player = new PlayerData(JsonText.Parse(
            "{\"id\": \"p8\", \"name\": \"Aria\", \"level\": 11, \"map\": " + map + "}"));
    }

    // A guide's notice step, driven by its triggers as screens report them:
    // its notices open one window each, the blocker goes, and closing the
    // last window moves the guide on. A notice step with nothing to show
    // ends a frame later without skipping the step after it.
    IEnumerator GuideSuite()
    {
        GameFlow flow = GameFlow.Instance();
        GuideProbeTarget target = new GuideProbeTarget();
        // Every guide that trigger 19 starts at level 11 is done but the maze.
        SetGuidePlayer("{" + s_GuidesDone + "}");
        flow.Reset();
        flow.BuildGuides();
        // The maze guide starts on home; this bundle has no game server for
        // home's requests, and the notice step is what is probed here, so it
        // starts where it stands.
        flow.pending[ProtocolNames.Guides.Key9].startPath = null;
        flow.RunStepWithTarget(19, target);
        Guide maze = flow.pending[ProtocolNames.Guides.Key9];
        IEnumerator wait = WaitForStep(maze, "2 executed");
        while (wait.MoveNext())
            yield return wait.Current;
        flow.RunStepWithTarget(35, target);
        yield return null;
        List<GameObject> windows = Queue();
        StringBuilder shown = new StringBuilder();
        foreach (GameObject w in windows)
            shown.Append(Describe(w)).Append(" / ");
        Log("guide notices " + windows.Count + " at " + StepOf(maze) + " blocker " + (ScreenStack.Instance().inputBlocker != null) +
            " " + shown);
        Log("guide notes " + string.Join(",", maze.notes.ToArray()));
        StringBuilder closing = new StringBuilder();
        while (Front() != null)
        {
            Front().GetComponent<PrefabFactory>().Confirm();
            closing.Append(StepOf(maze)).Append("; ");
        }
        Log("guide closing " + closing);

        // A notice step whose data holds nothing to show.
        flow.Reset();
        SetGuidePlayer("{" + s_GuidesDone + ", \"" + ProtocolNames.Guides.Key9 + "\": \"9\"}");
        flow.BuildGuides();
        GuideDefinition d = new GuideDefinition();
        d.key = "guide_probe";
        d.triggers = new[] { 77 };
        d.minLevel = 1;
        d.finalStep = 99;
        d.completion = 99;
        d.steps = new[] { new GuideStepRow(1, 0, 1, "X"), new GuideStepRow(2, 0, 5, "H"), new GuideStepRow(3, 0, 1, "X") };
        Guide empty = new Guide(flow, d);
        empty.steps[0].data = JsonText.Parse("{}");
        flow.pending[d.key] = empty;
        flow.RunStepWithTarget(77, target);
        string at = StepOf(empty);
        for (int i = 0; i < 5; ++i)
            yield return null;
        Log("guide empty notices at " + at + " then " + StepOf(empty) + " windows " + Queue().Count);
        flow.Reset();
    }

    // --- the peer suite ---

    IEnumerator PeerSuite()
    {
        // The status poll: a request at the start and every 5 seconds of the
        // game's clock, failed answers or not; it stops with its screen.
        GameObject holder = new GameObject("Status Wait");
        StatusWaitScreen wait = holder.AddComponent<StatusWaitScreen>();
        GameObject countdown = new GameObject("Countdown");
        countdown.transform.parent = holder.transform;
        countdown.AddComponent<UITextWidget>();
        wait.countdownObject = countdown;
        float start = Time.time;
        while (Time.time - start < 1.5f)
            yield return null;
        Log("poll countdown [" + countdown.GetComponent<UITextWidget>().Text + "]");
        wait.remainingSeconds = 3662;
        while (Time.time - start < 2.5f)
            yield return null;
        Log("poll countdown from 3662 [" + countdown.GetComponent<UITextWidget>().Text + "] " + wait.remainingSeconds);
        while (Time.time - start < 16f)
            yield return null;
        // The fourth poll left at 15 s; its answer may take longer than a
        // game second on a loaded machine: wait for it until just before the
        // fifth poll would leave.
        string at16 = countdown.GetComponent<UITextWidget>().Text;
        while (wait.answers < 4 && Time.time - start < 19.5f)
            yield return null;
        Log("poll answers " + wait.answers + " after 16 s countdown [" + at16 + "]");
        // One period and a second past the close: a poll that outlived its
        // screen would have left by then. The peer's count is read when the
        // run is over, more than another period of the game's clock later,
        // so a later stray poll is counted too.
        Destroy(holder);
        start = Time.time;
        while (Time.time - start < 6f)
            yield return null;
        Log("poll stopped with the screen");
        // The failed answers opened the configuration's error dialog.
        CloseAllPopups();

        // The claim: its answer's data brings three notices; the answer's
        // notice list becomes a toast, which waits until they are closed.
        PopupRecords.SetToastsHeld(true);
        bool answered = false;
        ScreenCallback rewardFill = null, summaryFill = null, dialogFill = null;
        Response shared = null;
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.Id, "claim-1");
        HttpRequester.Instance().Send(ProtocolNames.Paths.RewardClaim, form, answer => {
            answered = true;
            shared = answer;
            // Fill callbacks made now, run after the requester has reset its
            // shared answer.
            rewardFill = NoticeFills.Reward(answer, 0);
            summaryFill = NoticeFills.Summary(answer);
            string[] arguments = { "7" };
            dialogFill = DialogFills.TwoLabels(ProtocolNames.TextKeys.ConfirmAmount, arguments);
            arguments[0] = "changed";
            JsonData data = answer.GetData();
            JsonData list = data != null && data.HasKey("gains") ? data.Find("gains") : null;
            for (int i = 0; list != null && i < list.Count(); ++i)
                NoticeQueue.Push(list.ItemAt(i).ToText());
            Log("claim answered " + answer.IsSuccess() + " queued " + NoticeQueue.Count);
            NoticeQueue.Show(c => {
                Log("claim notices done " + c);
                PopupRecords.SetToastsHeld(false);
            });
        });
        start = Time.time;
        while (!answered && Time.time - start < 60f)
            yield return null;
        UICamera camera = FindObjectOfType(typeof(UICamera)) as UICamera;
        for (int n = 1; n <= 3; ++n)
        {
            float shownAt = Time.time;
            while (Time.time - shownAt < 0.6f)
                yield return null;
            GameObject front = Front();
            Log("claim window " + n + " " + (front != null ? Describe(front) : "none"));
            Application.CaptureScreenshot("notice" + n + ".png");
            yield return null;
            yield return null;
            // A tap on the window's button, through the UI camera's ray.
            Vector2 button = new Vector2(Screen.width / 2f, Screen.height / 2f - 120f * Screen.height / 960f);
            camera.ProcessTouch(1, button, TouchStage.Began, 1);
            yield return null;
            camera.ProcessTouch(1, button, TouchStage.Ended, 1);
            yield return null;
            Log("claim tapped " + n + " left " + Queue().Count);
        }
        start = Time.time;
        while (ScreenStack.Instance().toastQueue.Count == 0 && Time.time - start < 5f)
            yield return null;
        Log("claim toast shown " + (ScreenStack.Instance().toastQueue.Count > 0));
        start = Time.time;
        while (Time.time - start < 0.5f)
            yield return null;
        GameObject toast = ScreenStack.Instance().toastQueue.Count > 0 ? ScreenStack.Instance().toastQueue.Peek() : null;
        Log("claim toast [" + (toast != null ? Text(toast.GetComponent<ToastNotice>().label) : "") + "]");
        Application.CaptureScreenshot("toast.png");
        yield return null;
        yield return null;

        // The reward dialog: choice 3 does nothing, its button claims once.
        GameObject rewardDialog = Open(NoticeFollowUp.AnnouncePath, -1200);
        NoticeFollowUp.RewardDialog("Silver chest", "r9")(rewardDialog);
        MessageDialog claim = rewardDialog.GetComponent<MessageDialog>();
        claim.choiceCallback(3);
        bool kept = claim.choiceCallback != null;
        yield return null;
        int reloadAnswers = 0;
        HttpRequester.Instance().AddAnswerHandler(a => ++reloadAnswers);
        IEnumerator press = Tap(new Vector2(Screen.width / 2f, Screen.height / 2f - 80f));
        while (press.MoveNext())
            yield return press.Current;
        Log("reward dialog kept after 3 " + kept + " closed by its button " + (rewardDialog == null));
        // The claim's answer and the player reload it asks for: waited for
        // on the wall clock, so a slow machine does not end the run before
        // the reload reached the peer.
        start = Time.time;
        System.Diagnostics.Stopwatch reload = System.Diagnostics.Stopwatch.StartNew();
        while ((reloadAnswers < 2 || Time.time - start < 3f) && reload.Elapsed.TotalSeconds < 30)
            yield return null;

        Log("fills after the reset: the shared answer is empty " + shared.IsEmpty());
        GameObject reward = Open(ProtocolNames.Popups.NoticePopup, -1200);
        rewardFill(reward);
        NoticeContent r = reward.GetComponent<PrefabFactory>().content.GetComponent<NoticeContent>();
        Log("fill reward amount [" + r.amount.Text + "] icon " + r.icon.GetImageName() + " caption [" + r.caption.GetText() +
            "] holder x " + r.icon.transform.parent.localPosition.x);
        CloseAllPopups();
        GameObject summary = Open(ProtocolNames.Popups.NoticePopup, -1200);
        summaryFill(summary);
        NoticeContent sc = summary.GetComponent<PrefabFactory>().content.GetComponent<NoticeContent>();
        StringBuilder values = new StringBuilder();
        foreach (GameTextLabel v in sc.values)
            values.Append(Text(v)).Append(" ");
        Log("fill summary " + values);
        CloseAllPopups();
        GameObject dialog = Open(ProtocolNames.ContentResources.MessagePopup, -500);
        dialogFill(dialog);
        TwoLabelPanel panel = dialog.GetComponent<TwoLabelPanel>();
        Log("fill dialog [" + Text(panel.firstLabelObject.GetComponent<GameTextLabel>()) + "|" +
            panel.secondLabelObject.GetComponent<GameTextLabel>().GetTextKey() + "]");
        CloseAllPopups();
        IEnumerator answers = AnswerScreens();
        while (answers.MoveNext())
            yield return answers.Current;
        IEnumerator records = RecordScreens();
        while (records.MoveNext())
            yield return records.Current;
    }

    // What the front popup is: the result view, a notice window, an
    // announcement with its key and arguments, the request dialog.
    // The glyph quads a label draws and the colours of its first and last
    // quad ("quads 11 ff0000ff..675f05ff"): a colour tag the label reads
    // colours the glyphs after it and draws none of its own characters.
    static string GlyphColours(UITextWidget label)
    {
        GrowList<Vector3> verts = new GrowList<Vector3>();
        GrowList<Vector2> uvs = new GrowList<Vector2>();
        GrowList<Color32> colours = new GrowList<Color32>();
        label.FillGeometry(verts, uvs, colours);
        int quads = colours.count / 4;
        if (quads == 0)
            return "quads 0";
        System.Func<Color32, string> hex = c => c.r.ToString("x2") + c.g.ToString("x2") + c.b.ToString("x2") + c.a.ToString("x2");
        return "quads " + quads + " " + hex(colours.items[0]) + ".." + hex(colours.items[colours.count - 1]);
    }

    static string FrontKind()
    {
        GameObject front = Front();
        if (front == null)
            return "none";
        if (front.GetComponent<ResultView>() != null)
            return "view";
        if (front.GetComponent<RequestDialog>() != null)
            return "request";
        MessageDialog announce = front.GetComponent<MessageDialog>();
        if (announce != null)
            return "announce " + announce.label.GetTextKey() + "(" + string.Join("|", announce.label.formatArgs ?? new string[0]) + ")";
        return front.GetComponent<PrefabFactory>() != null ? "notice" : front.name;
    }

    static IEnumerator WaitWall(Func<bool> condition, double seconds)
    {
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        while (!condition() && clock.Elapsed.TotalSeconds < seconds)
            yield return null;
    }

    // The records against the game server, their popups tapped through the
    // UI camera: the peer request (asked by its script) through the request
    // dialog, the reward claim's result view, notices and announcement in
    // that order, and the unlock screen's record: its notices, its panel,
    // the panel's buy, and both detail requests.
    IEnumerator RecordScreens()
    {
        ScreenStack stack = ScreenStack.Instance();
        List<string> hits = new List<string>();

        GameObject holder = Holder("Peer");
        PeerScreen peer = holder.AddComponent<PeerScreen>();
        peer.peerId = "p21";
        peer.peerName = "Brin";
        peer.resultLabel = holder.AddComponent<UITextWidget>();
        peer.OnRequest();
        IEnumerator tap;
        yield return StartCoroutine(WaitWall(() => peer.answers > 0, 30));
        yield return null;
        Log("peer screen answers " + peer.answers + " ok " + peer.lastOk +
            " label [" + peer.resultLabel.Text + "] dialog closed " + (Front() == null));
        KorvaEngine.Object.Destroy(holder);

        // The reward result: the view first, then the answer's notice, then
        // the rare card's announcement once the notices are gone.
        hits.Clear();
        holder = Holder("Reward Result");
        RewardResultScreen result = holder.AddComponent<RewardResultScreen>();
        result.OnClaim();
        yield return StartCoroutine(WaitWall(() => result.answers > 0 && Front() != null, 30));
        yield return null;
        List<string> order = new List<string>();
        ResultView view = Front() != null ? Front().GetComponent<ResultView>() : null;
        string viewShown = view != null ? "[" + view.nameLabel.Text + "] [" + view.numberLabel.Text + "] drawn " + GlyphColours(view.nameLabel) : "none";
        order.Add(FrontKind());
        Application.CaptureScreenshot("resultview.png");
        yield return null;
        yield return null;
        tap = TapOn(view != null ? view.transform.Find("OK") : null, hits);
        while (tap.MoveNext())
            yield return tap.Current;
        for (int i = 0; i < 2 && Front() != null; ++i)
        {
            yield return null;
            order.Add(FrontKind());
            PrefabFactory notice = Front().GetComponent<PrefabFactory>();
            if (notice != null)
                notice.Confirm();
            else
                Front().GetComponent<PopupPanel>().OnBackKey(false);
            yield return StartCoroutine(WaitFor(() => Front() == null || Front().GetComponent<PrefabFactory>() == null, 120));
        }
        Log("reward result taps " + string.Join(",", hits.ToArray()) + " view " + viewShown + " queued " + result.queued +
            " order " + string.Join(", ", order.ToArray()) + " left " + FrontKind());
        CloseAllPopups();
        KorvaEngine.Object.Destroy(holder);

        // The unlock screen: record 12 (type 3) has no progress, so its story
        // notices queue and its second panel opens; the mark rises to 12.
        string player = PopupRecords.PlayerId();
        PlayerPrefs.DeleteKey(NoticeFollowUp.MarkKey(player));
        SharedInstance<ProgressTable>.Instance().Fill(JsonText.Parse(
            ("[{'id': 'g2', 'info': 'Silver chest', 'position': 0, 'steps': [" +
             "{'step': '12', 'info': 'Crystal gate', 'position': 0, 'step_type': 3," +
             " 'notices': [{'content': 'gate found', 'kind': 1, 'sender': 'Guide', 'sender_id': 'g'}]," +
             " 'follow_notices': [{'content': 'gate opened', 'kind': 1, 'sender': 'Guide', 'sender_id': 'g'}]}]}]").Replace('\'', '"')));
        PlayerSession.Instance().GetPlayer().node.SetMember(ProtocolNames.Player.Currency, JsonText.Parse("500"));
        // No screen of the game opens the unlock screen, so the kit has
        // none: its script on an object of the top screen, with two panel
        // templates of a title label each, asked by its entries.
        GameObject unlockObject = Holder("Unlock Screen");
        UnlockScreen unlock = unlockObject.AddComponent<UnlockScreen>();
        unlock.recordId = "12";
        unlock.secondId = "g2";
        unlock.firstTemplate = UnlockTemplate("UnlockPanelFirst");
        unlock.secondTemplate = UnlockTemplate("UnlockPanelSecond");
        unlock.OnOpen();
        yield return null;
        UnlockPanel panel = unlock.openPanel;
        Log("unlock open panel " + (panel != null ? panel.name : "none") + " under the screen " +
            (panel != null && panel.transform.parent == unlockObject.transform) + " title [" + (panel != null ? panel.titleLabel.Text : "") +
            "] mark " + NoticeFollowUp.HighestAnnounced(player) + " stories queued " + MarqueeQueue.Count);
        // A second open while the panel is up opens nothing more.
        unlock.OpenRecord("12");
        yield return null;
        Log("unlock open again panels " + unlockObject.GetComponentsInChildren<UnlockPanel>().Length);
        if (panel == null)
            yield break;

        // The panel's buy: the price leaves the currency, the obtained cards
        // are kept, and the last rare one is announced.
        panel.OnBuy();
        yield return StartCoroutine(WaitWall(() => panel.buyAnswers > 0, 30));
        yield return StartCoroutine(WaitFor(() => Front() != null, 60));
        Log("unlock buy obtained " + string.Join("|", panel.obtained.ToArray()) + " currency " + PlayerSession.Instance().GetPlayer().GetCurrency() +
            " front " + FrontKind());
        CloseAllPopups();
        yield return null;
        panel.OnClose();
        yield return null;
        Log("unlock close slot free " + (unlock.openPanel == null) + " panel gone " + (panel == null));

        // The detail request with the player's id: the record's follow-up
        // story, the announcement of the answer's rare card, an equal level
        // reloads nothing. The second form's answer is refused: the screen
        // hears it and nothing opens.
        unlock.OpenDetail("12");
        string sent = FrontKind();
        yield return StartCoroutine(WaitWall(() => unlock.detailAnswers > 0, 30));
        yield return null;
        string afterAnswer = FrontKind();
        // The stories in their order: the record's own, then its follow-up.
        List<string> stories = new List<string>();
        for (int i = 0; i < 4 && MarqueeQueue.Current != null; ++i)
        {
            stories.Add(Flat(MarqueeQueue.Current.GetComponent<StoryWindow>().line.Text));
            MarqueeQueue.Current.GetComponent<StoryWindow>().OnFinished();
            yield return StartCoroutine(WaitFor(() => MarqueeQueue.Current != null || MarqueeQueue.Count == 0, 60));
        }
        string follow = string.Join("|", stories.ToArray());
        Log("unlock detail sent " + sent + " current " + unlock.currentId + " answers " + unlock.detailAnswers + " story [" + Flat(follow) +
            "] front " + afterAnswer);
        CloseAllPopups();
        unlock.OpenDetailAlt("12");
        yield return StartCoroutine(WaitWall(() => unlock.detailAnswers > 1, 30));
        yield return null;
        Log("unlock detail alt answers " + unlock.detailAnswers + " front " + FrontKind() + " story " + (MarqueeQueue.Current != null));
        CloseAllPopups();

        // A record whose progress is due goes to its detail request instead
        // of a panel; the answer brings no rare card and the player's own
        // level: nothing more opens.
        ProgressBook book = new ProgressBook();
        book.Load(JsonText.Parse("[{\"step\": \"12\", \"group\": \"g2\", \"progress\": 1, \"due\": 1}]"));
        PlayerSession.Instance().progress = book;
        yield return null;
        unlock.OpenRecord("12");
        string dueSent = FrontKind();
        yield return StartCoroutine(WaitWall(() => unlock.detailAnswers > 2, 30));
        yield return null;
        Log("unlock due sent " + dueSent + " answers " + unlock.detailAnswers + " panel " + (unlock.openPanel != null) +
            " front " + FrontKind() + " story " + (MarqueeQueue.Current != null));
        CloseAllPopups();
        KorvaEngine.Object.Destroy(unlock.firstTemplate);
        KorvaEngine.Object.Destroy(unlock.secondTemplate);
        KorvaEngine.Object.Destroy(unlockObject);
        stack.BackToFirst();
        yield return StartCoroutine(WaitFor(() => ProbeSteps.TransitionEnded(), 600));
    }

    static string Shown(ConfirmPanel panel)
    {
        return panel == null ? "none" : string.Join("|", panel.shown) + " mark " + (panel.mark != null && panel.mark.activeSelf) +
                                            " name [" + panel.nameLabel.Text + "] price [" + panel.priceLabel.Text + "]";
    }

    // The screens that open from the game server's answers, asked by the
    // scripts that hold their callbacks and tapped through the UI camera:
    // the answer list with the answer's rows, and the goods confirmation
    // from the owner's item and from the server's quote, each answer
    // reaching the owner's toggle.
    IEnumerator AnswerScreens()
    {
        ScreenStack stack = ScreenStack.Instance();
        GameObject screen = Holder("List Owner");
        List<string> hits = new List<string>();
        screen.AddComponent<ListOwner>().OpenAnswer();
        IEnumerator tap;
        AnswerList list = null;
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        while ((list = stack.Top() != null ? stack.Top().GetComponent<AnswerList>() : null) == null && clock.Elapsed.TotalSeconds < 30)
            yield return null;
        yield return null;
        Log("answer list" + (list == null ? " none" : " rows " + string.Join("|", list.rows.ToArray()) +
            " labels [" + list.rowLabels[0].Text + "] [" + list.rowLabels[1].Text + "] [" + list.rowLabels[2].Text + "]"));
        KorvaEngine.Object.Destroy(screen);
        stack.BackToFirst();
        yield return StartCoroutine(WaitFor(() => ProbeSteps.TransitionEnded(), 600));

        screen = Holder("Goods Confirm");
        GoodsConfirmOwner owner = screen.AddComponent<GoodsConfirmOwner>();
        owner.title = "Shop";
        owner.note = "Gift";
        owner.itemName = "Gem pack";
        owner.itemPrice = "120";
        owner.itemCount = "3";
        string[] askers = { "Item", "Quote" };
        System.Action[] asks = { owner.OnAskItem, owner.OnAskQuote };
        string[] answers = { "Yes", "No" };
        for (int i = 0; i < 2; ++i)
        {
            hits.Clear();
            owner.confirmed = -1;
            asks[i]();
            clock = System.Diagnostics.Stopwatch.StartNew();
            while (Front() == null && clock.Elapsed.TotalSeconds < 30)
                yield return null;
            yield return null;
            ConfirmPanel panel = Front() != null ? Front().GetComponent<ConfirmPanel>() : null;
            string shown = Shown(panel);
            if (i == 1)
                Application.CaptureScreenshot("goods1.png");
            yield return null;
            yield return null;
            tap = TapOn(panel != null ? panel.transform.Find(answers[i]) : null, hits);
            while (tap.MoveNext())
                yield return tap.Current;
            yield return StartCoroutine(WaitFor(() => Front() == null, 60));
            Log("goods confirm " + askers[i] + " taps " + string.Join(",", hits.ToArray()) + " " + shown + " confirmed " + owner.confirmed);
        }

        // The item's confirmation closed with the back key is a no that
        // reaches the owner once.
        owner.confirmed = -1;
        int heard = 0;
        owner.AskForItem(owner.Item());
        clock = System.Diagnostics.Stopwatch.StartNew();
        while (Front() == null && clock.Elapsed.TotalSeconds < 30)
            yield return null;
        yield return null;
        ConfirmPanel backed = Front() != null ? Front().GetComponent<ConfirmPanel>() : null;
        bool found = backed != null;
        if (found)
        {
            ToggleCallback toggle = backed.toggle;
            backed.toggle = yes => { ++heard; if (toggle != null) toggle(yes); };
            backed.OnBackKey(false);
            backed.OnBackKey(false);
        }
        yield return StartCoroutine(WaitFor(() => Front() == null, 60));
        Log("goods confirm back " + found + " confirmed " + owner.confirmed + " heard " + heard + " closed " + (Front() == null));

        // A quote that lacks the goods' name or price opens no confirmation.
        string[] quotes = { "{}", "[1]", "'text'", "{'" + ProtocolNames.Dialogs.GoodsName + "': 'Card pack'}",
                            "{'" + ProtocolNames.Dialogs.GoodsPrice + "': 300}" };
        List<string> opened = new List<string>();
        foreach (string quote in quotes)
        {
            Response broken = new Response();
            broken.SetRoot(JsonText.Parse(("{'" + ProtocolNames.Members.Code + "': 1, '" + ProtocolNames.Members.Data + "': " + quote + "}").Replace('\'', '"')));
            owner.OnQuoteAnswer(broken);
            for (int f = 0; f < 10; ++f)
                yield return null;
            opened.Add(Front() != null ? "opened" : "none");
            CloseAllPopups();
        }
        Log("goods confirm broken quotes " + string.Join(",", opened.ToArray()));
        KorvaEngine.Object.Destroy(screen);
        stack.BackToFirst();
        yield return StartCoroutine(WaitFor(() => ProbeSteps.TransitionEnded(), 600));
    }

    // --- the benchmark ---

    // Wall-clock figures of a burst of 50 notices: the call that opens them
    // and the frames while they chain (the front one closed each frame),
    // against opening the same window prefab 50 times directly and closing
    // it the same way (the floor). The two passes alternate in rounds, each
    // round's order drawn at random (AlternatedRounds), after a first round that
    // warms the loads and the JIT; the frames of the measured rounds are
    // pooled per pass, and the pair's figure is the median over the rounds of
    // the queued pass's median frame over the floor's.
    // Lines "PopupsBench <name> <value>": per pass the open call's mean,
    // the frames' median, mean and worst, the windows seen and filled, and
    // the managed heap's collections during one burst (opening and frames).
    public static readonly int BenchRounds = AlternatedRounds.Rounds(6);

    IEnumerator BenchSuite()
    {
        string[] names = { "queued", "direct" };
        List<double>[] frameTimes = { new List<double>(), new List<double>() };
        double[] openMs = new double[2], roundMedian = new double[2];
        int[] windows = new int[2], filledWindows = new int[2], collections = new int[2];
        AlternatedRounds pair = new AlternatedRounds();
        for (int round = -1; round < BenchRounds; ++round)
        {
            bool queuedFirst = pair.FirstGoesFirst();
            for (int side = 0; side < 2; ++side)
            {
                int pass = (side == 0) == queuedFirst ? 0 : 1;
                bool queued = pass == 0;
                int collectionsBefore = GC.CollectionCount(0);
                System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
                if (queued)
                {
                    for (int i = 0; i < 50; ++i)
                        NoticeQueue.Push("notice.counts_101*" + i + "_102*" + (i + 1));
                    NoticeQueue.Show(null);
                }
                else
                    for (int i = 0; i < 50; ++i)
                        Open(ProtocolNames.Popups.NoticePopup, -500);
                double open = clock.Elapsed.TotalMilliseconds;
                List<double> frames = new List<double>();
                int filled = 0;
                while (Front() != null)
                {
                    PrefabFactory f = Front().GetComponent<PrefabFactory>();
                    if (f.content != null)
                        ++filled;
                    clock = System.Diagnostics.Stopwatch.StartNew();
                    f.Confirm();
                    yield return null;
                    frames.Add(clock.Elapsed.TotalMilliseconds);
                }
                if (round < 0)
                    continue;
                collections[pass] += GC.CollectionCount(0) - collectionsBefore;
                openMs[pass] += open / BenchRounds;
                frameTimes[pass].AddRange(frames);
                windows[pass] += frames.Count;
                filledWindows[pass] += filled;
                frames.Sort();
                roundMedian[pass] = frames.Count > 0 ? frames[frames.Count / 2] : 0;
            }
            if (round >= 0)
                pair.Add(roundMedian[0], roundMedian[1]);
        }
        for (int pass = 0; pass < 2; ++pass)
        {
            List<double> sorted = new List<double>(frameTimes[pass]);
            sorted.Sort();
            double total = 0;
            foreach (double ms in sorted)
                total += ms;
            string name = names[pass];
            Console.WriteLine("PopupsBench " + name + "_open_ms " + openMs[pass].ToString("0.000"));
            Console.WriteLine("PopupsBench " + name + "_frame_ms_median " + (sorted.Count > 0 ? sorted[sorted.Count / 2] : 0).ToString("0.000"));
            Console.WriteLine("PopupsBench " + name + "_frame_ms_mean " + (sorted.Count > 0 ? total / sorted.Count : 0).ToString("0.000"));
            Console.WriteLine("PopupsBench " + name + "_worst_frame_ms " + (sorted.Count > 0 ? sorted[sorted.Count - 1] : 0).ToString("0.000"));
            Console.WriteLine("PopupsBench " + name + "_windows_per_round " + (windows[pass] / (double)BenchRounds).ToString("0.0") +
                              " filled " + filledWindows[pass]);
            Console.WriteLine("PopupsBench " + name + "_collections_per_burst " + (collections[pass] / (double)BenchRounds).ToString("0.0"));
        }
        pair.Print("PopupsBench", "queued_over_direct_frame_median");
    }
}
