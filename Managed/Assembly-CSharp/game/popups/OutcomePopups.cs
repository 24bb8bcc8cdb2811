using System.Globalization;
using KorvaEngine;

// The outcome of an action: a win or loss picture, numbers, a grade, a tip,
// a hint and a count. Each setter shows its own section of the popup and
// hides the others, so the setter called last decides what is seen.
public class OutcomePopupBase : PopupBase
{
    public const string WinImage = ProtocolNames.Popups.OutcomeWinImage;
    public const string LossImage = ProtocolNames.Popups.OutcomeLossImage;
    public const string TopGradeImage = ProtocolNames.Popups.OutcomeTopGradeImage;
    public const string TipPrefix = ProtocolNames.TextKeys.OutcomeTip;
    public const string TipSeparator = ProtocolNames.Popups.OutcomeTipSeparator;
    public const string TipSeparatorRtl = ProtocolNames.Popups.OutcomeCountSeparatorRtl;
    public const string HintKeyOwn = ProtocolNames.TextKeys.OutcomeHintOwn;
    public const string HintKeyOther = ProtocolNames.TextKeys.OutcomeHintOther;
    public const string CountKey = ProtocolNames.TextKeys.OutcomeCount;
    public const string CountSeparator = ProtocolNames.Popups.OutcomeCountSeparator;
    public const string CountSeparatorRtl = ProtocolNames.Popups.OutcomeCountSeparatorRtl;
    public const int TipCount = 37;

    public UIImageWidget outcomeImage;
    public UIWidget picture;
    public UITextWidget firstNumberLabel;
    public UITextWidget thirdNumberLabel;
    public UITextWidget secondNumberLabel;
    public UITextWidget textLabelA;
    public UITextWidget textLabelB;
    public UITextWidget textLabelC;
    public GameTextLabel tipLabel;
    public GameObject sectionA;
    public GameObject sectionB;
    public GameObject sectionC;
    public GameObject sectionD;
    public GameObject sectionE;
    public UIImageWidget gradeImage;
    public UITextWidget gradeFirstLabel;
    public UITextWidget gradeSecondLabel;

    // The full popup has the right-to-left text forms and the detail block.
    protected virtual bool IsFull { get { return false; } }

    protected static void Show(GameObject section, bool shown)
    {
        if (section != null)
            section.SetActive(shown);
    }

    protected static string Text(int n) { return n.ToString(CultureInfo.InvariantCulture); }

    protected void ShowOutcomeImage(bool win, Texture winTexture, Texture lossTexture)
    {
        outcomeImage.SetImageName(win ? WinImage : LossImage);
        if (picture != null)
            picture.SetTexture(win ? winTexture : lossTexture);
    }

    public void SetTexts(string a, string b, string c)
    {
        Show(sectionD, false);
        Show(sectionE, false);
        Show(sectionB, false);
        Show(sectionA, false);
        Show(sectionC, true);
        textLabelA.SetText(b);
        textLabelB.SetText(a);
        textLabelC.SetText(c);
    }

    public virtual void ShowFirstNumber(int n)
    {
        Show(sectionA, true);
        Show(sectionE, false);
        firstNumberLabel.SetText(Text(n));
    }

    public virtual void ShowThirdNumber(int n)
    {
        Show(sectionA, true);
        Show(sectionE, false);
        thirdNumberLabel.SetText(Text(n));
    }

    public virtual void ShowSecondNumber(int n)
    {
        Show(sectionB, true);
        Show(sectionA, false);
        Show(sectionE, false);
        Show(sectionC, false);
        Show(sectionD, false);
        secondNumberLabel.SetText(Text(n));
    }

    // The grade image is shown from grade 2; the top grades share one image.
    public void ShowGrade(int first, int grade, int second)
    {
        Show(sectionD, true);
        Show(sectionB, false);
        Show(sectionA, false);
        Show(sectionC, false);
        Show(sectionE, false);
        gradeFirstLabel.SetText(Text(first));
        gradeSecondLabel.SetText(Text(second));
        bool graded = grade > 1;
        Show(gradeImage.gameObject, graded);
        Show(gradeSecondLabel.gameObject, graded);
        ShowGradeExtra(graded);
        if (graded)
            gradeImage.SetImageName(UsesTopGradeImage(grade) ? TopGradeImage : Text(grade));
        DebugConsole.Log(ProtocolNames.Popups.OutcomeGradeLog + grade);
    }

    protected virtual bool UsesTopGradeImage(int grade) { return grade == 5; }

    protected virtual void ShowGradeExtra(bool shown) { }

    // A tip by number; the none marker draws one of the numbered tips.
    public void ShowTip(string tipId)
    {
        if (tipId == ProtocolNames.Codes.NoneMarker)
            tipId = Text(Random.Range(1, TipCount + 1));
        Debug.Log(ProtocolNames.Popups.OutcomeTipLog + tipId);
        tipLabel.SetTextKey("");
        // The right-to-left form is put together in display order, so its
        // separator is the colon-and-space turned round: the colon stays on
        // the tip word, the space before the tip, as the paragraph shaped
        // whole would show them.
        if (IsFull && RightToLeft())
            tipLabel.SetText(PopupText.Shape(PopupText.Lookup(TipPrefix + tipId), 99) + TipSeparatorRtl +
                             PopupText.Shape(PopupText.Lookup(TipPrefix), 99));
        else
            tipLabel.SetText(PopupText.Lookup(TipPrefix) + TipSeparator + PopupText.Lookup(TipPrefix + tipId));
    }

    public void ShowHint(string name, bool own)
    {
        string key = own ? HintKeyOwn : HintKeyOther;
        if (IsFull && RightToLeft())
        {
            tipLabel.SetTextKey("");
            tipLabel.SetText(TextFormat.Fill(PopupText.Shape(PopupText.Lookup(key), 0),
                                             new object[] { PopupText.Shape(name, 0) }));
            return;
        }
        tipLabel.SetTextKey(key);
        tipLabel.SetExtraArray(new string[] { name });
    }

    public void ShowCount(int n)
    {
        tipLabel.SetTextKey("");
        if (IsFull && RightToLeft())
            tipLabel.SetText(Text(n) + CountSeparatorRtl + PopupText.Shape(PopupText.Lookup(CountKey), 99));
        else
            tipLabel.SetText(PopupText.Lookup(CountKey) + CountSeparator + Text(n));
    }
}

public class ResultPopup : OutcomePopupBase
{
    // The lineup screen and the screen shortcut's screen.
    public const string FirstScreen = ProtocolNames.Cards.LineupScreenPath;
    public const string SecondScreen = ProtocolNames.Cards.ShortcutScreen;
    public const int LowLevel = 7;

    public GameTextLabel detailArgOne;
    public GameTextLabel detailArgTwo;
    public UITextWidget detailText;
    public Texture winTexture;
    public Texture lossTexture;
    public GameObject furtherA;
    public GameObject furtherB;

    protected override bool IsFull { get { return true; } }

    // A loss shows the two further objects, the first only from level 7 on.
    public void SetOutcome(bool win)
    {
        Show(furtherA, !win);
        Show(furtherB, !win);
        ShowOutcomeImage(win, winTexture, lossTexture);
        if (!win && PopupRecords.PlayerLevel() < LowLevel)
            Show(furtherA, false);
        Show(sectionE, false);
        Show(sectionD, false);
        outcomeImage.SnapToPixels();
    }

    protected override bool UsesTopGradeImage(int grade) { return grade >= 5; }

    public void ShowDetails(string text, string argOne, string argTwo)
    {
        Show(sectionD, false);
        Show(sectionB, false);
        Show(sectionA, false);
        Show(sectionC, false);
        Show(sectionE, true);
        detailText.SetText(text);
        detailArgOne.SetExtraArray(new string[] { argOne });
        bool second = argTwo != ProtocolNames.Codes.NoneMarker;
        Show(detailArgTwo.gameObject, second);
        if (second)
            detailArgTwo.SetExtraArray(new string[] { argTwo });
    }

    public void OnClose()
    {
        CloseWith(1);
        PopupRecords.ClearPendingResult();
    }

    public void OnGoFirst()
    {
        OnClose();
        ScreenStack.Instance().Open(FirstScreen);
    }

    public void OnGoSecond()
    {
        OnClose();
        ScreenStack.Instance().Open(SecondScreen);
    }
}

public class ResultPopupLite : OutcomePopupBase
{
    public Texture winTexture;
    public Texture lossTexture;
    public GameObject gradeExtra;

    public void SetOutcome(bool win)
    {
        ShowOutcomeImage(win, winTexture, lossTexture);
        Show(sectionD, false);
        outcomeImage.SnapToPixels();
    }

    // The number setters of the small popup only write their label, except
    // that the second hides the grade section.
    public override void ShowFirstNumber(int n) { firstNumberLabel.SetText(Text(n)); }

    public override void ShowThirdNumber(int n) { thirdNumberLabel.SetText(Text(n)); }

    public override void ShowSecondNumber(int n)
    {
        Show(sectionD, false);
        secondNumberLabel.SetText(Text(n));
    }

    protected override void ShowGradeExtra(bool shown) { Show(gradeExtra, shown); }

    public void OnClose() { CloseWith(1); }
}
