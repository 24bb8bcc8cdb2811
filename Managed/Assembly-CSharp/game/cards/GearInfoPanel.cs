using KorvaEngine;

// The gear half of the item detail popup: one gear template at a level, with
// its picture, type, name, stars, description, level digit, experience bar
// and the skills of that level.
public class GearInfoPanel : MonoBehaviour
{
    public UITextWidget nameLabel;
    public ObjectList stars;
    public UITextureWidget picture;
    // The texture apply of the picture's current load.
    AssetCallback pictureLoad;
    public UITextWidget levelLabel;
    public UIImageWidget typeImage;
    public GameObject skillList;
    public GameObject skillRowTemplate;
    public UITextWidget descriptionLabel;
    public UITextWidget expLabel;
    public UITextWidget skillLevelLabel;
    public UITextWidget skillGearNameLabel;
    public GameTextLabel typeNameLabel;
    public UITextWidget skillNameLabel;
    public UITextWidget skillDescriptionLabel;
    public UIImageWidget expFill;
    public GameObject progressObject;
    public GameTextLabel titleLabel;
    public GameTextLabel subtitleLabel;
    public UIImageWidget levelDigit;
    public float skillRowPitch = 46f;
    public int skillRowCount;

    void Start() { Init(); }

    public void Init()
    {
        if (titleLabel != null)
            titleLabel.SetTextKey(ProtocolNames.Cards.DetailTitleKey);
        if (subtitleLabel != null)
            subtitleLabel.SetTextKey(ProtocolNames.Cards.GearSubtitleKey);
    }

    public void Show(string id, int level, int exp)
    {
        GearFace face = GearFace.Find(id);
        if (face == null)
        {
            CardLog.Warn(ProtocolNames.Cards.NoTemplate + id);
            return;
        }
        ViewParts.SetImage(typeImage, ProtocolNames.Cards.GearTypePrefix + face.type);
        ViewParts.SetText(nameLabel, face.name);
        ViewParts.SetText(levelLabel, ViewParts.Decimal(level));
        ViewParts.Show(levelLabel, false);
        ViewParts.SetImage(levelDigit, ProtocolNames.Cards.DigitPrefix + ViewParts.Decimal(level));
        if (stars != null)
            stars.ShowFirst(face.stars);
        ShowSkills(face, level);
        ViewParts.SetText(descriptionLabel, face.description);
        if (typeNameLabel != null)
            typeNameLabel.SetTextKey(TypeNameKey(face.type));
        // The highest gear level is the last of the five; the card panel's
        // experience line does the rest.
        CardInfoPanel.ShowExperience(face.expTable, level, exp, GearRules.levelCount - 1, expLabel, expFill, face.id);
        string picturePath = IconPath.GearViewPicture(face.id);
        pictureLoad = PictureApply(face.record, picturePath);
        AssetLoader.Instance().LoadAsync(picturePath, OnPictureLoaded);
    }

    internal static string TypeNameKey(string type)
    {
        switch (IconPath.TypeIndex(type))
        {
        case 1: return ProtocolNames.Cards.GearTypeNameKey2;
        case 2: return ProtocolNames.Cards.GearTypeNameKey3;
        case 3: return ProtocolNames.Cards.GearTypeNameKey4;
        }
        return ProtocolNames.Cards.GearTypeNameDefault;
    }

    public void ShowProgress(bool flag)
    {
        if (progressObject != null)
            progressObject.SetActive(flag);
        ViewParts.Show(expLabel, flag);
    }

    // Only the list of the given level; rows already placed stay (the panel
    // is filled once per popup).
    public void ShowSkills(GearFace face, int level)
    {
        if (level < 0 || level >= GearRules.levelCount || face.skillLists == null || level >= face.skillLists.Length)
            return;
        foreach (string skillId in SkillFacts.Split(face.skillLists[level]))
        {
            AddSkillRow(skillId);
            ShowSkill(face, skillId, level);
        }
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

    public void ShowSkill(GearFace face, string skillId, int level)
    {
        SkillFacts skill = SkillFacts.Find(skillId);
        if (skill == null)
            return;
        ViewParts.SetText(skillGearNameLabel, face.name);
        ViewParts.SetText(skillNameLabel, skill.name);
        ViewParts.SetText(skillDescriptionLabel, skill.description);
        ViewParts.SetText(skillLevelLabel, ViewParts.Decimal(level));
    }

    // The picture callback: the loaded 2D texture on the picture, else none.
    public void OnPictureLoaded(KorvaEngine.Object loaded)
    {
        if (pictureLoad != null)
            pictureLoad(loaded);
    }

    // The picture's load: the texture on the panel's picture, and a console
    // line naming the gear by its rune key when the picture shows none.
    public AssetCallback PictureApply(GameJson.JsonData record, string path)
    {
        return new TextureApply {
            widget = picture, record = record, idMember = ProtocolNames.RuneTemplate.Key, path = path,
            log = TextureApply.FailureLog.ConsoleWhenShownNone,
        }.Callback();
    }
}
