using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;
using D = ProtocolNames.Dialogs;

// Shows texts in a fixed column of labels: the first rows that fit, the
// other labels emptied. Texts are plain, never markup.
public static class LabelColumn
{
    public static void Show(UITextWidget[] labels, List<string> rows)
    {
        if (labels == null)
            return;
        for (int i = 0; i < labels.Length; ++i)
            if (labels[i] != null)
                labels[i].SetText(i < rows.Count ? FriendText.Safe(rows[i]) : "");
    }
}

// A list screen filled from the screen that opened it: its first rows or
// its other rows, with the owner's flag for each.
public class OwnerList : MonoBehaviour
{
    public UITextWidget[] rowLabels;
    public bool firstFlag;
    public bool secondFlag;
    public bool detailed;
    public List<string> rows = new List<string>();

    public void Fill(bool detail, ListOwner owner) { Show(detail, owner != null ? owner.firstRows : null); }

    public void FillOther(bool detail, ListOwner owner) { Show(detail, owner != null ? owner.secondRows : null); }

    void Show(bool detail, string[] texts)
    {
        detailed = detail;
        rows.Clear();
        if (texts != null)
            rows.AddRange(texts);
        LabelColumn.Show(rowLabels, rows);
    }

    public void Close() { ScreenStack.Instance().Back(gameObject); }
}

// The screen that opens the owner list: two sets of rows and a flag for each
// opener.
public class ListOwner : MonoBehaviour
{
    public bool firstFlag;
    public bool secondFlag;
    public string[] firstRows;
    public string[] secondRows;

    public void OpenFirst() { ScreenStack.Instance().OpenWithCallback(D.OwnerListPath, ScreenOpenCallbacks.OwnerListFirst(this, firstFlag)); }

    public void OpenSecond() { ScreenStack.Instance().OpenWithCallback(D.OwnerListPath, ScreenOpenCallbacks.OwnerListSecond(this, secondFlag)); }

    // The server's rows in the answer list: asked for, then opened with the
    // answer.
    public void OpenAnswer()
    {
        ScreenStack.Instance().CloseTop(gameObject);
        HttpRequester.Instance().Send(ProtocolNames.Paths.AnswerRowsList, null, OnRowsAnswer);
    }

    internal void OnRowsAnswer(Response answer)
    {
        // An answer that arrives after the screen was closed opens nothing.
        if (this == null)
            return;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (answer.IsEmpty() || !answer.IsSuccess())
        {
            PopupLog.Warn(D.RefusedAnswerLine + "the answer list");
            return;
        }
        ScreenStack.Instance().OpenWithCallback(D.AnswerListPath, ScreenOpenCallbacks.AnswerListOpened(answer));
    }
}

// A list of the rows of a server answer's data member.
public class AnswerList : MonoBehaviour
{
    public UITextWidget[] rowLabels;
    public List<string> rows = new List<string>();

    // One row per element of the member's array: the element's name member,
    // or the element's own text; no array gives an empty list and a log line.
    public static List<string> RowsOf(JsonData data, string member)
    {
        List<string> texts = new List<string>();
        JsonData list = data != null && data.HasKey(member) ? data.Find(member) : null;
        if (list == null || !list.IsArray())
        {
            PlayerLog.warning(D.NoAnswerRowsLine + member);
            return texts;
        }
        for (int i = 0; i < list.Count(); ++i)
        {
            JsonData element = list.ItemAt(i);
            if (element == null)
                continue;
            texts.Add(element.IsObject() ? RecordRead.TextOrEmpty(element, D.AnswerRowName) : element.ToText());
        }
        return texts;
    }

    public void Fill(JsonData data, string member)
    {
        rows = RowsOf(data, member);
        LabelColumn.Show(rowLabels, rows);
    }

    public void Close() { ScreenStack.Instance().Back(gameObject); }
}

// The goods confirmation: title, goods name, the owner's note, price and
// count, and a mark; confirming or cancelling reports to the owner's toggle.
public class ConfirmPanel : PopupBase
{
    public UITextWidget titleLabel;
    public UITextWidget nameLabel;
    public UITextWidget valueLabel;
    public UITextWidget priceLabel;
    public UITextWidget countLabel;
    public GameObject mark;
    public ToggleCallback toggle;
    public string[] shown = new string[5];
    public bool marked;

    public void Show(string title, string name, string value, string price, bool flag, int count, ToggleCallback callback)
    {
        shown[0] = title ?? "";
        shown[1] = name ?? "";
        shown[2] = value ?? "";
        shown[3] = price ?? "";
        shown[4] = count.ToString(CultureInfo.InvariantCulture);
        marked = flag;
        toggle = callback;
        UITextWidget[] labels = { titleLabel, nameLabel, valueLabel, priceLabel, countLabel };
        for (int i = 0; i < labels.Length; ++i)
            if (labels[i] != null)
                labels[i].SetText(FriendText.Safe(shown[i]));
        if (mark != null)
            mark.SetActive(flag);
    }

    public void OnConfirm() { Answer(true, 1); }

    public void OnCancel() { Answer(false, 0); }

    // The back key closes the confirmation as a no, which the owner hears
    // like the cancel button's, once.
    public override void Close(bool flag)
    {
        ToggleCallback callback = toggle;
        toggle = null;
        base.Close(flag);
        if (callback != null)
            callback(false);
    }

    void Answer(bool yes, int result)
    {
        ToggleCallback callback = toggle;
        toggle = null;
        CloseWith(result);
        if (callback != null)
            callback(yes);
    }
}

// A screen that asks for a goods confirmation: from one of its items, or
// from the server's answer on an item.
public class GoodsConfirmOwner : MonoBehaviour
{
    public string title;
    public string note;
    public string itemName;
    public string itemPrice;
    public string itemCount;
    public int confirmed = -1;

    // The goods item the screen offers.
    public JsonData Item()
    {
        JsonData item = JsonData.SetKind(JsonKind.Object);
        item.SetMember(D.GoodsName, new JsonData(itemName ?? ""));
        item.SetMember(D.GoodsPrice, new JsonData(itemPrice ?? ""));
        item.SetMember(D.GoodsCount, new JsonData(itemCount ?? ""));
        return item;
    }

    // The screen's two buttons: the confirmation from the item, and the one
    // from the server's quote for it.
    public void OnAskItem() { AskForItem(Item()); }

    public void OnAskQuote()
    {
        ScreenStack.Instance().CloseTop(gameObject);
        HttpRequester.Instance().Send(ProtocolNames.Paths.GoodsQuote, null, OnQuoteAnswer);
    }

    public void OnQuoteAnswer(Response answer)
    {
        if (this == null)
            return;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (answer.IsEmpty() || !answer.IsSuccess())
        {
            PopupLog.Warn(D.RefusedAnswerLine + "the goods confirmation");
            return;
        }
        if (!QuoteUsable(answer))
        {
            PopupLog.Warn(D.NoQuoteLine + "the goods confirmation");
            return;
        }
        AskForAnswer(answer, Item());
    }

    // A quote is shown only with the goods' name and price: a confirmation
    // without them would ask the player to agree to an unknown price.
    internal static bool QuoteUsable(Response answer)
    {
        JsonData data = answer != null ? answer.GetData() : null;
        return data != null && data.IsObject() && !string.IsNullOrEmpty(RecordRead.TextOrEmpty(data, D.GoodsName)) &&
               !string.IsNullOrEmpty(RecordRead.TextOrEmpty(data, D.GoodsPrice));
    }

    public void AskForItem(JsonData item)
    {
        ScreenStack.Instance().OpenAtDepth(D.ConfirmPanelPath, DialogSetups.PopupDepth, ScreenOpenCallbacks.ConfirmFromItem(item, note, this));
    }

    internal void AskForAnswer(Response answer, JsonData item)
    {
        ScreenStack.Instance().OpenAtDepth(D.ConfirmPanelPath, DialogSetups.PopupDepth, ScreenOpenCallbacks.ConfirmFromAnswer(answer, item, note, this));
    }

    public void OnConfirmed(bool yes)
    {
        confirmed = yes ? 1 : 0;
        DebugConsole.Log(D.GoodsConfirmedLine + (yes ? "yes" : "no"));
    }
}
