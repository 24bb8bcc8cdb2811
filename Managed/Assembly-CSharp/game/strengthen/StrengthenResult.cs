using KorvaEngine;
using S = ProtocolNames.Strengthen;

// The result screen after the server confirmed an upgrade of one owned card
// or item: a copy of the piece, the experience gained, the old and new level,
// the attribute values before and after, the skills the new level unlocks
// (cards) or the effects of the current and next stage (items), and the bar
// towards the next level.
public class StrengthenResult : MonoBehaviour
{
    public const int GuideEvent = 11;

    public Transform itemParent;
    public GameObject cardTemplate;
    public GameObject equipmentTemplate;
    public UITextWidget gainLabel;
    public UITextWidget oldLevelLabel;
    public UITextWidget newLevelLabel;
    public UITextWidget firstAttributeOldLabel;
    public UITextWidget firstAttributeNewLabel;
    public UITextWidget secondAttributeOldLabel;
    public UITextWidget secondAttributeNewLabel;
    public UITextWidget skillLabel;
    public UITextWidget effectCurrentLabel;
    public UITextWidget effectNextLabel;
    public GameObject equipmentHiddenObjectA;
    public GameObject equipmentHiddenObjectB;
    public GameObject equipmentHiddenObjectC;
    public GameObject cardHiddenObject;
    public UIImageWidget experienceBar;
    public UITextWidget experienceLabel;
    public UITextWidget levelCaption;
    public GameTextLabel headerLabel;
    public Component optionalPanel;
    public GameObject actionButton;
    public GameTextLabel actionLabel;
    public string instanceId;
    public SimpleCallback closeCallback;
    public bool isCard = true;
    public int newLevel;
    public int newExperience;
    public bool actionMode;
    public SimpleCallback actionCallback;

    public void ShowCard(string instanceId, int newExperience, int oldLevel, int newLevel)
    {
        CardData record = CardPiece.FindOwned(instanceId);
        ShowCardFrom(instanceId, OwnedItems.GetExp(record), newExperience, oldLevel, newLevel);
    }

    public void ShowEquipment(string instanceId, int newExperience, int oldStage, int newStage)
    {
        ItemData record = ItemPiece.FindOwned(instanceId);
        ShowEquipmentFrom(instanceId, OwnedItems.GetExp(record), newExperience, oldStage, newStage);
    }

    GameObject PlaceCopy(GameObject template, string prefix)
    {
        GameObject copy = template != null ? Instantiate(template) as GameObject : null;
        if (copy == null)
            return null;
        copy.transform.parent = itemParent;
        copy.transform.localPosition = new Vector3(0f, 0f, -1f);
        copy.transform.localScale = Vector3.one;
        copy.name = prefix + instanceId;
        return copy;
    }

    // ShowCard with the experience the card had before the upgrade.
    public void ShowCardFrom(string id, int oldExperience, int newExperience, int oldLevel, int newLevel)
    {
        HideOptionalPanel();
        CardData record = CardPiece.FindOwned(id);
        if (record == null)
        {
            DebugConsole.LogTimedAlt(S.MissingCard + id);
            return;
        }
        isCard = true;
        instanceId = id;
        this.newLevel = newLevel;
        this.newExperience = newExperience;
        GameObject copy = PlaceCopy(cardTemplate, S.CardClonePrefix);
        CardView view = copy != null ? copy.GetComponentInChildren<CardView>() : null;
        if (view != null)
            view.Setup(id, newLevel, false);
        PieceRead.Show(cardHiddenObject, false);
        CardPiece piece = CardPiece.Of(record);
        if (piece == null)
        {
            DebugConsole.LogTimedAlt(S.NoDefinitionPrefix + record.GetTemplateId());
            return;
        }
        SetGainText(newExperience - oldExperience);
        SetLevelTexts(oldLevel, newLevel);
        SetFirstAttributeTexts(Stat(piece.firstStats, oldLevel), Stat(piece.firstStats, newLevel));
        SetSecondAttributeTexts(Stat(piece.secondStats, oldLevel), Stat(piece.secondStats, newLevel));
        string skills = UnlockedSkills(piece, oldLevel, newLevel);
        if (skills.Length == 0)
            PieceRead.Show(skillLabel, false);
        else
            SetSkillText(skills);
        PieceRead.ShowBar(experienceBar, experienceLabel, piece.expTable, newLevel, newExperience, newLevel + 1 > piece.LevelCap());
        GameFlow.Instance().RunStep(GuideEvent);
    }

    static int Stat(int[] stats, int level)
    {
        int value;
        return CardFace.TryStat(stats, level, out value) ? value : 0;
    }

    // The names of the skills of levels 5 and 10 that this upgrade passed;
    // the separator goes before the second name even without a first one.
    internal static string UnlockedSkills(CardPiece piece, int oldLevel, int newLevel)
    {
        string text = "";
        if (oldLevel < 5 && newLevel >= 5 && piece.skillAt5.Length > 0)
            text += SkillName(piece.skillAt5);
        if (oldLevel < 10 && newLevel >= 10 && piece.skillAt10.Length > 0)
            text += S.SkillSeparator + SkillName(piece.skillAt10);
        return text;
    }

    static string SkillName(string id)
    {
        SkillFacts facts = SkillFacts.Find(id);
        return facts != null ? facts.name : "";
    }

    public void ShowEquipmentFrom(string id, int oldExperience, int newExperience, int oldStage, int newStage)
    {
        HideOptionalPanel();
        ItemData record = ItemPiece.FindOwned(id);
        if (record == null)
        {
            DebugConsole.LogTimedAlt(S.MissingItem + id);
            return;
        }
        isCard = false;
        instanceId = id;
        newLevel = newStage;
        this.newExperience = newExperience;
        GameObject copy = PlaceCopy(equipmentTemplate, S.EquipClonePrefix);
        GearView view = copy != null ? copy.GetComponentInChildren<GearView>() : null;
        if (view != null)
            view.Setup(id, newStage, false);
        PieceRead.Show(equipmentHiddenObjectA, false);
        PieceRead.Show(equipmentHiddenObjectB, false);
        PieceRead.Show(equipmentHiddenObjectC, false);
        ItemPiece piece = ItemPiece.Of(record);
        if (piece == null)
        {
            DebugConsole.LogTimedAlt(S.NoDefinitionPrefix + record.GetTemplateId());
            return;
        }
        SetGainText(newExperience - oldExperience);
        SetLevelTexts(oldStage, newStage);
        if (oldStage >= 0 && oldStage <= 3 && piece.effects[oldStage].Length > 0 && piece.effects[oldStage + 1].Length > 0)
        {
            string current = SkillName(piece.effects[oldStage]);
            string next = SkillName(piece.effects[oldStage + 1]);
            SetEffectTexts(current, oldStage != newStage ? next : current);
        }
        PieceRead.ShowBar(experienceBar, experienceLabel, piece.expTable, newStage, newExperience, newStage + 1 >= RuneInfo.MaxLevel);
        GameFlow.Instance().RunStep(GuideEvent);
    }

    static string[] Values(string[] values, out int a, out int b, out int c)
    {
        a = b = c = 0;
        if (values == null || values.Length < 4)
            return null;
        int x, y, z;
        if (!int.TryParse(values[1], out x) || !int.TryParse(values[2], out y) || !int.TryParse(values[3], out z))
            return null;
        a = x;
        b = y;
        c = z;
        return values;
    }

    // The broadcast result: id, experience, old level, new level as texts. A
    // message without four numbers is logged and left alone.
    public void OnCardResultMessage(string[] values)
    {
        int exp, oldLevel, level;
        if (Values(values, out exp, out oldLevel, out level) == null)
            RefuseMessage();
        else
            ShowCard(values[0], exp, oldLevel, level);
    }

    public void OnEquipmentResultMessage(string[] values)
    {
        int exp, oldStage, stage;
        if (Values(values, out exp, out oldStage, out stage) == null)
            RefuseMessage();
        else
            ShowEquipment(values[0], exp, oldStage, stage);
    }

    static void RefuseMessage()
    {
        DebugConsole.LogTimedAlt(S.RefusedAnswer + "the result message holds no four values");
        Debug.LogWarning(S.RefusedAnswer + "the result message holds no four values");
    }

    public void HideOptionalPanel() { PieceRead.Show(optionalPanel, false); }

    public void SetCloseCallback(SimpleCallback callback) { closeCallback = callback; }

    // The preview mode: the action button (keyed with the strengthen action)
    // is shown, and a tap on it runs the action callback.
    public void SetMode(bool flag)
    {
        actionMode = flag;
        PieceRead.Show(actionButton, flag);
        if (flag && actionLabel != null)
            actionLabel.SetTextKey(ProtocolNames.TextKeys.StrengthenAction);
    }

    public void SetActionCallback(SimpleCallback callback) { actionCallback = callback; }

    // The action runs once, after the screen is left, so that the screen
    // beneath it sends the request from the top; further taps do nothing.
    public void OnActionClick()
    {
        SimpleCallback action = actionMode ? actionCallback : null;
        actionCallback = null;
        closeCallback = null;
        ScreenStack.Instance().Back(gameObject);
        if (action != null)
            action();
    }

    public void ShowHeader()
    {
        if (headerLabel != null)
            headerLabel.SetTextKey(S.ResultHeaderKey);
    }

    void Start() { ShowHeader(); }

    public void SetGainText(int gain) { PieceRead.SetText(gainLabel, PieceRead.Decimal(gain) + S.GainSuffix); }

    public void SetLevelTexts(int oldLevel, int level)
    {
        PieceRead.SetText(oldLevelLabel, S.LevelPrefix + PieceRead.Decimal(oldLevel));
        PieceRead.SetText(newLevelLabel, S.LevelPrefix + PieceRead.Decimal(level));
        PieceRead.SetText(levelCaption, S.LevelCaptionPrefix + PieceRead.Decimal(level));
    }

    public void SetFirstAttributeTexts(int before, int after)
    {
        PieceRead.SetText(firstAttributeOldLabel, PieceRead.Decimal(before));
        PieceRead.SetText(firstAttributeNewLabel, PieceRead.Decimal(after));
    }

    public void SetSecondAttributeTexts(int before, int after)
    {
        PieceRead.SetText(secondAttributeOldLabel, PieceRead.Decimal(before));
        PieceRead.SetText(secondAttributeNewLabel, PieceRead.Decimal(after));
    }

    public void SetSkillText(string text)
    {
        PieceRead.Show(skillLabel, true);
        PieceRead.SetText(skillLabel, text);
    }

    public void SetEffectTexts(string current, string next)
    {
        PieceRead.SetText(effectCurrentLabel, current);
        PieceRead.SetText(effectNextLabel, next);
    }

    public void OnDetailClick()
    {
        if (isCard)
        {
            CardStore cards = PlayerSession.Instance().cards;
            CardData record = cards != null ? cards.GetCard(instanceId) : null;
            if (record != null)
                ScreenOpener.OpenWithMoreArgs(record.GetTemplateId(), newLevel, 0, record.GetOptionA(), record.GetOptionB(),
                                              record.GetOptionC(), null, null, null, false);
        }
        else
        {
            // The item's template at the level and experience this result
            // shows, as the card's above: the session's copy of the piece may
            // still hold its values from before the upgrade.
            ItemStore items = PlayerSession.Instance().items;
            ItemData record = items != null ? items.GetItem(instanceId) : null;
            if (record != null)
                ScreenOpener.OpenVariantWithArgs(record.GetTemplateId(), newLevel, newExperience, null, null, null, true);
        }
    }

    // The callback runs once, whatever taps follow.
    public void OnCloseClick()
    {
        if (closeCallback != null)
        {
            Debug.Log(S.CloseLine);
            SimpleCallback callback = closeCallback;
            closeCallback = null;
            callback();
        }
        ScreenStack.Instance().Back(gameObject);
    }

    public void OnNotifyClick() { Messaging.Send(S.NotifyMessage); }

    public void OnBackClick() { ScreenStack.Instance().Back(gameObject); }
}
