using System.Globalization;
using GameJson;
using KorvaEngine;
using D = ProtocolNames.Dialogs;

// What a popup's fill callback hands its panel, taken when the popup is
// asked for: with bundles the popup exists only after the shared answer has
// been reset, so nothing is read from the answer when the popup opens.
public class DialogFill
{
    public string panel;     // the panel component the popup carries
    public string textKey;   // the message's key
    public string secondKey; // a two-label panel's second key, or none
    public string[] args;    // the message's arguments, or none
    public string hook;      // the owner method hooked to the panel's choice

    public DialogFill(string panel, string textKey, string secondKey, string[] args, string hook)
    {
        this.panel = panel;
        this.textKey = textKey;
        this.secondKey = secondKey;
        this.args = args;
        this.hook = hook;
    }
}

// The player card popup: another player's name, level and id.
public class PlayerCardPanel : PopupBase
{
    public UITextWidget nameLabel;
    public UITextWidget levelLabel;
    public UITextWidget idLabel;
    public object owner;
    public string[] shown = new string[3];

    public void Show(object cardOwner, string name, string level, string id)
    {
        owner = cardOwner;
        shown[0] = name ?? "";
        shown[1] = level ?? "";
        shown[2] = id ?? "";
        // Other players' names are shown as plain text, never as markup.
        if (nameLabel != null)
            nameLabel.SetText(FriendText.Safe(shown[0]));
        if (levelLabel != null)
            levelLabel.SetText(FriendText.Safe(shown[1]));
        if (idLabel != null)
            idLabel.SetText(FriendText.Safe(shown[2]));
    }

    public void OnConfirm() { CloseWith(1); }
}

// The fill callbacks of the confirmation, message and card popups that the
// screens open: each takes the popup's panel, sets its texts and hooks the
// owner's method to the panel's choice.
public static class DialogSetups
{
    // The popups open in front of the screens, at the overlay depth.
    public const int PopupDepth = (int)ScreenStack.OverlayZ;

    // The player card opens only for another player: the card's id differs
    // from the player's own, and an empty id is no player.
    public static bool OpensPlayerCard(string cardPlayerId, string ownId)
    {
        return !string.IsNullOrEmpty(cardPlayerId) && cardPlayerId != (ownId ?? "");
    }

    internal static string OwnId()
    {
        PlayerData player = PlayerSession.Instance().GetPlayer();
        return player != null ? player.GetId() : null;
    }

    // Opens the player card for the card's player unless that is the player.
    internal static bool OpenPlayerCard(object owner, string name, string level, string id)
    {
        if (!OpensPlayerCard(id, OwnId()))
        {
            PopupLog.Warn(D.OwnCardLine + (id ?? ""));
            return false;
        }
        ScreenStack.Instance().OpenAtDepth(D.PlayerCardPath, DialogSetups.PopupDepth, PlayerCard(owner, name, level, id));
        return true;
    }

    internal static ScreenCallback PlayerCard(object owner, string name, string level, string id)
    {
        return popup => {
            PlayerCardPanel panel = Panel<PlayerCardPanel>(popup, "player card");
            if (panel != null)
                panel.Show(owner, name, level, id);
        };
    }

    // The message screen's popup: the message with its arguments, the
    // owner's choice handler hooked.
    public static DialogFill MessageFill(string[] args)
    {
        return new DialogFill("LabelHolder", ProtocolNames.TextKeys.MessageBody, null, Copy(args), "OnChoice");
    }

    public static ScreenCallback MessageScreen(string[] args, ConfirmScreen owner)
    {
        DialogFill fill = MessageFill(args);
        return popup => {
            LabelHolder holder = Panel<LabelHolder>(popup, "message");
            if (holder == null)
                return;
            holder.SetTextAndArray(fill.textKey, fill.args);
            holder.SetResultCallback(owner.OnChoice);
        };
    }

    // The item action screen's four dialogs: 1 and 3 report to the first
    // choice handler, 2 shows the item's description, 4 has its own handler.
    public static DialogFill ItemActionFill(int dialog, string description)
    {
        switch (dialog)
        {
        case 1: return new DialogFill("TextPanel", ProtocolNames.TextKeys.ItemActionFirst, null, null, "OnChoiceA");
        case 2: return new DialogFill("LabelHolder", ProtocolNames.TextKeys.ItemActionDescribe, null, new[] { description ?? "" }, "OnChoiceB");
        case 3: return new DialogFill("TwoLabelPanel", ProtocolNames.TextKeys.ItemActionThird, ProtocolNames.TextKeys.PopupTitle, null, "OnChoiceA");
        case 4: return new DialogFill("LabelHolder", ProtocolNames.TextKeys.ItemActionFourth, null, null, "OnChoiceC");
        }
        return null;
    }

    internal static ScreenCallback ItemAction(int dialog, ItemData record, ItemActionScreen owner)
    {
        DialogFill fill = ItemActionFill(dialog, ItemActionScreen.DescribeItem(record));
        if (fill == null)
        {
            PopupLog.Warn(D.NoSuchDialogLine + dialog.ToString(CultureInfo.InvariantCulture));
            return null;
        }
        ChoiceCallback hook = fill.hook == "OnChoiceA" ? (ChoiceCallback)owner.OnChoiceA
                            : fill.hook == "OnChoiceB" ? (ChoiceCallback)owner.OnChoiceB
                                                       : owner.OnChoiceC;
        return popup => {
            PopupBase panel;
            if (fill.panel == "TextPanel")
            {
                TextPanel text = Panel<TextPanel>(popup, "item action");
                if (text != null)
                    text.SetTextKey(fill.textKey);
                panel = text;
            }
            else if (fill.panel == "TwoLabelPanel")
            {
                TwoLabelPanel two = Panel<TwoLabelPanel>(popup, "item action");
                if (two != null)
                    two.SetTexts(fill.textKey, fill.secondKey);
                panel = two;
            }
            else
            {
                LabelHolder holder = Panel<LabelHolder>(popup, "item action");
                if (holder != null)
                {
                    holder.SetTextKey(fill.textKey);
                    if (fill.args != null)
                        holder.SetArgs(Copy(fill.args));
                }
                panel = holder;
            }
            if (panel != null)
                panel.SetResultCallback(hook);
        };
    }

    // The two confirmation screens' questions: the screen's own key over
    // the popups' common title, then the arguments the screen prepared.
    public static DialogFill ConfirmationFill(bool second, string[] args)
    {
        return new DialogFill("TwoLabelPanel", second ? ProtocolNames.TextKeys.ConfirmSecond : ProtocolNames.TextKeys.ConfirmFirst,
                              ProtocolNames.TextKeys.PopupTitle, Copy(args), null);
    }

    internal static ScreenCallback FirstConfirmation(string[] args) { return Confirmation(ConfirmationFill(false, args)); }

    internal static ScreenCallback SecondConfirmation(string[] args) { return Confirmation(ConfirmationFill(true, args)); }

    static ScreenCallback Confirmation(DialogFill fill)
    {
        return popup => {
            TwoLabelPanel panel = Panel<TwoLabelPanel>(popup, "confirmation");
            if (panel == null)
                return;
            panel.SetTexts(fill.textKey, fill.secondKey);
            // The panel shapes the arguments in place: it gets its own copy.
            panel.SetFirstArray(Copy(fill.args));
        };
    }

    // The form screen's two confirmations: the panel is kept in the slot
    // the screen reads once the popup exists, then the form's key is set
    // over the common title.
    public static DialogFill FormConfirmationFill(bool second)
    {
        return new DialogFill("TwoLabelPanel", second ? ProtocolNames.TextKeys.ConfirmFormSecond : ProtocolNames.TextKeys.ConfirmFormFirst,
                              ProtocolNames.TextKeys.PopupTitle, null, null);
    }

    internal static ScreenCallback FormConfirmation(bool second, PanelSlot slot)
    {
        DialogFill fill = FormConfirmationFill(second);
        return popup => {
            TwoLabelPanel panel = Panel<TwoLabelPanel>(popup, "form confirmation");
            if (slot != null)
                slot.panel = panel;
            if (panel != null)
                panel.SetTexts(fill.textKey, fill.secondKey);
        };
    }

    static string[] Copy(string[] args) { return args != null ? (string[])args.Clone() : null; }

    // The popup's panel; a popup without it is logged and left unfilled.
    public static T Panel<T>(GameObject popup, string what) where T : Component
    {
        T panel = popup != null ? popup.GetComponent<T>() : null;
        if (panel == null)
            PopupLog.Warn(D.NoPanelLine + what);
        return panel;
    }
}

// Where a confirmation's panel is kept once its popup exists.
public class PanelSlot
{
    public TwoLabelPanel panel;
}

// A confirmation screen: its question (the first or the second) with the
// arguments it prepared; the choice the popup was closed with is kept.
public class ConfirmAskScreen : MonoBehaviour
{
    public bool second;
    public string[] args;
    public int lastChoice = -1;

    public void Ask()
    {
        ScreenCallback fill = second ? DialogSetups.SecondConfirmation(args) : DialogSetups.FirstConfirmation(args);
        ScreenStack.Instance().OpenAtDepth(D.TwoLabelPath, DialogSetups.PopupDepth, popup => {
            fill(popup);
            TwoLabelPanel panel = popup != null ? popup.GetComponent<TwoLabelPanel>() : null;
            if (panel != null)
                panel.SetResultCallback(OnChoice);
        });
    }

    public void OnChoice(int choice)
    {
        lastChoice = choice;
        DebugConsole.Log(D.ConfirmChoiceLine + (second ? "2 " : "1 ") + choice.ToString(CultureInfo.InvariantCulture));
    }
}

// A screen with two forms, each confirmed before it is sent: the
// confirmation's panel arrives in a slot once its popup has loaded, and the
// screen then takes it from there and hooks the form's choice handler.
public class FormConfirmScreen : MonoBehaviour
{
    public PanelSlot confirmation; // the slot of the confirmation asked last
    public int confirmationForm;
    public bool hooked;
    public int lastForm;
    public int lastChoice = -1;

    public void OnFirstForm() { Ask(1); }

    public void OnSecondForm() { Ask(2); }

    void Ask(int form)
    {
        confirmation = new PanelSlot();
        confirmationForm = form;
        hooked = false;
        ScreenStack.Instance().OpenAtDepth(D.TwoLabelPath, DialogSetups.PopupDepth, DialogSetups.FormConfirmation(form == 2, confirmation));
    }

    void Update() { TakeConfirmation(); }

    // Hooks the form's handler to the panel in the slot once it is there;
    // true when it did so now.
    internal bool TakeConfirmation()
    {
        if (hooked || confirmation == null || confirmation.panel == null)
            return false;
        hooked = true;
        int form = confirmationForm;
        confirmation.panel.SetResultCallback(choice => OnFormChoice(form, choice));
        return true;
    }

    internal void OnFormChoice(int form, int choice)
    {
        lastForm = form;
        lastChoice = choice;
        DebugConsole.Log(D.FormChoiceLine + form.ToString(CultureInfo.InvariantCulture) + " " + choice.ToString(CultureInfo.InvariantCulture));
    }
}

// The message screen: it asks with the message popup and keeps the choice
// the popup was closed with.
public class ConfirmScreen : MonoBehaviour
{
    public int lastChoice = -1;
    public string[] messageArgs;

    public void Ask()
    {
        ScreenStack.Instance().OpenAtDepth(D.MessagePopupPath, DialogSetups.PopupDepth, DialogSetups.MessageScreen(messageArgs, this));
    }

    public void OnChoice(int choice)
    {
        lastChoice = choice;
        DebugConsole.Log(D.MessageChoiceLine + choice.ToString(CultureInfo.InvariantCulture));
    }
}

// The item action screen: an item's actions, each asked in a dialog first.
// The two operations open the same four dialogs; the choice handlers keep
// what the player chose.
public class ItemActionScreen : MonoBehaviour
{
    public ItemData item;
    public int lastChoiceA = -1;
    public int lastChoiceB = -1;
    public int lastChoiceC = -1;

    // The dialog's argument: the item's template name, or its id when the
    // template is not in the table.
    public static string DescribeItem(ItemData record)
    {
        if (record == null)
            return "";
        return Describe(record, ItemTemplateTable.Instance().Find(RecordRead.TextOrEmpty(record.node, ProtocolNames.Records.TemplateId)));
    }

    public static string Describe(ItemData record, RuneInfo template)
    {
        if (record == null)
            return "";
        // A record without its members describes as empty rather than
        // raising out of the dialog's set-up.
        string name = template != null ? template.GetName() : null;
        return FriendText.Safe(string.IsNullOrEmpty(name) ? RecordRead.TextOrEmpty(record.node, ProtocolNames.Records.ItemId) : name);
    }

    public static string DialogPath(int dialog)
    {
        switch (dialog)
        {
        case 1: return D.TextPanelPath;
        case 3: return D.TwoLabelPath;
        default: return D.MessagePopupPath;
        }
    }

    public void SetItem(ItemData record) { item = record; }

    // The first operation: the use dialog, or the one that describes the
    // item.
    internal void AskUse(bool describe) { Open(describe ? 2 : 1); }

    // The second operation: the sell dialog, or the discard one.
    public void AskRemove(bool discard) { Open(discard ? 4 : 3); }

    // The screen's four buttons.
    public void OnUse() { AskUse(false); }

    public void OnDescribe() { AskUse(true); }

    public void OnSell() { AskRemove(false); }

    public void OnDiscard() { AskRemove(true); }

    void Open(int dialog)
    {
        ScreenCallback fill = DialogSetups.ItemAction(dialog, item, this);
        if (fill != null)
            ScreenStack.Instance().OpenAtDepth(DialogPath(dialog), DialogSetups.PopupDepth, fill);
    }

    public void OnChoiceA(int choice) { lastChoiceA = choice; Log("A", choice); }

    public void OnChoiceB(int choice) { lastChoiceB = choice; Log("B", choice); }

    public void OnChoiceC(int choice) { lastChoiceC = choice; Log("C", choice); }

    static void Log(string which, int choice)
    {
        DebugConsole.Log(D.ItemChoiceLine + which + " " + choice.ToString(CultureInfo.InvariantCulture));
    }
}
