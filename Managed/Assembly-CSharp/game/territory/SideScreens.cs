using System.Collections.Generic;
using GameJson;
using KorvaEngine;
using T = ProtocolNames.Territory;

// The side answer's checks shared by the board and the overview: exactly
// four entries, each an object with a code and a name.
public static class SideAnswer
{
    public const int EntryCount = 4;

    public static JsonData Entries(Response response, out JsonData data)
    {
        data = response != null ? response.GetData() : null;
        JsonData list = data != null && data.IsObject() ? data.Find(T.SideEntries) : null;
        if (list == null || !list.IsArray() || list.Count() != EntryCount)
        {
            if (data != null)
                PlayerLog.warning("side answer: " + (list == null ? "no entry list" : "the entry list holds " + list.Count() + " entries, not four"));
            return null;
        }
        for (int i = 0; i < EntryCount; ++i)
            if (!list.ItemAt(i).IsObject())
            {
                PlayerLog.warning("side answer: entry " + i + " is no object");
                return null;
            }
        return list;
    }

    public static JsonData Members(JsonData entry)
    {
        JsonData members = entry.Find(T.SideMembers);
        return members != null && members.IsArray() ? members : null;
    }

    public static void Request(GameObject screen, ResponseCallback done)
    {
        ScreenStack.Instance().CloseTop(screen);
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.Common, 1);
        HttpRequester.Instance().Send(RequestPaths.SideBoard, form, done);
    }

    // A side's members from a screen that read the side answer: nothing
    // before the answer came.
    public static void OpenDetail(int k, JsonData[] memberLists, string[] codes, UITextWidget headerLabel)
    {
        if (codes == null || memberLists == null)
            return;
        OpenMembers(k, memberLists[k], headerLabel != null ? headerLabel.Text : "", codes[k]);
    }

    internal static void OpenMembers(int k, JsonData members, string title, string code)
    {
        ScreenStack.Instance().OpenWithCallback(T.MembersPopupPath, popup => {
            SideMembersPopup p = popup != null ? popup.GetComponentInChildren<SideMembersPopup>() : null;
            if (p != null)
                p.Show(members, title, code);
        });
        Debug.Log(k == 0 ? ProtocolNames.Codes.ZeroText : TerritoryRules.SideKeys[k - 1]);
    }
}

// The four sides next to each other: emblem, caption with the name and the
// member count; each detail button opens the side's member list.
public class SideBoardScreen : MonoBehaviour
{
    public UITextWidget headerLabel;
    public UIImageWidget[] emblems;
    public GameTextLabel[] captionLabels;
    public GameTextLabel[] countLabels;
    public string[] codes;
    public string[] arguments;
    public JsonData[] memberLists;

    static Dictionary<string, int> s_Cases;
    static readonly string[] s_Emblems = { T.BoardEmblem1, T.BoardEmblem2, T.BoardEmblem3, T.BoardEmblem4 };

    public void OnScreenOpen(ScreenOptions args)
    {
        if (args != null)
            args.animate = true;
        Refresh();
    }

    public void Refresh()
    {
        arguments = new string[1];
        codes = new string[SideAnswer.EntryCount];
        memberLists = new JsonData[SideAnswer.EntryCount];
        SideAnswer.Request(gameObject, OnBoard);
    }

    public void OnBoard(Response response)
    {
        if (this == null)
            return;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        Debug.Log(T.BoardLogPrefix + (response != null ? response.ToText() : ""));
        JsonData data;
        JsonData entries = SideAnswer.Entries(response, out data);
        if (entries == null)
            return;
        if (s_Cases == null)
        {
            s_Cases = new Dictionary<string, int>();
            for (int i = 0; i < TerritoryRules.SideKeys.Length; ++i)
                s_Cases[TerritoryRules.SideKeys[i]] = i;
        }
        for (int i = 0; i < SideAnswer.EntryCount; ++i)
        {
            JsonData entry = entries.ItemAt(i);
            codes[i] = TerritoryRules.MemberText(entry, T.SideCode);
            arguments[0] = TerritoryRules.MemberText(entry, T.PlotName) ?? "";
            if (captionLabels != null && i < captionLabels.Length && captionLabels[i] != null)
                captionLabels[i].SetExtraArray((string[])arguments.Clone());
            JsonData members = SideAnswer.Members(entry);
            memberLists[i] = members;
            arguments[0] = members != null ? TerritoryRules.Decimal(members.Count()) : ProtocolNames.Codes.ZeroText;
            if (countLabels != null && i < countLabels.Length && countLabels[i] != null)
                countLabels[i].SetExtraArray((string[])arguments.Clone());
            if (headerLabel != null)
                headerLabel.SetText(TerritoryRules.MemberText(data, T.SideHeader) ?? "");
            int c;
            if (codes[i] != null && s_Cases.TryGetValue(codes[i], out c) && emblems != null && i < emblems.Length && emblems[i] != null)
                emblems[i].SetImageName(s_Emblems[c]);
        }
    }

    void OpenDetail(int k) { SideAnswer.OpenDetail(k, memberLists, codes, headerLabel); }

    public void OpenDetail0() { OpenDetail(0); }
    public void OpenDetail1() { OpenDetail(1); }
    public void OpenDetail2() { OpenDetail(2); }
    public void OpenDetail3() { OpenDetail(3); }

    public void OnBack() { ScreenStack.Instance().Back(gameObject); }
}

// One side's panel of the overview: references only.
public class SideEntryView : MonoBehaviour
{
    public UITextWidget[] topMemberLabels;
    public UITextWidget[] firstValues;
    public UITextWidget[] sharedValues;
    public UITextWidget[] furtherValues;
    public GameTextLabel caption;
    public UIImageWidget emblem;
    public UIImageWidget ownSideMarker;
}

// The detailed twin of the side board: per side the emblem, caption, the
// first three members, its values, the shared values and the own-side
// marker. Lists longer than a panel's labels are cut to the labels.
public class SideOverviewScreen : MonoBehaviour
{
    public SideEntryView[] entryViews;
    public UITextWidget headerLabel;
    public JsonData[] memberLists;
    public string[] codes;

    public void OnScreenOpen(ScreenOptions args)
    {
        if (args != null)
            args.animate = true;
        Refresh();
    }

    public void Refresh()
    {
        codes = new string[SideAnswer.EntryCount];
        memberLists = new JsonData[SideAnswer.EntryCount];
        SideAnswer.Request(gameObject, OnOverview);
    }

    static void Fill(UITextWidget[] labels, int index, string text)
    {
        if (labels != null && index >= 0 && index < labels.Length && labels[index] != null)
            labels[index].SetText(text ?? "");
    }

    public void OnOverview(Response response)
    {
        if (this == null)
            return;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        JsonData data;
        JsonData entries = SideAnswer.Entries(response, out data);
        if (entries == null || entryViews == null || entryViews.Length < SideAnswer.EntryCount)
            return;
        string own = TerritoryRules.MemberText(data, T.OwnSide);
        JsonData shared = data.Find(T.SharedValues);
        JsonData perEntry = data.Find(T.EntryValues);
        for (int i = 0; i < SideAnswer.EntryCount; ++i)
        {
            JsonData entry = entries.ItemAt(i);
            SideEntryView view = entryViews[i];
            codes[i] = TerritoryRules.MemberText(entry, T.SideCode);
            if (view == null)
                continue;
            if (own != null && own == codes[i] && view.ownSideMarker != null)
                view.ownSideMarker.SetImageName(T.OwnSideMarker);
            JsonData members = SideAnswer.Members(entry);
            if (members != null)
            {
                memberLists[i] = members;
                for (int j = 0; j < members.Count() && j < 3; ++j)
                    Fill(view.topMemberLabels, j, TerritoryRules.MemberText(members.ItemAt(j), T.PlotName));
            }
            if (shared != null && shared.IsArray())
                for (int j = 0; j < shared.Count(); ++j)
                    Fill(view.sharedValues, j, shared.ItemAt(j).ToText());
            JsonData values = perEntry != null && perEntry.IsArray() && i < perEntry.Count() ? perEntry.ItemAt(i) : null;
            if (values != null && values.IsArray())
                for (int j = 0; j < values.Count(); ++j)
                {
                    if (j < 3)
                        Fill(view.firstValues, j, values.ItemAt(j).ToText());
                    else
                        Fill(view.furtherValues, j - 3, values.ItemAt(j).ToText());
                }
            if (view.caption != null)
                view.caption.SetExtraArray(new string[] { TerritoryRules.MemberText(entry, T.PlotName) ?? "" });
            if (headerLabel != null)
                headerLabel.SetText(TerritoryRules.MemberText(data, T.SideHeader) ?? "");
            if (view.emblem != null && codes[i] != null)
                view.emblem.SetImageName(T.OverviewEmblemPrefix + codes[i]);
        }
    }

    void OpenDetail(int k) { SideAnswer.OpenDetail(k, memberLists, codes, headerLabel); }

    public void OpenDetail0() { OpenDetail(0); }
    public void OpenDetail1() { OpenDetail(1); }
    public void OpenDetail2() { OpenDetail(2); }
    public void OpenDetail3() { OpenDetail(3); }

    // The board, the overview's short twin, over it.
    public void OpenBoard() { ScreenStack.Instance().Open(T.BoardScreenPath); }

    // The card the server offers for a limited time, over the overview.
    public void OpenCardOffer() { ScreenStack.Instance().Open(T.OfferScreenPath); }

    public void OnBack() { ScreenStack.Instance().Back(gameObject); }
}

// A member row's references.
public class SideMemberRow : MonoBehaviour
{
    public UITextWidget nameLabel;
    public GameTextLabel valueLabel;
    public UIImageWidget icon;
    public UITextWidget rankLabel;
}

// One side's members: emblem and title, then one row per member with its
// rank, name, value and icon.
public class SideMembersPopup : MonoBehaviour
{
    public GameObject rowTemplate;
    public UITextWidget titleLabel;
    public UIChildLayout rowLayout;
    public UIImageWidget emblem;

    public void Show(JsonData members, string title, string code)
    {
        if (emblem != null)
            emblem.SetImageName(T.MembersEmblemPrefix + (code ?? ""));
        if (titleLabel != null)
            titleLabel.SetText(title ?? "");
        if (members == null || !members.IsArray() || rowTemplate == null || rowLayout == null)
            return;
        for (int i = 0; i < members.Count(); ++i)
        {
            JsonData member = members.ItemAt(i);
            GameObject clone = KorvaEngine.Object.Instantiate(rowTemplate) as GameObject;
            if (clone == null)
                continue;
            clone.SetActive(true);
            clone.transform.parent = rowLayout.transform;
            clone.transform.localScale = Vector3.one;
            SideMemberRow row = clone.GetComponent<SideMemberRow>();
            if (row == null)
                continue;
            // A member's name is another player's text: never read as markup.
            if (row.nameLabel != null)
            {
                row.nameLabel.SetEncoding(false);
                row.nameLabel.SetText(TerritoryRules.MemberText(member, T.PlotName) ?? "");
            }
            if (row.valueLabel != null)
                row.valueLabel.SetExtraArray(new string[] { TerritoryRules.MemberText(member, T.MemberValue) ?? "" });
            if (row.rankLabel != null)
                row.rankLabel.SetText(TerritoryRules.Decimal(i + 1));
            if (row.icon != null)
                row.icon.SetImageName(T.IconPrefix + (TerritoryRules.MemberText(member, T.MemberIcon) ?? ""));
        }
        rowLayout.ArrangeChildren();
    }

    public void OnBack() { ScreenStack.Instance().Back(gameObject); }
}
