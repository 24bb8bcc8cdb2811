using KorvaEngine;
using C = ProtocolNames.Cards;

// One card template at a glance: its name, the first values of its two stat
// tables, its cost, stars, a frame by type, a number the caller gives and
// its picture.
public class CardSummaryPanel : MonoBehaviour
{
    public UIImageWidget typeFrame;
    public UIWidget picture;
    public UITextWidget secondArrayLabel;
    public UITextWidget firstArrayLabel;
    public UITextWidget nameLabel;
    public UITextWidget numberLabel;
    public ObjectList stars;
    public UITextWidget givenLabel;
    public string cardId;

    static readonly string[] s_Frames = { C.SummaryFrame1, C.SummaryFrame2, C.SummaryFrame3, C.SummaryFrame4 };

    static void Set(UITextWidget label, string text)
    {
        if (label != null)
            label.SetText(text);
    }

    // A card whose stat tables are empty shows no stat values (with a log
    // line) instead of failing the panel.
    public void Show(CardFace card, int number)
    {
        if (card == null)
        {
            CardLog.Warn(C.NoTemplate + "none");
            return;
        }
        cardId = card.id;
        Set(nameLabel, card.name);
        int first, second;
        bool hasFirst = CardFace.TryStat(card.statsA, 0, out first), hasSecond = CardFace.TryStat(card.statsB, 0, out second);
        if (!hasFirst || !hasSecond)
            CardLog.Warn(C.LevelOutsideTable + card.id + " 0");
        Set(secondArrayLabel, hasSecond ? ScreenSteps.Decimal(second) : "");
        Set(firstArrayLabel, hasFirst ? ScreenSteps.Decimal(first) : "");
        if (stars != null)
            stars.ShowFirst(card.stars);
        Set(numberLabel, ScreenSteps.Decimal(card.cost));
        SetTypeFrame(AlbumRecord.Kind(card.type));
        Set(givenLabel, ScreenSteps.Decimal(number));
        PictureLoad.Icon(picture, cardId);
    }

    public void SetTypeFrame(int type)
    {
        if (type >= 1 && type <= 4 && typeFrame != null)
            typeFrame.SetImageName(s_Frames[type - 1]);
    }

    public void LogNumber(int n) { DebugConsole.Log(C.SummaryLog + n); }
}
