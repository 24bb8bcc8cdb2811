using GameJson;
using KorvaEngine;
using G = ProtocolNames.Groups;

// Creates a group from a typed name over the group list: shows the level
// needed and the fee, refuses a banned word, pays the fee once the server
// created the group and refreshes the hub.
public class GroupCreateDialog : MonoBehaviour
{
    public GameObject costLabel;
    public UITextEntry nameInput;
    public GameObject parentObject;

    bool sending;

    void Start() { Prepare(); }

    public void Prepare()
    {
        GameConstants constants = GameConstants.Instance();
        GameTextLabel label = costLabel != null ? costLabel.GetComponent<GameTextLabel>() : null;
        if (label != null)
            label.SetExtraArray(new[] { GroupScreens.Decimal(constants.GetGroupCreateLevel()), GroupScreens.Decimal(constants.GetGroupFee()) });
        SnapLabels();
    }

    public void SnapLabels() { GroupScreens.SnapLabels(gameObject); }

    public void SetParentObject(GameObject parent) { parentObject = parent; }

    // One create request at a time: a second tap while the first runs would
    // take the fee twice.
    public void Confirm()
    {
        if (sending)
            return;
        string name = nameInput != null ? nameInput.GetText() ?? "" : "";
        if (GroupNameCheck.FindIn(name).Length > 0)
        {
            GroupScreens.Notice(ProtocolNames.TextKeys.GroupBanned);
            return;
        }
        MultipartForm form = new MultipartForm();
        form.AddField(G.Name, name);
        sending = true;
        HttpRequester.Instance().Send(ProtocolNames.Paths.GroupCreate, form, OnCreateAnswer);
        ScreenStack.Instance().CloseTop(parentObject);
    }

    public void OnCreateAnswer(Response answer)
    {
        sending = false;
        ScreenStack.Instance().ShowTopOnly(parentObject);
        if (!Response.Succeeded(answer))
            return;
        GroupFees.TakeCreationFee();
        GroupHubScreen hub = parentObject != null ? parentObject.GetComponent<GroupHubScreen>() : null;
        if (hub != null)
            hub.Refresh();
        Destroy(gameObject);
    }

    public void Cancel() { Destroy(gameObject); }
}

// Sends one typed text with a request of its own after the banned-word check.
public class GroupTextDialog : MonoBehaviour
{
    public GameObject textInput;
    public int value;

    public void Show(string text, int number)
    {
        value = number;
        GroupScreens.SetTextOf(textInput, text);
        GroupScreens.SnapLabels(gameObject);
    }

    // The dialog puts up no waiting overlay: a second tap while the request
    // runs sends nothing.
    bool sending;

    public void Confirm()
    {
        string text = GroupScreens.TextOf(textInput);
        if (text.Length == 0 || sending)
            return;
        if (GroupNameCheck.FindIn(text).Length > 0)
        {
            GroupScreens.Notice(ProtocolNames.TextKeys.GroupBanned);
            return;
        }
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.GroupDialogText, text);
        sending = HttpRequester.Instance().Send(ProtocolNames.Paths.GroupTextChange, form, OnAnswer);
    }

    public void OnAnswer(Response answer)
    {
        sending = false;
        if (this == null || !Response.Succeeded(answer))
            return;
        GroupScreens.Notice(G.TextSentKey);
        Destroy(gameObject);
    }

    public void Cancel() { Destroy(gameObject); }
}

// The leader's rename: the current name, a locale-bound input, the filter and
// the refused characters, a confirmation, then the request; the new name is
// told to every screen.
public class GroupRenameDialog : MonoBehaviour
{
    public GameObject ownerObject;
    public UITextWidget currentNameLabel;
    public UITextWidget nameText;
    public UITextEntry nameInputField;
    public string newName = "";

    static ScreenCallback s_Missing;
    static ScreenCallback s_Invalid;

    internal static string CurrentGroupName()
    {
        GroupPage page = GroupHubScreen.Page();
        JsonData own = page != null ? page.OwnGroup() : null;
        return own != null && own.IsObject() ? RecordRead.TextOrEmpty(own, G.Name) : "";
    }

    public void Show(GameObject owner)
    {
        newName = "";
        if (currentNameLabel != null)
        {
            currentNameLabel.SetEncoding(false);
            currentNameLabel.Text = CurrentGroupName();
        }
        ownerObject = owner;
        if (nameInputField != null)
            nameInputField.maxLength = GroupNameCheck.RenameLimit(GameConfig.GetLocale());
    }

    static ScreenCallback NoticeOf(string key)
    {
        return popup => {
            TwoLabelPanel panel = popup != null ? popup.GetComponent<TwoLabelPanel>() : null;
            if (panel != null)
                panel.SetTexts(key, ProtocolNames.TextKeys.FriendNoticeTitle);
        };
    }

    // The name that passed the checks: the one the confirmation sends.
    public string checkedName;

    public void Confirm()
    {
        string typed = nameText != null ? nameText.Text ?? "" : "";
        checkedName = null;
        if (typed.Length == 0)
        {
            if (s_Missing == null)
                s_Missing = NoticeOf(ProtocolNames.TextKeys.GroupMissing);
            ScreenStack.Instance().OpenOverlay(G.NoticePath, s_Missing);
            return;
        }
        if (!GroupNameCheck.Passes(typed, GroupNameCheck.RenameRefused))
        {
            if (s_Invalid == null)
                s_Invalid = NoticeOf(ProtocolNames.TextKeys.SettingsBadName);
            ScreenStack.Instance().OpenOverlay(G.NoticePath, s_Invalid);
            return;
        }
        checkedName = typed;
        ScreenStack.Instance().OpenOverlay(G.ConfirmPath, SetupConfirm);
    }

    public void SetupConfirm(GameObject dialog)
    {
        ConfirmPopup confirm = dialog != null ? dialog.GetComponent<ConfirmPopup>() : null;
        if (confirm == null)
        {
            Debug.LogWarning("GroupRenameDialog: no confirmation dialog");
            return;
        }
        confirm.SetTextKey(ProtocolNames.TextKeys.GroupRenameAsk);
        confirm.SetResultCallback(OnConfirmAnswer);
    }

    public void OnConfirmAnswer(int result)
    {
        if (result != 1 || checkedName == null)
            return;
        newName = checkedName;
        MultipartForm form = new MultipartForm();
        form.AddField(G.Name, newName);
        HttpRequester.Instance().Send(RequestPaths.GroupRename, form, OnRenameAnswer);
        // The waiting overlay until the answer; going back here would close
        // the screen the dialog lies on while its request still runs.
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public void OnRenameAnswer(Response answer)
    {
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (!Response.Succeeded(answer))
        {
            DebugConsole.Log(G.RenameFailed);
            return;
        }
        Messaging.Broadcast(G.NameChanged, newName);
        // The friend list shows the friends' group names: it is asked for
        // again with the new one.
        PlayerSession.RequestFriendList();
        Destroy(gameObject);
    }

    public void Cancel() { Destroy(gameObject); }
}
