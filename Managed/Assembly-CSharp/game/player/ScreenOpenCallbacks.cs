using System;
using KorvaEngine;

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
    // text) and a key pair chosen from the socket identity the session holds
    // when the popup exists: no group, a member, or a group's leader.
    public static ScreenCallback IdentityPanel(string[] args)
    {
        object[] captured = args != null ? (object[])args.Clone() : new object[0];
        return screen => {
            string title = IdentityTitleKey(PlayerSession.Instance().GetSocketIdentity());
            Fill(screen, "identity", title, ProtocolNames.TextKeys.IdentityText, captured);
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
    public static ScreenCallback RecordPanel(CardInfo record)
    {
        object[] captured = { record != null ? record.GetName() : "", record != null ? record.GetKey() : "" };
        return screen => Fill(screen, "record", ProtocolNames.TextKeys.RecordPanelTitle, ProtocolNames.TextKeys.RecordPanelText, captured);
    }
}
