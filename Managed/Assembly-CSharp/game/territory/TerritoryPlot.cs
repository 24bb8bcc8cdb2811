using GameJson;
using KorvaEngine;
using T = ProtocolNames.Territory;

// One of the map's 33 plots: its owner's picture, capacity and name, the
// surplus effect while the player's side holds much stock on its own plot,
// the neighbour effect next to the player's side, and the popup a press
// opens.
public class TerritoryPlot : MonoBehaviour
{
    public UIImageWidget picture;
    public Effect surplusEffect;
    public Effect neighbourEffect;
    public GameObject neutralPopupPrefab;
    public GameObject sidePopupPrefab;
    public UITextWidget capacityLabel;
    public UITextWidget nameLabel;
    public GameObject popup;
    public JsonData node;
    public int plotId;

    static readonly string[] s_Pictures = { T.PlotPicture1, T.PlotPicture2, T.PlotPicture3, T.PlotPicture4 };
    static readonly string[] s_FlagPictures = { T.PlotPicture1Flag, T.PlotPicture2Flag, T.PlotPicture3Flag, T.PlotPicture4Flag };

    static TerritoryRecord Record() { return RecordStore.Instance().GetTerritory(); }

    // The owner's picture name for owner o and flag, or null to keep it.
    public static string PictureFor(int owner, int flag)
    {
        if (owner >= 1 && owner <= TerritoryRules.SideCount)
            return flag == 1 ? s_FlagPictures[owner - 1] : s_Pictures[owner - 1];
        return owner == TerritoryRules.Unowned ? T.PlotPictureNone : null;
    }

    static void Show(Component c, string text)
    {
        UITextWidget label = c != null ? c.GetComponent<UITextWidget>() : null;
        if (label != null)
            label.SetText(text ?? "");
    }

    // The object's name is the nine-character prefix and the plot id; a
    // name or id the record does not hold binds nothing (logged).
    public void Bind(string objectName)
    {
        TerritoryRecord r = Record();
        string id = objectName != null && objectName.Length > T.PlotPrefix.Length ? objectName.Substring(T.PlotPrefix.Length) : null;
        JsonData bound = r != null && TerritoryRules.IsPlotId(id) ? r.Plot(id) : null;
        if (bound == null)
        {
            Debug.LogWarning("TerritoryPlot: no plot in the record for " + objectName);
            return;
        }
        plotId = TerritoryRules.IntOr(id, 0);
        node = bound;
        Show(capacityLabel, TerritoryRules.MemberText(node, T.PlotCapacity));
        Show(nameLabel, TerritoryRules.MemberText(node, T.PlotName));
        int o = TerritoryRules.Owner(node);
        string name = PictureFor(o, TerritoryRules.IntOr(TerritoryRules.MemberText(node, T.PlotFlag), 0));
        if (name != null && picture != null)
            picture.SetImageName(name);
        string side = TerritoryRules.Decimal(r.sideNumber);
        if (TerritoryRules.IsRich(node) && TerritoryRules.MemberText(node, T.PlotOwner) == side)
        {
            if (surplusEffect == null)
                LoadEffect(T.SurplusEffect, StoreSurplusEffect);
        }
        else if (surplusEffect != null)
            KorvaEngine.Object.Destroy(surplusEffect.gameObject);
        if (o == r.sideNumber)
        {
            if (neighbourEffect != null)
                KorvaEngine.Object.Destroy(neighbourEffect.gameObject);
        }
        else if (TerritoryRules.AnyNeighbourOwnedBy(r.plots, TerritoryRules.MemberText(node, T.PlotNeighbours), r.sideNumber))
        {
            if (neighbourEffect == null)
                LoadEffect(T.NeighbourEffect, StoreNeighbourEffect);
        }
        else if (neighbourEffect != null)
            KorvaEngine.Object.Destroy(neighbourEffect.gameObject);
    }

    public bool AnyNeighbourOnPlayerSide(string list)
    {
        TerritoryRecord r = Record();
        return r != null && TerritoryRules.AnyNeighbourOwnedBy(r.plots, list, r.sideNumber);
    }

    public void StoreSurplusEffect(Effect effect) { surplusEffect = effect; }

    public void StoreNeighbourEffect(Effect effect) { neighbourEffect = effect; }

    public void LoadEffect(string effectName, EffectLoadedCallback store)
    {
        Effect.LoadByName(effectName, effect => {
            if (this == null)
                return;
            if (effect == null)
            {
                store(null);
                return;
            }
            if (picture != null)
                effect.transform.parent = picture.transform.parent;
            effect.transform.localPosition = new Vector3(0f, 0f, -90f);
            store(effect);
        });
    }

    public void OnPress()
    {
        if (popup != null || node == null)
            return;
        GameObject open = GameObject.Find(T.PlotPopupName);
        if (open != null)
            KorvaEngine.Object.Destroy(open);
        int o = TerritoryRules.Owner(node);
        if (o == TerritoryRules.Unowned && neighbourEffect == null)
            ShowNotice();
        if (popup != null)
            return;
        TerritoryRecord r = Record();
        string neighbours = TerritoryRules.MemberText(node, T.PlotNeighbours);
        if (AnyNeighbourOnPlayerSide(neighbours))
        {
            if (o == TerritoryRules.Unowned)
                OpenNeutralPopup();
            else
                OpenSidePopup();
        }
        else if (r != null && o == r.sideNumber)
            OpenSidePopup();
        else
            ShowNotice();
    }

    public void ShowNotice()
    {
        Debug.Log(T.NoticePrefab);
        AssetCallback flash = PrefabPlacement.TimedFlash(transform, T.NoticePrefab, T.PlotPopupName, T.NoticeMissing, notice => popup = notice);
        AssetLoader.Instance().LoadAsync(T.NoticePrefab, loaded => {
            // A plot gone before the notice loaded shows nothing.
            if (this != null)
                flash(loaded);
        });
    }

    void Place(GameObject instance, Vector3 scale)
    {
        instance.transform.parent = transform;
        instance.transform.localPosition = new Vector3(0f, 0f, -12f);
        instance.transform.localScale = scale;
        instance.name = T.PlotPopupName;
    }

    public void OpenNeutralPopup()
    {
        GameObject instance = neutralPopupPrefab != null ? KorvaEngine.Object.Instantiate(neutralPopupPrefab) as GameObject : null;
        if (instance == null)
            return;
        Place(instance, new Vector3(1.2f, 1.2f, 1.2f));
        NeutralPlotPopup p = instance.GetComponent<NeutralPlotPopup>();
        if (p != null)
            p.Setup(node, plotId);
        popup = instance;
    }

    public void OpenSidePopup()
    {
        GameObject instance = sidePopupPrefab != null ? KorvaEngine.Object.Instantiate(sidePopupPrefab) as GameObject : null;
        if (instance == null)
            return;
        Place(instance, new Vector3(1.2f, 1.2f, 1.2f));
        SidePlotPopup p = instance.GetComponent<SidePlotPopup>();
        if (p != null)
            p.Setup(node, plotId);
        popup = instance;
    }
}

// What both plot popups share: the start (the map's running panel as the
// blocking object, the 5 s life, the plot's hidden caption), the owner
// marker with its side choice, and the choice request.
public class PlotPopupBase : MonoBehaviour
{
    public UIImageWidget ownerMarker;
    public JsonData node;
    public Transform hiddenChild;
    public GameObject blockingObject;
    public int sideChoice;
    public int plotId;
    public bool chosen;

    static ScreenCallback s_BusyMessage;
    static ScreenCallback s_RefusedMessage;

    static TerritoryRecord Record() { return RecordStore.Instance().GetTerritory(); }

    public void Begin()
    {
        GameObject map = GameObject.Find(T.MapObjectName);
        TerritoryMapScreen screen = map != null ? map.GetComponent<TerritoryMapScreen>() : null;
        if (screen != null && screen.runningPanel != null)
            blockingObject = screen.runningPanel;
        KorvaEngine.Object.Destroy(gameObject, 5f);
        Transform child = transform.parent != null ? transform.parent.Find(T.HiddenChildName) : null;
        if (child != null)
        {
            hiddenChild = child;
            child.gameObject.SetActive(false);
        }
    }

    void Start() { Begin(); }

    public void RestoreChild()
    {
        if (hiddenChild != null)
            hiddenChild.gameObject.SetActive(true);
    }

    void OnDestroy() { RestoreChild(); }

    protected void SetOwnerMarker()
    {
        TerritoryRecord r = Record();
        bool own = r != null && TerritoryRules.Owner(node) == r.sideNumber;
        if (ownerMarker != null)
            ownerMarker.SetImageName(own ? T.OwnMarker : T.OtherMarker);
        sideChoice = own ? -1 : 1;
    }

    protected static string Stock(JsonData plot, string key)
    {
        return TerritoryRules.MemberText(plot != null ? plot.Find(T.PlotStock) : null, key) ?? "";
    }

    protected static string Level(JsonData plot, string key)
    {
        return TerritoryRules.Decimal(TerritoryRules.BarLevel(Stock(plot, key), TerritoryRules.MemberText(plot, T.PlotCapacity)));
    }

    protected static void SetText(UITextWidget label, string text)
    {
        if (label != null)
            label.SetText(text ?? "");
    }

    protected static void SetImage(UIImageWidget image, string name)
    {
        if (image != null)
            image.SetImageName(name);
    }

    // The popup lives 0.2 s after the choice: a second tap in that time
    // sends nothing more.
    public void Choose()
    {
        if (chosen)
            return;
        if (blockingObject != null && blockingObject.activeSelf)
        {
            ScreenStack.Instance().OpenOverlay(TextTable.MessagePopupPath, s_BusyMessage ?? (s_BusyMessage = Message(T.ChoiceBusyKey)));
            return;
        }
        TerritoryRecord r = Record();
        if (r != null && r.noticeState == 2)
        {
            ScreenStack.Instance().OpenOverlay(TextTable.MessagePopupPath, s_RefusedMessage ?? (s_RefusedMessage = Message(T.ChoiceRefusedKey)));
            return;
        }
        chosen = true;
        RecordStore.Instance().RequestPlotChoice(plotId, sideChoice);
        KorvaEngine.Object.Destroy(gameObject, 0.2f);
    }

    static ScreenCallback Message(string key)
    {
        return popup => {
            TwoLabelPanel panel = popup != null ? popup.GetComponentInChildren<TwoLabelPanel>() : null;
            if (panel != null)
                panel.SetTexts(key, TextTable.MessageSecondKey);
        };
    }
}

// An unowned plot next to the player's side: the four sides' stock as
// numbers and ten-step bars.
public class NeutralPlotPopup : PlotPopupBase
{
    public UITextWidget stockLabel2;
    public UITextWidget stockLabel1;
    public UITextWidget stockLabel4;
    public UITextWidget stockLabel3;
    public UIImageWidget barA;
    public UIImageWidget barB;
    public UIImageWidget barC;
    public UIImageWidget barD;

    public void Setup(JsonData plot, int id)
    {
        node = plot;
        plotId = id;
        string[] k = TerritoryRules.SideKeys;
        SetText(stockLabel1, Stock(plot, k[0]));
        SetText(stockLabel2, Stock(plot, k[1]));
        SetText(stockLabel3, Stock(plot, k[2]));
        SetText(stockLabel4, Stock(plot, k[3]));
        SetImage(barA, T.NeutralBarA + Level(plot, k[1]));
        SetImage(barB, T.NeutralBarB + Level(plot, k[0]));
        SetImage(barC, T.NeutralBarC + Level(plot, k[3]));
        SetImage(barD, T.NeutralBarD + Level(plot, k[2]));
        SetOwnerMarker();
    }
}

// Any other plot: the three sides other than the owner in three slots.
public class SidePlotPopup : PlotPopupBase
{
    public UITextWidget[] stockLabels = new UITextWidget[3];
    public UIImageWidget[] barImages = new UIImageWidget[3];
    public UIImageWidget[] nameImages = new UIImageWidget[3];

    static readonly string[] s_Names = { T.SideName1, T.SideName2, T.SideName3, T.SideName4 };
    static readonly string[] s_Bars = { T.SideBar1, T.SideBar2, T.SideBar3, T.SideBar4 };

    public void Setup(JsonData plot, int id)
    {
        node = plot;
        plotId = id;
        string[] keys = TerritoryRules.OtherSides(TerritoryRules.Owner(plot));
        if (keys != null)
            for (int slot = 0; slot < 3; ++slot)
            {
                int side = TerritoryRules.SideIndex(keys[slot]);
                SetText(stockLabels != null && slot < stockLabels.Length ? stockLabels[slot] : null, Stock(plot, keys[slot]));
                SetImage(nameImages != null && slot < nameImages.Length ? nameImages[slot] : null, s_Names[side]);
                SetImage(barImages != null && slot < barImages.Length ? barImages[slot] : null, s_Bars[side] + Level(plot, keys[slot]));
            }
        SetOwnerMarker();
    }
}
