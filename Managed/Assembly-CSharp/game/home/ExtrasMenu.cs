using System.Collections.Generic;
using KorvaEngine;
using S = ProtocolNames.Screens;

// A small menu of three entries shown by the player's data and the
// configuration; its second entry opens only above level 17. A fourth entry,
// always shown, opens the players' ranking list beside the battle modes
// whose player lists it shares its rows with.
public class ExtrasMenu : MonoBehaviour
{
    public const int LockedUpTo = 17;

    public UIWidget entryA;
    public UIWidget entryB;
    public UIWidget entryC;
    // The always-shown ranking entry, laid out after the shown entries.
    public Transform rankingsEntry;

    static ScreenCallback s_FillLocked;

    // Which entries a player and configuration show: A, B, C.
    public static bool[] Shown(PlayerProfile profile, bool serverFlag)
    {
        bool a = profile != null && profile.GetSideDecorationCount() > 0;
        bool b = profile != null && profile.GetSideDecorationGate() > 0 && profile.GetExtraState() == 1;
        return new[] { a, b, serverFlag };
    }

    void Start()
    {
        ScreenStack.Instance().ShowTopOnly(gameObject);
        bool[] shown = Shown(PlayerSession.Profile, GameConfig.Instance.serverFlag);
        if (entryA != null)
            entryA.gameObject.SetActive(shown[0]);
        if (entryC != null)
        {
            entryC.gameObject.SetActive(false);
            if (shown[2])
                entryC.gameObject.SetActive(true);
        }
        if (entryB != null)
            entryB.gameObject.SetActive(shown[1]);
        CloseGaps();
    }

    // The shown entries take the menu's slots from the top in their order,
    // so a hidden entry leaves no hole between the others.
    void CloseGaps()
    {
        List<Transform> entries = new List<Transform>();
        foreach (UIWidget entry in new[] { entryA, entryB, entryC })
            if (entry != null)
                entries.Add(entry.transform);
        if (rankingsEntry != null)
            entries.Add(rankingsEntry);
        List<float> slots = new List<float>();
        foreach (Transform t in entries)
            slots.Add(t.localPosition.y);
        slots.Sort((x, y) => y.CompareTo(x));
        int next = 0;
        foreach (Transform t in entries)
        {
            if (!t.gameObject.activeSelf)
                continue;
            Vector3 p = t.localPosition;
            t.localPosition = new Vector3(p.x, slots[next++], p.z);
        }
    }

    public void OpenFirst() { ScreenStack.Instance().Open(S.ExtrasFirst); }
    public void OpenThird() { ScreenStack.Instance().Open(S.ExtrasThird); }
    public void OpenRankings() { ScreenStack.Instance().Open(ProtocolNames.Battle.RankingListScreenPath); }

    public void OpenLevelLocked()
    {
        if (PlayerProfile.Opens(PlayerSession.Profile, LockedUpTo))
        {
            ScreenStack.Instance().Open(S.ExtrasLockedScreen);
            return;
        }
        if (s_FillLocked == null)
            s_FillLocked = FillLockedNotice;
        ScreenStack.Instance().OpenOverlay(TextTable.MessagePopupPath, s_FillLocked);
    }

    public static void FillLockedNotice(GameObject popup)
    {
        TwoLabelPanel panel = popup != null ? popup.GetComponentInChildren<TwoLabelPanel>() : null;
        if (panel != null)
            panel.SetTexts(ProtocolNames.TextKeys.ExtrasLocked, ProtocolNames.TextKeys.ButtonOk);
    }

    public void OnBack() { ScreenStack.Instance().Back(gameObject); }
}
