using System;
using System.Collections.Generic;
using KorvaEngine;
using Object = KorvaEngine.Object;

// The press feedback and trigger actions of the motion probe, driven by the
// UI camera's event messages sent by hand (no pointer is over anything, so
// nothing is highlighted).
public partial class UIMotionProbe
{
    int m_ButtonMessages;
    List<GameObject> m_ButtonArguments = new List<GameObject>();

    void OnProbeButton(GameObject button)
    {
        ++m_ButtonMessages;
        m_ButtonArguments.Add(button);
    }

    partial void ControlSuites()
    {
        RunSuite("press feedback", PressFeedbackSuite);
        RunSuite("trigger actions", TriggerSuite);
        RunSuite("sounds", SoundSuite);
        RunSuite("saved choices", SavedChoiceSuite);
    }

    partial void ControlChecks()
    {
        RunSuite("saved choice checks", SavedChoiceChecks);
        RunSuite("volume slider checks", VolumeSliderChecks);
    }

    UIValueSlider m_VolumeSlider;
    float m_SavedEffectsVolume = 1f;

    void VolumeSliderChecks()
    {
        Near(0.4f, m_VolumeSlider.GetValue(), "the volume slider starts at the stored effects volume");
        Check(m_VolumeSlider.messageTarget == m_VolumeSlider.gameObject, "and hears its own slider");
        m_VolumeSlider.SetValue(0.7f);
        Near(0.7f, UIToolbox.GetEffectsVolume(), "a slid value becomes the effects volume");
        Near(0.7f, PlayerPrefs.GetFloat(UIToolbox.EffectsVolumeKey, 1f), "kept in the preferences");
        UIToolbox.SetEffectsVolume(m_SavedEffectsVolume);
        Object.Destroy(m_VolumeSlider.gameObject);
        FirstVolumeSetChecks();
    }

    // A volume set before the stored one was ever read is kept: a stored 0.5
    // must not come back over a set of 1 (the unread default).
    void FirstVolumeSetChecks()
    {
        System.Reflection.FieldInfo loaded = typeof(UIToolbox).GetField(
            "s_VolumeLoaded", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Static);
        System.Reflection.FieldInfo volume = typeof(UIToolbox).GetField(
            "s_Volume", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Static);
        float saved = UIToolbox.GetEffectsVolume();
        PlayerPrefs.SetFloat(UIToolbox.EffectsVolumeKey, 0.5f);
        loaded.SetValue(null, false);
        volume.SetValue(null, 1f);
        UIToolbox.SetEffectsVolume(1f);
        Near(1f, UIToolbox.GetEffectsVolume(), "a first set of the effects volume is kept");
        Near(1f, PlayerPrefs.GetFloat(UIToolbox.EffectsVolumeKey, 0f), "and stored");
        UIToolbox.SetEffectsVolume(saved);
    }

    // Short sounds through the toolbox: the listener's source plays them at
    // the clip volume times the effects volume; the sound trigger and the
    // drop-down's pick play through it; the volume tween writes its source.
    void SoundSuite()
    {
        AudioClip click = Resources.Load("UISounds/Click") as AudioClip;
        Check(click != null && click.frequency == 22050 && click.samples == 882, "the sample content's click clip");
        float saved = UIToolbox.GetEffectsVolume();
        UIToolbox.SetEffectsVolume(1f);
        AudioListener[] listeners = Object.FindObjectsOfType<AudioListener>();
        Check(listeners.Length == 1, "the level has one listener");
        GameObject hearing = listeners[0].gameObject;

        Check(UIToolbox.PlayClip(null) == null, "no clip: nothing plays");
        AudioSource source = UIToolbox.PlayClip(click, 0.5f, 1.5f);
        Check(source != null && source.gameObject == hearing && source.pitch == 1.5f,
              "a clip plays on an audio source added to the listener's object, at the given pitch");
        Check(UIToolbox.PlayClip(click) == source && source.pitch == 1f && hearing.GetComponents<AudioSource>().Length == 1,
              "the shorter forms play at pitch 1 through the same source");
        Check(UIToolbox.PlayClip(click, 0.01f) == null, "a clip volume of 0.01 is inaudible");
        float quiet = 0.005f;
        UIToolbox.SetEffectsVolume(quiet);
        Check(UIToolbox.PlayClip(click, 1f) == null, "effects volume 0.005: nothing plays");
        UIToolbox.SetEffectsVolume(1f);
        listeners[0].enabled = false;
        Check(UIToolbox.PlayClip(click) == null, "a disabled listener plays nothing");
        listeners[0].enabled = true;

        GameObject button = Child(null, "SoundButton");
        UITriggerSound ts = button.AddComponent<UITriggerSound>();
        ts.clip = click;
        ts.pitch = 0.75f;
        ts.when = UITriggerSound.When.Release;
        source.pitch = 2f;
        button.SendMessage("PressChanged", true);
        button.SendMessage("Clicked");
        Check(source.pitch == 2f, "a release trigger plays nothing on a press or a click");
        button.SendMessage("PressChanged", false);
        Check(source.pitch == 0.75f, "and plays its clip at its pitch on the release");
        ts.when = UITriggerSound.When.HoverOut;
        source.pitch = 2f;
        button.SendMessage("HoverChanged", true);
        Check(source.pitch == 2f, "a hover-out trigger ignores the pointer coming");
        button.SendMessage("HoverChanged", false);
        Check(source.pitch == 0.75f, "and plays when it goes");
        ts.when = UITriggerSound.When.Click;
        ts.enabled = false;
        source.pitch = 2f;
        button.SendMessage("Clicked");
        Check(source.pitch == 2f, "a disabled trigger plays nothing");
        ts.enabled = true;
        UIToolbox.SetEffectsVolume(quiet);
        Check(ts.Play() == null, "a trigger plays nothing when the toolbox declines");
        UIToolbox.SetEffectsVolume(1f);

        // A pick sounds the drop-down's click triggers at pitch 1, not the
        // others.
        GameObject drop = Child(null, "SoundDrop");
        UIDropdownList list = drop.AddComponent<UIDropdownList>();
        UITriggerSound pickSound = drop.AddComponent<UITriggerSound>();
        pickSound.clip = click;
        pickSound.pitch = 0.5f;
        UITriggerSound hoverSound = drop.AddComponent<UITriggerSound>();
        hoverSound.clip = click;
        hoverSound.pitch = 3f;
        hoverSound.when = UITriggerSound.When.HoverIn;
        source.pitch = 2f;
        list.PickItem(null, true);
        Check(source.pitch == 1f, "a pick plays the drop-down's click sound at pitch 1");

        // The volume tween fades the source's own volume and switches it off
        // at the bottom.
        GameObject speaker = Child(null, "FadedSpeaker");
        AudioSource faded = speaker.AddComponent<AudioSource>();
        faded.volume = 1f;
        UIVolumeTween vt = UIVolumeTween.Launch(speaker, 1f, 0f);
        Check(vt.fromValue == 1f && vt.toValue == 0f, "the fade starts from the source's volume");
        vt.ApplyAtProgress(0.25f, false);
        Near(0.75f, faded.volume, "a quarter of the way down");
        Check(faded.enabled, "the source plays while audible");
        vt.ApplyAtProgress(1f, true);
        Check(faded.volume == 0f && !faded.enabled, "at the bottom the source is silent and switched off");
        UIVolumeTween up = UIVolumeTween.Launch(speaker, 0f, 0.8f);
        Check(Mathf.Abs(faded.volume - 0.8f) < 1e-6f && faded.enabled && !up.enabled,
              "a zero-length fade sets the volume at once and switches the source on");

        // The effects-volume slider starts at the stored volume and stores
        // what the player slides to (checked once its start ran).
        UIToolbox.SetEffectsVolume(0.4f);
        GameObject volumeObject = Child(null, "VolumeSlider");
        m_VolumeSlider = volumeObject.AddComponent<UIValueSlider>();
        volumeObject.AddComponent<UIEffectsVolumeSlider>();
        m_SavedEffectsVolume = saved;
        Object.DestroyImmediate(button);
        Object.DestroyImmediate(drop);
        Object.DestroyImmediate(speaker);
    }

    UITickBox m_SavedBox;
    GameObject m_SavedGroup;
    UITickBox[] m_SavedMembers;

    // A tick box's state, and the ticked member of a group, kept in the
    // preferences by the saved choice.
    void SavedChoiceSuite()
    {
        GameObject boxObject = Child(null, "SavedBox");
        UISavedChoice probeKey = boxObject.AddComponent<UISavedChoice>();
        Check(probeKey.Key() == UISavedChoice.KeyPrefix + "SavedBox", "an empty storage key names the object");
        Object.DestroyImmediate(probeKey);
        PlayerPrefs.DeleteKey(UISavedChoice.KeyPrefix + "SavedBox");
        boxObject.SetActive(false);
        m_SavedBox = boxObject.AddComponent<UITickBox>();
        m_SavedBox.startChecked = false;
        boxObject.AddComponent<UISavedChoice>();
        boxObject.SetActive(true);
        Check(m_SavedBox.IsChecked, "a tick box whose state was never saved starts ticked");

        PlayerPrefs.SetString("UIMotionProbe.Group", "Second");
        m_SavedGroup = Child(null, "SavedGroup");
        m_SavedGroup.SetActive(false);
        string[] names = { "First", "Second", "Third" };
        m_SavedMembers = new UITickBox[names.Length];
        for (int i = 0; i < names.Length; ++i)
        {
            m_SavedMembers[i] = Child(m_SavedGroup, names[i]).AddComponent<UITickBox>();
            m_SavedMembers[i].groupRoot = m_SavedGroup.transform;
            m_SavedMembers[i].startChecked = i == 0;
        }
        m_SavedGroup.AddComponent<UISavedChoice>().storageKey = "UIMotionProbe.Group";
        m_SavedGroup.SetActive(true);
        Check(!m_SavedMembers[0].IsChecked && m_SavedMembers[1].IsChecked && !m_SavedMembers[2].IsChecked,
              "a group starts with its saved member ticked");
    }

    void SavedChoiceChecks()
    {
        m_SavedBox.SendMessage("Clicked");
        Check(!m_SavedBox.IsChecked && PlayerPrefs.GetInt(UISavedChoice.KeyPrefix + "SavedBox", 1) == 0,
              "a click stores the tick box's new state");
        m_SavedBox.SendMessage("Clicked");
        Check(PlayerPrefs.GetInt(UISavedChoice.KeyPrefix + "SavedBox", 0) == 1, "and again");
        m_SavedMembers[2].SendMessage("Clicked");
        Check(PlayerPrefs.GetString("UIMotionProbe.Group") == "Second", "a group stores nothing while enabled");
        m_SavedGroup.SetActive(false);
        Check(PlayerPrefs.GetString("UIMotionProbe.Group") == "Third", "disabled, it stores its ticked member's name");
        Object.Destroy(m_SavedBox.gameObject);
        Object.Destroy(m_SavedGroup);
    }

    void PressFeedbackSuite()
    {
        GameObject button = Child(null, "TintButton");
        UIWidget w = button.AddComponent<UIWidget>();
        w.SetColor(Color.blue);
        UIPressTint tint = button.AddComponent<UIPressTint>();
        button.SendMessage("PressChanged", true);
        UIColorTween ct = button.GetComponent<UIColorTween>();
        Check(ct != null && ct.toValue == tint.pressColor && ct.passDuration == tint.fadeTime && tint.GetRestColor() == Color.blue,
              "a press tints towards the press colour from the captured rest colour");
        button.SendMessage("PressChanged", false);
        Check(ct.toValue == Color.blue, "released with the pointer gone: back to the rest colour");
        button.SendMessage("HoverChanged", true);
        Check(ct.toValue == tint.hoverColor, "a hover tints towards the hover colour");
        tint.enabled = false;
        Check(w.GetColor() == Color.blue && !ct.enabled, "disabling snaps the target back to its rest colour");

        int warned = LogsContaining("UIPressTint has no widget, renderer or light");
        GameObject bare = Child(null, "BareButton");
        UIPressTint bareTint = bare.AddComponent<UIPressTint>();
        bare.SendMessage("HoverChanged", true);
        Check(!bareTint.enabled && LogsContaining("UIPressTint has no widget, renderer or light") == warned + 1,
              "a tint with nothing to tint warns once and switches off");

        GameObject state = Child(null, "StateButton");
        UIWidget sw = state.AddComponent<UIWidget>();
        sw.SetColor(Color.white);
        BoxCollider box = state.AddComponent<BoxCollider>();
        UIStateTint st = state.AddComponent<UIStateTint>();
        st.tintTarget = state;
        st.SetClickable(false);
        UIColorTween stt = state.GetComponent<UIColorTween>();
        Check(!box.enabled && !st.IsClickable() && stt != null && stt.toValue == st.disabledColor &&
                  stt.passDuration == UIStateTint.StateFadeTime,
              "switched off: the collider is off and the tint fades to the disabled colour in 0.15 s");
        state.SendMessage("HoverChanged", true);
        Check(stt.toValue == st.disabledColor, "a switched-off tint ignores hovers");
        st.enabled = false;
        st.enabled = true;
        Check(sw.GetColor() == st.disabledColor && !stt.enabled, "enabled while off: snaps to the disabled colour");
        st.SetClickable(true);
        Check(box.enabled && stt.toValue == Color.white, "switched on again: back to the rest colour");

        GameObject shifted = Child(null, "ShiftButton");
        shifted.transform.localPosition = new Vector3(10f, 10f, 0f);
        UIPressShift shift = shifted.AddComponent<UIPressShift>();
        shifted.SendMessage("HoverChanged", true);
        UIPositionTween pt = shifted.GetComponent<UIPositionTween>();
        Check(pt != null && pt.toValue == new Vector3(10f, 10f, 0f) && pt.easing == UITweener.Easing.SlowBoth,
              "the default hover shift does not move; the tweens ease slowly at both ends");
        shifted.SendMessage("PressChanged", true);
        Check(pt.toValue == new Vector3(12f, 8f, 0f), "a press shifts by (2, -2, 0)");
        pt.ApplyAtProgress(0.5f, false);
        shift.enabled = false;
        Check(shifted.transform.localPosition == new Vector3(10f, 10f, 0f) && !pt.enabled, "disabling mid-tween snaps back to rest");

        GameObject grown = Child(null, "GrowButton");
        grown.AddComponent<UIPressGrow>();
        grown.SendMessage("HoverChanged", true);
        UIScaleTween gt = grown.GetComponent<UIScaleTween>();
        Check(gt != null && (gt.toValue - new Vector3(1.1f, 1.1f, 1.1f)).sqrMagnitude < 1e-8f, "a hover grows by 1.1");
        GameObject turned = Child(null, "TurnButton");
        UIPressTurn turn = turned.AddComponent<UIPressTurn>();
        turn.pressTurn = new Vector3(0f, 0f, 30f);
        turned.SendMessage("PressChanged", true);
        UIRotationTween rt = turned.GetComponent<UIRotationTween>();
        Check(rt != null && Mathf.Abs(rt.toValue.z - 30f) < 1e-3f, "a press turns by the press angles");
        Object.DestroyImmediate(button);
        Object.DestroyImmediate(bare);
        Object.DestroyImmediate(state);
        Object.DestroyImmediate(shifted);
        Object.DestroyImmediate(grown);
        Object.DestroyImmediate(turned);
    }

    void TriggerSuite()
    {
        GameObject button = Child(null, "MessageButton");
        GameObject target = Child(null, "MessageTarget");
        target.AddComponent<UIMotionProbeReceiver>().probe = this;
        GameObject c1 = Child(target, "C1"), c2 = Child(c1, "C2");
        c1.AddComponent<UIMotionProbeReceiver>().probe = this;
        c2.AddComponent<UIMotionProbeReceiver>().probe = this;
        UITriggerMessage tm = button.AddComponent<UITriggerMessage>();
        tm.messageTarget = target;
        tm.messageName = "OnProbeButton";
        tm.toChildren = true;
        m_ButtonMessages = 0;
        button.SendMessage("Clicked");
        Check(m_ButtonMessages == 3 && m_ButtonArguments.TrueForAll(delegate(GameObject g) { return g == button; }),
              "a message to the children reaches the target and each descendant with the button: " + m_ButtonMessages);
        tm.when = UITriggerMessage.When.Release;
        m_ButtonMessages = 0;
        button.SendMessage("PressChanged", true);
        button.SendMessage("Clicked");
        Check(m_ButtonMessages == 0, "a release trigger ignores presses and clicks");
        button.SendMessage("PressChanged", false);
        Check(m_ButtonMessages == 3, "and sends on release");

        GameObject tb = Child(null, "TweenButton");
        GameObject panel = Child(null, "SlidingPanel");
        UIPositionTween slide = panel.AddComponent<UIPositionTween>();
        slide.toValue = new Vector3(100f, 0f, 0f);
        slide.enabled = false;
        UIScaleTween other = panel.AddComponent<UIScaleTween>();
        other.group = 7;
        other.enabled = false;
        UITriggerTween tt = tb.AddComponent<UITriggerTween>();
        tt.tweenedObject = panel;
        tt.when = UIPlayTrigger.PressAny;
        tt.runDirection = -1;
        tb.SendMessage("PressChanged", true);
        Check(slide.enabled && slide.RunSign == -1 && !other.enabled, "-1: a press plays the group's tweens in reverse, others stay");
        tb.SendMessage("PressChanged", false);
        Check(slide.RunSign == 1, "and the release plays them forward");
        tt.runDirection = 0;
        tt.when = UIPlayTrigger.Click;
        slide.Advance(0f, 1f);
        slide.Advance(0.5f, 1.5f);
        tb.SendMessage("Clicked");
        Check(slide.RunSign == -1, "0: a click flips the direction");
        tb.SendMessage("Clicked");
        Check(slide.RunSign == 1, "and flips it back");

        // Deactivate when done: after a forward run, not after a reverse one.
        tt.runDirection = 1;
        tt.deactivateWhenDone = 1;
        slide.passDuration = 0.1f;
        tb.SendMessage("Clicked");
        slide.Advance(0f, 2f);
        slide.Advance(0.2f, 2.2f);
        tb.SendMessage("Update");
        Check(!panel.activeSelf && tt.FoundTweens == null, "finished forward: the target is deactivated");
        tt.activateBeforePlay = 0;
        tb.SendMessage("Clicked");
        Check(!panel.activeSelf && !slide.enabled, "an inactive target without activate-before-play: nothing happens");
        tt.activateBeforePlay = 1;
        tt.runDirection = -1;
        tb.SendMessage("Clicked");
        Check(panel.activeSelf && slide.enabled && slide.RunSign == -1, "activate-before-play activates and plays");
        slide.Advance(0f, 3f);
        slide.Advance(0.2f, 3.2f);
        tb.SendMessage("Update");
        Check(panel.activeSelf && tt.FoundTweens == null, "finished in reverse: the target stays active");

        GameObject ab = Child(null, "ActivatorButton"), shown = Child(null, "Shown");
        UIClickActivator act = ab.AddComponent<UIClickActivator>();
        act.activateTarget = shown;
        act.activeState = false;
        ab.SendMessage("Clicked");
        Check(!shown.activeSelf, "the click activator sets its target's state");
        Object.DestroyImmediate(button);
        Object.DestroyImmediate(target);
        Object.DestroyImmediate(tb);
        Object.DestroyImmediate(panel);
        Object.DestroyImmediate(ab);
        Object.DestroyImmediate(shown);
    }
}

// Passes the trigger message of a test button on to the probe.
public class UIMotionProbeReceiver : MonoBehaviour
{
    public UIMotionProbe probe;

    void OnProbeButton(GameObject button) { probe.SendMessage("OnProbeButton", button); }
}
