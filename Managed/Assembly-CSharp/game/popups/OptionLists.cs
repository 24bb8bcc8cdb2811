using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using KorvaEngine;

// A chosen option value of a sort or filter menu.
public delegate void OptionSelectedCallback(int value);

// The sort and filter menus: a scrolling list of option rows, each with a
// localised caption and an option value. Tapping the row that the list has
// centred reports its value and closes the menu; closing it without a
// choice reports the option marked when it opened.
public class ItemListBuilder : PopupBase
{
    public const string ChosenMessage = ProtocolNames.Popups.OptionChosen;

    public GameObject rowPrefab;
    public UIChildLayout rowContainer;
    public UIScrollArea scrollArea;
    public OptionSelectedCallback selectionCallback;
    public Behaviour pressTarget;
    public int selectedValue;

    public void AddItem(string key, int value)
    {
        GameObject row = Object.Instantiate(rowPrefab) as GameObject;
        if (row == null)
            return;
        Transform t = row.transform;
        t.parent = rowContainer.transform;
        t.localPosition = new Vector3(0f, 0f, -1f);
        t.localScale = Vector3.one;
        ItemListRow item = row.GetComponent<ItemListRow>();
        if (item == null)
            return;
        item.owner = this;
        item.Set(value, key);
    }

    // Marks the first row with the value and scrolls it to the list's top.
    public void Layout(int value)
    {
        rowContainer.relayoutPending = true;
        rowContainer.ArrangeChildren();
        Transform container = rowContainer.transform;
        for (int i = 0; i < container.childCount; ++i)
        {
            ItemListRow row = container.GetChild(i).GetComponent<ItemListRow>();
            if (row == null || row.GetValue() != value)
                continue;
            selectedValue = value;
            if (scrollArea != null)
                scrollArea.ShiftBy(new Vector3(0f, rowContainer.cellSizeY * i, 0f));
            return;
        }
    }

    // The list's centring records its row when it is enabled, which for a
    // menu opened active was before it had rows: it records the row at the
    // mark once the list has taken its place (the next frame, when the
    // scroll area has its panel), so the marked row takes a tap without a
    // drag first.
    public void Show(OptionSelectedCallback callback)
    {
        selectionCallback = callback;
        gameObject.SetActive(true);
        StartCoroutine(RecordMarkedRow());
    }

    IEnumerator RecordMarkedRow()
    {
        yield return null;
        UIChildCentering centring = Centring();
        if (centring != null && centring.enabled)
            centring.Recentre();
    }

    // The current-row component: on the object that holds the row container,
    // or on the container itself.
    public UIChildCentering Centring()
    {
        if (rowContainer == null)
            return null;
        Transform container = rowContainer.transform;
        UIChildCentering centring = container.parent != null ? container.parent.GetComponent<UIChildCentering>() : null;
        return centring != null ? centring : container.GetComponent<UIChildCentering>();
    }

    public void EnablePressTarget()
    {
        if (pressTarget != null)
            pressTarget.enabled = true;
    }

    // A row's choice: the value goes to the selection callback, then the
    // popup's result callback hears it plus 2 (0 and 1 stay cancel and
    // confirm).
    public void OnOptionChosen(int value)
    {
        if (selectionCallback != null)
            selectionCallback(value);
        if (choiceCallback != null)
            choiceCallback(value + 2);
        ScreenStack.Instance().ClosePopup(gameObject);
    }

    public override void Close(bool flag)
    {
        ScreenStack.Instance().ClosePopup(gameObject);
        if (selectionCallback != null)
            selectionCallback(selectedValue);
        if (choiceCallback != null)
            choiceCallback(0);
        choiceCallback = null;
    }
}

// One option row of a menu.
public class ItemListRow : MonoBehaviour
{
    public GameTextLabel caption;
    public ItemListBuilder owner;
    public int value;

    public void Init() { caption = GetComponent<GameTextLabel>(); }

    public void Set(int newValue, string key)
    {
        value = newValue;
        if (caption == null)
            Init();
        if (caption != null)
            caption.SetTextKey(key);
    }

    public int GetValue() { return value; }

    public void OnPress(bool pressed)
    {
        if (pressed && owner != null)
            owner.EnablePressTarget();
    }
}

// The tappable part of an option row.
public class ItemListRowButton : MonoBehaviour
{
    public GameTextLabel caption;
    public ItemListRow row;

    public void Init()
    {
        Transform parent = transform.parent;
        row = parent != null ? parent.GetComponent<ItemListRow>() : null;
        caption = GetComponent<GameTextLabel>();
    }

    // Only the row the list has centred reports its value. The centring
    // sits on the object that holds the row container, or on the container
    // itself: the toolkit's centring records one of its own children, so on
    // the container it is the rows it chooses from.
    public void OnClick()
    {
        if (row == null)
            Init();
        if (row == null)
            return;
        Transform container = row.transform.parent;
        Transform holder = container != null ? container.parent : null;
        UIChildCentering current = holder != null ? holder.GetComponent<UIChildCentering>() : null;
        if (current == null && container != null)
            current = container.GetComponent<UIChildCentering>();
        if (current == null || current.CentredObject() != row.gameObject)
            return;
        SendMessageUpwards(ItemListBuilder.ChosenMessage, row.GetValue(), SendMessageOptions.RequireReceiver);
    }

    public void OnPress(bool pressed)
    {
        if (row == null)
            Init();
        if (pressed && row != null && row.owner != null)
            row.owner.EnablePressTarget();
    }
}

// The caption keys of the menus' option values, shown on the screens.
public static class OptionCaptions
{
    static readonly string[] First = { ProtocolNames.TextKeys.OptionFirst1, ProtocolNames.TextKeys.OptionFirst2,
                                       ProtocolNames.TextKeys.OptionFirst3, ProtocolNames.TextKeys.OptionFirst4 };
    static readonly string[] Second = { ProtocolNames.TextKeys.OptionSecond1, ProtocolNames.TextKeys.OptionSecond2,
                                        ProtocolNames.TextKeys.OptionSecond3, ProtocolNames.TextKeys.OptionSecond4 };
    static readonly string[] Third = { ProtocolNames.TextKeys.OptionThird1, ProtocolNames.TextKeys.OptionThird2,
                                       ProtocolNames.TextKeys.OptionThird3, ProtocolNames.TextKeys.OptionThird4,
                                       ProtocolNames.TextKeys.OptionThird5 };

    public static string FirstSet(int value)
    {
        if (value >= 1 && value <= 4)
            return First[value - 1];
        switch (value)
        {
        case 95: return ProtocolNames.TextKeys.OptionFirst95;
        case 96: return ProtocolNames.TextKeys.OptionFirst96;
        case 99: return ProtocolNames.TextKeys.OptionFirst99;
        default: return ProtocolNames.TextKeys.OptionFirstDefault;
        }
    }

    internal static string SecondSet(int value)
    {
        return value >= 1 && value <= 4 ? Second[value - 1] : ProtocolNames.TextKeys.OptionSecondDefault;
    }

    internal static string ThirdSet(int value)
    {
        return value >= 1 && value <= 5 ? Third[value - 1] : ProtocolNames.TextKeys.OptionThirdDefault;
    }
}

public class OptionCaptionLabel : MonoBehaviour
{
    public GameTextLabel label;

    public void Init() { label = GetComponent<GameTextLabel>(); }

    public void ShowFirstSet(int value)
    {
        if (label != null)
            label.SetTextKey(OptionCaptions.FirstSet(value));
    }

    public void ShowSecondSet(int value)
    {
        if (label != null)
            label.SetTextKey(OptionCaptions.SecondSet(value));
    }
}

public class OptionCaptionLabelB : MonoBehaviour
{
    public GameTextLabel label;

    public void Init() { label = GetComponent<GameTextLabel>(); }

    public void ShowValue(int value)
    {
        if (label != null)
            label.SetTextKey(OptionCaptions.ThirdSet(value));
    }
}

// A caption holder of the same family whose value messages change nothing.
public class OptionCaptionStub : MonoBehaviour
{
    public UIWidget widget;

    public void Init() { widget = GetComponent<UIWidget>(); }

    public void OnValueA(int value) { }

    public void OnValueB(int value) { }
}

// One option of an option list: its key and display text.
public class OptionRecord
{
    public string key;
    public string label;

    public OptionRecord(string key, string label)
    {
        this.key = key;
        this.label = label;
    }

    public string GetKey() { return key; }

    public string GetLabel() { return label; }
}

// A screen that lets the player pick one of its options in the option list
// popup and shows the picked option's text.
public class OptionListHost : MonoBehaviour
{
    public const string PopupPath = ProtocolNames.Popups.OptionListScreen;

    public List<OptionRecord> options = new List<OptionRecord>();
    public string currentKey = "";
    public UITextWidget label;

    internal void OpenList()
    {
        ScreenStack.Instance().OpenWithCallback(PopupPath, screen => {
            OptionListPopup popup = screen != null ? screen.GetComponent<OptionListPopup>() : null;
            if (popup == null)
                return;
            popup.SetSelectedKey(currentKey);
            popup.Fill(options);
        });
    }

    public void ApplySelection(string key)
    {
        foreach (OptionRecord option in options)
            if (option.GetKey() == key)
            {
                currentKey = key;
                if (label != null)
                    label.SetText(option.GetLabel());
                return;
            }
    }
}

// The option list screen: one row per option, the current one marked; the
// opener learns the choice when the player confirms.
public class OptionListPopup : MonoBehaviour
{
    public const string SelectMessage = ProtocolNames.Popups.OptionSelect;
    public const string MarkMessage = ProtocolNames.Popups.OptionMark;
    public const string RowPrefix = ProtocolNames.Popups.OptionRowPrefix;

    public GameObject rowPrefab;
    public UIChildLayout rowContainer;
    public string selectedKey = "";

    public void Fill(List<OptionRecord> options)
    {
        Transform container = rowContainer.transform;
        for (int i = 0; i < container.childCount; ++i)
            Object.Destroy(container.GetChild(i).gameObject);
        container.DetachChildren();
        if (options != null)
            for (int i = 0; i < options.Count; ++i)
                AddRow(i, options[i].GetKey(), options[i].GetLabel());
        rowContainer.relayoutPending = true;
    }

    public void AddRow(int index, string key, string labelText)
    {
        GameObject row = Object.Instantiate(rowPrefab) as GameObject;
        if (row == null)
            return;
        Transform t = row.transform;
        t.parent = rowContainer.transform;
        t.localPosition = Vector3.zero;
        t.localScale = Vector3.one;
        row.name = RowPrefix + index.ToString(CultureInfo.InvariantCulture);
        OptionListItem item = row.GetComponent<OptionListItem>();
        if (item != null)
            item.Set(index, key, labelText, string.Equals(key, selectedKey, System.StringComparison.Ordinal));
    }

    public void SetSelectedKey(string key) { selectedKey = key; }

    // A row's tap, entered by the rows' select message.
    public void OnOptionListSelected(string key) { Select(key); }
    public void Select(string key)
    {
        selectedKey = key;
        gameObject.BroadcastMessage(MarkMessage, key, SendMessageOptions.DontRequireReceiver);
    }

    public void Confirm()
    {
        GameObject below = ScreenStack.Instance().Back(gameObject);
        OptionListHost host = below != null ? below.GetComponent<OptionListHost>() : null;
        if (host != null)
            host.ApplySelection(selectedKey);
    }

    public void Cancel() { ScreenStack.Instance().Back(gameObject); }
}

// One row of the option list screen.
public class OptionListItem : MonoBehaviour
{
    public const string MarkedImage = ProtocolNames.Popups.OptionMarkedImage;
    public const string UnmarkedImage = ProtocolNames.Popups.OptionUnmarkedImage;

    public UIImageWidget markImage;
    public UITextWidget label;
    public string key = "";
    public bool isMarked;
    public int index = -1;

    public void Set(int newIndex, string newKey, string labelText, bool marked)
    {
        index = newIndex;
        key = newKey;
        if (label != null)
            label.SetText(labelText);
        if (marked)
            OnOptionMarked(key);
    }

    public void OnClick()
    {
        if (isMarked)
            return;
        SendMessageUpwards(OptionListPopup.SelectMessage, key, SendMessageOptions.RequireReceiver);
    }

    // Entered by the popup's mark message to every row.
    public void OnOptionMarked(string selected) { ShowMark(selected); }
    public void ShowMark(string selected)
    {
        isMarked = string.Equals(selected, key, System.StringComparison.Ordinal);
        if (markImage != null)
            markImage.SetImageName(isMarked ? MarkedImage : UnmarkedImage);
    }
}
