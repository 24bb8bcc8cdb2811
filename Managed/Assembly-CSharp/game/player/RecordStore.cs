using System;
using GameJson;
using KorvaEngine;

// One slot of the record board as the screens show it: a text and six
// integers from one board entry.
public class BoardSlot
{
    public string text;
    public int value1;
    public int value2;
    public int value3;
    public int value4;
    public int value5;
    public int value6;
}

// The last board answer: four slots, three further nodes and thirteen
// integers. Every number the answer brings is checked: an entry whose
// members are missing or hold no decimal integer leaves its slot empty, an
// integer member that holds none reads 0, and a list of fewer than four
// entries leaves the rest empty.
public class RecordBoard
{
    public const int SlotCount = 4;
    public const int ValueCount = 13;
    // The tenth value: the board's group, the chat's board channel.
    public const int GroupValueIndex = 9;

    public JsonData entries;
    public JsonData first;
    public JsonData second;
    public JsonData third;
    public readonly BoardSlot[] slots = new BoardSlot[SlotCount];
    public readonly int[] values = new int[ValueCount];

    static readonly string[] s_SlotInts = {
        ProtocolNames.Board.SlotKind, ProtocolNames.Board.SlotValue2, ProtocolNames.Board.SlotValue3,
        ProtocolNames.Board.SlotValue4, ProtocolNames.Board.SlotValue5, ProtocolNames.Board.SlotValue6,
    };

    static readonly string[] s_Values = {
        ProtocolNames.Board.Value01, ProtocolNames.Board.Value02, ProtocolNames.Board.Value03, ProtocolNames.Board.Value04,
        ProtocolNames.Board.Value05, ProtocolNames.Board.Value06, ProtocolNames.Board.Value07, ProtocolNames.Board.Value08,
        ProtocolNames.Board.Value09, ProtocolNames.Board.Value10, ProtocolNames.Board.Value11, ProtocolNames.Board.Value12,
        ProtocolNames.Board.Value13,
    };

    public BoardSlot GetSlot(int i) { return i >= 0 && i < SlotCount ? slots[i] : null; }

    public int GetValue(int i) { return i >= 0 && i < ValueCount ? values[i] : 0; }

    // The log line is the data's JSON text after a fixed prefix; the board
    // carries no credential.
    public static RecordBoard Parse(JsonData data)
    {
        RecordBoard board = new RecordBoard();
        if (data == null)
            return board;
        PlayerLog.engine(ProtocolNames.Board.LogPrefix + JsonText.Write(data));
        board.entries = Member(data, ProtocolNames.Board.Entries);
        board.first = Member(data, ProtocolNames.Board.First);
        board.second = Member(data, ProtocolNames.Board.Second);
        board.third = Member(data, ProtocolNames.Board.Third);
        if (board.entries != null && board.entries.IsArray())
        {
            int count = Math.Min(SlotCount, board.entries.Count());
            for (int i = 0; i < count; ++i)
                board.slots[i] = ReadSlot(board.entries.ItemAt(i));
        }
        for (int i = 0; i < ValueCount; ++i)
            board.values[i] = IntOrZero(data, s_Values[i]);
        return board;
    }

    static JsonData Member(JsonData data, string name) { return data.HasKey(name) ? data.Find(name) : null; }

    static int IntOrZero(JsonData data, string name)
    {
        int value;
        return data.HasKey(name) && RecordRead.TryParseInt(JsonText.ToDisplayString(data.Find(name)), out value) ? value : 0;
    }

    // A slot from one entry; none when the entry is no object, lacks a member
    // or holds no decimal integer where one is needed.
    internal static BoardSlot ReadSlot(JsonData entry)
    {
        if (entry == null || !entry.IsObject() || entry.Find(ProtocolNames.Board.SlotText) == null)
            return null;
        int[] ints = new int[s_SlotInts.Length];
        for (int i = 0; i < ints.Length; ++i)
        {
            JsonData member = entry.Find(s_SlotInts[i]);
            if (member == null || !RecordRead.TryParseInt(member.ToText(), out ints[i]))
                return null;
        }
        BoardSlot slot = new BoardSlot();
        slot.text = entry.Find(ProtocolNames.Board.SlotText).ToText();
        slot.value1 = ints[0];
        slot.value2 = ints[1];
        slot.value3 = ints[2];
        slot.value4 = ints[3];
        slot.value5 = ints[4];
        slot.value6 = ints[5];
        return slot;
    }
}

// The four-slot record board and its four requests: refresh, submit, claim
// and buy. The screens read the board and react to its messages.
public class RecordStore : MonoBehaviour
{
    public const int RefreshKind = 2;

    static RecordStore instance;

    public RecordBoard board;
    public SimpleCallback purchaseCallback;
    public int boardNumber;
    public object referenceSlot;
    public int lastSubmittedPosition;
    public int boughtId;
    public int boughtPrice;
    public int buyMode;

    public static RecordStore Instance() { return SceneSingleton.Find(ref instance, ProtocolNames.Objects.RecordStore); }

    public RecordBoard GetBoard() { return board; }

    // The player's group record as the chat reads it (none without a group).
    public GroupRankRecord group;
    public GroupRankRecord GetGroup() { return group; }
    internal void SetGroup(GroupRankRecord record) { group = record; }
    public int GetBoardNumber() { return boardNumber; }
    internal void SetBoardNumber(int value) { boardNumber = value; }

    public void Refresh()
    {
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.Kind, RefreshKind);
        HttpRequester.Instance().Send(ProtocolNames.Paths.RecordRefresh, form, OnRefresh);
        referenceSlot = null;
    }

    // A failed refresh, or one whose board number is no integer, keeps the
    // previous board and number.
    public void OnRefresh(Response answer)
    {
        if (answer == null)
            return;
        JsonData data = answer.IsSuccess() ? answer.GetData() : null;
        int number;
        if (data != null && data.IsObject() &&
            RecordRead.TryParseInt(JsonText.ToDisplayString(data.Find(ProtocolNames.Board.Number)), out number))
        {
            board = RecordBoard.Parse(data);
            boardNumber = number;
            KeepTerritory(board, data);
            Messaging.Broadcast(ProtocolNames.Messages.OnRecordBoard, 0);
            return;
        }
        if (data != null)
            Debug.LogWarning("RecordStore: the board answer has no board number; the board is kept");
        Messaging.Send(ProtocolNames.Messages.OnRecordBoardFailed);
    }

    // The territory record, read from the same answer as the board; an
    // answer that fails the territory's counts keeps the previous record.
    public TerritoryRecord territory;
    public TerritoryRecord GetTerritory() { return territory; }

    void KeepTerritory(RecordBoard answerBoard, JsonData data)
    {
        string why;
        TerritoryRecord record = TerritoryRecord.Build(answerBoard, data, out why);
        if (record != null)
            territory = record;
        else
            PlayerLog.warning(ProtocolNames.Territory.RecordRefused + why);
    }

    // The territory's names for the board's requests: the record request,
    // finish-now (the claim), an action purchase (the buy) and a plot choice
    // (the submit, target = plot, position = side choice).
    public void RequestRecord() { Refresh(); }
    public void RequestFinishNow() { RequestFinishNow(null); }

    // Finish-now with a callback that runs only after the server accepted it
    // and its amount was taken off the currency.
    public SimpleCallback claimDone;
    public void RequestFinishNow(SimpleCallback onDone)
    {
        claimDone = onDone;
        Claim();
    }
    public void RequestAction(int paymentKind, int actionId, int cost, SimpleCallback onDone) { Buy(paymentKind, actionId, cost, onDone); }
    public void RequestPlotChoice(int plotId, int side) { Submit(plotId, side, false); }

    // The flag is not used.
    public void Submit(int target, int position, bool flag)
    {
        DebugConsole.Log("RecordStore: submit " + target);
        lastSubmittedPosition = position;
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.BoardNumber, boardNumber);
        form.AddField(ProtocolNames.Fields.BoardTarget, target);
        form.AddField(ProtocolNames.Fields.BoardPosition, position);
        form.AddField(ProtocolNames.Fields.BoardConfirm, 1);
        Debug.Log("RecordStore: board " + boardNumber + " target " + target + " position " + position);
        HttpRequester.Instance().Send(ProtocolNames.Paths.RecordSubmit, form, OnSubmit);
    }

    public void OnSubmit(Response answer)
    {
        Debug.Log(ProtocolNames.Board.SubmitLogPrefix + (answer != null ? answer.ToText() : ""));
        Instance().Refresh();
        if (answer == null || !answer.IsSuccess())
            return;
        DebugConsole.Log("RecordStore: submitted " + answer.IsSuccess() + " empty " + answer.IsEmpty());
        Messaging.Broadcast(ProtocolNames.Messages.OnRecordSubmitted, lastSubmittedPosition);
    }

    public void Claim() { HttpRequester.Instance().Send(ProtocolNames.Paths.RecordClaim, null, OnClaim); }

    // The currency goes down by the amount the server's answer names, and
    // only by a non-negative decimal amount.
    public void OnClaim(Response answer)
    {
        if (answer == null || !answer.IsSuccess())
            return;
        PlayerSession.DeductFromAnswer(answer, "RecordStore: claim");
        SimpleCallback done = claimDone;
        claimDone = null;
        if (done != null)
            done();
    }

    public void Buy(int mode, int id, int price, SimpleCallback onDone)
    {
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.BuyMode, mode);
        form.AddField(ProtocolNames.Fields.BuyId, id);
        boughtId = id;
        boughtPrice = price;
        buyMode = mode;
        purchaseCallback = onDone;
        HttpRequester.Instance().Send(ProtocolNames.Paths.RecordBuy, form, OnBuy);
    }

    // In mode 1 the price given at the call is taken off the currency; the
    // answer to an earlier buy uses the latest buy's mode, price and callback.
    public void OnBuy(Response answer)
    {
        if (answer == null || !answer.IsSuccess())
            return;
        if (purchaseCallback != null)
            purchaseCallback();
        if (buyMode != 1)
            return;
        PlayerData player = PlayerSession.Instance().GetPlayer();
        if (player != null)
            player.SetCurrency(player.GetCurrency() - boughtPrice);
    }
}
