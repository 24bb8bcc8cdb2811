using System;
using System.Collections;
using System.Collections.Generic;
using GameJson;
using KorvaEngine;
using T = ProtocolNames.Territory;

// The offer answer's lines without the engine: the state label's key, the
// event log's lines (seven at most) and whether an event stops the polls.
public static class OfferRules
{
    // The state label's key, or null when the state is the zero text (the
    // label is hidden).
    public static string StateKey(string state)
    {
        if (state == null || state == ProtocolNames.Codes.ZeroText)
            return null;
        if (state == ProtocolNames.Codes.Side2 || state == ProtocolNames.Codes.Side3)
            return T.OfferStateKeyA;
        if (state == T.OfferStateText)
            return T.OfferStateKeyB;
        if (state == ProtocolNames.Codes.Side1)
            return T.OfferStateKeyC;
        return T.OfferStateKeyD;
    }

    // The log's lines for up to seven events; stops is set when a K2 event
    // is among them (the polls and the clock stop, the lines go on).
    public static List<string> EventLines(JsonData events, Func<string, string> lookup, out bool stops)
    {
        stops = false;
        List<string> lines = new List<string>();
        int count = events != null && events.IsArray() ? events.Count() : 0;
        for (int i = 0; i < count && i < TerritoryRules.MaxOfferEvents; ++i)
        {
            JsonData e = events.ItemAt(i);
            string kind = TerritoryRules.MemberText(e, T.EventKind) ?? "";
            string first = TerritoryRules.MemberText(e, T.EventFirst) ?? "";
            string second = TerritoryRules.MemberText(e, T.EventSecond) ?? "";
            if (kind == ProtocolNames.Codes.Side1)
                lines.Add((lookup(T.OfferEventKey1) ?? "").Replace(T.OfferPlaceholder1, first));
            else if (kind == ProtocolNames.Codes.Side2)
            {
                lines.Add((lookup(T.OfferEventKey2) ?? "").Replace(T.OfferPlaceholder1, first).Replace(T.OfferPlaceholder2, second));
                stops = true;
            }
            else
                lines.Add(kind);
        }
        return lines;
    }
}

// One card the server offers for a limited time: the card, a countdown, the
// minimum and the player's own amount, a state and the last seven events.
// It polls every 5 s while open and counts down once a second between the
// answers.
public class TimedCardOfferScreen : MonoBehaviour
{
    public const float PollSeconds = 5f;

    public UITextWidget balanceLabel;
    public UITextWidget minimumLabel;
    public UITextWidget cardNameLabel;
    public GameTextLabel extraLabel;
    public GameTextLabel stateLabel;
    public UITextureWidget cardPicture;
    public GameObject extraMarker;
    public Transform starRow;
    public GameObject pickerPrefab;
    public UITextLog eventLog;
    public GameObject countdownObject;
    public GameObject contentRoot;
    public GameObject eventMarker;
    public string detailCardId;
    public string offerCardId;
    public string extraValue;
    public int remainingSeconds = -1;
    public int eventCount;
    public int polls;

    static ScreenCallback s_OverMessage;
    static ScreenCallback s_ShortMessage;

    public void OnScreenOpen(ScreenOptions args)
    {
        if (args != null)
            args.animate = true;
        Begin();
    }

    public void Begin()
    {
        StartCoroutine(CountdownRoutine());
        remainingSeconds = -1;
        StartCoroutine(PollRoutine());
    }

    IEnumerator PollRoutine()
    {
        while (true)
        {
            Refresh();
            yield return new WaitForSeconds(PollSeconds);
        }
    }

    IEnumerator CountdownRoutine()
    {
        yield return new WaitForSeconds(1f);
        while (true)
        {
            UITextWidget clock = countdownObject != null ? countdownObject.GetComponent<UITextWidget>() : null;
            if (remainingSeconds > 0)
            {
                --remainingSeconds;
                if (clock != null)
                    clock.SetText(TerritoryRules.HoursMinutesSeconds(remainingSeconds));
            }
            else if (clock != null)
                clock.SetText(T.OfferClockDone);
            yield return new WaitForSeconds(1f);
        }
    }

    public void Refresh()
    {
        ++polls;
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.Common, 1);
        HttpRequester.Instance().Send(RequestPaths.CardOffer, form, OnOffer);
    }

    public void OnOffer(Response response)
    {
        if (this == null)
            return;
        Debug.LogError(response != null ? response.ToText() : "");
        JsonData data = response != null ? response.GetData() : null;
        JsonData offers = data != null ? data.Find(T.OfferList) : null;
        JsonData record = offers != null && offers.IsArray() && offers.Count() > 0 ? offers.ItemAt(0) : null;
        if (response == null || response.IsEmpty() || !response.IsSuccess() || record == null || !record.IsObject())
        {
            StopAllCoroutines();
            return;
        }
        if (contentRoot != null)
            contentRoot.SetActive(true);
        string key = OfferRules.StateKey(TerritoryRules.MemberText(record, T.OfferState));
        if (stateLabel != null)
        {
            stateLabel.gameObject.SetActive(key != null);
            if (key != null)
            {
                stateLabel.SetTextKey(key);
                if (key == T.OfferStateKeyD)
                    stateLabel.SetExtraArray(new string[] { TerritoryRules.MemberText(record, T.OfferState) });
            }
        }
        JsonData events = record.Find(T.OfferEvents);
        eventCount = events != null && events.IsArray() ? events.Count() : 0;
        if (eventMarker != null)
            eventMarker.SetActive(eventCount > 0);
        bool stops;
        List<string> lines = OfferRules.EventLines(events, k => TextTable.Instance().Get(k), out stops);
        if (eventLog != null)
        {
            eventLog.Clear();
            foreach (string line in lines)
                eventLog.Add(line);
        }
        if (stops)
            StopAllCoroutines();
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (minimumLabel != null)
            minimumLabel.SetText(TerritoryRules.MemberText(record, T.OfferMinimum) ?? "");
        if (balanceLabel != null)
            balanceLabel.SetText(TerritoryRules.MemberText(data, T.OfferPlayerAmount) ?? "");
        extraValue = TerritoryRules.MemberText(record, T.OfferExtra);
        if (extraValue != null && extraValue != ProtocolNames.Codes.ZeroText)
        {
            if (extraLabel != null)
            {
                extraLabel.gameObject.SetActive(true);
                extraLabel.SetExtraArray(new string[] { extraValue });
            }
            if (extraMarker != null)
                extraMarker.SetActive(true);
        }
        detailCardId = TerritoryRules.MemberText(record, T.OfferCard);
        ShowCard(detailCardId);
        offerCardId = detailCardId;
        int remaining;
        if (TerritoryRules.TryInt(TerritoryRules.MemberText(data, T.OfferRemaining), out remaining))
            remainingSeconds = remaining;
    }

    void ShowCard(string id)
    {
        if (id == null)
            return;
        CardInfo card = DataTable.Instance().Find(id);
        if (card != null)
        {
            try
            {
                if (cardNameLabel != null)
                    cardNameLabel.SetText(card.GetName());
                int stars = card.GetGrade();
                if (starRow != null)
                    for (int i = 0; i < starRow.childCount; ++i)
                        starRow.GetChild(i).gameObject.SetActive(i < stars);
            }
            catch (DataRecordError e)
            {
                Debug.LogWarning("TimedCardOfferScreen: " + e.Message);
            }
        }
        AssetLoader.Instance().LoadAsync(IconPath.ForId(id), loaded => {
            if (cardPicture == null)
                return;
            cardPicture.SetTexture(loaded as Texture);
            if (cardPicture.GetTexture() == null)
                DebugConsole.Log(T.OfferNoPicture + id + T.OfferNoPictureEnd);
        });
    }

    public void OfferAmount()
    {
        if (remainingSeconds < 1)
        {
            ScreenStack.Instance().OpenOverlay(TextTable.MessagePopupPath, s_OverMessage ?? (s_OverMessage = Message(T.OfferOverKey)));
            return;
        }
        int balance = TerritoryRules.IntOr(balanceLabel != null ? balanceLabel.Text : null, 0);
        string minimumText = minimumLabel != null ? minimumLabel.Text : "";
        int minimum;
        if (!TerritoryRules.TryInt(minimumText, out minimum) || balance < minimum)
        {
            ScreenStack.Instance().OpenOverlay(TextTable.MessagePopupPath, s_ShortMessage ?? (s_ShortMessage = Message(T.OfferShortKey)));
            return;
        }
        GameObject picker = pickerPrefab != null ? KorvaEngine.Object.Instantiate(pickerPrefab) as GameObject : null;
        if (picker == null)
            return;
        // Inside the offer screen, in front of it: the picker goes with the
        // screen when the player leaves it, instead of staying over the
        // screen beneath and taking its taps.
        picker.transform.parent = transform;
        picker.transform.localPosition = new Vector3(0f, 0f, -50f);
        picker.transform.localScale = Vector3.one;
        AmountPickerPopup popup = picker.GetComponent<AmountPickerPopup>();
        if (popup != null)
            popup.Init(balance, offerCardId, minimumText, this);
    }

    static ScreenCallback Message(string key)
    {
        return popup => {
            TwoLabelPanel panel = popup != null ? popup.GetComponentInChildren<TwoLabelPanel>() : null;
            if (panel != null)
                panel.SetTexts(key, null);
        };
    }

    public void OnBack() { ScreenStack.Instance().Back(gameObject); }

    public void OpenCardDetail() { ScreenOpener.OpenCardDetail(detailCardId, null, null, null); }
}

// Chooses an amount between the offer's minimum and the player's balance
// with a slider and two step buttons, and offers it for the card.
public class AmountPickerPopup : MonoBehaviour
{
    public UITextWidget sentenceLabel;
    public TimedCardOfferScreen owner;
    public UIValueSlider slider;
    public string cardId;
    public string[] arguments = new string[1];
    public int minimum;
    public int maximum;
    public bool sending;

    public void Init(int maximumAmount, string card, string minimumText, TimedCardOfferScreen offerScreen)
    {
        owner = offerScreen;
        cardId = card;
        maximum = maximumAmount;
        minimum = TerritoryRules.IntOr(minimumText, 0);
        arguments[0] = minimumText;
        if (slider != null)
            slider.SetValue(0f);
        arguments[0] = minimumText;
        ShowSentence();
    }

    void ShowSentence()
    {
        if (sentenceLabel != null)
            sentenceLabel.SetText(TextFormat.Fill(TextTable.Instance().Get(T.PickerSentenceKey) ?? "", arguments));
    }

    public void OnSliderChanged()
    {
        if (slider == null)
            return;
        arguments[0] = TerritoryRules.Decimal(TerritoryRules.PickerAmount(minimum, maximum, slider.GetValue()));
        ShowSentence();
    }

    public void StepUp() { Step(0.01f); }

    public void StepDown() { Step(-0.01f); }

    void Step(float by)
    {
        if (slider != null)
            slider.SetValue((float)((double)slider.GetValue() + (double)by));
    }

    // One offer at a time: a second tap while the first is on its way sends
    // nothing; a refused answer lets the player try again.
    public void Confirm()
    {
        if (sending)
            return;
        sending = true;
        MultipartForm form = new MultipartForm();
        form.AddField(T.OfferCard, cardId ?? "");
        form.AddField(T.PickerAmount, arguments[0] ?? "");
        form.AddField(T.PickerFlag, 1);
        form.AddField(ProtocolNames.Fields.Common, 1);
        HttpRequester.Instance().Send(ProtocolNames.Paths.AmountConfirm, form, OnConfirmed);
    }

    public void OnConfirmed(Response response)
    {
        if (this == null)
            return;
        sending = false;
        if (response == null || !response.IsSuccess())
            return;
        KorvaEngine.Object.Destroy(gameObject);
        if (owner != null)
            owner.Refresh();
    }

    public void Cancel() { KorvaEngine.Object.Destroy(gameObject); }
}
