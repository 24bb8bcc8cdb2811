using System.Globalization;
using GameJson;
using KorvaEngine;
using R = ProtocolNames.Regions;

// The spot and region screens' rules without the engine: the costs, the
// counts that decide what is shown, the lock markers, the pips, the reward
// cells' places, the one-step region advance and the balance after a paid
// answer. The screens call these; the tests check them as tables.
public static class RegionRules
{
    public const int SitesPerRegion = 5;
    public const int RegionCount = 6;
    public const int PipCount = 5;

    // Every started 600 seconds costs 5: 1 and 600 cost 5, 601 costs 10, 0
    // costs 0.
    public static string CooldownCost(int seconds)
    {
        if (seconds <= 0)
            return "0";
        int q = seconds / 600, r = seconds % 600;
        return (5 * (r > 0 ? q + 1 : q)).ToString(CultureInfo.InvariantCulture);
    }

    // The speed-up confirmation's whole minutes: ceiling(seconds / 60).
    public static int SpeedUpMinutes(int seconds) { return (int)Mathf.Ceil(seconds / 60f); }

    // The first reward group shows 1 to 3 ids, the second 1 to 5; any other
    // count shows none of its group.
    public static bool ShowsFirstGroup(int count) { return count >= 1 && count <= 3; }

    public static bool ShowsSecondGroup(int count) { return count >= 1 && count <= 5; }

    // The kind of a record's reward: the first member present, in the order
    // card rewards, card pieces, currency B, currency A, currency C; none
    // when the reward has none of them.
    public static readonly string[] RewardKinds = { R.CardRewards, R.CardPieces, R.CurrencyB, R.CurrencyA, R.CurrencyC };

    public static string RewardKind(JsonData reward)
    {
        if (reward == null || !reward.IsObject())
            return null;
        foreach (string kind in RewardKinds)
            if (reward.HasKey(kind) && reward.Find(kind) != null)
                return kind;
        return null;
    }

    // Whether region i's node shows its lock marker at level L with the
    // required levels R: exactly the current region (whose range holds L)
    // has none.
    public static bool LockMarkerShown(int level, int[] required, int i)
    {
        int n = required.Length;
        if (i == 0)
            return n > 1 && level > required[0] && level >= required[1];
        if (i == n - 1)
            return level < required[n - 1];
        return level < required[i] || level >= required[i + 1];
    }

    // The bar's value from the attempts used: the attempts left in the
    // current series of five.
    public static int PipValue(int attemptsUsed) { return PipCount - (((attemptsUsed % PipCount) + PipCount) % PipCount); }

    // Whether pip i shows at the value: values 1 to 5 show the last value
    // pips, 0 shows all five, any other value none.
    public static bool PipShown(int value, int i)
    {
        if (value == 5 || value == 0)
            return true;
        return value >= 1 && value <= 4 && i > 4 - value;
    }

    // Reward cell i's local position: five a row from x = -315 in steps of
    // 132, the first row at y = -38 and every further one at y = -165.
    public static Vector3 CellPosition(int i)
    {
        return i < 5 ? new Vector3(132f * i - 315f, -38f, -1f) : new Vector3(132f * (i - 5) - 315f, -165f, -1f);
    }

    // The site layouts by region index (x, y of site 1 to 5).
    public static readonly int[][] SiteLayouts = {
        new[] { -350, -160, -200, 0, 110, -180, 60, 160, 350, 0 },
        new[] { -360, 125, -160, -160, -30, 125, 330, 76, 200, -90 },
        new[] { -300, 0, -60, 100, -30, -180, 250, -100, 280, 150 },
        new[] { -300, 0, 30, 120, -50, -180, 150, -50, 350, 50 },
        new[] { 200, 0, 300, -150, 50, -100, 0, 150, -310, 10 },
        new[] { -300, -150, -90, -180, 100, 30, -70, 150, 200, 150 },
    };

    public static readonly int[][] NodePositions = {
        new[] { -350, -70, 0 }, new[] { -140, -120, 0 }, new[] { 200, -100, 0 },
        new[] { 300, 170, 0 }, new[] { -350, 150, 0 }, new[] { 50, 110, 0 },
    };

    // The region index after a status answer: from the current region (the
    // one whose id matches), one step on when the level reaches the next
    // region's requirement; never more than one step, never past the last.
    // -1 when nothing moves.
    public static int AdvanceIndex(JsonData[] regions, int currentRegionId, int level)
    {
        for (int i = 0; regions != null && i < regions.Length; ++i)
        {
            if (Int(regions[i], R.RegionId) != currentRegionId)
                continue;
            if (i + 1 < regions.Length && regions[i + 1] != null && level >= Int(regions[i + 1], R.RequiredLevel))
                return i + 1;
            return -1;
        }
        return -1;
    }

    // The index of the region with the id, -1 when none has it.
    public static int IndexOfRegion(JsonData[] regions, int regionId)
    {
        for (int i = 0; regions != null && i < regions.Length; ++i)
            if (regions[i] != null && Int(regions[i], R.RegionId) == regionId)
                return i;
        return -1;
    }

    // The balance after a paid answer: the answer's own balance when it
    // carries one, else the old balance less the answer's charge. A charge
    // above the balance, or a negative one, changes nothing (-1).
    public static int BalanceAfter(int balance, JsonData data, string chargeMember, int fallbackCharge)
    {
        JsonData after = data != null && data.IsObject() ? data.Find(R.BalanceMember) : null;
        int value;
        if (after != null && RecordRead.TryParseInt(after.ToText(), out value) && value >= 0)
            return value;
        int charge = fallbackCharge;
        JsonData member = data != null && data.IsObject() && chargeMember != null ? data.Find(chargeMember) : null;
        if (member != null && !RecordRead.TryParseInt(member.ToText(), out charge))
            return -1;
        if (charge < 0 || charge > balance)
            return -1;
        return balance - charge;
    }

    // Applies a paid answer to the player's balance; a refused charge is
    // logged and changes nothing.
    internal static void ApplyCharge(JsonData data, string chargeMember, int fallbackCharge)
    {
        PlayerProfile profile = PlayerSession.Profile;
        if (profile == null)
            return;
        int after = BalanceAfter(profile.GetGems(), data, chargeMember, fallbackCharge);
        if (after < 0)
        {
            RegionUi.Warn(R.OverchargeLine + (data != null ? JsonText.Write(data) : "none"));
            return;
        }
        profile.SetGems(after);
    }

    // A member's integer: a number, or a text holding one; 0 otherwise.
    public static int Int(JsonData node, string name)
    {
        JsonData member = node != null && node.IsObject() ? node.Find(name) : null;
        return JsonText.ToNumber(member);
    }

    public static string Text(JsonData node, string name) { return RecordRead.TextOrEmpty(node != null && node.IsObject() ? node : null, name); }

    // The integers of an array member; none when it is no array.
    public static int[] Ints(JsonData node, string name)
    {
        JsonData list = node != null && node.IsObject() ? node.Find(name) : null;
        if (list == null || !list.IsArray())
            return new int[0];
        int[] values = new int[list.Count()];
        for (int i = 0; i < values.Length; ++i)
            values[i] = JsonText.ToNumber(list.ItemAt(i));
        return values;
    }

    internal static string Decimal(int value) { return value.ToString(CultureInfo.InvariantCulture); }
}

// Small engine helpers the spot and region screens share.
public static class RegionUi
{
    // Where warnings go: the engine log (tests without the engine take them).
    public static System.Action<string> warn = line => Debug.LogWarning(line);

    public static void Warn(string line) { warn(line); }

    public static void Show(Component c, bool on)
    {
        if (c != null)
            c.gameObject.SetActive(on);
    }

    public static void Show(GameObject o, bool on)
    {
        if (o != null)
            o.SetActive(on);
    }

    public static bool Shown(Component c) { return c != null && c.gameObject.activeSelf; }

    // The region screens open with their animation.
    internal static void Animate(ScreenOptions options)
    {
        if (options != null)
            options.animate = true;
    }

    // Asks the server for a screen's data and hides the screen until the
    // answer shows it again (ScreenStack.Answered and its kin do that).
    internal static void RequestHidden(GameObject screen, string path, ResponseCallback callback)
    {
        HttpRequester.Instance().Send(path, null, callback);
        ScreenStack.Instance().CloseTop(screen);
    }

    // The open countdown of the map and the detail stops ticking when it
    // reaches 59 seconds and shows that time from then on.
    internal static void HoldOpenCountdown(CountdownLabel countdown)
    {
        if (countdown == null || countdown.GetDurationSeconds() != 59)
            return;
        countdown.CancelInvoke(CountdownLabel.DurationTickMethod);
        countdown.durationSeconds = 0;
        countdown.SetSeconds(59);
    }

    // A card of a spot's rewards: its icon loads, its name (where the entry
    // shows one) and its stars are set.
    internal static void FillCard(CardFace card, AssetCallback onIcon, UITextWidget name, Transform stars)
    {
        AssetLoader.Instance().LoadAsync(IconPath.ForId(card.id), onIcon);
        SetText(name, card.name);
        ShowStars(stars, card.stars);
    }

    // A tap on a reward card opens its information.
    internal static void OpenCardInfo(CardFace card)
    {
        if (card != null)
            ScreenOpener.Open(card.id, null, null, null, false);
    }

    // Back from the map or the detail: the detail mode starts over.
    public static void Back(GameObject screen)
    {
        RegionContext.Instance().detailMode = 0;
        ScreenStack.Instance().Back(screen);
    }

    public static void SetText(UITextWidget label, string text)
    {
        if (label != null)
            label.SetText(text ?? "");
    }

    // Another player's text (a holder's or an opponent's name): shown as it
    // is, its brackets never read as colour or markup codes.
    internal static void SetPlainText(UITextWidget label, string text)
    {
        if (label == null)
            return;
        label.SetEncoding(false);
        label.SetText(text ?? "");
    }

    public static string TextOf(UITextWidget label) { return label != null ? label.Text : ""; }

    public static void SetTexture(UITextureWidget widget, Object asset)
    {
        if (widget != null)
            widget.SetTexture(asset as Texture);
    }

    // Shows the first n children of a star row and hides the rest.
    public static void ShowStars(Transform row, int n)
    {
        if (row == null)
            return;
        for (int i = 0; i < row.childCount; ++i)
            row.GetChild(i).gameObject.SetActive(i < n);
    }

    internal static void SetKey(GameTextLabel label, string key, string[] args)
    {
        if (label == null)
            return;
        label.SetTextKey(key);
        label.SetExtraArray(args);
    }

    // Stores a character size for the current locale on the label.
    internal static void SetLocaleSize(GameTextLabel label, float width, float height)
    {
        if (label == null)
            return;
        label.FillLocaleScales();
        int i = GameTextLabel.LocaleIndex(GameConfig.GetLocale());
        if (i >= 0 && i < label.localeScales.Length)
            label.localeScales[i] = new Vector2(width, height);
    }

    internal static bool IsRightToLeft() { return GameConfig.GetLocale() == GameConfig.RightToLeftLocale; }

    internal static string[] Shaped(string[] texts)
    {
        if (texts == null || !IsRightToLeft())
            return texts;
        for (int i = 0; i < texts.Length; ++i)
            texts[i] = RtlShaper.Shape(texts[i] ?? "", true, false, false, 999);
        return texts;
    }

    // Clones a prefab under the parent at the local position, scale 1.
    public static GameObject Place(GameObject prefab, Transform parent, Vector3 position, string name)
    {
        if (prefab == null)
            return null;
        GameObject clone = Object.Instantiate(prefab) as GameObject;
        if (clone == null)
            return null;
        clone.transform.parent = parent;
        clone.transform.localScale = Vector3.one;
        clone.transform.localPosition = position;
        clone.name = name;
        clone.SetActive(true);
        return clone;
    }

    public static string Name(int i) { return i.ToString(R.NumberFormat, CultureInfo.InvariantCulture); }

    public static void OpenNotice(string firstKey, string secondKey)
    {
        ScreenStack.Instance().OpenOverlay(R.NoticePath, popup => {
            TwoLabelPanel panel = popup != null ? popup.GetComponentInChildren<TwoLabelPanel>() : null;
            if (panel != null)
                panel.SetTexts(firstKey, secondKey);
        });
    }

    internal static void OpenConfirm(string key, string[] args, ChoiceCallback onChoice)
    {
        ScreenStack.Instance().OpenOverlay(R.ConfirmPath, popup => {
            LabelHolder holder = popup != null ? popup.GetComponentInChildren<LabelHolder>() : null;
            if (holder == null)
                return;
            holder.SetTextAndArray(key, args);
            holder.SetResultCallback(onChoice);
        });
    }


    // One row per element of the data's list member, each filled from its
    // element, laid out by the grid (or placed under the fallback without one).
    internal static GameObject[] PlaceRows<T>(GameObject template, UIChildLayout grid, Transform fallback, JsonData data, string member,
                                            System.Action<T, JsonData> fill) where T : Component
    {
        JsonData list = data != null && data.IsObject() ? data.Find(member) : null;
        int count = list != null && list.IsArray() ? list.Count() : 0;
        GameObject[] rows = new GameObject[count];
        for (int i = 0; i < count; ++i)
        {
            rows[i] = Place(template, grid != null ? grid.transform : fallback, Vector3.zero, Name(i));
            T row = rows[i] != null ? rows[i].GetComponent<T>() : null;
            if (row != null)
                fill(row, list.ItemAt(i));
        }
        if (grid != null)
            grid.ArrangeChildren();
        return rows;
    }
}

// The cooldown skip of the region map and the region detail: with cooldown
// left, a question at the cost of what is left when it opens; a confirmed
// skip is sent, and a successful answer charges its cost before the screen
// resets its cooldown.
public sealed class RegionCooldownSkip
{
    readonly MonoBehaviour screen;
    readonly System.Func<int> cooldownLeft;
    readonly System.Action skipped;

    RegionCooldownSkip(MonoBehaviour screen, System.Func<int> cooldownLeft, System.Action skipped)
    {
        this.screen = screen;
        this.cooldownLeft = cooldownLeft;
        this.skipped = skipped;
    }

    public static void Ask(MonoBehaviour screen, System.Func<int> cooldownLeft, System.Action skipped)
    {
        if (cooldownLeft() != 0)
            ScreenStack.Instance().OpenOverlay(R.ConfirmPath, new RegionCooldownSkip(screen, cooldownLeft, skipped).OnSkipDialogOpened);
    }

    void OnSkipDialogOpened(GameObject dialog)
    {
        LabelHolder holder = dialog != null ? dialog.GetComponentInChildren<LabelHolder>() : null;
        if (holder == null)
            return;
        holder.SetTextAndArray(R.SkipAskKey, new[] { RegionContext.CooldownCost(cooldownLeft()) });
        holder.SetResultCallback(OnSkipConfirmed);
    }

    void OnSkipConfirmed(int result)
    {
        if (result != 1 || screen == null)
            return;
        HttpRequester.Instance().Send(ProtocolNames.Paths.RegionSkip, null, OnSkipAnswer);
        ScreenStack.Instance().CloseTop(screen.gameObject);
    }

    void OnSkipAnswer(Response answer)
    {
        JsonData data = Response.Succeeded(answer) ? answer.GetData() : null;
        DebugConsole.Log(data != null ? JsonText.Write(data) : "");
        if (screen == null)
            return;
        ScreenStack.Instance().ShowTopOnly(screen.gameObject);
        if (data == null)
            return;
        RegionRules.ApplyCharge(data, R.SkipCost, 0);
        skipped();
    }
}
