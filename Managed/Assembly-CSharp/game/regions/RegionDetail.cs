using GameJson;
using KorvaEngine;
using R = ProtocolNames.Regions;

// The current region in detail: its name and background, its sites placed
// by the region's layout with their levels, the player's level, the
// attempts and the cooldown with its paid skip. A site whose level is
// reached is challenged; a status answer whose level reaches the next
// region moves the screen on by one region.
public class RegionDetail : MonoBehaviour
{
    public Component site1, site2, site3, site4, site5;
    public UITextWidget siteName1, siteName2, siteName3, siteName4, siteName5;
    public UITextWidget siteRequirement1, siteRequirement2, siteRequirement3, siteRequirement4, siteRequirement5;
    public UIImageWidget siteShade1, siteShade2, siteShade3, siteShade4, siteShade5;
    public UIImageWidget siteLock1, siteLock2, siteLock3, siteLock4, siteLock5;
    public Component rightToLeftAnchor;
    public Component pipBarParent;
    public Component cooldownPartA, cooldownPartB;
    public GameObject pipBarPrefab;
    public GameObject pipBarObject;
    public GameTextLabel regionNameLabel;
    public CountdownLabel openCountdown;
    public CountdownLabel cooldownCountdown;
    public GameTextLabel attemptsLabel;
    public UIWidget captionWidget;
    public GameTextLabel levelLabel;
    public UITextureWidget backgroundTexture;
    public JsonData pendingData;
    public UITextWidget[] siteNameLabels = new UITextWidget[RegionRules.SitesPerRegion];
    public UIImageWidget[] siteLockImages = new UIImageWidget[RegionRules.SitesPerRegion];
    public UIImageWidget[] siteShadeImages = new UIImageWidget[RegionRules.SitesPerRegion];
    public UITextWidget[] siteRequirementLabels = new UITextWidget[RegionRules.SitesPerRegion];
    public int cooldownSeconds;
    public int attemptsUsed;
    // The region this screen shows. The map beneath, refreshed by the same
    // status answer first, moves the context to the highest region the level
    // opens; the detail moves on from the region it shows, by one step.
    public int shownRegionId;

    public void OnScreenOpen(ScreenOptions options) { ShowPending(); }

    public void OnScreenReturn(ScreenOptions options) { }

    void Start()
    {
        if (RegionUi.IsRightToLeft())
        {
            if (captionWidget != null)
                captionWidget.transform.localPosition = new Vector3(-240f, -257f, -10f);
            if (levelLabel != null)
                levelLabel.transform.localPosition = new Vector3(-320f, -257f, -10f);
            if (rightToLeftAnchor != null)
                rightToLeftAnchor.transform.localPosition = new Vector3(100f, 286f, -80f);
            if (openCountdown != null)
                openCountdown.transform.localPosition = new Vector3(-80f, 286f, -10f);
        }
        CollectSites();
        ShowRegion();
        RegionContext context = RegionContext.Instance();
        context.SetDetailStatusCallback(OnStatusRefreshed);
        context.SetDetailReloadCallback(OnReloadRequested);
        context.SetDetailCloseCallback(CloseDetail);
    }

    internal void CollectSites()
    {
        siteNameLabels = new[] { siteName1, siteName2, siteName3, siteName4, siteName5 };
        siteRequirementLabels = new[] { siteRequirement1, siteRequirement2, siteRequirement3, siteRequirement4, siteRequirement5 };
        siteShadeImages = new[] { siteShade1, siteShade2, siteShade3, siteShade4, siteShade5 };
        siteLockImages = new[] { siteLock1, siteLock2, siteLock3, siteLock4, siteLock5 };
    }

    public void ShowPending()
    {
        RegionContext context = RegionContext.Instance();
        if (context.detailMode != 1)
            return;
        pendingData = context.pendingData;
        DebugConsole.Log(pendingData != null ? JsonText.Write(pendingData) : "");
        if (this == null)
            return;
        if (openCountdown != null)
            openCountdown.SetDuration(context.openSeconds);
        cooldownSeconds = RegionRules.Int(pendingData, R.CooldownSeconds);
        attemptsUsed = RegionRules.Int(pendingData != null && pendingData.IsObject() ? pendingData.Find(R.Counters) : null, R.AttemptsUsed);
        ShowAttempts();
        if (cooldownCountdown != null)
            cooldownCountdown.SetSeconds(cooldownSeconds);
        if (levelLabel != null)
            levelLabel.SetText(RegionRules.Text(pendingData, R.FeatureLevel));
        if (attemptsLabel != null)
            attemptsLabel.SetExtraArray(new[] { RegionRules.Decimal(attemptsUsed) });
    }

    internal JsonData CurrentRegion()
    {
        RegionContext context = RegionContext.Instance();
        int i = context.currentRegionIndex;
        return i >= 0 && i < context.regions.Length ? context.regions[i] : null;
    }

    public void ShowRegion()
    {
        RegionContext context = RegionContext.Instance();
        JsonData r = CurrentRegion();
        shownRegionId = context.currentRegionId;
        DebugConsole.Log(r != null ? JsonText.Write(r) : "");
        if (regionNameLabel != null)
            regionNameLabel.SetText(RegionRules.Text(r, R.RegionName));
        AssetLoader.Instance().LoadAsync(R.RegionBackgroundPrefix + RegionRules.Decimal(context.currentRegionId), OnBackgroundLoaded);
        JsonData sites = r != null && r.IsObject() ? r.Find(R.Sites) : null;
        int count = sites != null && sites.IsArray() ? sites.Count() : 0;
        for (int j = 0; j < count && j < siteNameLabels.Length && siteNameLabels[j] != null; ++j)
        {
            JsonData site = sites.ItemAt(j);
            RegionUi.SetText(siteNameLabels[j], RegionRules.Text(site, R.SiteName));
            RegionUi.SetText(siteRequirementLabels[j], RegionRules.Text(site, R.RequiredLevel));
            bool locked = context.level < RegionRules.Int(site, R.RequiredLevel);
            RegionUi.Show(siteLockImages[j], locked);
            RegionUi.Show(siteRequirementLabels[j], locked);
            RegionUi.Show(siteShadeImages[j], locked);
            PlaceSites(context.currentRegionIndex);
        }
    }

    internal void PlaceSites(int regionIndex)
    {
        if (regionIndex < 0 || regionIndex >= RegionRules.SiteLayouts.Length)
            return;
        int[] layout = RegionRules.SiteLayouts[regionIndex];
        Component[] sites = { site1, site2, site3, site4, site5 };
        for (int k = 0; k < sites.Length; ++k)
            if (sites[k] != null)
                sites[k].transform.localPosition = new Vector3(layout[2 * k], layout[2 * k + 1], 0f);
    }

    void SiteClick(int j)
    {
        if (j < siteRequirementLabels.Length && RegionUi.Shown(siteRequirementLabels[j]))
            RegionUi.OpenNotice(R.SiteLockedKey, R.SpotButtonKey);
        else
            Challenge();
    }

    public void OnSiteClick1() { SiteClick(0); }
    public void OnSiteClick2() { SiteClick(1); }
    public void OnSiteClick3() { SiteClick(2); }
    public void OnSiteClick4() { SiteClick(3); }
    public void OnSiteClick5() { SiteClick(4); }

    internal int CooldownLeft() { return cooldownCountdown != null ? cooldownCountdown.GetSeconds() : 0; }

    public void Challenge()
    {
        if (CooldownLeft() > 0)
        {
            RegionUi.OpenNotice(R.RegionCooldownKey, R.SpotButtonKey);
            return;
        }
        RegionContext.Instance().challengedRegionName = regionNameLabel != null ? regionNameLabel.GetText() : "";
        HttpRequester.Instance().Send(ProtocolNames.Paths.RegionChallenge, null, OnChallengeAnswer);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public void OnChallengeAnswer(Response answer)
    {
        if (this == null)
        {
            RegionUi.Warn(R.LateAnswerLine + "RegionDetail");
            return;
        }
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (!Response.Succeeded(answer))
            return;
        RegionContext context = RegionContext.Instance();
        context.RequestStatus();
        context.opponentData = answer.GetData();
        context.detailMode = 1;
        ScreenStack.Instance().Open(R.OpponentPath);
    }

    public void OnStatusRefreshed()
    {
        if (this == null)
            return;
        RegionContext context = RegionContext.Instance();
        cooldownSeconds = context.cooldownSeconds;
        attemptsUsed = context.attemptsUsed;
        ShowAttempts();
        int next = RegionRules.AdvanceIndex(context.regions, shownRegionId, context.level);
        if (next < 0)
            next = RegionRules.IndexOfRegion(context.regions, shownRegionId);
        else
            RegionUi.OpenNotice(R.RegionAdvancedKey, R.SpotButtonKey);
        if (next >= 0)
        {
            context.currentRegionId = RegionRules.Int(context.regions[next], R.RegionId);
            context.currentRegionIndex = next;
        }
        if (levelLabel != null)
            levelLabel.SetText(RegionRules.Decimal(context.level));
        ShowRegion();
    }

    public void OnReloadRequested()
    {
        DebugConsole.Log(R.ReloadLine);
        ShowPending();
    }

    public void CloseDetail()
    {
        if (this != null)
            ScreenStack.Instance().Back(gameObject);
    }

    public PipBar Pips() { return pipBarObject != null ? pipBarObject.GetComponent<PipBar>() : null; }

    public void ShowAttempts()
    {
        if (this == null)
            return;
        if (pipBarObject == null && pipBarPrefab != null)
        {
            pipBarObject = RegionUi.Place(pipBarPrefab, pipBarParent != null ? pipBarParent.transform : transform, new Vector3(-128f, 620f, -1f),
                                          pipBarPrefab.name);
            PipBar.Prepare(pipBarObject);
        }
        bool cooling = cooldownSeconds > 0;
        RegionUi.Show(pipBarObject, !cooling);
        RegionUi.Show(cooldownCountdown, cooling);
        RegionUi.Show(cooldownPartB, cooling);
        RegionUi.Show(cooldownPartA, cooling);
        if (cooling)
            return;
        PipBar bar = Pips();
        int v = RegionRules.PipValue(attemptsUsed);
        if (bar != null && bar.value != v)
        {
            bar.value = v;
            DebugConsole.Log(R.DetailPipLine + v);
            bar.Refresh();
        }
    }

    public void OnSkipClick() { RegionCooldownSkip.Ask(this, CooldownLeft, OnCooldownSkipped); }

    void OnCooldownSkipped()
    {
        if (cooldownCountdown != null)
            cooldownCountdown.SetSeconds(0);
        cooldownSeconds = 0;
        ShowAttempts();
        RegionContext.Instance().RequestStatus();
    }

    void Update() { RegionUi.HoldOpenCountdown(openCountdown); }

    public void OnBackgroundLoaded(Object asset)
    {
        if (this != null)
            RegionUi.SetTexture(backgroundTexture, asset);
    }

    public void OnBackClick() { RegionUi.Back(gameObject); }
}

// Five object fields that no code reads.
public class SlotHolder : MonoBehaviour
{
    public Object slotA, slotB, slotC, slotD, slotE;
}
