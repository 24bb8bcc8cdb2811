using KorvaEngine;

// The card half of the item detail popup: one card template at a level,
// with its picture, type, name, stars, stats, cost and level digits,
// evolution mark, extra-count and copy-limit lines, the compact list of the
// unlocked skills and the detail list of all skills with the experience bar.
public class CardInfoPanel : MonoBehaviour
{
    public UIImageWidget typeImage;
    public UITextureWidget typeTexture;
    public UITextureWidget picture;
    // The texture apply of the picture's current load.
    AssetCallback pictureLoad;
    public UITextWidget slotLabel;
    public ObjectList stars;
    public UITextWidget nameLabel;
    public UITextWidget statALabel;
    public UITextWidget statBLabel;
    public UITextWidget levelLabel;
    public UITextWidget costLabel;
    public GameObject skillList;
    public GameObject skillRowTemplate;
    public GameObject detailList;
    public GameObject detailRowTemplate;
    public UIImageWidget expFill;
    public UITextWidget expLabel;
    public UITextWidget detailLevelLabel;
    public UITextWidget detailNameLabel;
    public GameTextLabel typeNameLabel;
    public GameTextLabel titleLabel;
    public GameObject progressObject;
    public UIImageWidget costDigit;
    public UIImageWidget costTens;
    public UIImageWidget costUnits;
    public UIImageWidget levelDigit;
    public UIImageWidget levelTens;
    public UIImageWidget levelUnits;
    public Texture evolutionTextureTop;
    public Texture evolutionTextureMid;
    public Texture evolutionTextureLow;
    public UITextureWidget evolutionMark;
    public UITextWidget evolutionLabel;
    public UITextWidget extraCountLabel;
    public Texture typeTexture5;
    public Texture typeTexture4;
    public Texture typeTexture2;
    public Texture typeTexture3;
    public Texture typeTexture1;
    public Texture typeTexture7;
    public Texture typeTexture6;
    public Component maxLevelMark1;
    public Component maxLevelMark4;
    public Component maxLevelMark2;
    public Component maxLevelMark3;
    public Component copyLimitObject;
    public UITextWidget copyLimitLabel;
    public float detailGap = 10f;
    public float skillRowPitch = 41f;
    public int skillRowCount;
    // The card table key of the card shown, or none.
    public string shownKey;
    // Whether the full display (with the evolution and extra-count lines)
    // has filled the panel.
    bool fullShown;

    public const int DecoratedLevel = 15;

    void Start() { Init(); }

    public void Init()
    {
        if (titleLabel != null)
            titleLabel.SetTextKey(ProtocolNames.Cards.DetailTitleKey);
        ViewParts.Show(maxLevelMark1, false);
        ViewParts.Show(maxLevelMark2, false);
        ViewParts.Show(maxLevelMark3, false);
        ViewParts.Show(maxLevelMark4, false);
        // A popup fills its panel as it opens, before the start step: the
        // lines that display set (the copy limit by every display, the
        // evolution and extra-count lines by the full one) stay as it left
        // them instead of being hidden again.
        if (!fullShown)
        {
            ViewParts.Show(evolutionMark, false);
            ViewParts.Show(evolutionLabel, false);
            ViewParts.Show(extraCountLabel, false);
        }
        if (shownKey == null)
            ViewParts.Show(copyLimitObject, false);
    }

    public void ShowCard(string id, int level, int exp)
    {
        DebugConsole.Log(ProtocolNames.Cards.ShowCardLine + id);
        ShowBase(id, level, exp, 0, false);
    }

    public void ShowCardFull(string id, int level, int exp, int evolution, int extraSkill, int extraCount)
    {
        CardFace face = ShowBase(id, level, exp, extraSkill, true);
        if (face == null)
            return;
        fullShown = true;
        ViewParts.Show(evolutionMark, false);
        ViewParts.Show(evolutionLabel, false);
        ViewParts.Show(extraCountLabel, false);
        if (extraCount > 0)
        {
            ViewParts.Show(extraCountLabel, true);
            ViewParts.SetText(extraCountLabel, TextFormat.Fill(Text(ProtocolNames.Cards.ExtraCountKey), new object[] { ViewParts.Decimal(extraCount) }));
        }
        int badge = CardRules.BadgeIndex(evolution);
        if (badge >= 0 && evolutionMark != null)
        {
            evolutionMark.gameObject.SetActive(true);
            evolutionMark.SetTexture(badge == 0 ? evolutionTextureTop : badge == 1 ? evolutionTextureMid : evolutionTextureLow);
        }
        int cost = face.cost + CardRules.EvolutionBonus(evolution);
        if (evolution > 0)
        {
            ViewParts.Show(evolutionLabel, true);
            ViewParts.SetText(evolutionLabel, evolution > 4 ? ProtocolNames.Cards.EvolutionTop : ProtocolNames.Cards.NumberPrefix + ViewParts.Decimal(evolution));
        }
        Digits(cost, costDigit, costTens, costUnits);
    }

    static string Text(string key) { return TextTable.Instance().Get(key) ?? key; }

    // The shared display; none (and nothing changed) for an empty id or an
    // id without a template.
    CardFace ShowBase(string id, int level, int exp, int extraSkill, bool decorate)
    {
        shownKey = null;
        if (string.IsNullOrEmpty(id))
            return null;
        CardFace face = CardFace.Find(id);
        if (face == null)
        {
            CardLog.Warn(ProtocolNames.Cards.NoTemplate + id);
            return null;
        }
        shownKey = face.id;
        ViewParts.Show(typeImage, false);
        ViewParts.SetImage(typeImage, IconPath.TypeImage(face.type, level));
        ShowCopyLimit(face.copyLimit);
        int typeIndex = IconPath.TypeIndex(face.type);
        Texture artwork = TypeArtwork(typeIndex);
        if (artwork != null && typeTexture != null)
            typeTexture.SetTexture(artwork);
        ViewParts.SetText(nameLabel, face.name);
        ViewParts.SetText(levelLabel, ViewParts.Decimal(level));
        ViewParts.Show(levelLabel, false);
        Digits(level, levelDigit, levelTens, levelUnits);
        if (decorate && level == DecoratedLevel)
            ViewParts.Show(Decoration(typeIndex), true);
        ViewParts.SetText(statALabel, Stat(face, face.statsA, level));
        ViewParts.SetText(statBLabel, Stat(face, face.statsB, level));
        if (stars != null)
            stars.ShowFirst(face.stars);
        ViewParts.SetText(costLabel, ViewParts.Decimal(face.cost));
        ViewParts.Show(costLabel, false);
        Digits(face.cost, costDigit, costTens, costUnits);
        ViewParts.SetText(slotLabel, face.slotText);
        ShowSkills(face, level);
        if (decorate && extraSkill != 0)
        {
            AddSkillRow(ViewParts.Decimal(extraSkill));
            ShowDetailsWithExtra(face, level, exp, extraSkill);
        }
        else
            ShowDetails(face, level, exp);
        string picturePath = IconPath.CardPicture(face.id);
        pictureLoad = PictureApply(face.record, picturePath);
        AssetLoader.Instance().LoadAsync(picturePath, OnPictureLoaded);
        return face;
    }

    static string Stat(CardFace face, int[] table, int level)
    {
        int value;
        if (CardFace.TryStat(table, level, out value))
            return ViewParts.Decimal(value);
        CardLog.Warn(ProtocolNames.Cards.LevelOutsideTable + face.id + " " + ViewParts.Decimal(level));
        return "";
    }

    // Type artwork by type position: T1 to T7 their own, T8 the fifth's.
    Texture TypeArtwork(int typeIndex)
    {
        switch (typeIndex)
        {
        case 0: return typeTexture1;
        case 1: return typeTexture2;
        case 2: return typeTexture3;
        case 3: return typeTexture4;
        case 4: return typeTexture5;
        case 5: return typeTexture6;
        case 6: return typeTexture7;
        case 7: return typeTexture5;
        }
        return null;
    }

    Component Decoration(int typeIndex)
    {
        switch (typeIndex)
        {
        case 0: return maxLevelMark1;
        case 1: return maxLevelMark2;
        case 2: return maxLevelMark3;
        case 3: return maxLevelMark4;
        }
        return null;
    }

    internal static string TypeNameKey(string type)
    {
        switch (IconPath.TypeIndex(type))
        {
        case 0: return ProtocolNames.Cards.TypeNameKey1;
        case 1: return ProtocolNames.Cards.TypeNameKey2;
        case 2: return ProtocolNames.Cards.TypeNameKey3;
        case 3: return ProtocolNames.Cards.TypeNameKey4;
        case 5: return ProtocolNames.Cards.TypeNameKey5;
        case 6: return ProtocolNames.Cards.TypeNameKey6;
        }
        if (type == ProtocolNames.Cards.TypeExtra1 || type == ProtocolNames.Cards.TypeExtra2)
            return ProtocolNames.Cards.TypeNameKey6;
        return ProtocolNames.Cards.TypeNameDefault;
    }

    public static void Digits(int n, UIImageWidget single, UIImageWidget tens, UIImageWidget units)
    {
        string singleName, tensName, unitsName;
        CardRules.DigitNames(n, out singleName, out tensName, out unitsName);
        bool one = singleName != null;
        ViewParts.Show(single, one);
        ViewParts.Show(tens, !one);
        ViewParts.Show(units, !one);
        if (one)
            ViewParts.SetImage(single, singleName);
        else
        {
            ViewParts.SetImage(tens, tensName);
            ViewParts.SetImage(units, unitsName);
        }
    }

    public void ShowProgress(bool flag)
    {
        if (progressObject != null)
            progressObject.SetActive(flag);
        ViewParts.Show(expLabel, flag);
        ViewParts.Show(expFill, flag);
    }

    public void ShowCopyLimit(int limit)
    {
        if (limit == 0)
        {
            ViewParts.Show(copyLimitObject, false);
            return;
        }
        ViewParts.Show(copyLimitObject, true);
        ViewParts.SetText(copyLimitLabel, Text(ProtocolNames.Cards.CopyLimitLineKey) + ProtocolNames.Cards.CopyLimitSeparator + ViewParts.Decimal(limit));
    }

    static void ClearChildren(GameObject list)
    {
        if (list == null)
            return;
        Transform t = list.transform;
        for (int i = 0; i < t.childCount; ++i)
            Object.Destroy(t.GetChild(i).gameObject);
        t.DetachChildren();
    }

    public void ShowSkills(CardFace face, int level)
    {
        ClearChildren(skillList);
        skillRowCount = 0;
        AddRows(face.skillListA);
        if (level >= CardRules.secondSkillLevel)
            AddRows(face.skillListB);
        if (level >= CardRules.thirdSkillLevel)
            AddRows(face.skillListC);
    }

    void AddRows(string list)
    {
        foreach (string skillId in SkillFacts.Split(list))
            AddSkillRow(skillId);
    }

    public void AddSkillRow(string skillId)
    {
        SkillFacts skill = SkillFacts.Find(skillId);
        if (skill == null || skillRowTemplate == null || skillList == null)
            return;
        GameObject row = Object.Instantiate(skillRowTemplate) as GameObject;
        row.SetActive(true);
        row.transform.parent = skillList.transform;
        row.transform.localPosition = new Vector3(-20f, skillRowPitch * skillRowCount, 0f);
        row.transform.localScale = Vector3.one;
        SkillRow compact = row.GetComponent<SkillRow>();
        if (compact != null)
            compact.Set(skill.name, skill.iconNumber);
        skillRowCount += 1;
    }

    public void ShowDetails(CardFace face, int level, int exp) { FillDetails(face, level, exp, false, 0); }

    // The detail area with the extra skill's row after the card's own; the
    // console names the card's type.
    public void ShowDetailsWithExtra(CardFace face, int level, int exp, int extraSkill)
    {
        DebugConsole.Log(ProtocolNames.Cards.DetailsExtraLine + face.type);
        FillDetails(face, level, exp, true, extraSkill);
    }

    void FillDetails(CardFace face, int level, int exp, bool withExtra, int extraSkill)
    {
        ViewParts.SetText(detailNameLabel, face.name);
        ViewParts.SetText(detailLevelLabel, ViewParts.Decimal(level));
        if (typeNameLabel != null)
            typeNameLabel.SetTextKey(TypeNameKey(face.type));
        ShowExperience(face.expTable, level, exp, CardRules.maxLevel, expLabel, expFill, face.id);
        ClearChildren(detailList);
        float y = 0f;
        foreach (string skillId in SkillFacts.Split(face.skillListA))
            AddSkillDetailRow(skillId, 0, ref y);
        int unlockB = level < CardRules.secondSkillLevel ? CardRules.secondSkillLevel : 0;
        foreach (string skillId in SkillFacts.Split(face.skillListB))
            AddSkillDetailRow(skillId, unlockB, ref y);
        int unlockC = level < CardRules.thirdSkillLevel ? CardRules.thirdSkillLevel : 0;
        foreach (string skillId in SkillFacts.Split(face.skillListC))
            AddSkillDetailRow(skillId, unlockC, ref y);
        if (withExtra)
            AddSkillDetailRow(ViewParts.Decimal(extraSkill), 0, ref y);
    }

    // The experience line of a level below the highest one: the experience
    // within the level and the level's span, from the table of the total
    // experience at which each level starts. A level outside the table (or
    // a span of 0) shows the line empty with a log line instead of failing.
    internal static void ShowExperience(int[] table, int level, int exp, int maxLevel, UITextWidget label, UIImageWidget fill, string templateId)
    {
        if (level >= maxLevel)
        {
            ViewParts.SetText(label, ProtocolNames.Cards.MaxExperienceText);
            if (fill != null)
                fill.SetFillRatio(1f);
            return;
        }
        if (table == null || level < 0 || level + 1 >= table.Length || table[level + 1] == table[level])
        {
            CardLog.Warn(ProtocolNames.Cards.LevelOutsideTable + templateId + " " + ViewParts.Decimal(level));
            ViewParts.SetText(label, "");
            if (fill != null)
                fill.SetFillRatio(0f);
            return;
        }
        long within = (long)exp - table[level];
        long span = (long)table[level + 1] - table[level];
        ViewParts.SetText(label, within.ToString(System.Globalization.CultureInfo.InvariantCulture) + ProtocolNames.Cards.CopySeparator +
                                     span.ToString(System.Globalization.CultureInfo.InvariantCulture));
        if (fill != null)
            fill.SetFillRatio((float)((double)within / span));
    }

    public void AddSkillDetailRow(string skillId, int unlockLevel, ref float y)
    {
        SkillFacts skill = SkillFacts.Find(skillId);
        if (skill == null || detailRowTemplate == null || detailList == null)
            return;
        GameObject row = Object.Instantiate(detailRowTemplate) as GameObject;
        row.SetActive(true);
        row.transform.parent = detailList.transform;
        row.transform.localPosition = new Vector3(0f, y, 0f);
        row.transform.localScale = Vector3.one;
        SkillDetailRow detail = row.GetComponent<SkillDetailRow>();
        if (detail == null)
            return;
        detail.SetTexts(skill.name, skill.description);
        detail.ShowUnlock(unlockLevel);
        y -= detail.GetHeight() + detailGap;
    }

    // The picture callback: the loaded 2D texture on the picture, else none.
    public void OnPictureLoaded(KorvaEngine.Object loaded)
    {
        if (pictureLoad != null)
            pictureLoad(loaded);
    }

    // The picture's load: the texture on the panel's picture, and a console
    // line naming the card by its template key when the picture shows none.
    public AssetCallback PictureApply(GameJson.JsonData record, string path)
    {
        return new TextureApply {
            widget = picture, record = record, idMember = ProtocolNames.CardTemplate.Key, path = path,
            log = TextureApply.FailureLog.ConsoleWhenShownNone,
        }.Callback();
    }
}
