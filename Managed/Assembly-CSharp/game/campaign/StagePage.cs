using KorvaEngine;
using C = ProtocolNames.Campaign;

// The page of the selected chapter: one node per open stage, each at the
// stage's map position; closed stages leave their slot empty.
public class StagePage : MonoBehaviour
{
    public GameObject nodePrefab;
    public Transform nodeParent;
    public ChapterMapScreen owner;
    public StageNode[] nodes;

    public void Show(ChapterMapScreen screen)
    {
        owner = screen;
        ChapterRecord chapter = CampaignTables.Instance().FindChapter(screen != null ? screen.GetCurrentChapterId() : null);
        if (chapter == null)
            return;
        // A page from the kit comes with an empty array: the slots are made
        // on the first show, one per stage.
        if (nodes == null || nodes.Length != chapter.stages.Count)
            nodes = new StageNode[chapter.stages.Count];
        ProgressStore progress = CampaignSession.Progress();
        for (int i = 0; i < chapter.stages.Count && i < nodes.Length; ++i)
        {
            if (nodes[i] != null)
                Destroy(nodes[i].gameObject);
            nodes[i] = null;
            StageRecord stage = chapter.stages[i];
            if (progress == null || !progress.IsStageOpen(stage.id))
                continue;
            StageProgress sp = progress.FindStage(stage.id);
            GameObject made = nodePrefab != null ? Instantiate(nodePrefab) as GameObject : null;
            if (made == null)
                continue;
            made.transform.parent = nodeParent != null ? nodeParent : transform;
            made.transform.localScale = Vector3.one;
            made.transform.localPosition = Vector3.zero;
            made.name = C.NodePrefix + stage.id;
            nodes[i] = made.GetComponent<StageNode>();
            if (nodes[i] == null)
                continue;
            nodes[i].Init(owner);
            nodes[i].Show(stage, sp != null ? sp.GetStars() : 0);
        }
    }

    public void Nothing() { }

    public int OpenCount()
    {
        int n = 0;
        if (nodes != null)
            foreach (StageNode node in nodes)
                n += node != null ? 1 : 0;
        return n;
    }
}

// One stage on the map: its name with its kind image, a completion mark and
// a star icon per earned star. A tap reports the stage to the screen.
public class StageNode : MonoBehaviour
{
    public GameTextLabel label;
    public Component starParent;
    public GameObject starPrefab;
    public UIImageWidget kindImage;
    public Component completeMark;
    public GameObject markerObject;
    public UIImageWidget markerImage;
    public ChapterMapScreen owner;
    public string stageId;
    public bool initialised;

    public void Init(ChapterMapScreen screen)
    {
        if (initialised)
            return;
        owner = screen;
        initialised = true;
    }

    // The node's place on the page: map positions count from the top-left
    // corner of a 960 x 640 area.
    public static Vector3 MapPosition(float x, float y, float z) { return new Vector3(x - 480f, 320f - y, z); }

    public static string KindImage(int kind)
    {
        switch (kind)
        {
        case 0: return C.KindImage0;
        case 2: return C.KindImage2;
        case 3: return C.KindImage3;
        default: return null;
        }
    }

    public static string LabelText(StageRecord stage, string locale)
    {
        string name = stage.name ?? "";
        if (locale == C.RtlLocale)
            name = GameTextLabel.ShapeRightToLeft(name, true, false, 0);
        if (stage.kind == 0 || stage.kind == 3)
            return name;
        return name + C.LabelOpen + stage.code + C.LabelDash + CampaignRead.Decimal(stage.number + 1);
    }

    public void Show(StageRecord stage, int stars)
    {
        stageId = stage.id;
        gameObject.SetActive(true);
        transform.localPosition = MapPosition(stage.mapX, stage.mapY, transform.localPosition.z);
        ProgressStore progress = CampaignSession.Progress();
        StageProgress sp = progress != null ? progress.FindStage(stage.id) : null;
        if ((sp == null || !sp.IsComplete()) && completeMark != null)
            completeMark.gameObject.SetActive(false);
        string image = KindImage(stage.kind);
        if (stage.kind == 3)
        {
            if (markerImage != null)
                markerImage.SetImageName(C.MarkerImage);
            if (markerObject != null)
                markerObject.SetActive(false);
        }
        if (kindImage != null)
        {
            if (image == null)
                kindImage.gameObject.SetActive(false);
            else
            {
                kindImage.SetImageName(image);
                kindImage.SnapToPixels();
            }
        }
        if (label != null)
            label.SetText(LabelText(stage, GameConfig.GetLocale()));
        for (int i = 0; i < stars && starPrefab != null && starParent != null; ++i)
        {
            GameObject star = Instantiate(starPrefab) as GameObject;
            if (star == null)
                continue;
            star.transform.parent = starParent.transform;
            star.transform.localPosition = new Vector3(0f, 0f, -1f);
            star.transform.localScale = new Vector3(28f, 28f, 1f);
            star.name = C.StarName;
        }
        CenteredRow row = starParent != null ? starParent.GetComponent<CenteredRow>() : null;
        if (row != null)
            row.Recenter();
    }

    public int StarCount() { return starParent != null ? starParent.transform.childCount : 0; }

    public void OnClick()
    {
        if (stageId == C.TapHookStageA && GameObject.Find(C.TapHookObjectA) != null)
            RequestBuilder.Instance().BuildSessionBody(C.TapHookTextA);
        if (stageId == C.TapHookStageB && GameObject.Find(C.TapHookObjectB) != null)
            RequestBuilder.Instance().BuildSessionBody(C.TapHookTextB);
        if (owner != null)
            owner.OnStageTapped(stageId);
    }
}
