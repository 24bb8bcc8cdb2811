using KorvaEngine;
using S = ProtocolNames.Strengthen;

// The small menu of card and equipment functions: strengthen for cards or
// items, two further screens, the materials offered for a card's progress,
// and one screen open from player level 45 on; below that a notice names the
// requirement.
public class CardMenu : MonoBehaviour
{
    public const int GatedLevel = 45;
    public const int GuideEvent = 9;

    public Component panel;

    void Start() { PieceRead.Show(panel, true); }

    public void OnScreenShown(ScreenOptions options) { GameFlow.Instance().RunStep(GuideEvent); }

    public void OnScreenOpen(ScreenOptions options) { OnScreenShown(options); }

    public void OnCardStrengthenClick()
    {
        ScreenStack.Instance().OpenWithCallback(S.StrengthenScreenPath, OnStrengthenOpenedForCards);
    }

    public void OnEquipmentStrengthenClick()
    {
        ScreenStack.Instance().OpenWithCallback(S.StrengthenScreenPath, OnStrengthenOpenedForEquipment);
    }

    public void OnStrengthenOpenedForCards(GameObject screen) { ShowKind(screen, false); }

    public void OnStrengthenOpenedForEquipment(GameObject screen) { ShowKind(screen, true); }

    static void ShowKind(GameObject screen, bool equipment)
    {
        StrengthenScreen strengthen = screen != null ? screen.GetComponent<StrengthenScreen>() : null;
        if (strengthen != null)
            strengthen.ShowKind(equipment);
    }

    public void OnFirstLinkClick() { ScreenStack.Instance().Open(S.SellScreenPath); }

    public void OnSecondLinkClick() { ScreenStack.Instance().Open(S.AdvanceScreenPath); }

    // The material screen, which nothing else opens: the card functions'
    // menu is where a player looks for the materials of a card's progress.
    public void OnMaterialLinkClick() { ScreenStack.Instance().Open(ProtocolNames.Cards.MaterialScreenPath); }

    static int PlayerLevel()
    {
        PlayerSession session = PlayerSession.Instance();
        PlayerData player = session != null ? session.GetPlayer() : null;
        return player != null ? player.GetLevel() : 0;
    }

    internal static bool GateOpen(int level) { return level >= GatedLevel; }

    public void OnGatedLinkClick()
    {
        if (GateOpen(PlayerLevel()))
            ScreenStack.Instance().Open(S.GatedScreenPath);
        else
            ScreenStack.Instance().OpenOverlay(S.NoticeScreen, OnLevelNoticeOpened);
    }

    public void OnLevelNoticeOpened(GameObject popup)
    {
        TwoLabelPanel notice = popup != null ? popup.GetComponent<TwoLabelPanel>() : null;
        if (notice != null)
            notice.SetTexts(S.LevelGateKey, S.NoticeSecondKey);
    }

    public void OnBackClick() { ScreenStack.Instance().Back(gameObject); }
}
