using GameJson;
using KorvaEngine;
using S = ProtocolNames.Strengthen;

// The four ways the strengthen screen fills its result screen once that
// has opened: a card (forms 1 and 2) or an item (forms 3 and 4), each as the
// result of a strengthening (1, 3) or as its preview (2, 4). A preview turns
// the screen's action button on (a tap strengthens for real) and hands back
// to the screen when it closes; the card preview also hides the screen's
// notify button, which has nothing to announce before the operation.
public sealed class StrengthenResultForm
{
    public const int Card = 1;
    public const int CardPreview = 2;
    public const int Item = 3;
    public const int ItemPreview = 4;

    public readonly int number;

    StrengthenResultForm(int number) { this.number = number; }

    public static StrengthenResultForm For(bool card, bool preview)
    {
        return new StrengthenResultForm(card ? (preview ? CardPreview : Card) : (preview ? ItemPreview : Item));
    }

    public bool IsCard { get { return number == Card || number == CardPreview; } }

    public bool IsPreview { get { return number == CardPreview || number == ItemPreview; } }

    public bool HidesNotify { get { return number == CardPreview; } }

    // The answer member of the new level: the card answers and the item
    // answers name it apart; the experience member is the same for both.
    public string LevelMember { get { return IsCard ? S.NewLevelMember : S.NewStageMember; } }

    // The two numbers of the answer the screen is handed: the experience
    // after the operation and the new level. False, with both 0, when either
    // is missing or no whole number.
    public bool TryValues(JsonData data, out int experience, out int level)
    {
        experience = PieceRead.ParseOr(PieceRead.Text(data, S.ExpMember), int.MinValue);
        level = PieceRead.ParseOr(PieceRead.Text(data, LevelMember), int.MinValue);
        if (experience != int.MinValue && level != int.MinValue)
            return true;
        experience = level = 0;
        return false;
    }

    // Fills the opened result screen with the checked outcome (taken when
    // the answer came, so the old level and experience are those before the
    // session's copy is updated). A screen without the result component is
    // logged and left alone: nothing is hooked.
    public void Fill(GameObject screen, StrengthenScreen.Outcome o, StrengthenScreen owner)
    {
        StrengthenResult panel = screen != null ? screen.GetComponent<StrengthenResult>() : null;
        if (panel == null)
        {
            DebugConsole.LogTimedAlt(S.NoResultPanelLine + (screen != null ? screen.name : "none"));
            return;
        }
        if (IsCard)
            panel.ShowCardFrom(o.id, o.oldExp, o.newExp, o.oldLevel, o.newLevel);
        else
            panel.ShowEquipmentFrom(o.id, o.oldExp, o.newExp, o.oldLevel, o.newLevel);
        if (!IsPreview)
            return;
        panel.SetMode(true);
        if (owner != null)
        {
            panel.SetActionCallback(owner.Strengthen);
            panel.SetCloseCallback(owner.OnResultClosed);
        }
        if (!HidesNotify)
            return;
        Transform notify = screen.transform.Find(S.NotifyChild);
        if (notify != null)
            notify.gameObject.SetActive(false);
    }
}
