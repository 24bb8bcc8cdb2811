using GameJson;
using KorvaEngine;
using R = ProtocolNames.Regions;

// The region feature's shared state: the six region records, the last
// answers, the player's level, cooldown and attempts, and the callbacks
// with which the screens refresh one another.
public class RegionContext
{
    static RegionContext s_Instance;

    public SimpleCallback mapRefreshCallback;
    public string shareTextA = "";
    public string challengedRegionName = "";
    public string shareTextB = "";
    public SimpleCallback detailStatusCallback;
    public SimpleCallback detailReloadCallback;
    public SimpleCallback detailCloseCallback;
    public JsonData opponentData;
    public JsonData pendingData;
    public JsonData[] regions = new JsonData[RegionRules.RegionCount];
    public JsonData statusData;
    public int detailMode;
    public int currentRegionId;
    public int currentRegionIndex;
    public int openSeconds;
    public int level;
    public int cooldownSeconds;
    public int attemptsUsed;

    public static RegionContext Instance()
    {
        if (s_Instance == null)
            s_Instance = new RegionContext();
        return s_Instance;
    }

    public void SetMapRefreshCallback(SimpleCallback callback) { mapRefreshCallback = callback; }
    public void SetDetailStatusCallback(SimpleCallback callback) { detailStatusCallback = callback; }
    internal void SetDetailReloadCallback(SimpleCallback callback) { detailReloadCallback = callback; }
    public void SetDetailCloseCallback(SimpleCallback callback) { detailCloseCallback = callback; }

    public void RequestStatus() { HttpRequester.Instance().Send(ProtocolNames.Paths.RegionStatus, null, OnStatusAnswer); }

    public void OnStatusAnswer(Response answer)
    {
        if (!Response.Succeeded(answer))
            return;
        JsonData data = answer.GetData();
        if (data == null || !data.IsObject())
            return;
        statusData = data;
        level = RegionRules.Int(data, R.FeatureLevel);
        cooldownSeconds = RegionRules.Int(data, R.CooldownSeconds);
        attemptsUsed = RegionRules.Int(data.Find(R.Counters), R.AttemptsUsed);
        if (mapRefreshCallback != null)
            mapRefreshCallback();
        if (detailStatusCallback != null)
            detailStatusCallback();
    }

    public void InvokeDetailClose()
    {
        if (detailCloseCallback != null)
            detailCloseCallback();
    }

    public void InvokeDetailReload()
    {
        if (detailReloadCallback != null)
            detailReloadCallback();
    }

    public static string CooldownCost(int seconds) { return RegionRules.CooldownCost(seconds); }

    // The six region records of a status answer, or none when it does not
    // hold exactly six objects (each with an array of at most five sites).
    public static JsonData[] RegionsOf(JsonData data)
    {
        JsonData list = data != null && data.IsObject() ? data.Find(R.RegionList) : null;
        int count = list != null && list.IsArray() ? list.Count() : -1;
        if (count != RegionRules.RegionCount)
        {
            RegionUi.Warn(R.BadCountLine + R.RegionList + " " + count);
            return null;
        }
        JsonData[] records = new JsonData[count];
        for (int i = 0; i < count; ++i)
        {
            JsonData r = list.ItemAt(i);
            JsonData sites = r != null && r.IsObject() ? r.Find(R.Sites) : null;
            int siteCount = sites != null && sites.IsArray() ? sites.Count() : -1;
            if (siteCount < 0 || siteCount > RegionRules.SitesPerRegion)
            {
                RegionUi.Warn(R.BadCountLine + R.Sites + " " + siteCount);
                return null;
            }
            records[i] = r;
        }
        return records;
    }
}

// The region map: six nodes, the level, the feature's holder, whether it is
// open, and either the cooldown (with its paid skip) or the pip bar of the
// attempts left.
public class RegionMap : MonoBehaviour
{
    public UITextureWidget backgroundTexture;
    public UIImageWidget stateImage;
    public CountdownLabel openCountdown;
    public GameTextLabel holderCaption;
    public GameTextLabel noHolderLabel;
    public GameObject newMarker;
    public GameObject pipBarObject;
    public UITextWidget levelLabel;
    public GameObject[] nodes;
    public Component cooldownPartA, cooldownPartB;
    public CountdownLabel cooldownCountdown;
    public Component pipBarParent;
    public UITextureWidget holderIcon;
    public Component holderFrame;
    public UITextWidget holderNameLabel;
    public GameObject pipBarPrefab;
    public int[][] nodePositions;
    public GameObject nodePrefab;
    public GameTextLabel titleLabel;
    public Transform titleAnchor;
    // Where the region nodes are placed (their positions are for a screen
    // wider than a portrait one: a scaled parent fits them); the screen
    // itself without one.
    public Transform nodeParent;
    public JsonData[] regionRecords = new JsonData[RegionRules.RegionCount];
    public int cooldownSeconds;
    public int attemptsUsed;
    public int openSeconds;
    public int openState;
    public int level;
    public int currentRegionId;

    void Start()
    {
        if (RegionUi.IsRightToLeft())
        {
            if (titleLabel != null)
            {
                titleLabel.SetText(RtlShaper.Shape(titleLabel.GetText() ?? "", true, false, false, 99));
                titleLabel.transform.localPosition = new Vector3(-140f, 290f, -1f);
            }
            if (levelLabel != null)
                levelLabel.transform.localPosition = new Vector3(-340f, 290f, -1f);
            if (titleAnchor != null)
                titleAnchor.localPosition = new Vector3(-310f, 290f, -1f);
        }
        nodePositions = RegionRules.NodePositions;
        AssetLoader.Instance().LoadAsync(R.RegionBackgroundPath, OnBackgroundLoaded);
        nodes = new GameObject[RegionRules.RegionCount];
        for (int i = 0; i < nodes.Length; ++i)
        {
            int[] p = nodePositions[i];
            nodes[i] = RegionUi.Place(nodePrefab, nodeParent != null ? nodeParent : transform, new Vector3(p[0], p[1], p[2]), RegionUi.Name(i + 1));
            RegionNode node = nodes[i] != null ? nodes[i].GetComponent<RegionNode>() : null;
            if (node != null)
                node.index = i + 1;
        }
        RegionContext.Instance().SetMapRefreshCallback(OnStatusRefreshed);
    }

    public void OnScreenOpen(ScreenOptions options)
    {
        RegionUi.Animate(options);
        RegionUi.RequestHidden(gameObject, ProtocolNames.Paths.RegionStatus, OnStatusAnswer);
    }

    public void OnStatusAnswer(Response answer)
    {
        // A map closed before its answer came is never refreshed by it.
        if (this == null)
        {
            RegionUi.Warn(R.LateAnswerLine + "RegionMap");
            return;
        }
        JsonData data = Response.Succeeded(answer) ? answer.GetData() : null;
        JsonData[] records = RegionContext.RegionsOf(data);
        if (records == null)
        {
            ScreenStack.Instance().ShowTopOnly(gameObject);
            ScreenStack.Instance().Back(gameObject);
            return;
        }
        ScreenStack.Instance().ShowTopOnly(gameObject);
        RegionContext context = RegionContext.Instance();
        for (int i = 0; i < records.Length; ++i)
        {
            regionRecords[i] = records[i];
            context.regions[i] = records[i];
        }
        level = RegionRules.Int(data, R.FeatureLevel);
        context.level = level;
        RegionUi.SetText(levelLabel, RegionRules.Decimal(level));
        openState = RegionRules.Int(data, R.OpenState);
        openSeconds = RegionRules.Int(data, R.OpenSeconds);
        if (holderCaption != null)
            holderCaption.SetTextKey(R.HolderCaptionRegion);
        RegionUi.Show(holderNameLabel, false);
        RegionUi.Show(holderIcon, false);
        RegionUi.Show(holderFrame, false);
        RegionUi.Show(noHolderLabel, false);
        JsonData holder = data.Find(R.Holder);
        if (holder != null && holder.IsObject() && holder.HasKey(R.Name))
        {
            RegionUi.Show(holderNameLabel, true);
            RegionUi.Show(holderIcon, true);
            RegionUi.Show(holderFrame, true);
            RegionUi.SetPlainText(holderNameLabel, RegionRules.Text(holder, R.Name));
            AssetLoader.Instance().LoadAsync(IconPath.Resolve(RegionRules.Text(holder, R.IconKind), RegionRules.Text(holder, R.IconId)),
                                             OnHolderIconLoaded);
        }
        else
        {
            RegionUi.Show(noHolderLabel, true);
            if (noHolderLabel != null)
                noHolderLabel.SetTextKey(R.NoHolderKey);
        }
        if (stateImage != null)
            stateImage.SetImageName(R.OpenSprite);
        if (openState <= 0)
        {
            if (stateImage != null)
                stateImage.SetImageName(R.ClosedSprite);
            if (openSeconds > 0 && openCountdown != null)
                openCountdown.SetDuration(openSeconds);
        }
        cooldownSeconds = RegionRules.Int(data, R.CooldownSeconds);
        attemptsUsed = RegionRules.Int(data.Find(R.Counters), R.AttemptsUsed);
        ApplyCooldown();
        ShowAttempts();
        context.openSeconds = openSeconds;
        SetNewMarker(RegionRules.Int(data, R.NewFlag));
        ShowRegions();
    }

    void ApplyCooldown()
    {
        if (cooldownSeconds > 0)
        {
            if (cooldownCountdown != null)
                cooldownCountdown.SetSeconds(cooldownSeconds);
        }
        else
            cooldownSeconds = 0;
    }

    public void OnStatusRefreshed()
    {
        // The context keeps this callback after the map closed: a closed map
        // takes nothing from later answers.
        if (this == null)
            return;
        RegionContext context = RegionContext.Instance();
        level = context.level;
        RegionUi.SetText(levelLabel, RegionRules.Decimal(level));
        cooldownSeconds = context.cooldownSeconds;
        attemptsUsed = context.attemptsUsed;
        ApplyCooldown();
        ShowAttempts();
        SetNewMarker(RegionRules.Int(context.statusData, R.NewFlag));
        ShowRegions();
    }

    public PipBar Pips() { return pipBarObject != null ? pipBarObject.GetComponent<PipBar>() : null; }

    public void ShowAttempts()
    {
        if (pipBarObject == null && pipBarPrefab != null)
        {
            pipBarObject = RegionUi.Place(pipBarPrefab, pipBarParent != null ? pipBarParent.transform : transform, new Vector3(-120f, -30f, -1f),
                                          pipBarPrefab.name);
            PipBar.Prepare(pipBarObject);
        }
        if (cooldownSeconds > 0)
        {
            RegionUi.Show(pipBarObject, false);
            RegionUi.Show(cooldownCountdown, true);
            RegionUi.Show(cooldownPartB, true);
            RegionUi.Show(cooldownPartA, true);
            return;
        }
        RegionUi.Show(pipBarObject, true);
        RegionUi.Show(cooldownCountdown, false);
        RegionUi.Show(cooldownPartB, false);
        RegionUi.Show(cooldownPartA, false);
        PipBar bar = Pips();
        int v = RegionRules.PipValue(attemptsUsed);
        if (bar != null && bar.value != v)
        {
            bar.value = v;
            DebugConsole.Log(R.MapPipLine + v);
            bar.Refresh();
        }
    }

    public void SetNewMarker(int v) { RegionUi.Show(newMarker, v == 1); }

    public void ShowRegions()
    {
        int n = regionRecords.Length;
        int[] required = new int[n];
        for (int i = 0; i < n; ++i)
            required[i] = RegionRules.Int(regionRecords[i], R.RequiredLevel);
        RegionContext context = RegionContext.Instance();
        for (int i = 0; i < n && nodes != null && i < nodes.Length; ++i)
        {
            RegionNode node = nodes[i] != null ? nodes[i].GetComponent<RegionNode>() : null;
            if (node == null)
                continue;
            JsonData record = regionRecords[i];
            RegionUi.Show(node.nameLabel, true);
            RegionUi.SetText(node.nameLabel, RegionRules.Text(record, R.RegionName));
            RegionUi.Show(node.stateLabel, true);
            if (node.stateLabel != null)
                node.stateLabel.SetText("");
            if (level >= required[i])
            {
                RegionUi.Show(node.requirementLabel, false);
                RegionUi.Show(node.lockOverlay, false);
                currentRegionId = RegionRules.Int(record, R.RegionId);
                context.currentRegionId = currentRegionId;
                context.currentRegionIndex = i;
                if (node.stateLabel != null)
                    node.stateLabel.SetTextKey(R.UnlockedKey);
                if (node.requirementLabel != null)
                    node.requirementLabel.SetText("");
            }
            else
            {
                string text = RegionRules.Text(record, R.RequiredLevel);
                if (node.stateLabel != null)
                {
                    node.stateLabel.SetTextKey(R.LockedKey);
                    node.stateLabel.SetExtraArray(new[] { text });
                    node.stateLabel.SetText(text);
                    DebugConsole.Log(R.LockedLine + node.stateLabel.GetText());
                }
                RegionUi.Show(node.requirementLabel, true);
                if (node.requirementLabel != null)
                    node.requirementLabel.SetTextKey(R.RequirementKey);
                RegionUi.Show(node.lockOverlay, true);
            }
            bool marker = RegionRules.LockMarkerShown(level, required, i);
            RegionUi.Show(node.lockMarker, marker);
            RegionUi.Show(node.stateLabel, marker);
            RegionUi.Show(node.requirementLabel, false);
        }
    }

    internal int CooldownLeft() { return cooldownCountdown != null ? cooldownCountdown.GetSeconds() : 0; }

    public void OnSkipClick() { RegionCooldownSkip.Ask(this, CooldownLeft, OnCooldownSkipped); }

    void OnCooldownSkipped()
    {
        cooldownSeconds = 0;
        if (cooldownCountdown != null)
            cooldownCountdown.SetSeconds(0);
        ShowAttempts();
    }

    void Update() { RegionUi.HoldOpenCountdown(openCountdown); }

    public void OnNewMarkerClick()
    {
        RegionUi.Show(newMarker, false);
        ScreenStack.Instance().Open(R.RegionLinkPath);
    }

    public void OnSecondLinkClick() { ScreenStack.Instance().Open(R.SpotListPath); }

    public void OnBackClick() { RegionUi.Back(gameObject); }

    public void OnBackgroundLoaded(Object asset)
    {
        if (this != null)
            RegionUi.SetTexture(backgroundTexture, asset);
    }

    public void OnHolderIconLoaded(Object asset)
    {
        if (this != null)
            RegionUi.SetTexture(holderIcon, asset);
    }
}

// One region node of the map: its name, state and requirement, the lock
// marker (every region but the current one) and the overlay (regions above
// the player's level).
public class RegionNode : MonoBehaviour
{
    public UITextWidget nameLabel;
    public GameTextLabel stateLabel;
    public GameTextLabel requirementLabel;
    public Component lockMarker;
    public Component lockOverlay;
    public int index;

    void Start()
    {
        // Hidden until the map's first status answer shows them; a node the
        // map filled before its start keeps what it shows.
        if (nameLabel != null && nameLabel.Text.Length > 0)
            return;
        RegionUi.Show(nameLabel, false);
        RegionUi.Show(stateLabel, false);
        RegionUi.Show(requirementLabel, false);
        RegionUi.Show(lockMarker, false);
        RegionUi.Show(lockOverlay, false);
    }

    public void OnClick()
    {
        if (RegionUi.Shown(lockMarker))
            RegionUi.OpenNotice(R.NodeLockedKey, R.SpotButtonKey);
        else
            RequestPending();
    }

    public void RequestPending()
    {
        HttpRequester.Instance().Send(ProtocolNames.Paths.RegionPending, null, OnPendingAnswer);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public void OnPendingAnswer(Response answer)
    {
        JsonData data = Response.Succeeded(answer) ? answer.GetData() : null;
        DebugConsole.Log(data != null ? JsonText.Write(data) : "");
        if (this == null)
            return;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (data == null || !data.IsObject())
            return;
        RegionContext context = RegionContext.Instance();
        if (data.HasKey(R.Opponent))
        {
            context.detailMode = 0;
            context.opponentData = data;
            ScreenStack.Instance().Open(R.OpponentPath);
        }
        else
        {
            context.pendingData = data;
            context.detailMode = 1;
            ScreenStack.Instance().Open(R.RegionDetailPath);
        }
    }
}

// A row of five pips: values 1 to 5 show the last value pips, 0 all five.
public class PipBar : MonoBehaviour
{
    public UIImageWidget pip1, pip2, pip3, pip4, pip5;
    public UIImageWidget[] pips = new UIImageWidget[RegionRules.PipCount];
    public int value;

    public void CollectPips()
    {
        pips = new[] { pip1, pip2, pip3, pip4, pip5 };
    }

    public void Refresh()
    {
        for (int i = 0; i < pips.Length; ++i)
        {
            RegionUi.Show(pips[i], false);
            RegionUi.Show(pips[i], RegionRules.PipShown(value, i));
        }
    }

    // A fresh bar's pips collected and its kit pictures snapped to pixels.
    // The value starts unset so that the first value shown refreshes it.
    public static void Prepare(GameObject bar)
    {
        PipBar pips = bar != null ? bar.GetComponent<PipBar>() : null;
        if (pips == null)
            return;
        pips.CollectPips();
        pips.value = -1;
        foreach (Component c in bar.GetComponentsInChildren(typeof(UIImageWidget)))
        {
            UIImageWidget image = (UIImageWidget)c;
            if (image.GetAtlas() != null && image.GetAtlas().name == R.PipAtlas)
                image.SnapToPixels();
        }
    }
}
