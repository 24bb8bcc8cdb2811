using System;
using System.Collections.Generic;
using System.Globalization;
using System.Text;
using KorvaEngine;
using S = ProtocolNames.Screens;

// Turns one chat message into the markup of its line. Every text that comes
// from outside (other players' names and lines, the server's notices) is
// masked and then escaped before it joins the markup, so no tag of it is
// read. The references a chat text may hold (a card, an item or a player,
// in the reference forms the chat centre and the send box write) become
// links only when their key names a card or item of the tables, or their id
// is a plain id; the link's shown name of a card or item is the table's.
public static class ChatLineText
{
    // Replaced with the mask after the word patterns: characters that turn
    // a line's direction or hide text.
    public static readonly char[] MaskedCharacters = { '\r', '\t', '\u200B', '\u202D', '\u202E', '\uFEFF' };
    public const int MaxIdLength = 32;

    // Where the line reads the player's id, texts and tables; the game's in
    // the running player, the tests' own without it.
    public static Func<string> ownId = () => ChatPlayer.id();
    public static Func<string, string> display = key => TextTable.Instance().Get(key) ?? key;
    // [key, name] of a card or item by key or by name; null when none.
    public static Func<string, string[]> cardByKey = key => Pair(DataTable.Instance().Find(key));
    public static Func<string, string[]> itemByKey = key => Pair(ItemTemplateTable.Instance().Find(key));
    public static Func<string, string[]> cardByName = name => Pair(DataTable.Instance().FindByName(name));
    public static Func<string, string[]> itemByName = name => Pair(ItemTemplateTable.Instance().FindByName(name));

    static string[] Pair(CardInfo c) { return c != null ? new[] { c.GetKey(), c.GetName() } : null; }
    static string[] Pair(RuneInfo r) { return r != null ? new[] { r.GetKey(), r.GetName() } : null; }

    // Text from outside for the markup: masked without lower-casing, the
    // six characters masked, then escaped.
    internal static string Outside(string text)
    {
        string s = TextFilter.Mask(text ?? "", false);
        foreach (char c in MaskedCharacters)
            if (s.IndexOf(c) >= 0)
                s = s.Replace(c.ToString(), TextFilter.MaskText);
        return RichTextLinks.Escape(s);
    }

    // A plain id: 1 to 32 letters, digits, '_' or '-'. Ids are compared as
    // they stand, never lower-cased.
    internal static bool IsPlainId(string id)
    {
        if (string.IsNullOrEmpty(id) || id.Length > MaxIdLength)
            return false;
        foreach (char c in id)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
                return false;
        return true;
    }

    public static string Link(string screen, string argument, string shownMarkup)
    {
        return "<link target=" + screen + RichTextLinks.Separator + argument + ">" + shownMarkup + "</link>";
    }

    // A player's link, or the escaped name alone when the id is no plain id.
    internal static string PlayerLink(string id, string name)
    {
        string shown = Outside(name);
        return IsPlainId(id) ? Link(S.LinkPlayer, id, shown) : shown;
    }

    internal static string CardLink(string[] card) { return Link(S.LinkCard, card[0], RichTextLinks.Escape(card[1])); }
    internal static string ItemLink(string[] item) { return Link(S.LinkItem, item[0], RichTextLinks.Escape(item[1])); }

    // A chat text with its references made links and the rest masked and
    // escaped. A reference that does not close, or whose key or id fails
    // its check, is shown as the text it is.
    public static string Translate(string text)
    {
        if (string.IsNullOrEmpty(text))
            return "";
        StringBuilder result = new StringBuilder();
        int plainFrom = 0;
        int at = 0;
        while (at < text.Length)
        {
            int next = text.IndexOf('[', at);
            if (next < 0)
                break;
            int end;
            string link = ReferenceAt(text, next, out end);
            if (link == null)
            {
                at = next + 1;
                continue;
            }
            result.Append(Outside(text.Substring(plainFrom, next - plainFrom)));
            result.Append(link);
            plainFrom = at = end;
        }
        result.Append(Outside(text.Substring(plainFrom)));
        return result.ToString();
    }

    static string ReferenceAt(string text, int at, out int end)
    {
        end = at;
        string key, name;
        if (Between(text, at, ProtocolNames.Chat.CardOpen, ProtocolNames.Chat.CardMiddle, ProtocolNames.Chat.CardClose, out key, out name, out end))
        {
            string[] card = IsPlainId(key) ? cardByKey(key) : null;
            return card != null ? CardLink(card) : null;
        }
        if (Between(text, at, ProtocolNames.Chat.ItemOpen, ProtocolNames.Chat.CardMiddle, ProtocolNames.Chat.CardClose, out key, out name, out end))
        {
            string[] item = IsPlainId(key) ? itemByKey(key) : null;
            return item != null ? ItemLink(item) : null;
        }
        if (Between(text, at, ProtocolNames.Chat.PlayerOpen, ProtocolNames.Chat.PlayerMiddle, ProtocolNames.Chat.PlayerClose, out key, out name, out end))
            return IsPlainId(key) ? PlayerLink(key, name) : null;
        return null;
    }

    static bool Between(string text, int at, string open, string middle, string close, out string first, out string second, out int end)
    {
        first = second = null;
        end = at;
        if (string.CompareOrdinal(text, at, open, 0, open.Length) != 0)
            return false;
        int from = at + open.Length;
        int m = text.IndexOf(middle, from, StringComparison.Ordinal);
        if (m < 0)
            return false;
        int c = text.IndexOf(close, m + middle.Length, StringComparison.Ordinal);
        if (c < 0)
            return false;
        first = text.Substring(from, m - from);
        second = text.Substring(m + middle.Length, c - m - middle.Length);
        end = c + close.Length;
        return true;
    }

    // The channel tag's key of a message; empty when the line shows none.
    // rank is the player's own group rank, or null without a group record.
    internal static string TagKey(ChatMessage message, int? rank)
    {
        if (message.system)
            return ProtocolNames.Screens.TagWorld;
        switch (message.tab ?? "")
        {
            case ProtocolNames.Chat.TabSystem: return S.TagWorld;
            case ProtocolNames.Chat.TabWorld: return S.TagB;
            case ProtocolNames.Chat.TabGroup: return S.TagC;
            case ProtocolNames.Chat.TabPrivate: return S.TagPrivate;
            case ProtocolNames.Chat.TabBoard:
                if (rank == null)
                    return "";
                return RankKey(rank.Value);
            default: return "";
        }
    }

    internal static string RankKey(int rank)
    {
        switch (rank)
        {
            case 1: return S.Rank1;
            case 2: return S.Rank2;
            case 3: return S.Rank3;
            case 4: return S.Rank4;
            default: return rank.ToString(CultureInfo.InvariantCulture);
        }
    }

    // The line's whole markup. names holds the display names the chat
    // screen remembers by id.
    public static string Build(ChatMessage message, int? rank, IDictionary<string, string> names)
    {
        string tagKey = TagKey(message, rank);
        string tag = tagKey.Length > 0 ? RichTextLinks.Escape(display(tagKey)) : "";
        string prefix = message.showFlag && tag.Length > 0 ? "[" + tag + "]" : "";
        bool isPrivate = message.tab == ProtocolNames.Chat.TabPrivate && !message.system;
        string sender;
        if (isPrivate && string.Equals(message.senderId, ownId(), StringComparison.Ordinal))
        {
            string target = message.channel ?? "";
            string known;
            if (names == null || !names.TryGetValue(target, out known))
                known = "";
            sender = TextFormat.Fill(RichTextLinks.Escape(display(S.ChatTo)), new object[] { PlayerLink(target, known) }, false);
        }
        else if (isPrivate)
            sender = Tagged(prefix) + PlayerLink(message.senderId, message.senderName) + RichTextLinks.Escape(display(S.ChatSays));
        else if (!message.system && !string.IsNullOrEmpty(message.senderName))
            sender = Tagged(prefix) + PlayerLink(message.senderId, message.senderName);
        else
            sender = prefix;
        if (message.kind == 103 && message.fromChannel && message.text != null && message.text.IndexOf('_') >= 0)
            return CardNotice(message.text);
        StringBuilder body = new StringBuilder(sender);
        if (!isPrivate && sender.Length > 0)
            body.Append(' ');
        body.Append(Translate(message.text));
        return body.ToString();
    }

    // The channel tag parted from the sender's name that follows it.
    static string Tagged(string prefix) { return prefix.Length > 0 ? prefix + " " : ""; }

    // A card notice: the content's parts after the first, each a card link
    // when it names a card, filled into the notice template.
    static string CardNotice(string content)
    {
        string[] parts = content.Split('_');
        object[] values = new object[parts.Length - 1];
        for (int i = 1; i < parts.Length; ++i)
        {
            string[] card = IsPlainId(parts[i]) ? cardByKey(parts[i]) : null;
            values[i - 1] = card != null ? CardLink(card) : Outside(parts[i]);
        }
        return TextFormat.Fill(RichTextLinks.Escape(display(S.ChatNotice)), values, false);
    }

    // A clicked link's screen and argument, checked again: one of the chat's
    // three link screens, a plain argument, and for a card or item a key of
    // its table. False for anything else.
    public static bool ReadLink(string linkText, out string screen, out string argument)
    {
        screen = argument = null;
        if (string.IsNullOrEmpty(linkText))
            return false;
        int at = linkText.IndexOf(RichTextLinks.Separator);
        if (at <= 0)
            return false;
        string s = linkText.Substring(0, at);
        string a = linkText.Substring(at + 1);
        if (!IsPlainId(a))
            return false;
        if (s == S.LinkCard ? cardByKey(a) == null : s == S.LinkItem ? itemByKey(a) == null : s != S.LinkPlayer)
            return false;
        screen = s;
        argument = a;
        return true;
    }
}

// One line of the chat screen: its message's markup in a rich-text label,
// its height for stacking, and the taps on its links.
public class ChatLine : MonoBehaviour
{
    // The markup engine adds no spacing below a label's last line; the
    // stacking subtracts this much.
    public const float LineSpacing = 0f;
    public const string OpensLine = "ChatLine: a link opens ";

    public ChatMessage message;
    public ChatScreen owner;
    public UIRichTextLabel richLabel;
    public int serial;

    UIRichTextLabel Label()
    {
        if (richLabel == null)
            richLabel = GetComponent<UIRichTextLabel>();
        return richLabel;
    }

    public void SetMaxWidth(float width)
    {
        UIRichTextLabel label = Label();
        if (label != null)
            label.maxWidth = (int)width;
        if (GameConfig.GetLocale() == GameConfig.RightToLeftLocale)
            RtlSettings.LineWidth = width;
    }

    internal float GetMaxWidth() { return Label() != null ? Label().maxWidth : 0f; }

    // The width the line's text was laid out to, a whole number: the width
    // its box takes once the line is drawn.
    public float GetContentSize()
    {
        UIRichTextLabel label = Label();
        if (label == null)
            return 0f;
        return label.layout != null ? label.layout.Width : label.maxWidth;
    }

    public float GetHeight() { return Label() != null ? Label().Height : 0f; }

    internal float GetSpacedHeight() { return GetHeight() - LineSpacing; }

    internal int GetSerial() { return serial; }

    public void Show(ChatScreen screen, ChatMessage shown)
    {
        owner = screen;
        message = shown;
        serial = shown.sequence;
        int? rank = owner != null ? owner.OwnRank() : null;
        UIRichTextLabel label = Label();
        if (label == null)
            return;
        label.textColor = owner != null ? owner.ColourOf(shown) : Color.white;
        label.Text = ChatLineText.Build(shown, rank, owner != null ? owner.displayNames : null);
        label.Refresh();
    }

    // A tap on one of the line's links: the label's link message.
    internal void OnRichTextLink(GameObject clicked) { OnLinkClicked(clicked); }
    public void OnLinkClicked(GameObject clicked)
    {
        RichTextLink link = clicked != null ? clicked.GetComponent<RichTextLink>() : null;
        string screen, argument;
        if (link == null || !ChatLineText.ReadLink(link.linkText, out screen, out argument))
            return;
        Debug.Log(OpensLine + screen + " " + argument);
        if (screen == ProtocolNames.Screens.LinkPlayer)
        {
            // The player's own id opens nothing.
            if (string.Equals(argument, ChatLineText.ownId(), StringComparison.Ordinal))
                return;
            // The shown name: the one the chat remembers for the id, else
            // the line's sender name when the link is the sender's, else
            // the id.
            string name;
            if (owner == null || !owner.displayNames.TryGetValue(argument, out name))
                name = message != null && message.senderId == argument && !string.IsNullOrEmpty(message.senderName) ? message.senderName
                                                                                                                     : argument;
            OpenPlayerActions(argument, name);
            return;
        }
        // A card's or an item's screen is the item popup, opened over the
        // chat as the shared screen opener opens it, so its own close
        // button (which closes it as a popup) takes it down again.
        ScreenStack.Instance().OpenAtDepth(screen, ScreenOpener.Depth, opened => {
            if (opened != null)
                opened.SendMessage(ProtocolNames.Screens.LinkArgumentMessage, argument, SendMessageOptions.DontRequireReceiver);
        });
    }

    void OpenPlayerActions(string id, string name)
    {
        ChatScreen screen = owner;
        ScreenStack.Instance().OpenOverlay(ProtocolNames.Screens.LinkPlayer, popup => {
            PopupPanel panel = popup != null ? popup.GetComponentInChildren<PopupPanel>() : null;
            PlayerActionsPopup actions = popup != null ? popup.GetComponentInChildren<PlayerActionsPopup>() : null;
            if (actions != null)
                actions.ShowPlayer(name);
            if (popup != null)
                popup.SendMessage(ProtocolNames.Screens.LinkArgumentMessage, id, SendMessageOptions.DontRequireReceiver);
            if (panel != null)
                panel.SetChoiceCallback(choice => OnPlayerChoice(screen, id, name, choice));
        });
    }

    internal static void OnPlayerChoice(ChatScreen screen, string id, string name, int choice)
    {
        switch (choice)
        {
            case 2:
                MultipartForm form = new MultipartForm();
                form.AddField(ProtocolNames.Screens.FriendRequestKey, id);
                HttpRequester.Instance().Send(ProtocolNames.Screens.FriendRequest, form, answer => ScreenStack.Instance().ShowTopOnly(null));
                ScreenStack.Instance().CloseTop(null);
                break;
            case 3:
                if (screen != null)
                    screen.SetPrivateTarget(id, name);
                break;
            case 4:
                // The player's card over the chat: the name, the level when
                // the player is a friend, and the id.
                ScreenStack.Instance().OpenOverlay(ProtocolNames.Screens.PlayerInfoScreen, opened => {
                    PlayerCardPanel card = opened != null ? opened.GetComponentInChildren<PlayerCardPanel>() : null;
                    if (card != null)
                        card.Show(screen, name, FriendLevel(id), id);
                    if (opened != null)
                        opened.SendMessage(ProtocolNames.Screens.LinkArgumentMessage, id, SendMessageOptions.DontRequireReceiver);
                });
                break;
        }
    }

    // The level text of a friend of the player; empty for another player.
    static string FriendLevel(string id)
    {
        FriendTable table = PlayerSession.Friends;
        FriendRecord friend = table != null ? table.Find(id) : null;
        return friend != null ? FriendText.Level(FriendText.Decimal(friend.GetLevel())) : "";
    }
}

// The player-action popup of a chat player link: the player's name over the
// four choices (a friend request, a private chat, the player's card, close).
public class PlayerActionsPopup : FourChoicePopup
{
    public UITextWidget nameLabel;

    // Other players' names are shown as plain text, never as markup.
    public void ShowPlayer(string name)
    {
        if (nameLabel != null)
            nameLabel.SetText(FriendText.Safe(name ?? ""));
    }
}

// The width chat text is shaped to under the right-to-left locale, set with
// a chat line's width.
public static class RtlSettings
{
    public static float LineWidth;
}
