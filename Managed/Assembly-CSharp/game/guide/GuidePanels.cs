using KorvaEngine;

// What a guide step shows on its panel: a text key or a text, and up to two
// pictures with captions. Any of them may be none.
public class GuideStepContent
{
    public string textKey;
    public string text;
    public string firstPicture;
    public string firstCaption;
    public string secondPicture;
    public string secondCaption;
}

// The panel of one guide step: keeps the step's content and lays out the
// panel's blocker frame around the control the step points at. The panel's
// button reports back through the done callback.
public class GuideStepPanel : MonoBehaviour
{
    public const string PictureFolder = ProtocolNames.Guides.PictureFolder;

    public string textKey;
    public string text;
    public string firstPicture;
    public string secondPicture;
    public string firstCaption;
    public string secondCaption;
    public ToggleCallback doneCallback;

    public virtual void Show(GuideStepContent content)
    {
        textKey = content.textKey;
        text = content.text;
        firstPicture = content.firstPicture;
        secondPicture = content.secondPicture;
        firstCaption = content.firstCaption;
        secondCaption = content.secondCaption;
        InputBlockerFrame frame = GetComponent<InputBlockerFrame>();
        if (frame != null)
            frame.Layout();
    }

    public void SetDoneCallback(ToggleCallback callback) { doneCallback = callback; }

    // The prefab's button.
    public void OnPressed()
    {
        if (doneCallback != null)
            doneCallback(true);
    }

    // A keyed text, replaced by a plain text when the content has both.
    protected static void ShowText(GameTextLabel label, string key, string plain)
    {
        if (key != null)
            label.SetTextKey(key);
        if (plain != null)
            label.SetText(plain);
    }
}

// Two prefab variants of the plain panel.
public class GuideStepPanelPlain : GuideStepPanel
{
}

public class GuideStepPanelPlainAlt : GuideStepPanel
{
}

// A guide panel with one text label.
public class GuideTextPanel : GuideStepPanel
{
    public GameTextLabel label;

    public override void Show(GuideStepContent content)
    {
        base.Show(content);
        if (label != null)
            ShowText(label, textKey, text);
    }
}

// A guide panel with a text and up to two pictures with their captions.
public class GuidePicturePanel : GuideStepPanel
{
    public const string ValueLine = "GuidePicturePanel: ";

    public GameTextLabel label;
    public UIWidget firstPictureWidget;
    public UIWidget secondPictureWidget;
    public UITextWidget firstCaptionLabel;
    public UITextWidget secondCaptionLabel;
    public GameObject firstExtra;
    public GameObject secondExtra;
    public Component widthReference;

    public override void Show(GuideStepContent content)
    {
        base.Show(content);
        if (label != null)
            ShowText(label, textKey, text);
        ShowPicture(firstPicture, firstCaption, firstPictureWidget, firstCaptionLabel, firstExtra);
        ShowPicture(secondPicture, secondCaption, secondPictureWidget, secondCaptionLabel, secondExtra);
    }

    // A named picture loads into its widget (a missing or non-texture asset
    // leaves the widget without one) and shows its caption; without a name
    // the picture's holder and its extra object are hidden.
    static void ShowPicture(string name, string caption, UIWidget widget, UITextWidget captionLabel, GameObject extra)
    {
        GameObject holder = widget != null && widget.transform.parent != null ? widget.transform.parent.gameObject : null;
        if (name != null)
        {
            AssetLoader.Instance().LoadAsync(PictureFolder + name, loaded => {
                if (widget != null)
                    widget.SetTexture(loaded as Texture);
            });
            if (holder != null)
                holder.SetActive(true);
            if (captionLabel != null)
                captionLabel.SetText(caption);
        }
        else if (holder != null)
            holder.SetActive(false);
        if (extra != null)
            extra.SetActive(name != null);
    }

    public void FitTextWidth()
    {
        if (label == null || widthReference == null)
            return;
        label.SetLineWidth((int)(widthReference.transform.localScale.x - label.transform.localPosition.x - 10f));
    }

    public void LogValue(int value) { DebugConsole.Log(ValueLine + value); }
}

// Four box colliders laid around a target so that touches anywhere but on
// the target are swallowed: each box reaches from its blocker's own position
// to the nearer edge of the target; the side ones are 640 units tall, the
// upper and lower ones as wide as the screen in UI units.
public class InputBlockerFrame : MonoBehaviour
{
    public const float SideHeight = 640f;

    public GameObject target;
    public BoxCollider leftBlocker;
    public BoxCollider rightBlocker;
    public BoxCollider topBlocker;
    public BoxCollider bottomBlocker;
    public Camera uiCamera;
    public UIScreenScaler screenRoot;

    void Start() { OnStart(); }
    void OnStart() { Layout(); }

    public void Layout()
    {
        ScreenStack stack = ScreenStack.Instance();
        uiCamera = stack.uiCamera != null ? stack.uiCamera.GetComponent<Camera>() : null;
        screenRoot = stack.uiRoot;
        if (target == null)
            return;
        Transform t = target.transform;
        Vector3 position = t.localPosition + (t.parent != null ? t.parent.localPosition : Vector3.zero);
        Vector3 size = t.localScale;
        if (leftBlocker != null)
        {
            float w = Mathf.Abs(position.x - leftBlocker.transform.localPosition.x) - size.x / 2f;
            leftBlocker.size = new Vector3(w, SideHeight, -1f);
            leftBlocker.center = new Vector3(w / 2f, 0f, -1f);
        }
        if (rightBlocker != null)
        {
            float w = Mathf.Abs(position.x - rightBlocker.transform.localPosition.x) - size.x / 2f;
            rightBlocker.size = new Vector3(w, SideHeight, -1f);
            rightBlocker.center = new Vector3(-w / 2f, 0f, -1f);
        }
        float width = ScreenWidth();
        if (topBlocker != null)
        {
            float h = Mathf.Abs(position.y - topBlocker.transform.localPosition.y) - size.y / 2f;
            topBlocker.size = new Vector3(width, h, -1f);
            topBlocker.center = new Vector3(0f, -h / 2f, -1f);
        }
        if (bottomBlocker != null)
        {
            float h = Mathf.Abs(position.y - bottomBlocker.transform.localPosition.y) - size.y / 2f;
            bottomBlocker.size = new Vector3(width, h, -1f);
            bottomBlocker.center = new Vector3(0f, h / 2f, -1f);
        }
    }

    // The UI camera's pixel width in UI units.
    float ScreenWidth()
    {
        if (uiCamera == null)
            return Screen.width;
        Rect pixels = uiCamera.pixelRect;
        float w = pixels.width, h = pixels.height;
        if (screenRoot != null && screenRoot.GetVirtualPixelFactor() != 1f && h > 1f)
            w *= screenRoot.GetActiveHeight() / h;
        return w;
    }
}
