using KorvaEngine;

// Told how the item detail popup closed: the shown item's id and the action
// code (3, 0 or 1 for its three action buttons, 2 for a plain close).
public delegate void ItemActionCallback(string itemId, int code);

// The detail popup of one card or gear item: it shows one of its two panels
// and reports which of its action buttons was pressed.
public class ItemInfoPopup : PopupBase
{
    public const int BadgeLevel = 30;
    public const int FlipEvent = 41;

    public CardInfoPanel cardPanel;
    public GearInfoPanel gearPanel;
    public string itemId;
    public string secondId;
    public GameTextLabel titleLabel;
    public Component buttonB;
    public Component buttonA;
    public Component badge;
    public Component extraObjectA;
    public Component extraObjectB;
    public Component marker;
    public ItemActionCallback onAction;
    public UITweener flipTween;
    // The touch area over the card's name that opens its record: shown only
    // while the card panel shows a card of the card table, as a gear item
    // or a shop's goods have no record to open.
    public Component recordTap;
    public bool hasSecond;
    public bool single = true;
    public bool showBadge;
    bool markerShown;

    void Start() { Init(); }

    // A tap on the card's name shows the card's record panel: the card's
    // name and key from the card table. It is revealed once this popup
    // closes, as popups show one at a time.
    public void ShowRecord()
    {
        CardInfo info = ShownRecord();
        if (info == null)
        {
            PopupLog.Warn(ProtocolNames.Dialogs.NoRecordLine + (itemId ?? ""));
            return;
        }
        ScreenStack.Instance().OpenOverlay(ProtocolNames.Dialogs.RecordPanelPath, ScreenOpenCallbacks.RecordPanel(info));
    }

    public void Init()
    {
        if (titleLabel != null)
            titleLabel.SetTextKey(ProtocolNames.Cards.PopupTitleKey);
        ViewParts.Show(extraObjectA, false);
        ViewParts.Show(extraObjectB, false);
        // The start runs after the opener has filled the popup: a marker the
        // opener asked for stays shown, any other is hidden.
        ViewParts.Show(marker, markerShown);
    }

    static void SetButton(Component button, string image)
    {
        if (button == null)
            return;
        if (string.IsNullOrEmpty(image))
        {
            button.gameObject.SetActive(false);
            return;
        }
        UIImageWidget widget = button.GetComponentInChildren<UIImageWidget>();
        if (widget != null)
            widget.SetImageName(image);
    }

    public void SetButtons(string imageA, string imageB, ItemActionCallback onAction)
    {
        SetButton(buttonA, imageA);
        SetButton(buttonB, imageB);
        this.onAction = onAction;
    }

    void ShowPanels(bool card, bool gear)
    {
        ViewParts.Show(cardPanel, card);
        ViewParts.Show(gearPanel, gear);
        ViewParts.Show(recordTap, card && ShownRecord() != null);
    }

    // The card table's record of the card the card panel shows, or none.
    CardInfo ShownRecord()
    {
        string key = cardPanel != null ? cardPanel.shownKey : null;
        return key != null ? DataTable.Instance().Find(key) : null;
    }

    void HideFlipAndBadge()
    {
        ViewParts.Show(flipTween, false);
        ViewParts.Show(badge, false);
    }

    public void ShowCard(string id, int level, int exp, bool flag)
    {
        itemId = id;
        markerShown = false;
        ViewParts.Show(marker, false);
        if (cardPanel != null)
        {
            cardPanel.ShowCard(id, level, exp);
            cardPanel.ShowProgress(flag);
        }
        ShowPanels(true, false);
        HideFlipAndBadge();
    }

    public void ShowCardFull(string id, int level, int exp, bool flag, int evolution, int extraSkill, int extraCount)
    {
        itemId = id;
        markerShown = false;
        ViewParts.Show(marker, false);
        if (cardPanel != null)
        {
            cardPanel.ShowCardFull(id, level, exp, evolution, extraSkill, extraCount);
            cardPanel.ShowProgress(flag);
        }
        ShowPanels(true, false);
        HideFlipAndBadge();
    }

    public void ShowCardMarked(string id, int level, int exp, bool flag, bool showMarker)
    {
        DebugConsole.Log(ProtocolNames.Cards.MarkedLine + showMarker);
        ShowCard(id, level, exp, flag);
        markerShown = showMarker;
        ViewParts.Show(marker, showMarker);
    }

    public void ShowGear(string id, int level, int exp, bool flag)
    {
        itemId = id;
        if (gearPanel != null)
        {
            gearPanel.Show(id, level, exp);
            gearPanel.ShowProgress(flag);
        }
        ShowPanels(false, true);
        HideFlipAndBadge();
    }

    public void ShowOwnedCard(string id)
    {
        CardData owned = OwnedItems.LineupCardFirst(id);
        if (owned == null)
        {
            ShowPanels(false, false);
            return;
        }
        itemId = id;
        if (cardPanel != null)
            cardPanel.ShowCardFull(owned.GetTemplateId(), OwnedItems.Level(owned), OwnedItems.GetExp(owned), OwnedItems.GetEvolution(owned),
                                   OwnedItems.GetExtraSkill(owned), OwnedItems.GetExtraCount(owned));
        ShowPanels(true, false);
        HideFlipAndBadge();
    }

    public void ShowOwnedGear(string id)
    {
        ItemData owned = OwnedItems.LineupGearFirst(id);
        if (owned == null)
        {
            ShowPanels(false, false);
            return;
        }
        itemId = id;
        if (gearPanel != null)
            gearPanel.Show(owned.GetTemplateId(), OwnedItems.GearLevel(owned), OwnedItems.GetExp(owned));
        ShowPanels(false, true);
        HideFlipAndBadge();
    }

    public void ShowItemText(string text) { ShowItemText(text, false); }

    // Opened as the card screen of a chat card link: the argument is the
    // linked card's template key (the chat line checked it against the card
    // table), shown as a template.
    public void OnLinkArgument(string key) { ShowItemText(key); }

    public void ShowItemText(string text, bool showBadge)
    {
        this.showBadge = showBadge;
        if (showBadge && PlayerLevel() >= BadgeLevel && badge != null)
        {
            string name = ProtocolNames.Cards.BadgeImage;
            if (GameConfig.GetLocale() == ProtocolNames.Cards.BadgeLocale)
                name += GameConfig.GetLocale();
            UIImageWidget image = badge.GetComponentInChildren<UIImageWidget>();
            if (image != null)
                image.SetImageName(name);
            badge.gameObject.SetActive(true);
        }
        string shown = text ?? "";
        int at = shown.IndexOf('_');
        if (at <= 0)
        {
            single = true;
            secondId = shown;
        }
        else
        {
            hasSecond = true;
            single = false;
            secondId = shown.Substring(at + 1);
            shown = shown.Substring(0, at);
        }
        if (cardPanel != null)
            cardPanel.ShowCard(shown, 0, 0);
        ShowPanels(true, false);
    }

    static int PlayerLevel()
    {
        PlayerSession session = PlayerSession.Instance();
        PlayerData player = session != null ? session.GetPlayer() : null;
        if (player == null)
            return 0;
        try
        {
            return player.GetLevel();
        }
        catch (System.FormatException)
        {
            return 0;
        }
    }

    void Action(int code)
    {
        if (onAction != null)
            onAction(itemId, code);
    }

    void Result(int code)
    {
        if (choiceCallback != null)
            choiceCallback(code);
    }

    void CloseOverlay() { ScreenStack.Instance().ClosePopup(gameObject); }

    public void OnButtonA()
    {
        CloseOverlay();
        Action(3);
        Result(2);
    }

    public void OnButtonB()
    {
        CloseOverlay();
        Action(0);
        Result(2);
    }

    public void OnButtonC()
    {
        CloseOverlay();
        Action(1);
        Result(3);
    }

    public void OnFlip()
    {
        if (single)
        {
            CloseOverlay();
            GameFlow.Instance().RunStep(FlipEvent);
            Action(2);
            Result(4);
            return;
        }
        // A popup without the turning tween turns to the second item at once
        // instead of staying on the first for good.
        if (flipTween == null)
        {
            OnFlipHalf();
            return;
        }
        flipTween.gameObject.SetActive(true);
        flipTween.finishReceiver = gameObject;
        flipTween.finishMessage = ProtocolNames.Cards.FlipHalfMethod;
        flipTween.Run(true);
    }

    public void OnFlipHalf()
    {
        if (hasSecond)
        {
            // The second item is shown once; the next flip closes.
            hasSecond = false;
            ShowItemText(secondId, showBadge);
            if (flipTween != null)
            {
                flipTween.finishMessage = null;
                flipTween.Run(false);
            }
            return;
        }
        CloseOverlay();
        Action(2);
        Result(4);
    }

    // The answers to the card mark and unmark requests sent for the shown
    // card: the wait comes down; on success the two mark buttons (the extra
    // objects) go away, the session's marked cards gain or lose the card and
    // the caller hears of the change (the zero text and 0). A refused answer
    // changes nothing.
    public void OnMarkAnswer(Response answer) { MarkAnswered(answer, true); }

    public void OnUnmarkAnswer(Response answer) { MarkAnswered(answer, false); }

    void MarkAnswered(Response answer, bool marked)
    {
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (!Response.Succeeded(answer))
        {
            CardLog.Warn(ProtocolNames.Cards.MarkRefused + (itemId ?? ""));
            return;
        }
        // Only a shown owned card can carry a mark; a popup that shows none
        // (a template, a pair or nothing found) leaves the set alone.
        PlayerSession session = PlayerSession.Instance();
        if (string.IsNullOrEmpty(itemId) || OwnedItems.LineupCardFirst(itemId) == null || session == null)
        {
            CardLog.Warn(ProtocolNames.Cards.MarkNoCard + (itemId ?? ""));
            return;
        }
        ViewParts.Show(extraObjectA, false);
        ViewParts.Show(extraObjectB, false);
        session.SetCardMarked(itemId, marked);
        if (onAction != null)
            onAction(ProtocolNames.Codes.ZeroText, 0);
    }

    public override void Close(bool flag)
    {
        CloseOverlay();
        Action(2);
        Result(0);
        choiceCallback = null;
    }
}

// The openers of the item detail popup: each loads the popup and, once it
// exists, sets its buttons and then one content mode; and the opener of the
// card shop's reward notice.
public static class ScreenOpener
{
    public const string PopupPath = ProtocolNames.Cards.ItemPopupPath;
    public const int Depth = -1300;

    static void Configure(GameObject popup, string imageA, string imageB, ItemActionCallback onAction, System.Action<ItemInfoPopup> mode)
    {
        ItemInfoPopup info = popup != null ? popup.GetComponentInChildren<ItemInfoPopup>() : null;
        if (info == null)
        {
            // A missing prefab or one without the popup component opens nothing.
            CardLog.Warn(ProtocolNames.Cards.NoItemPopup + PopupPath);
            return;
        }
        info.SetButtons(imageA, imageB, onAction);
        mode(info);
    }

    static void Overlay(string imageA, string imageB, ItemActionCallback onAction, System.Action<ItemInfoPopup> mode)
    {
        ScreenStack.Instance().OpenOverlay(PopupPath, popup => Configure(popup, imageA, imageB, onAction, mode));
    }

    static void AtDepth(string imageA, string imageB, ItemActionCallback onAction, System.Action<ItemInfoPopup> mode)
    {
        ScreenStack.Instance().OpenAtDepth(PopupPath, Depth, popup => Configure(popup, imageA, imageB, onAction, mode));
    }

    public static void OpenCardDetailAlt(string id, string imageA, string imageB, object unused, ItemActionCallback onAction)
    {
        OpenCardDetail(id, imageA, imageB, onAction);
    }

    public static void OpenCardDetail(string id, string imageA, string imageB, ItemActionCallback onAction)
    {
        Overlay(imageA, imageB, onAction, p => p.ShowOwnedCard(id));
    }

    public static void OpenGearDetail(string id, string imageA, string imageB, ItemActionCallback onAction)
    {
        Overlay(imageA, imageB, onAction, p => p.ShowOwnedGear(id));
    }

    public static void OpenWithExtra(string id, string imageA, string imageB, ItemActionCallback onAction, bool flag, bool showMarker)
    {
        OpenWithExtraArgs(id, 0, 0, imageA, imageB, onAction, flag, showMarker);
    }

    public static void OpenWithExtraArgs(string id, int level, int exp, string imageA, string imageB, ItemActionCallback onAction, bool flag,
                                         bool showMarker)
    {
        AtDepth(imageA, imageB, onAction, p => p.ShowCardMarked(id, level, exp, flag, showMarker));
    }

    public static void Open(string id, string imageA, string imageB, ItemActionCallback onAction, bool flag)
    {
        OpenWithArgs(id, 0, 0, imageA, imageB, onAction, flag);
    }

    public static void OpenWithArgs(string id, int level, int exp, string imageA, string imageB, ItemActionCallback onAction, bool flag)
    {
        AtDepth(imageA, imageB, onAction, p => p.ShowCard(id, level, exp, flag));
    }

    public static void OpenWithMoreArgs(string id, int level, int exp, int evolution, int extraSkill, int extraCount, string imageA,
                                        string imageB, ItemActionCallback onAction, bool flag)
    {
        AtDepth(imageA, imageB, onAction, p => p.ShowCardFull(id, level, exp, flag, evolution, extraSkill, extraCount));
    }

    public static void OpenVariant(string id, string imageA, string imageB, ItemActionCallback onAction, bool flag)
    {
        OpenVariantWithArgs(id, 0, 0, imageA, imageB, onAction, flag);
    }

    public static void OpenVariantWithArgs(string id, int level, int exp, string imageA, string imageB, ItemActionCallback onAction, bool flag)
    {
        AtDepth(imageA, imageB, onAction, p => p.ShowGear(id, level, exp, flag));
    }

    // The reward notice stands in front of the other notices (at -1200).
    public const int RewardNoticeDepth = -1300;

    // The reward notice of the cards a purchase gave; its close reports the
    // pressed button.
    public static void OpenRewardNotice(string rewardText, CardShopDialogs.NoticeClosed closed)
    {
        ScreenStack.Instance().OpenAtDepth(ProtocolNames.Shops.RewardNoticePath, RewardNoticeDepth, popup => {
            RewardPopup notice = popup != null ? popup.GetComponentInChildren<RewardPopup>() : null;
            if (notice == null)
            {
                closed(null, 0);
                return;
            }
            notice.Show(ProtocolNames.Shops.RewardNoticeTitle, ProtocolNames.Shops.RewardNoticeLine, CardShopDialogs.CardIds(rewardText));
            notice.SetResultCallback(n => closed(notice, n));
        });
    }

    public static void OpenPair(string text, ItemActionCallback onAction) { OpenPairWithFlag(text, false, onAction); }

    public static void OpenPairWithFlag(string text, bool showBadge, ItemActionCallback onAction)
    {
        AtDepth(null, null, onAction, p => p.ShowItemText(text, showBadge));
    }
}
