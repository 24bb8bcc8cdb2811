using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.Text;
using KorvaEngine;
using S = ProtocolNames.Screens;

// The chat screen's rules without its objects: which channel a message
// shows under, the text a send box sends and the tag expansion.
public static class ChatChannels
{
    public const string All = S.ChannelAll;
    public const string World = ProtocolNames.Chat.TabSystem;
    public const string ChannelB = ProtocolNames.Chat.TabWorld;
    public const string ChannelC = ProtocolNames.Chat.TabGroup;
    public const string Private = ProtocolNames.Chat.TabPrivate;
    public const string Group = ProtocolNames.Chat.TabBoard;

    // The all-channel shows every message; the world channel's messages
    // show only there.
    public static bool Shows(string channel, ChatMessage message)
    {
        return channel == All || (channel != World && message.tab == channel);
    }

    // The typed text as it is sent: the markup's two tag characters written
    // as their entities, bracketed card and item names made references.
    public static string Outgoing(string typed)
    {
        string text = (typed ?? "").Replace("<", HtMarkup.TextToken.LessThanEntity).Replace(">", HtMarkup.TextToken.GreaterThanEntity);
        return ChatScreen.ExpandItemTags(text);
    }


    internal static string Reference(string name)
    {
        if (name.Length == 0)
            return null;
        string[] card = ChatLineText.cardByName(name);
        if (card != null)
            return ProtocolNames.Chat.CardOpen + card[0] + ProtocolNames.Chat.CardMiddle + card[1] + ProtocolNames.Chat.CardClose;
        string[] item = ChatLineText.itemByName(name);
        if (item != null)
            return ProtocolNames.Chat.ItemOpen + item[0] + ProtocolNames.Chat.CardMiddle + item[1] + ProtocolNames.Chat.CardClose;
        return null;
    }

    // The private message without its prefix; null when the text does not
    // start with it.
    public static string WithoutPrefix(string text, string prefix)
    {
        if (string.IsNullOrEmpty(prefix))
            return text;
        return text.StartsWith(prefix, StringComparison.Ordinal) ? text.Substring(prefix.Length) : text;
    }
}

// The chat panel: five channel tabs, the lines of the selected channel from
// the chat centre's buffer, the send box and private chats.
public class ChatScreen : MonoBehaviour
{
    public const float ShownZ = -200f;
    public const float HiddenZ = 100000f;
    public const float KeyboardY = 320f;

    public Transform lineContainer;
    public UIScrollArea scrollArea;
    public Component widthReference;
    public UIImageWidget[] tabImages;
    public Component scrollContent;
    public UITextEntry input;
    public GameTextLabel rankLabel;
    public string groupRankCode = "";
    public List<ChatLine> lines;
    public string channel = "";
    public string privateTargetId = "";
    public string privatePrefix = "";
    public string pendingAll = "", pendingB = "", pendingPrivate = "", pendingC = "", pendingGroup = "", pendingOther = "";
    public Dictionary<string, string> displayNames = new Dictionary<string, string>();
    public Color colourB = Color.white;
    public Color worldColour = Color.yellow;
    public Color colourC = Color.green;
    public Color privateColour = new Color(1f, 0.5f, 1f, 1f);
    public bool isShown;
    public int lastShownSerial;
    // The component turned off while the keyboard is up.
    public Behaviour keyboardDisabled;
    // Where the screen reads the player's group rank; null without a group
    // record.
    public static Func<int?> groupRank = () => null;

    static readonly string[] s_TabKeys = { ChatChannels.All, ChatChannels.ChannelB, ChatChannels.ChannelC, ChatChannels.Private, ChatChannels.Group };

    void Start()
    {
        HidePanel();
        if (lines == null)
            lines = new List<ChatLine>();
        SelectChannel(ChatChannels.All);
    }

    public bool IsShown() { return isShown; }

    public int? OwnRank() { return groupRank(); }

    internal Color ColourOf(ChatMessage message)
    {
        if (message.system)
            return worldColour;
        switch (message.tab)
        {
            case ChatChannels.World: return worldColour;
            case ChatChannels.ChannelC: return colourC;
            case ChatChannels.Private: return privateColour;
            default: return colourB;
        }
    }

    public void ShowPanel()
    {
        isShown = true;
        Vector3 p = transform.localPosition;
        transform.localPosition = new Vector3(p.x, p.y, ShownZ);
    }

    public void HidePanel()
    {
        isShown = false;
        Vector3 p = transform.localPosition;
        transform.localPosition = new Vector3(p.x, p.y, HiddenZ);
    }

    public void ShowAllChannel() { SelectChannel(ChatChannels.All); }
    public void ShowChannelB() { SelectChannel(ChatChannels.ChannelB); }
    public void ShowChannelC() { SelectChannel(ChatChannels.ChannelC); }
    public void ShowPrivateChannel() { SelectChannel(ChatChannels.Private); }
    public void ShowGroupChannel() { SelectChannel(ChatChannels.Group); }

    public void SelectChannel(string key)
    {
        if (key == channel)
            return;
        if (tabImages != null)
            for (int i = 0; i < tabImages.Length; ++i)
                if (tabImages[i] != null)
                    tabImages[i].SetImageName(i < s_TabKeys.Length && s_TabKeys[i] == key ? S.TabSelected : S.TabIdle);
        channel = key;
        lastShownSerial = 0;
        if (lines == null)
            lines = new List<ChatLine>();
        foreach (ChatLine line in lines)
            if (line != null)
                Destroy(line.gameObject);
        lines.Clear();
        if (key == ChatChannels.Private && !string.IsNullOrEmpty(privateTargetId))
        {
            string name;
            displayNames.TryGetValue(privateTargetId, out name);
            SetPrivateTarget(privateTargetId, name ?? "");
        }
    }

    void Update()
    {
        ChatCenter center = ChatCenter.Instance();
        List<ChatMessage> buffer = center.GetMessages();
        int i = center.CountUpTo(lastShownSerial);
        if (isShown && (center.IsUnread() || i < buffer.Count))
        {
            while (lines.Count > 0 && buffer.Count > 0 && (lines[0] == null || lines[0].GetSerial() < buffer[0].sequence))
            {
                if (lines[0] != null)
                    Destroy(lines[0].gameObject);
                lines.RemoveAt(0);
            }
            bool atEnd = ViewAtEnd();
            for (; i < buffer.Count; ++i)
            {
                lastShownSerial = buffer[i].sequence;
                if (ChatChannels.Shows(channel, buffer[i]))
                    AddLine(buffer[i]);
            }
            center.SetUnread(false);
            if (atEnd)
                GameConfig.Instance.Delay(ScrollToEnd);
            if (scrollArea != null)
                scrollArea.SyncBars(true);
        }
        if (isShown && channel == ChatChannels.Private && privatePrefix.Length > 0 && input != null)
        {
            string shownPrefix = GameConfig.GetLocale() == GameConfig.RightToLeftLocale
                                     ? RtlShaper.Shape(privatePrefix, true, false, false, (int)RtlSettings.LineWidth) : privatePrefix;
            if (input.GetText().Length < shownPrefix.Length)
                input.SetText(shownPrefix);
        }
        if (isShown && input != null)
        {
            bool typing = input.IsSelected();
            if (keyboardDisabled != null)
                keyboardDisabled.enabled = !typing;
            Vector3 p = transform.localPosition;
            transform.localPosition = new Vector3(p.x, typing ? KeyboardY : 0f, p.z);
        }
    }

    bool ViewAtEnd()
    {
        if (lines.Count == 0 || scrollContent == null || lines[lines.Count - 1] == null)
            return true;
        ChatLine last = lines[lines.Count - 1];
        Vector3 bottom = transform.InverseTransformPoint(last.transform.TransformPoint(new Vector3(0f, -last.GetSpacedHeight(), 0f)));
        return bottom.y >= scrollContent.transform.localPosition.y;
    }

    public void AddLine(ChatMessage message)
    {
        bool own = message.fromChannel && !string.IsNullOrEmpty(message.senderId) && message.senderId == ChatPlayer.id();
        AssetLoader.Instance().LoadAsync(S.LinePrefab, NamedPrefabs.MessageLineAppend(this, message, lineContainer, widthReference, lines, () => {
            if (scrollArea != null)
                scrollArea.SyncBars(true);
            // A line the player sent is back from the channel and placed: a
            // scripted run's taps may follow this line.
            if (own)
                Debug.Log(S.OwnLineShown);
        }));
    }

    public void OnSend()
    {
        if (input == null)
            return;
        string typed = input.GetText();
        // A line of blanks is an empty message to the person who reads it:
        // it stops here as an empty input does, and nothing is sent.
        if (string.IsNullOrEmpty(typed) || typed.Trim().Length == 0)
            return;
        input.SetText("");
        ChatCenter center = ChatCenter.Instance();
        switch (channel)
        {
            case ChatChannels.All:
            case ChatChannels.ChannelB:
                center.SendToWorld(ChatChannels.Outgoing(typed));
                pendingAll = pendingB = "";
                break;
            case ChatChannels.ChannelC:
                center.SendToGroup(ChatChannels.Outgoing(typed));
                pendingC = "";
                break;
            case ChatChannels.Private:
                if (string.IsNullOrEmpty(privateTargetId))
                    return;
                string shownPrefix = GameConfig.GetLocale() == GameConfig.RightToLeftLocale
                                         ? RtlShaper.Shape(privatePrefix, true, false, false, (int)RtlSettings.LineWidth) : privatePrefix;
                string rest = ChatChannels.WithoutPrefix(typed, shownPrefix);
                string name;
                displayNames.TryGetValue(privateTargetId, out name);
                if (rest.Trim().Length == 0)
                {
                    SetPrivateTarget(privateTargetId, name ?? "");
                    ShowNotice(S.ChatEmpty);
                    return;
                }
                center.SendToTarget(privateTargetId, ChatChannels.Outgoing(rest));
                SetPrivateTarget(privateTargetId, name ?? "");
                pendingPrivate = "";
                break;
            case ChatChannels.Group:
                center.SendToBoard(ChatChannels.Outgoing(typed), groupRankCode);
                pendingGroup = "";
                break;
        }
    }

    public static void ShowNotice(string key)
    {
        ScreenStack.Instance().OpenOverlay(TextTable.MessagePopupPath, popup => {
            TwoLabelPanel panel = popup != null ? popup.GetComponentInChildren<TwoLabelPanel>() : null;
            if (panel != null)
                panel.SetTexts(key, TextTable.MessageSecondKey);
        });
    }

    public void SetPrivateTarget(string id, string displayName)
    {
        if (!ChatLineText.IsPlainId(id))
            return;
        if (!displayNames.ContainsKey(id))
            displayNames[id] = displayName ?? "";
        privateTargetId = id;
        if (input != null)
            input.SetText("");
        privatePrefix = TextFormat.Fill(ChatLineText.display(S.ChatToPrefix), new object[] { displayNames[id] });
        if (input != null)
        {
            input.SetText(privatePrefix);
            if (input.label != null)
                input.label.SetColor(privateColour);
        }
        SelectChannel(ChatChannels.Private);
        ShowPanel();
        if (input != null)
            input.SetSelected(true);
    }

    // A private chat with a friend, named as the friend list names them.
    public void WhisperTo(string id, string friendName) { SetPrivateTarget(id, friendName); }

    public void OpenGroupChannel()
    {
        int? rank = groupRank();
        if (rank == null)
        {
            StartCoroutine(S.GroupRetry);
            return;
        }
        groupRankCode = rank.Value.ToString(CultureInfo.InvariantCulture);
        if (rankLabel != null && rank.Value >= 1 && rank.Value <= 4)
            rankLabel.SetTextKey(ChatLineText.RankKey(rank.Value));
        SelectChannel(ChatChannels.Group);
    }

    IEnumerator RetryGroup()
    {
        yield return new WaitForSeconds(1f);
        OpenGroupChannel();
    }

    public void ScrollToEnd()
    {
        if (scrollArea != null)
            scrollArea.ReapplyOffsets();
    }

    // Each bracketed name that a card or an item has becomes its reference;
    // an empty or unknown name stays as typed. A '[' before the closing ']'
    // starts the name afresh.
    public static string ExpandItemTags(string text)
    {
        if (string.IsNullOrEmpty(text))
            return text ?? "";
        StringBuilder result = new StringBuilder();
        int done = 0;
        int open = -1;
        for (int i = 0; i < text.Length; ++i)
        {
            char c = text[i];
            if (c == '[')
                open = i;
            else if (c == ']' && open >= 0)
            {
                string name = text.Substring(open + 1, i - open - 1);
                string reference = ChatChannels.Reference(name);
                if (reference != null)
                {
                    result.Append(text, done, open - done);
                    result.Append(reference);
                    done = i + 1;
                }
                open = -1;
            }
        }
        result.Append(text, done, text.Length - done);
        return result.ToString();
    }
}
