using GameJson;
using KorvaEngine;
using R = ProtocolNames.Role;

// Where a new player creates a role: a gender, a typed or random name and an
// optional extra field. The name is checked here against the banned-word
// filter and the forbidden characters; the server checks it again.
public class RoleCreationScreen : MonoBehaviour
{
    // Texts no role name may hold: 43 single characters, one of two and one
    // of three characters.
    public static readonly string[] Forbidden = {
        "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "/", ":", ";", "<", "=", ">", "?", "@", "[", "]", "^",
        "`", "{", "|", "}", "~", "\t", "\n", "\r", "\u00a0", "\u3000", "\u200b", "\u200e", "\u200f", "\u202e", "\ufeff",
        "\u00ad", "\u2028", "\u2029", "\u0000", "\u007f", "--", "..."
    };

    public UIImageWidget portrait;
    public Component extraRow;
    public UITextEntry nameInput;
    public UITextEntry extraInput;
    public GameObject localeOnlyObject;
    public GameObject gender0Mark, gender1Mark;
    public JsonData surnameList, givenNames0, givenNames1;
    public int gender;

    static ScreenCallback s_InvalidName;

    void Start()
    {
        // The name typed here is masked on submit.
        TextFilterPreparation.Start();
        GameObject hidden = GameObject.Find(R.HiddenObject);
        if (hidden != null)
            hidden.SetActive(false);
        if (extraInput != null)
            extraInput.SetText(R.ExtraDefault);
        AccountChecks.SetDefaultTextKey(nameInput, ProtocolNames.TextKeys.RoleNameEntry);
        GameConfig config = GameConfig.Instance;
        if (localeOnlyObject != null)
            localeOnlyObject.SetActive(config.localeCode1 == R.LocaleOnlySetting);
        if (extraInput != null)
            extraInput.gameObject.SetActive(config.roleExtras);
        if (extraRow != null)
            extraRow.gameObject.SetActive(config.roleExtras);
        LoadList(R.SurnameStem, list => {
            surnameList = list;
            LoadList(R.Given0Stem, list0 => {
                givenNames0 = list0;
                LoadList(R.Given1Stem, list1 => givenNames1 = list1);
            });
        });
        OnGender0();
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.Step, R.FirstStep);
        HttpRequester.Instance().Send(R.StepPath, form, OnStepReported);
        // Shown since it was placed and set up now: a scripted run's taps
        // may follow this line.
        Debug.Log(R.ReadyLine);
    }

    // One name list from the name folder under the current language; a
    // missing or unreadable list ends the chain.
    static void LoadList(string stem, System.Action<JsonData> next)
    {
        AssetLoader.Instance().LoadAsync(R.NameFolder + stem + GameConfig.GetLocale(), asset => {
            TextAsset text = asset as TextAsset;
            if (text == null)
            {
                Debug.LogWarning(R.NoListLine + stem);
                return;
            }
            JsonData parsed = null;
            try
            {
                parsed = JsonText.Parse(text.text);
            }
            catch (System.Exception)
            {
                Debug.LogWarning(R.BadListLine + stem);
            }
            Resources.UnloadAsset(text);
            if (parsed != null)
                next(parsed);
        });
    }

    public void OnGender0() { SelectGender(0); }
    public void OnGender1() { SelectGender(1); }

    void SelectGender(int value)
    {
        gender = value;
        if (gender0Mark != null)
            gender0Mark.SetActive(value == 0);
        if (gender1Mark != null)
            gender1Mark.SetActive(value == 1);
        if (portrait != null)
            portrait.SetImageName(value == 0 ? R.Portrait0 : R.Portrait1);
        if (GameConfig.Instance.localeCode1 == R.RandomNameLocale)
            RandomName();
    }

    static string Pick(JsonData list)
    {
        JsonData names = list != null && list.IsObject() && list.HasKey(R.NamesMember) ? list.Find(R.NamesMember) : null;
        if (names == null || !names.IsArray() || names.Count() == 0)
            return "";
        return names.ItemAt(KorvaEngine.Random.Range(0, names.Count())).ToText();
    }

    public void RandomName()
    {
        if (nameInput != null)
            nameInput.SetText(Pick(surnameList) + Pick(gender == 1 ? givenNames1 : givenNames0));
    }

    // The name the server may get: the typed text when it passes the
    // banned-word filter and the character checks, else none. The filter
    // compares without case; a typed text that the filter changes in any
    // other way (an escape it removes) did not pass as typed and is refused.
    public static string CheckedName(string typed)
    {
        // A name of blanks only is no name: refused here, as the game
        // server would refuse it.
        if (string.IsNullOrEmpty(typed) || typed.Trim().Length == 0)
            return null;
        string masked = TextFilter.Mask(typed);
        foreach (string text in Forbidden)
            masked = masked.Replace(text, TextFilter.MaskText);
        if (masked.Contains(TextFilter.MaskText) || masked.IndexOf('\\') >= 0)
            return null;
        if (masked != typed.ToLowerInvariant())
            return null;
        return typed;
    }

    public void OnSubmit()
    {
        string name = CheckedName(nameInput != null ? nameInput.GetText() : "");
        if (name == null)
        {
            Debug.Log(R.InvalidNameLine);
            if (s_InvalidName == null)
                s_InvalidName = FillInvalidNamePopup;
            ScreenStack.Instance().OpenOverlay(ProtocolNames.ContentResources.MessagePopup, s_InvalidName);
            return;
        }
        MultipartForm form = new MultipartForm();
        form.AddField(R.NameField, name);
        string extra = extraInput != null ? extraInput.GetText() : "";
        if (string.IsNullOrEmpty(extra))
        {
            Debug.LogWarning(R.ExtraDefaultLine);
            extra = R.ExtraDefault;
        }
        form.AddField(R.ExtraField, extra);
        form.AddField(R.GenderField, gender.ToString());
        Debug.Log(R.SubmitLine);
        HttpRequester.Instance().Send(ProtocolNames.Paths.RoleCreate, form, OnCreateAnswer);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public void OnCreateAnswer(Response answer)
    {
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (answer == null || !answer.IsSuccess())
        {
            Debug.Log(R.RefusedLine + (answer != null ? answer.GetCode() : -1));
            KeyRefusal(answer);
            if (nameInput != null)
                nameInput.SetText("");
            if (extraInput != null)
                extraInput.SetText(R.ExtraDefault);
            return;
        }
        Debug.Log(R.CreatedLine);
        RequestBuilder.Instance().RefreshPlayer();
        PlayerPrefs.SetString(ProtocolNames.Prefs.RoleCreated, ProtocolNames.Prefs.Marker);
        PlayerPrefs.Save();
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.Step, R.SecondStep);
        HttpRequester.Instance().Send(R.StepPath, form, null);
        RequestBuilder.Instance().BuildSessionBody(R.CreatedEvent);
        vesk_adv_lib.IosHelper.ReportAdEvent(R.CreatedAdEvent, "");
        ScreenStack.Instance().OpenWithCallback(R.NextScreen, null);
    }

    public void LogSession()
    {
        PlayerData player = PlayerSession.Instance().GetPlayer();
        if (player != null)
            Debug.Log(R.SessionLine + player.GetId());
    }

    public void LogValue(int value) { DebugConsole.Log(R.ValuePrefix + value); }

    public void OnStepReported(Response answer) { DebugConsole.Log(R.StepReportedLine); }

    // A refusal the game server answered: its reason goes to the log, and
    // the message the game shows for a refused answer becomes the game's
    // own text for a name that cannot be used, in the player's locale, in
    // place of the server's text. A transport failure has no message to
    // replace.
    public static void KeyRefusal(Response answer)
    {
        if (answer == null || answer.root == null || !answer.root.IsObject())
            return;
        Debug.Log(R.RefusalReasonLine + (answer.GetMessage() ?? ""));
        string text = TextTable.Instance().Get(ProtocolNames.TextKeys.InvalidName);
        if (text != null)
            answer.root.SetMember(ProtocolNames.Members.Message, new JsonData(text));
    }

    public static void FillInvalidNamePopup(GameObject popup)
    {
        TwoLabelPanel panel = popup != null ? popup.GetComponent<TwoLabelPanel>() : null;
        if (panel != null)
            panel.SetTexts(ProtocolNames.TextKeys.InvalidName, TextTable.MessageSecondKey);
        else
            Debug.LogError(ProtocolNames.Launch.NoPanelLine);
    }
}
