using GameJson;
using KorvaEngine;
using G = ProtocolNames.Groups;

// The groups a player can join, ten to a page, from the session's group
// page; paging, searching, joining and creating go through the server.
public class GroupListPanel : MonoBehaviour
{
    public const string ReapplyMethod = "ReapplyOffsets";
    static readonly Vector3 s_ListPosition = new Vector3(0f, -76f, -1f);

    public GameObject rowPrefab;
    public GameObject pageLabel;
    public GameObject createDialogPrefab;
    public GameObject listPrefab;
    public GameObject listParent;
    public GameObject listArea;
    public GameObject hintObject;
    public GameObject searchInput;
    public GameObject hubObject;
    public UIChildLayout grid;
    public GameObject[] rows;
    public GameObject selectedRow;
    public int totalCount;
    public int pageCount;

    public void Open(GameObject hub)
    {
        hubObject = hub;
        FillFromSession();
    }

    public void Refill()
    {
        Transform first = FirstChild();
        if (first != null && first.localPosition.y == -172.4f)
            return;
        Open(hubObject);
    }

    Transform FirstChild() { return listArea != null && listArea.transform.childCount > 0 ? listArea.transform.GetChild(0) : null; }

    Transform RowGrid()
    {
        Transform first = FirstChild();
        return first != null && first.childCount > 0 ? first.GetChild(0) : null;
    }

    public void FillFromSession()
    {
        RebuildListArea();
        GroupPage page = GroupHubScreen.Page();
        totalCount = page != null ? page.TotalCount() : 0;
        pageCount = GroupPage.PageCountFor(totalCount);
        FillRows(page != null ? page.List() : null);
        GroupScreens.SetTextOf(pageLabel, GroupScreens.Decimal(GroupPageState.Shared().page) + G.PageSeparator + GroupScreens.Decimal(pageCount));
        StartReapply();
    }

    void FillRows(JsonData list)
    {
        int count = list != null ? list.Count() : 0;
        rows = new GameObject[count];
        Transform parent = RowGrid();
        for (int i = 0; i < count; ++i)
        {
            GameObject row = rowPrefab != null ? Instantiate(rowPrefab) as GameObject : null;
            if (row == null)
                continue;
            row.name = G.RowPrefix + GroupScreens.Decimal(i);
            row.transform.parent = parent != null ? parent : transform;
            row.transform.localScale = Vector3.one;
            row.transform.localPosition = new Vector3(0f, 0f, -1f);
            GroupListRow component = row.GetComponent<GroupListRow>();
            if (component != null)
                component.Show(i, gameObject, list.ItemAt(i));
            rows[i] = row;
        }
        grid = parent != null ? parent.GetComponent<UIChildLayout>() : null;
        if (grid != null)
            grid.ArrangeChildren();
    }

    public void RebuildListArea()
    {
        if (listArea != null)
            Destroy(listArea);
        listArea = listPrefab != null ? Instantiate(listPrefab) as GameObject : null;
        if (listArea == null)
            return;
        listArea.transform.parent = listParent != null ? listParent.transform : transform;
        listArea.transform.localScale = Vector3.one;
        listArea.transform.localPosition = s_ListPosition;
        MoveClipHeight(FilledClipHeight);
    }

    // The clip heights of the list area: a filled page and the reset list.
    public const float FilledClipHeight = 380f;
    public const float ResetClipHeight = 307f;

    // The clip motion of the list area's first child moves to the height,
    // its centre and width kept.
    void MoveClipHeight(float height)
    {
        Transform first = FirstChild();
        UISpringMotion motion = first != null ? first.GetComponent<UISpringMotion>() : null;
        if (motion == null)
            return;
        Vector4 target = motion.GetTarget();
        motion.Begin(target.x, target.y, target.z, height);
    }

    public void ResetListArea()
    {
        if (listArea != null)
            listArea.transform.localPosition = s_ListPosition;
        MoveClipHeight(ResetClipHeight);
        ReapplyOffsets();
    }

    public void StartReapply() { Invoke(ReapplyMethod, 0f); }

    public void ReapplyOffsets()
    {
        Transform first = FirstChild();
        UIScrollArea area = first != null ? first.GetComponent<UIScrollArea>() : null;
        if (area != null)
            area.ReapplyOffsets();
    }

    public void PreviousPage()
    {
        GroupPageState state = GroupPageState.Shared();
        if (state.page <= 1)
        {
            GroupScreens.Notice(G.FirstPageKey);
            return;
        }
        state.page -= 1;
        RequestPage();
    }

    public void NextPage()
    {
        if (totalCount <= 0)
            return;
        GroupPageState state = GroupPageState.Shared();
        if (state.page >= pageCount)
        {
            GroupScreens.Notice(G.LastPageKey);
            return;
        }
        state.page += 1;
        RequestPage();
    }

    void RequestPage()
    {
        ScreenStack.Instance().CloseTop(hubObject);
        PlayerSession.Instance().RequestGroupMembers();
    }

    static int PlayerLevel()
    {
        PlayerProfile profile = PlayerSession.Profile;
        return profile != null ? profile.GetLevel() : 0;
    }

    public void Create()
    {
        GameConstants constants = GameConstants.Instance();
        if (PlayerLevel() < constants.GetGroupCreateLevel())
        {
            GroupScreens.Notice(G.CreateLevelKey,
                                new[] { GroupScreens.Decimal(constants.GetGroupCreateLevel()), GroupScreens.Decimal(constants.GetGroupFee()) });
            return;
        }
        GameObject dialog = createDialogPrefab != null ? Instantiate(createDialogPrefab) as GameObject : null;
        if (dialog == null)
            return;
        dialog.transform.parent = transform;
        dialog.transform.localScale = Vector3.one;
        dialog.transform.localPosition = new Vector3(0f, 0f, -50f);
        GroupCreateDialog create = dialog.GetComponent<GroupCreateDialog>();
        if (create != null)
            create.parentObject = hubObject;
    }

    public void Join()
    {
        if (selectedRow == null)
            return;
        GameConstants constants = GameConstants.Instance();
        if (PlayerLevel() < constants.GetGroupJoinLevel())
        {
            GroupScreens.Notice(G.JoinLevelKey, new[] { GroupScreens.Decimal(constants.GetGroupJoinLevel()) });
            return;
        }
        GroupListRow row = selectedRow.GetComponent<GroupListRow>();
        if (row == null)
            return;
        if (row.GetJoinFlag() == ProtocolNames.Codes.Code2)
        {
            GroupScreens.Notice(G.ClosedKey);
            return;
        }
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.GroupId, row.GetGroupId());
        HttpRequester.Instance().Send(ProtocolNames.Paths.GroupJoin, form, OnJoinAnswer);
        ScreenStack.Instance().CloseTop(hubObject);
    }

    public void OnJoinAnswer(Response answer)
    {
        ScreenStack.Instance().ShowTopOnly(hubObject);
        if (Response.Succeeded(answer))
            GroupScreens.Notice(G.AppliedKey);
    }

    public void Search()
    {
        string text = GroupScreens.TextOf(searchInput);
        if (text.Length == 0)
        {
            GroupScreens.Notice(G.EmptySearchKey);
            return;
        }
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.GroupSearch, text);
        HttpRequester.Instance().Send(ProtocolNames.Paths.GroupFind, form, OnSearchAnswer);
        ScreenStack.Instance().CloseTop(hubObject);
    }

    public void OnSearchAnswer(Response answer)
    {
        ScreenStack.Instance().ShowTopOnly(hubObject);
        // A panel gone before the answer came has no list to fill.
        if (this == null || !Response.Succeeded(answer))
            return;
        JsonData data = answer.GetData();
        JsonData list = data != null && data.IsObject() && data.HasKey(G.PageList) ? data.Find(G.PageList) : null;
        if (list == null || !list.IsArray() || list.Count() == 0)
        {
            GroupScreens.Notice(G.NotFoundKey);
            return;
        }
        RebuildListArea();
        FillRows(list);
        StartReapply();
    }

    public void Select(GameObject row)
    {
        if (row != selectedRow)
            selectedRow = row;
    }

    public void UnmarkAllBut(string name)
    {
        if (rows == null)
            return;
        foreach (GameObject row in rows)
            if (row != null && row.name != name)
            {
                GroupListRow r = row.GetComponent<GroupListRow>();
                if (r != null)
                    GroupScreens.SetPicture(r.background, G.ListRowNormal);
            }
    }

    public void RemoveRow(string groupId)
    {
        if (rows == null)
            return;
        for (int i = 0; i < rows.Length; ++i)
        {
            GroupListRow r = rows[i] != null ? rows[i].GetComponent<GroupListRow>() : null;
            if (r != null && r.groupId == groupId)
            {
                Destroy(rows[i]);
                rows[i] = null;
                return;
            }
        }
    }

    public void Close() { ScreenStack.Instance().Back(hubObject); }

    public void HideHint() { SetHint(false); }

    public void ShowHint() { SetHint(true); }

    void SetHint(bool on)
    {
        if (hintObject != null)
            hintObject.SetActive(on);
    }
}

// One group of the list: emblem, kind, level, count, name, leader and
// description. Texts from other players go into the labels as plain text.
public class GroupListRow : MonoBehaviour
{
    public GameObject background;
    public GameObject emblemImage;
    public GameObject kindImage;
    public GameObject levelLabel;
    public GameObject countLabel;
    public GameObject nameLabel;
    public GameObject extraLabel;
    public GameObject descriptionLabel;
    public string groupId;
    public string joinFlag = ProtocolNames.Codes.Code2;
    public GameObject panelObject;
    public int index;

    public void Show(int position, GameObject panel, JsonData record)
    {
        panelObject = panel;
        index = position;
        groupId = RecordRead.TextOrEmpty(record, G.RecordId);
        joinFlag = RecordRead.TextOrEmpty(record, G.JoinFlag);
        GroupScreens.SetPicture(emblemImage, G.EmblemPrefix + RecordRead.TextOrEmpty(record, G.Emblem));
        GroupScreens.SetPicture(kindImage, G.KindPrefix + RecordRead.TextOrEmpty(record, G.Kind));
        GroupScreens.SetTextOf(levelLabel, RecordRead.TextOrEmpty(record, G.Level));
        GroupScreens.SetTextOf(countLabel, RecordRead.TextOrEmpty(record, G.SecondCount));
        GroupScreens.SetPlainTextOf(nameLabel, RecordRead.TextOrEmpty(record, G.Name));
        GroupScreens.SetPlainTextOf(extraLabel, RecordRead.TextOrEmpty(record, G.Leader));
        GroupScreens.SetPlainTextOf(descriptionLabel, RecordRead.TextOrEmpty(record, G.Description));
    }

    public void OnClick()
    {
        GroupScreens.SetPicture(background, G.ListRowSelected);
        GroupListPanel panel = panelObject != null ? panelObject.GetComponent<GroupListPanel>() : null;
        if (panel == null)
            return;
        panel.Select(gameObject);
        panel.UnmarkAllBut(gameObject.name);
    }

    public string GetGroupId() { return groupId; }

    public string GetJoinFlag() { return joinFlag; }

    public UIImageWidget GetBackground() { return background != null ? background.GetComponent<UIImageWidget>() : null; }

    public void SnapLabels() { GroupScreens.SnapLabels(gameObject); }
}
