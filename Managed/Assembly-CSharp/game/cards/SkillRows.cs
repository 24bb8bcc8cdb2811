using KorvaEngine;

// A compact skill row of the detail panels: icon and name.
public class SkillRow : MonoBehaviour
{
    public UIImageWidget iconImage;
    public UITextWidget nameLabel;

    public void Set(string name, int iconNumber)
    {
        ViewParts.SetText(nameLabel, name);
        ViewParts.SetImage(iconImage, ProtocolNames.Cards.SkillIconPrefix + ViewParts.Decimal(iconNumber));
    }
}

// A detail skill row: name, description and, for a skill the card's level
// has not unlocked yet, the mark of the level that unlocks it.
public class SkillDetailRow : MonoBehaviour
{
    public UITextWidget nameLabel;
    public UITextWidget descriptionLabel;
    public GameTextLabel unlockMarkA;
    public GameTextLabel unlockMarkB;

    void Start() { Init(); }

    public void Init()
    {
        if (unlockMarkA != null)
            unlockMarkA.SetTextKey(ProtocolNames.Cards.UnlockMarkAKey);
        if (unlockMarkB != null)
            unlockMarkB.SetTextKey(ProtocolNames.Cards.UnlockMarkBKey);
    }

    public void SetTexts(string name, string description)
    {
        ViewParts.SetText(nameLabel, name);
        ViewParts.SetText(descriptionLabel, description);
    }

    // Marks are only ever shown by the row, never hidden.
    public void ShowUnlock(int unlockLevel)
    {
        if (unlockLevel == CardRules.secondSkillLevel)
            ViewParts.Show(unlockMarkA, true);
        else if (unlockLevel == CardRules.thirdSkillLevel)
            ViewParts.Show(unlockMarkB, true);
    }

    public float GetHeight()
    {
        Transform parent = transform.parent != null ? transform.parent : transform;
        return UILayoutMath.BoundsOfWidgetsIn(parent, transform).size.y;
    }
}

// What the panels read of a skill record: the name (accessor 2), the icon
// number (accessor 4) and the description (accessor 11).
public class SkillFacts
{
    public string name;
    public int iconNumber;
    public string description;

    public static SkillFacts Find(string skillId)
    {
        if (string.IsNullOrEmpty(skillId))
            return null;
        SkillData data = SharedInstance<SkillTable>.Instance().Find(skillId);
        if (data == null)
            return null;
        try
        {
            SkillFacts facts = new SkillFacts();
            facts.name = data.GetName();
            facts.iconNumber = data.GetIconNumber();
            facts.description = data.GetDescription();
            return facts;
        }
        catch (DataRecordError error)
        {
            CardLog.Warn(ProtocolNames.Cards.BadTemplate + error.Message);
            return null;
        }
    }

    // The skill ids of a list text joined by underscores; none for an empty
    // list.
    internal static string[] Split(string list)
    {
        if (string.IsNullOrEmpty(list))
            return new string[0];
        return list.Split('_');
    }
}
