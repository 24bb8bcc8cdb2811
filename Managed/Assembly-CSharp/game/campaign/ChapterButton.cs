using KorvaEngine;
using C = ProtocolNames.Campaign;

// One chapter button of the chapter map: the chapter number, a lock, a
// completion mark, a selected state with its own images, colour and scale,
// and an optional attention effect. A tap on an enabled button selects its
// chapter on the owning screen.
public class ChapterButton : MonoBehaviour
{
    public string chapterId;
    public UIImageWidget frameImage;
    public UIImageWidget iconImage;
    public UITextWidget label;
    public UIStateTint buttonColour;
    public Component lockMark;
    public Component completeMark;
    public ChapterMapScreen owner;
    public Component effect;
    public Color selectedColour = new Color(1f, 0.9f, 0.4f, 1f);
    public Color normalColour = Color.white;
    public bool locked = true;
    public bool selected;

    public string GetChapterId() { return chapterId; }

    public void SetChapterId(string id)
    {
        chapterId = id;
        if (label != null)
            label.SetText(id);
    }

    static void SetImages(UIImageWidget frame, UIImageWidget icon, string frameName, string iconName)
    {
        if (frame != null)
            frame.SetImageName(frameName);
        if (icon != null)
            icon.SetImageName(iconName);
    }

    public void Enable(ChapterMapScreen screen)
    {
        owner = screen;
        locked = false;
        SetImages(frameImage, iconImage, C.ButtonFrameImage, C.ButtonIconImage);
        ProgressStore progress = CampaignSession.Progress();
        ChapterProgress cp = progress != null ? progress.FindChapter(chapterId) : null;
        if (completeMark != null)
            completeMark.gameObject.SetActive(cp != null && cp.AnyComplete());
        if (lockMark != null)
            lockMark.gameObject.SetActive(false);
        SetSelected(selected);
    }

    public void EnableWithEffect(ChapterMapScreen screen)
    {
        if (effect == null)
            Effect.LoadByName(C.ButtonEffect, OnEffectLoaded);
        Enable(screen);
    }

    void DestroyEffect()
    {
        if (effect != null)
            Destroy(effect.gameObject);
        effect = null;
    }

    public void SetSelected(bool value)
    {
        if (value)
        {
            DestroyEffect();
            if (buttonColour != null)
                buttonColour.hoverColor = selectedColour;
            SetImages(frameImage, iconImage, C.ButtonFrameImage, C.ButtonIconImage);
            if (frameImage != null)
                frameImage.transform.localScale = new Vector3(104f, 97f, 1f);
        }
        else
        {
            if (buttonColour != null)
            {
                buttonColour.transform.localPosition = Vector3.zero;
                buttonColour.hoverColor = normalColour;
            }
            SetImages(frameImage, iconImage, C.ButtonFrameImageOff, C.ButtonIconImageOff);
            if (frameImage != null)
                frameImage.transform.localScale = new Vector3(98f, 96f, 1f);
        }
        selected = value;
        if (buttonColour != null)
            buttonColour.ApplyState(true, true);
    }

    public void OnClick()
    {
        DestroyEffect();
        if (locked || owner == null)
            return;
        owner.SelectChapter(chapterId);
    }

    public void OnEffectLoaded(Effect loaded)
    {
        if (loaded == null)
            return;
        effect = loaded;
        loaded.transform.parent = transform;
        loaded.transform.localPosition = Vector3.zero;
        loaded.transform.localScale = Vector3.one;
    }
}
