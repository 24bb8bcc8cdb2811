using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;
using D = ProtocolNames.Dialogs;

// A server answer's record held as its JSON node: what the result view of
// the reward result screen shows.
public class AnswerRecord
{
    public JsonData node;

    public AnswerRecord(JsonData node) { this.node = node; }
}

// The request dialog of a record: it sends the record's request to the game
// server and reports the outcome (success, the answer's data) to the
// screen that opened it, then closes. The three forms differ in the fields
// they send.
public class RequestDialog : PopupBase
{
    // What the dialog reports: whether the answer succeeded, and its data
    // (none on a failure). The data is the shared answer's: a callback that
    // keeps any of it copies it.
    public delegate void ResultDataCallback(bool ok, JsonData data);

    public const int FormForRecord = 0;
    public const int FormPlain = 1;
    public const int FormForId = 2;

    public UITextWidget statusLabel;
    public string sentFields = "";

    // The fields of each form, in the order they are sent: the record form
    // the id, the caller's number and the fixed type; the plain form the id;
    // the player's form the id and the player's own id.
    public static string[][] FormFields(int form, string id, int number, string playerId)
    {
        switch (form)
        {
        case FormForRecord:
            return new[] { new[] { D.RecordIdField, id ?? "" },
                           new[] { D.RecordNumberField, number.ToString(CultureInfo.InvariantCulture) },
                           new[] { D.RecordTypeField, D.RecordTypeText } };
        case FormPlain:
            return new[] { new[] { D.RecordIdField, id ?? "" } };
        case FormForId:
            return new[] { new[] { D.RecordIdField, id ?? "" }, new[] { D.PlayerIdField, playerId ?? "" } };
        }
        return null;
    }

    public void SendForRecord(ResultDataCallback callback, string id, int number) { SendForm(FormFields(FormForRecord, id, number, null), callback); }

    public void Send(string id, ResultDataCallback callback) { SendForm(FormFields(FormPlain, id, 0, null), callback); }

    public void SendForId(string id, ResultDataCallback callback) { SendForm(FormFields(FormForId, id, 0, PopupRecords.PlayerId()), callback); }

    // The maze floor's cell request: the floor's maze id, its floor number
    // and the cell's index (column + 8 x row), sent to the maze's cell path.
    public void SendForCell(MazeFloorPanel board, int cell, ResultDataCallback callback)
    {
        string[][] fields = { new[] { ProtocolNames.Fields.MazeId, board != null ? board.GetMazeId() ?? "" : "" },
                              new[] { ProtocolNames.Fields.Floor, (board != null ? board.GetFloor() : 0).ToString(CultureInfo.InvariantCulture) },
                              new[] { ProtocolNames.Maze.CellField, cell.ToString(CultureInfo.InvariantCulture) } };
        SendForm(fields, callback, ProtocolNames.Paths.MazeCell);
    }

    void SendForm(string[][] fields, ResultDataCallback callback) { SendForm(fields, callback, ProtocolNames.Paths.RecordDetail); }

    void SendForm(string[][] fields, ResultDataCallback callback, string path)
    {
        MultipartForm form = new MultipartForm();
        List<string> shown = new List<string>();
        foreach (string[] field in fields)
        {
            form.AddField(field[0], field[1]);
            shown.Add(field[0] + "=" + field[1]);
        }
        sentFields = string.Join(",", shown.ToArray());
        if (statusLabel != null)
            statusLabel.SetText(D.RequestSendingText);
        HttpRequester.Instance().Send(path, form, answer => OnAnswer(answer, callback));
    }

    bool answered;

    void OnAnswer(Response answer, ResultDataCallback callback)
    {
        bool ok = Response.Succeeded(answer);
        if (!ok)
            PopupLog.Warn(D.RequestFailedLine + (answer != null ? answer.GetCode().ToString(CultureInfo.InvariantCulture) : "none"));
        answered = true;
        CloseIfFront();
        if (callback != null)
            callback(ok, ok ? answer.GetData() : null);
    }

    // A dialog opened while another popup was shown waits behind it; its
    // answer may come first, and it closes once it is the front popup, so
    // that no finished dialog is left in the queue.
    public override void OnRevealed() { CloseIfFront(); }

    void CloseIfFront()
    {
        if (this == null || !answered)
            return;
        ScreenStack stack = ScreenStack.Instance();
        if (stack.popupQueue.Count > 0 && stack.popupQueue.Peek() == gameObject)
            stack.ClosePopup(gameObject);
    }
}

// The result popup of the reward result screen: the record's name and the
// answer's number.
public class ResultView : PopupBase
{
    public UITextWidget nameLabel;
    public UITextWidget numberLabel;
    public string shownName = "";
    public int shownNumber;

    public static string NameOf(AnswerRecord record)
    {
        JsonData node = record != null ? record.node : null;
        JsonData name = node != null && node.IsObject() && node.HasKey(D.ResultName) ? node.Find(D.ResultName) : null;
        return name != null ? name.ToText() : "";
    }

    public void Show(AnswerRecord record, int number)
    {
        shownName = NameOf(record);
        shownNumber = number;
        // The record's name is the game server's own text, whose colour tags
        // ("[rrggbb]" .. "[-]") colour it: the label reads them as colour, so
        // none shows as brackets. Player-typed names go through
        // FriendText.Safe elsewhere; this one comes from no player.
        if (nameLabel != null)
        {
            nameLabel.SetEncoding(true);
            nameLabel.SetText(shownName);
        }
        if (numberLabel != null)
            numberLabel.SetText(number.ToString(CultureInfo.InvariantCulture));
    }

    public void OnConfirm() { CloseWith(1); }
}

// What the record screens' fill callbacks and continuations take from the
// answers and the tables.
public static class RecordFills
{
    public const int DialogDepth = (int)ScreenStack.OverlayZ;

    // The peer screen's request: the peer's id with number 0, reporting to
    // the screen's detail handler.
    public static ScreenCallback PeerRequest(PeerData peer, PeerScreen owner)
    {
        string id = peer != null ? peer.GetId() : "";
        return popup => {
            RequestDialog dialog = DialogSetups.Panel<RequestDialog>(popup, "peer request");
            if (dialog != null)
                dialog.SendForRecord(owner.OnDetailResult, id, 0);
        };
    }

    // The unlock screen's detail request: the first form sends with the
    // player's id, the second the plain request; both report to the screen.
    public static ScreenCallback DetailOpen(string id, UnlockScreen owner, bool second)
    {
        return popup => {
            RequestDialog dialog = DialogSetups.Panel<RequestDialog>(popup, "record detail");
            if (dialog == null)
                return;
            if (second)
                dialog.Send(id, owner.OnDetailResult);
            else
                dialog.SendForId(id, owner.OnDetailResult);
        };
    }

    // The record and number a reward answer's result view shows, copied
    // from the answer; none when the answer lacks its record or its number
    // is no decimal, with what is missing.
    public static AnswerRecord ResultOf(JsonData data, out int number, out string missing)
    {
        number = 0;
        JsonData record = data != null && data.IsObject() && data.HasKey(D.ResultRecord) ? data.Find(D.ResultRecord) : null;
        JsonData numberNode = data != null && data.IsObject() && data.HasKey(D.ResultNumber) ? data.Find(D.ResultNumber) : null;
        missing = record == null || !record.IsObject() ? "record" : null;
        if (numberNode == null || numberNode.IsObject() || numberNode.IsArray() ||
            !int.TryParse(numberNode.ToText(), NumberStyles.Integer, CultureInfo.InvariantCulture, out number))
            missing = missing == null ? "number" : missing + " number";
        return missing == null ? new AnswerRecord(JsonText.Parse(JsonText.Write(record))) : null;
    }

    // The result view's fill, made in the answer's handler: the popup opens
    // after the shared answer is reset. An answer that does not fit opens
    // nothing and is logged.
    public static ScreenCallback ResultViewFill(JsonData data)
    {
        int number;
        string missing;
        AnswerRecord copy = ResultOf(data, out number, out missing);
        if (copy == null)
        {
            PopupLog.Warn(D.ResultUnfitLine + missing);
            return null;
        }
        return popup => {
            ResultView view = DialogSetups.Panel<ResultView>(popup, "reward result");
            if (view != null)
                view.Show(copy, number);
        };
    }

    // The rare card an answer names, or none (a card the tables do not
    // know is none; one below the rare grade is not announced).
    public static CardFacts RareOf(JsonData data, System.Func<string, CardFacts> find)
    {
        JsonData node = data != null && data.IsObject() && data.HasKey(D.RareCard) ? data.Find(D.RareCard) : null;
        string key = node != null && !node.IsObject() && !node.IsArray() ? node.ToText() : null;
        return string.IsNullOrEmpty(key) ? new CardFacts() : find(key);
    }

    public static CardFacts RareOf(JsonData data) { return RareOf(data, PopupRecords.FindCard); }

    // The last rare card of a list of obtained cards (their keys), or none.
    public static CardFacts LastRare(JsonData keys, System.Func<string, CardFacts> find)
    {
        CardFacts rare = new CardFacts();
        for (int i = 0, n = keys != null && keys.IsArray() ? keys.Count() : 0; i < n; ++i)
        {
            JsonData key = keys.ItemAt(i);
            if (key == null || key.IsObject() || key.IsArray())
                continue;
            CardFacts card = find(key.ToText());
            if (NoticeFollowUp.IsRare(card))
                rare = card;
        }
        return rare;
    }

    // Queues the answer's notices for the notice queue; elements that are
    // no text are skipped.
    public static int QueueNotices(JsonData data)
    {
        JsonData list = data != null && data.IsObject() && data.HasKey(D.ResultNotices) ? data.Find(D.ResultNotices) : null;
        int queued = 0;
        for (int i = 0, n = list != null && list.IsArray() ? list.Count() : 0; i < n; ++i)
        {
            JsonData item = list.ItemAt(i);
            if (item == null || item.IsObject() || item.IsArray())
                continue;
            NoticeQueue.Push(item.ToText());
            ++queued;
        }
        return queued;
    }

    // Takes a bought record's price from the player's currency. A player
    // record without its currency is left as it is (the next player answer
    // brings it) rather than failing the buy: false then. A price of 0 or
    // less takes nothing.
    public static bool TakePrice(PlayerData player, int price)
    {
        if (price <= 0)
            return true;
        if (player == null || player.node == null || !player.node.IsObject() || !player.node.HasKey(ProtocolNames.Player.Currency))
            return false;
        player.SetCurrency(player.GetCurrency() - price);
        return true;
    }

    internal static int IntOr(JsonData data, string member, int fallback)
    {
        JsonData node = data != null && data.IsObject() && data.HasKey(member) ? data.Find(member) : null;
        int value;
        return node != null && int.TryParse(node.ToText(), NumberStyles.Integer, CultureInfo.InvariantCulture, out value) ? value : fallback;
    }
}

// A screen of another player: its request button asks the game server for
// the player's record through the request dialog, and the answer is kept.
public class PeerScreen : MonoBehaviour
{
    public string peerId = "";
    public string peerName = "";
    public PeerData peer;
    public UITextWidget resultLabel;
    public int answers;
    public bool lastOk;
    public string lastData = "";

    // The screen's peer: the one it was given, else the one its fields name.
    internal PeerData Peer()
    {
        if (peer == null)
        {
            JsonData node = JsonText.Parse("{}");
            node.SetMember(ProtocolNames.Records.OwnerId, new JsonData(peerId ?? ""));
            node.SetMember(ProtocolNames.Records.PeerName, new JsonData(peerName ?? ""));
            peer = new PeerData(node);
        }
        return peer;
    }

    internal void SetPeer(PeerData record) { peer = record; }

    public void OnRequest()
    {
        ScreenStack.Instance().OpenAtDepth(D.RequestDialogPath, RecordFills.DialogDepth, RecordFills.PeerRequest(Peer(), this));
    }

    public void OnDetailResult(bool ok, JsonData data)
    {
        ++answers;
        lastOk = ok;
        lastData = data != null ? JsonText.Write(data) : "";
        DebugConsole.Log(D.PeerDetailLine + (ok ? "ok " : "refused ") + lastData);
        if (resultLabel != null && this != null)
            resultLabel.SetText(FriendText.Safe(ok ? ResultView.NameOf(new AnswerRecord(data)) : ""));
    }
}

// The reward result screen: its claim asks the game server for the reward,
// shows the result view, then the answer's notices, then announces a rare
// card.
public class RewardResultScreen : MonoBehaviour
{
    public int answers;
    public int queued;
    public bool viewOpened;
    public CardFacts rare;

    public void OnClaim()
    {
        ScreenStack.Instance().CloseTop(gameObject);
        HttpRequester.Instance().Send(ProtocolNames.Paths.RewardResult, new MultipartForm(), OnAnswer);
    }

    public void OnAnswer(Response answer)
    {
        ++answers;
        if (!ScreenStack.Answered(this, answer))
        {
            PopupLog.Warn(D.RewardResultRefusedLine + (answer != null ? answer.GetCode().ToString(CultureInfo.InvariantCulture) : "none"));
            return;
        }
        JsonData data = answer.GetData();
        rare = RecordFills.RareOf(data);
        ScreenCallback view = RecordFills.ResultViewFill(data);
        viewOpened = view != null;
        if (view != null)
            ScreenStack.Instance().OpenAtDepth(D.ResultViewPath, RecordFills.DialogDepth, view);
        queued = RecordFills.QueueNotices(data);
        NoticeQueue.Show(NoticeFollowUp.AnnounceAfterNotices(rare));
    }
}

// The unlock screen: it opens a record (its notices first, then the
// record's panel or, for a record that is due, its detail request) and
// continues a detail answer with the record's follow-up notices, the
// reward dialog or a rare card's announcement, and the level check.
public class UnlockScreen : MonoBehaviour
{
    public const int StepFirstRecord = 27;

    public readonly GuideFlagTarget flowTarget = new GuideFlagTarget();
    public GameObject firstTemplate;
    public GameObject secondTemplate;
    public UnlockPanel openPanel;
    public string currentId = "";
    public string secondId = "";
    public string recordId = "";
    public int detailAnswers;

    // What the open-record continuation does for a record: 0 its detail
    // request (a due progress record), 1 or 2 the first or second panel
    // template. The guided flow's step runs before the second template of
    // the first record.
    public static int NextStep(bool due, int type, string id, out bool flowStep)
    {
        flowStep = false;
        if (due)
            return 0;
        if (type != 3)
            return 1;
        flowStep = id == D.FirstRecordId;
        return 2;
    }

    // A record's notices are queued when the player has no progress on it,
    // it has notices, and its id lies above the highest one announced.
    public static bool QueuesNotices(bool hasProgress, JsonData notices, string id, int highest)
    {
        int value;
        return !hasProgress && notices != null && notices.IsArray() && notices.Count() > 0 &&
               int.TryParse(id, NumberStyles.Integer, CultureInfo.InvariantCulture, out value) && value > highest;
    }

    static ProgressRecord ProgressOf(string id)
    {
        ProgressBook book = PlayerSession.Instance().GetProgress();
        return book != null ? book.GetRecord(id) : null;
    }

    static StepDefinition StepOf(string id) { return SharedInstance<ProgressTable>.Instance().FindStep(id); }

    public void OnOpen() { OpenRecord(recordId); }

    public void OpenRecord(string id)
    {
        if (openPanel != null)
        {
            PopupLog.Warn(D.PanelOpenLine + (id ?? ""));
            return;
        }
        ProgressRecord progress = ProgressOf(id);
        StepDefinition step = StepOf(id);
        string player = NoticeFollowUp.world.PlayerId();
        int highest = NoticeFollowUp.HighestAnnounced(player);
        JsonData notices = step != null ? step.GetNotices() : null;
        if (QueuesNotices(progress != null, notices, id, highest))
            MarqueeQueue.Load(notices);
        int type = step != null ? step.GetType() : 0;
        NoticeQueue.Show(choice => {
            NoticeFollowUp.RaiseMark(player, id, highest);
            bool flowStep;
            int next = NextStep(progress != null && progress.IsDue(), type, id, out flowStep);
            if (this == null)
                return;
            if (next == 0)
            {
                OpenDetail(id);
                return;
            }
            if (flowStep)
                GameFlow.Instance().RunStepWithTarget(StepFirstRecord, flowTarget);
            if (flowTarget.IsGuideStepActive())
                return;
            PlacePanel(next == 2 ? secondTemplate : firstTemplate, id);
        });
    }

    void PlacePanel(GameObject template, string id)
    {
        if (template == null)
        {
            PopupLog.Warn(D.NoTemplateLine + (id ?? ""));
            return;
        }
        GameObject placed = (GameObject)Object.Instantiate(template);
        placed.transform.parent = transform;
        placed.transform.localPosition = new Vector3(0f, 0f, 0f);
        placed.transform.localScale = new Vector3(1f, 1f, 1f);
        openPanel = placed.GetComponent<UnlockPanel>();
        if (openPanel != null)
            openPanel.Setup(this, id);
    }

    public void OpenDetail(string id) { Detail(id, false); }

    public void OpenDetailAlt(string id) { Detail(id, true); }

    void Detail(string id, bool second)
    {
        currentId = id;
        ScreenStack.Instance().OpenAtDepth(D.RequestDialogPath, RecordFills.DialogDepth, RecordFills.DetailOpen(id, this, second));
    }

    public void OnDetailResult(bool ok, JsonData data)
    {
        ++detailAnswers;
        if (!ok)
        {
            PopupLog.Warn(D.DetailRefusedLine + currentId);
            return;
        }
        StepDefinition recordA = StepOf(currentId);
        GroupDefinition recordB = SharedInstance<ProgressTable>.Instance().FindGroup(secondId);
        bool firstTime = ProgressOf(currentId) == null;
        bool type2 = recordA != null && recordA.IsType2();
        ChoiceCallback next = NoticeFollowUp.DetailResultAfterNotices(
            firstTime, recordA != null ? recordA.GetFollowUpNotices() : null, type2,
            recordB != null ? recordB.GetInfoText() : "", recordB != null ? recordB.GetId() : secondId,
            RecordFills.RareOf(data), data, ProtocolNames.Player.Level);
        NoticeQueue.Show(next);
    }

    internal void PanelClosed(UnlockPanel panel)
    {
        if (openPanel == panel)
            openPanel = null;
    }
}

// The unlock screen's record panel: it shows the record and buys it; the
// answer's price leaves the player's currency, the obtained cards are kept,
// and a rare one among them is announced after the notices.
public class UnlockPanel : MonoBehaviour
{
    public UnlockScreen screen;
    public string id = "";
    public UITextWidget titleLabel;
    public List<string> obtained = new List<string>();
    public int buyAnswers;
    public CardFacts rare;

    public virtual void Setup(UnlockScreen owner, string recordId)
    {
        screen = owner;
        id = recordId ?? "";
        StepDefinition step = SharedInstance<ProgressTable>.Instance().FindStep(id);
        string info = step != null ? step.GetInfoText() : null;
        if (titleLabel != null)
            titleLabel.SetText(FriendText.Safe(string.IsNullOrEmpty(info) ? id : info));
    }

    public void OnBuy()
    {
        MultipartForm form = new MultipartForm();
        form.AddField(D.RecordIdField, id);
        HttpRequester.Instance().Send(ProtocolNames.Paths.UnlockBuy, form, OnBuyAnswer);
    }

    public void OnBuyAnswer(Response answer)
    {
        ++buyAnswers;
        if (!Response.Succeeded(answer))
        {
            PopupLog.Warn(D.BuyRefusedLine + id);
            return;
        }
        JsonData data = answer.GetData();
        PlayerData player = PlayerSession.Instance().GetPlayer();
        int price = RecordFills.IntOr(data, D.BuyPrice, 0);
        if (player != null && !RecordFills.TakePrice(player, price))
            PopupLog.Warn(D.NoCurrencyLine + price.ToString(CultureInfo.InvariantCulture));
        JsonData cards = data != null && data.IsObject() && data.HasKey(D.BuyCards) ? data.Find(D.BuyCards) : null;
        for (int i = 0, n = cards != null && cards.IsArray() ? cards.Count() : 0; i < n; ++i)
            obtained.Add(cards.ItemAt(i).ToText());
        rare = RecordFills.LastRare(cards, PopupRecords.FindCard);
        RecordFills.QueueNotices(data);
        NoticeQueue.Show(NoticeFollowUp.AnnounceAfterNotices(rare));
    }

    public void OnClose()
    {
        if (screen != null)
            screen.PanelClosed(this);
        Object.Destroy(gameObject);
    }
}
