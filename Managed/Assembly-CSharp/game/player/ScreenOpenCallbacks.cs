using System;
using System.Globalization;
using GameJson;
using KorvaEngine;
using D = ProtocolNames.Dialogs;

// The callbacks that hand an opened screen the arguments its opener
// captured: a screen opens asynchronously and takes no arguments, so the
// opener keeps them in a closure until the screen's root exists. The values
// are those of the opening call (an answer's values are taken before the
// shared answer is reset).
public static class ScreenOpenCallbacks
{
    // A two-label panel whose second label's text is filled with the
    // arguments, under the keys chosen when the screen exists.
    static void Fill(GameObject screen, string what, string titleKey, string messageKey, object[] args)
    {
        TwoLabelPanel panel = screen != null ? screen.GetComponentInChildren<TwoLabelPanel>() : null;
        if (panel == null)
        {
            Debug.LogWarning("ScreenOpenCallbacks: the " + what + " screen has no two-label panel");
            return;
        }
        // The panel's first label is its message, the second its title.
        panel.SetTexts(messageKey, titleKey);
        string template = TextTable.Instance().Get(messageKey);
        panel.SetMessage(TextFormat.Fill(template ?? messageKey, args ?? new object[0]));
    }

    // The message popup after a group change: the arguments (the identity's
    // text) go to the panel first; then its keys are chosen from the socket
    // identity the session holds when the popup exists: the message for no
    // group, a member or a group's leader first, and the message popups'
    // common acknowledgement second, the same in all three pairs.
    public static ScreenCallback IdentityPanel(string[] args)
    {
        string[] captured = args != null ? (string[])args.Clone() : new string[0];
        return screen => {
            TwoLabelPanel panel = screen != null ? screen.GetComponentInChildren<TwoLabelPanel>() : null;
            if (panel == null)
            {
                Debug.LogWarning("ScreenOpenCallbacks: the identity screen has no two-label panel");
                return;
            }
            panel.SetFirstArray((string[])captured.Clone());
            panel.SetTexts(IdentityTitleKey(PlayerSession.Instance().GetSocketIdentity()), TextTable.MessageSecondKey);
        };
    }

    // Key pair 1 while the user number is 0 (or no number, or no identity),
    // else pair 2 unless the second value is 1.
    public static string IdentityTitleKey(SocketIdentity identity)
    {
        int number = 0, second = 0;
        if (identity != null)
        {
            RecordRead.TryParseInt(RecordRead.TextOrEmpty(identity.node, ProtocolNames.Records.UserNumber), out number);
            RecordRead.TryParseInt(RecordRead.TextOrEmpty(identity.node, ProtocolNames.Records.IdentityValue2), out second);
        }
        if (number == 0)
            return ProtocolNames.TextKeys.IdentityNoGroup;
        return second != 1 ? ProtocolNames.TextKeys.IdentityMember : ProtocolNames.TextKeys.IdentityLeader;
    }

    // A record panel: a fixed key pair and two texts of a card template.
    internal static ScreenCallback RecordPanel(CardInfo record)
    {
        object[] captured = { record != null ? record.GetName() : "", record != null ? record.GetKey() : "" };
        return screen => Fill(screen, "record", ProtocolNames.TextKeys.RecordPanelTitle, ProtocolNames.TextKeys.RecordPanelText, captured);
    }
    // The list screen's two openers: each copies its own flag of the owner
    // when the list exists (the owner's current value, not the one it had
    // when it asked), then fills the list with the captured flag.
    internal static ScreenCallback OwnerListFirst(ListOwner owner, bool flag)
    {
        return screen => {
            OwnerList list = DialogSetups.Panel<OwnerList>(screen, "owner list");
            if (list == null)
                return;
            list.firstFlag = owner != null && owner.firstFlag;
            list.Fill(flag, owner);
        };
    }

    internal static ScreenCallback OwnerListSecond(ListOwner owner, bool flag)
    {
        return screen => {
            OwnerList list = DialogSetups.Panel<OwnerList>(screen, "owner list");
            if (list == null)
                return;
            list.secondFlag = owner != null && owner.secondFlag;
            list.FillOther(flag, owner);
        };
    }

    // The server answer screen: the answer's data is taken when the screen
    // is asked for, as the shared answer is reset before the screen exists.
    internal static ScreenCallback AnswerListOpened(Response answer)
    {
        JsonData data = answer != null ? answer.GetData() : null;
        return screen => {
            AnswerList list = DialogSetups.Panel<AnswerList>(screen, "answer list");
            if (list != null)
                list.Fill(data, D.AnswerRows);
        };
    }

    // A goods confirmation from an item of the owner's list.
    public static ConfirmValues ConfirmFromItemValues(JsonData item, string value, string title)
    {
        return new ConfirmValues(title, MemberText(item, D.GoodsName), value,
                                 MemberText(item, D.GoodsPrice), true, MemberInt(item, D.GoodsCount));
    }

    internal static ScreenCallback ConfirmFromItem(JsonData item, string value, GoodsConfirmOwner owner)
    {
        return ShowConfirm(ConfirmFromItemValues(item, value, owner != null ? owner.title : ""), owner);
    }

    // A goods confirmation from a server answer: its two members are read
    // from the answer when the panel is asked for (the shared answer is
    // reset before the panel exists); the third comes from the owner's item.
    public static ConfirmValues ConfirmFromAnswerValues(Response answer, JsonData item, string value, string title)
    {
        JsonData data = answer != null ? answer.GetData() : null;
        if (data != null)
            PlayerLog.engine(D.ConfirmAnswerLine + JsonText.Write(data));
        return new ConfirmValues(title, MemberText(data, D.GoodsName), value,
                                 MemberText(data, D.GoodsPrice), true, MemberInt(item ?? data, D.GoodsCount));
    }

    internal static ScreenCallback ConfirmFromAnswer(Response answer, JsonData item, string value, GoodsConfirmOwner owner)
    {
        return ShowConfirm(ConfirmFromAnswerValues(answer, item, value, owner != null ? owner.title : ""), owner);
    }

    static ScreenCallback ShowConfirm(ConfirmValues v, GoodsConfirmOwner owner)
    {
        return screen => {
            ConfirmPanel panel = DialogSetups.Panel<ConfirmPanel>(screen, "goods confirmation");
            if (panel != null)
                panel.Show(v.title, v.name, v.value, v.price, v.flag, v.count, owner != null ? (ToggleCallback)owner.OnConfirmed : null);
        };
    }

    static string MemberText(JsonData node, string member)
    {
        return node != null ? RecordRead.TextOrEmpty(node, member) : "";
    }

    // A count that is missing or no integer counts 0.
    static int MemberInt(JsonData node, string member)
    {
        int value;
        return RecordRead.TryParseInt(MemberText(node, member), out value) ? value : 0;
    }
}

// The seven values of a goods confirmation, in the panel's order.
public class ConfirmValues
{
    public readonly string title, name, value, price;
    public readonly bool flag;
    public readonly int count;

    public ConfirmValues(string title, string name, string value, string price, bool flag, int count)
    {
        this.title = title ?? "";
        this.name = name ?? "";
        this.value = value ?? "";
        this.price = price ?? "";
        this.flag = flag;
        this.count = count;
    }
}
