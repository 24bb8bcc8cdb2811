using System.Collections.Generic;
using GameJson;
using KorvaEngine;
using C = ProtocolNames.Campaign;

// The players a stage can be fought against: one entry per player of the
// server's answer, each with min(mode + 1, icons) mode icons.
public class StageOpponentListScreen : MonoBehaviour
{
    public UIChildLayout listParent;
    public int mode;

    public void Request(string stageId, int requestMode) { Send(stageId, requestMode); }

    public void RequestDefault() { Send("1", 3); }

    void Send(string stageId, int requestMode)
    {
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.Common, 1);
        form.AddField(C.StageIdField, stageId ?? "");
        form.AddField(C.ModeField, requestMode);
        mode = requestMode;
        HttpRequester.Instance().Send(ProtocolNames.Paths.CampaignOpponents, form, OnAnswer);
    }

    public void SetFlag(GuideBlockFlag flag)
    {
        if (flag != null)
            flag.Set();
    }

    public void OnBack() { ScreenStack.Instance().Back(gameObject); }

    public void OnAnswer(Response response)
    {
        // A late answer after the screen went takes nothing from it: the
        // stack ended the screen's transition when it removed it.
        if (this == null)
            return;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (response == null || !response.IsSuccess())
        {
            ScreenStack.Instance().Back(gameObject);
            return;
        }
        JsonData data = response.GetData();
        AssetLoader.Instance().LoadAsync(C.OpponentEntryPrefab, loaded => Fill(loaded as GameObject, data));
    }

    // One entry per player of the answer's list, each with the mode's icon
    // count, then one relayout.
    public void Fill(GameObject prefab, JsonData data)
    {
        if (this == null || listParent == null)
            return;
        JsonData list = data != null && data.IsArray() ? data : CampaignRead.Array(data, ProtocolNames.Battle.ListMember);
        ListCallbacks.EntryFill(list, listParent.transform, listParent, (made, element, number) => {
            StageOpponentEntry entry = made.GetComponent<StageOpponentEntry>();
            if (entry != null)
                entry.Show(element, number);
        }, mode + 1)(prefab);
    }
}

// One player of the stage's opponent list.
public class StageOpponentEntry : MonoBehaviour
{
    public UITextWidget nameText;
    public UITextWidget levelText;
    public List<GameObject> modeIcons = new List<GameObject>();
    public string playerId;

    public void Show(JsonData player, int iconCount)
    {
        // Another player's name: shown as it is, its brackets never read as
        // colour or markup codes.
        if (nameText != null)
        {
            nameText.SetEncoding(false);
            nameText.SetText(CampaignRead.Text(player, ProtocolNames.Player.Name) ?? "");
        }
        if (levelText != null)
            levelText.SetText(ProtocolNames.Battle.LevelPrefix + (CampaignRead.Text(player, ProtocolNames.Player.Level) ?? ""));
        playerId = CampaignRead.Text(player, ProtocolNames.Player.Id);
        int n = modeIcons.Count;
        int keep = IconsKept(iconCount, n);
        for (int i = n - 1; i >= keep; --i)
        {
            if (modeIcons[i] != null)
                Destroy(modeIcons[i]);
            modeIcons.RemoveAt(i);
        }
    }

    public int IconCount() { return modeIcons.Count; }

    // The icons that stay: the first min(count, n), none for a count below 0.
    public static int IconsKept(int iconCount, int n) { return System.Math.Max(0, System.Math.Min(iconCount, n)); }

    // A battle against the player: the battle screen's mode-3 battle against
    // a player, by the entry's id (the path-taking record battle is for
    // records only).
    public void OnClick()
    {
        string id = playerId;
        FightController.OpenBattle(c => c.StartMode3Against(id, null));
    }
}
