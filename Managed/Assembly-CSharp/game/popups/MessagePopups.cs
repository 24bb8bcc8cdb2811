using System.Globalization;
using KorvaEngine;

// Texts the popups shape for the right-to-left locale.
public static class PopupText
{
    public static string Shape(string text, int lineLength)
    {
        return RtlShaper.Shape(text ?? "", true, false, false, lineLength);
    }

    public static string Lookup(string key) { return TextTable.Instance().Get(key) ?? ""; }
}

// A popup of one localised message and up to three buttons.
public class LabelHolder : PopupBase
{
    public GameTextLabel label;

    public void SetTextAndArray(string key, string[] arguments)
    {
        label.SetTextKey(key);
        if (arguments != null)
            label.SetExtraArray(arguments);
    }

    public void SetTextKey(string key) { SetTextAndArray(key, null); }

    // The message's arguments, shaped first in the right-to-left locale.
    public void SetArgs(string[] arguments)
    {
        TextTable.ShapeAll(arguments);
        label.SetExtraArray(arguments);
    }

    public void OnButton0() { CloseWith(0); }

    public void OnButton1() { CloseWith(1); }

    public void OnButton2() { CloseWith(2); }
}

// A yes/no confirmation; with PrepareCode it also asks the player to type a
// four-digit number first, and only the right number confirms.
public class ConfirmPopup : PopupBase
{
    public const string ErrorPopupPath = ProtocolNames.Popups.CodeErrorPopup;
    public const string PromptKey = ProtocolNames.TextKeys.CodePrompt;
    public const string ErrorFirstKey = ProtocolNames.TextKeys.CodeWrong;
    public const string ErrorSecondKey = ProtocolNames.TextKeys.ButtonOk;

    public GameObject labelObject;
    public GameTextLabel label;
    public UITextEntry numberInput;
    public int expectedNumber;

    static ScreenCallback errorOpened;

    public void SetTextKey(string key)
    {
        label = LabelOf(labelObject);
        label.SetTextKey(key);
    }

    public void SetTextArray(string[] arguments)
    {
        if (RightToLeft() && arguments != null)
            for (int i = 0; i < arguments.Length; ++i)
                arguments[i] = PopupText.Shape(arguments[i], 0);
        label.SetExtraArray(arguments);
    }

    public void PrepareCode()
    {
        if (numberInput != null)
            numberInput.SetText("");
        string prompt = PopupText.Lookup(PromptKey);
        expectedNumber = Random.Range(1000, 9999);
        // The prompt replaces the question's key: a label that starts after
        // this (the popup opened this frame) would otherwise show the key's
        // text again, and the number to type would never be seen.
        label.SetTextKey("");
        label.SetExtraArray(new string[0]);
        label.SetText(prompt + expectedNumber.ToString(CultureInfo.InvariantCulture));
    }

    public void OnCancel() { CloseWith(0); }

    public void OnConfirm()
    {
        if (expectedNumber != 0 && !TypedNumberMatches())
        {
            expectedNumber = 0;
            ScreenStack.Instance().ClosePopup(gameObject);
            if (errorOpened == null)
                errorOpened = popup => {
                    TwoLabelPanel panel = popup != null ? popup.GetComponent<TwoLabelPanel>() : null;
                    if (panel != null)
                        panel.SetTexts(ErrorFirstKey, ErrorSecondKey);
                };
            ScreenStack.Instance().OpenOverlay(ErrorPopupPath, errorOpened);
            return;
        }
        CloseWith(1);
    }

    // A typed text that is no decimal number counts as a wrong number: the
    // confirmation is refused the same way instead of raising out of the
    // button's handler.
    bool TypedNumberMatches()
    {
        string typed = numberInput != null ? numberInput.GetText() : "";
        int number;
        if (!int.TryParse(typed, NumberStyles.Integer, CultureInfo.InvariantCulture, out number))
        {
            PopupLog.Warn(ProtocolNames.Popups.CodeNotNumber + typed.Length);
            return false;
        }
        return number == expectedNumber;
    }
}

// The game's common message popup: a localised message (first label) and a
// second line such as the acknowledgement.
public class TwoLabelPanel : PopupBase
{
    public GameObject secondLabelObject;
    public GameObject firstLabelObject;

    // The screen stack's close message (the back key while this popup asks
    // whether to leave the game): closes it as a no, so that its callback
    // learns of it (a fight paused under the question goes on).
    public void OnClose() { Close(false); }

    public void SetTexts(string firstKey, string secondKey)
    {
        GameTextLabel first = LabelOf(firstLabelObject);
        if (first != null)
            first.SetTextKey(firstKey);
        GameTextLabel second = LabelOf(secondLabelObject);
        if (second != null)
            second.SetTextKey(secondKey);
    }

    public void SetFirstArray(string[] arguments)
    {
        TextTable.ShapeAll(arguments);
        GameTextLabel first = LabelOf(firstLabelObject);
        if (first == null)
            return;
        if (RightToLeft())
            first.SetLineWidth(0);
        first.SetExtraArray(arguments);
    }

    // The messages an overlay opened by a message is filled by (the maze
    // stage's entry offer and its attempt): the message's key, then its
    // arguments, both for the first label. Without them the popup kept its
    // default text.
    public void SetTextKey(string key)
    {
        GameTextLabel first = LabelOf(firstLabelObject);
        if (first != null)
            first.SetTextKey(key);
    }

    public void SetArgs(string[] arguments) { SetFirstArray(arguments); }

    public void SetFirstText(string text)
    {
        GameTextLabel first = LabelOf(firstLabelObject);
        if (first != null)
            first.SetText(text);
    }

    // A text of its own in place of the message's key: the key is cleared
    // first, as a keyed label shows its key's text again when it starts.
    public void SetMessage(string text)
    {
        GameTextLabel first = LabelOf(firstLabelObject);
        if (first == null)
            return;
        first.SetTextKey("");
        first.SetText(text);
    }

    public void OnConfirm() { CloseWith(1); }
}

// A yes/no question.
public class ChoicePopup : PopupBase
{
    public GameTextLabel label;

    public void SetTextAndArray(string key, string[] arguments)
    {
        label.SetTextKey(key);
        if (arguments != null)
            label.SetExtraArray(arguments);
    }

    public void SetTextKey(string key) { SetTextAndArray(key, null); }

    public void OnNo() { CloseWith(0); }

    public void OnYes() { CloseWith(1); }
}

// Two localised lines over a row of reward icons, one per item id.
public class RewardPopup : PopupBase
{
    public GameObject secondLabelObject;
    public GameObject firstLabelObject;
    public GameObject unusedA;
    public GameObject unusedB;
    public GameObject unusedC;
    public Component iconContainer;
    public GameObject iconTemplate;

    public void Show(string firstKey, string secondKey, string[] itemIds)
    {
        GameTextLabel first = LabelOf(firstLabelObject);
        if (first != null)
            first.SetTextKey(firstKey);
        GameTextLabel second = LabelOf(secondLabelObject);
        if (second != null)
            second.SetTextKey(secondKey);
        if (itemIds == null)
            return;
        for (int i = 0; i < itemIds.Length; ++i)
        {
            GameObject clone = Object.Instantiate(iconTemplate) as GameObject;
            if (clone == null)
                continue;
            clone.name = i.ToString(CultureInfo.InvariantCulture);
            clone.transform.parent = iconContainer.gameObject.transform;
            clone.transform.localScale = Vector3.one;
            clone.transform.localPosition = Vector3.zero;
            UIWidget widget = clone.GetComponent<UIWidget>();
            TextureApply apply = new TextureApply { widget = widget, recordId = itemIds[i], path = IconPath.ForId(itemIds[i]) };
            AssetLoader.Instance().LoadAsync(apply.path, apply.Callback());
        }
    }

    public void SetFirstArray(string[] arguments)
    {
        GameTextLabel first = LabelOf(firstLabelObject);
        if (first != null)
            first.SetExtraArray(arguments);
    }

    public void SetFirstText(string text)
    {
        GameTextLabel first = LabelOf(firstLabelObject);
        if (first != null)
            first.SetText(text);
    }

    public void OnConfirm() { CloseWith(1); }
}

// Four buttons reporting 2, 3, 4 and 0.
public class FourChoicePopup : PopupBase
{
    public void OnChoice2() { CloseWith(2); }

    public void OnChoice3() { CloseWith(3); }

    public void OnChoice4() { CloseWith(4); }

    public void OnChoice0() { CloseWith(0); }
}
