using System.Collections.Generic;
using KorvaEngine;
using B = ProtocolNames.Battle;

// The view of one battle card (hand, play row or discard pile): picture,
// frame, evolution mark, bars, wait count, level and name. It moves itself
// with its position tween, greys while its card is chosen, carries effects
// and turns the local player's taps into moves.
public class FightCard : MonoBehaviour
{
    public enum DisplayKind
    {
        Battle = 0,
        Picture = 1
    }

    public UITextureWidget picture;
    public UITextureWidget evolutionTexture;
    public UITextWidget evolutionLabel;
    public ValueBar healthBar;
    public ValueBar gaugeBar;
    public UITextWidget waitLabel;
    public UITextWidget levelLabel;
    public UITextWidget nameLabel;
    public UIImageWidget frameImage;
    public Component selectionMark;
    public Texture evolutionTextureTop;
    public Texture evolutionTextureMid;
    public Texture evolutionTextureLow;
    public Fighter.Card card;
    public List<SimpleCallback> onMoveFinished = new List<SimpleCallback>();
    public UIPositionTween mover;
    public Shader baseShader;
    public Effect pressMarker;
    public Dictionary<int, Effect> effects = new Dictionary<int, Effect>();
    public DisplayKind displayKind = DisplayKind.Battle;
    public bool selected;
    public int pendingMoves;
    public bool destroyOnArrive;

    public void Setup(Fighter.Card bound)
    {
        card = bound;
        CardInfo template = DataTable.Instance().Find(card.GetDefId());
        if (template == null)
            BattleLog.Line(B.NoCardTemplate + card.GetDefId() + B.NoCardTemplateEnd);
        if (frameImage != null && template != null)
            frameImage.SetImageName(IconPath.TypeImage(template.GetTypeCode(), card.GetLevel()));
        if (healthBar != null)
        {
            healthBar.maximum = card.GetHealthMax();
            healthBar.SetValue(card.health);
        }
        if (gaugeBar != null)
        {
            gaugeBar.maximum = card.GetGaugeMax();
            gaugeBar.SetValue(card.gauge);
        }
        if (waitLabel != null)
            waitLabel.SetText(BattleRead.Decimal(card.waitCount));
        if (picture != null)
        {
            string path = displayKind == DisplayKind.Battle ? IconPath.ForId(card.GetDefId()) : IconPath.CardPicture(card.GetDefId());
            UITextureWidget target = picture;
            AssetLoader.Instance().LoadAsync(path, loaded => {
                if (target != null)
                    target.SetTexture(loaded as Texture);
            });
        }
        if (nameLabel != null && template != null)
        {
            nameLabel.SetText(template.GetName());
            if (GameConfig.GetLocale() != B.NameLocale)
                nameLabel.SetText("");
        }
        if (levelLabel != null)
            levelLabel.SetText(BattleRead.Decimal(card.GetLevel()));
        mover = GetComponent<UIPositionTween>();
        if (mover != null)
            mover.finishCallback = t => OnTweenFinished();
        SetCollider(false);
        baseShader = picture != null ? picture.GetShader() : null;
        effects = new Dictionary<int, Effect>();
        int evolution = card.GetEvolution();
        if (evolutionLabel != null)
        {
            evolutionLabel.gameObject.SetActive(false);
            if (evolution != 0)
            {
                evolutionLabel.gameObject.SetActive(true);
                evolutionLabel.SetText("");
            }
        }
        if (evolutionTexture != null)
        {
            evolutionTexture.gameObject.SetActive(false);
            if (evolution >= 1)
            {
                evolutionTexture.gameObject.SetActive(true);
                Texture mark = evolution == 5 ? evolutionTextureTop : evolution == 3 || evolution == 4 ? evolutionTextureMid :
                               evolution == 1 || evolution == 2 ? evolutionTextureLow : null;
                if (mark != null)
                    evolutionTexture.SetTexture(mark);
            }
        }
    }

    void SetCollider(bool on)
    {
        if (this == null)
            return;
        Collider c = GetComponent<Collider>();
        if (c != null)
            c.enabled = on;
    }

    public Transform GetMoverTransform() { return mover != null ? mover.transform : transform; }

    public Vector3 GetMoveFrom() { return mover != null ? mover.fromValue : transform.localPosition; }

    public Vector3 GetMoveTo() { return mover != null ? mover.toValue : transform.localPosition; }

    public void SetMoveFrom(Vector3 v)
    {
        if (mover != null)
            mover.fromValue = v;
        GetMoverTransform().localPosition = v;
    }

    public void SetMoveTo(Vector3 v)
    {
        if (mover != null)
            mover.toValue = v;
    }

    // Starts the tween from where the card stands to the target. Without a
    // tween the card jumps and the move ends on the next frame, so that its
    // handlers still run once.
    public void MoveTo(Vector3 target)
    {
        SetCollider(false);
        if (mover == null)
        {
            transform.localPosition = target;
            GameConfig.Instance.Delay(OnTweenFinished);
            return;
        }
        mover.enabled = true;
        mover.fromValue = GetMoverTransform().localPosition;
        mover.toValue = target;
        mover.Rewind();
        mover.Run(true);
    }

    public void MoveBy(Vector3 delta) { MoveTo(GetMoverTransform().localPosition + delta); }

    public void StopMove()
    {
        if (mover != null)
            mover.enabled = false;
    }

    public void AddMoveFinished(SimpleCallback handler) { onMoveFinished.Add(handler); }

    public bool IsDestroyOnArrive() { return destroyOnArrive; }

    public void SetDestroyOnArrive(bool flag)
    {
        destroyOnArrive = flag;
        SetCollider(false);
    }

    public void RefreshWait()
    {
        if (waitLabel != null && card != null)
            waitLabel.SetText(BattleRead.Decimal(card.waitCount));
        RemovePressMarker();
    }

    public void RemovePressMarker()
    {
        if (pressMarker != null)
            Object.Destroy(pressMarker.gameObject);
        pressMarker = null;
    }

    public void SetSelected(bool on)
    {
        if (on == selected)
            return;
        selected = on;
        if (selectionMark != null)
            selectionMark.gameObject.SetActive(on);
        Transform t = GetMoverTransform();
        Vector3 p = t.localPosition;
        p.y += on == (card != null && card.IsOwnSide()) ? 10f : -10f;
        t.localPosition = p;
    }

    public void PlayAnimation()
    {
        Animation a = GetComponent<Animation>();
        if (a != null)
            a.Play();
    }

    public void PlayEffect(string name, EffectLoadedCallback done)
    {
        Effect.LoadByName(name, e => {
            if (e == null || this == null)
            {
                if (e != null)
                    Object.Destroy(e.gameObject);
                done(null);
                return;
            }
            Transform mt = GetMoverTransform();
            Transform parent = mt.childCount > 0 ? mt.GetChild(0) : mt;
            e.transform.parent = parent;
            e.transform.localPosition = name == B.OffsetEffectA || name == B.OffsetEffectB || name == B.OffsetEffectC
                                            ? new Vector3(40f, -60f, -190f) : new Vector3(0f, 0f, -190f);
            done(e);
        });
    }

    public void PlayNumberEffect(int value, EffectLoadedCallback done)
    {
        PlayEffect(B.NumberEffectPrefix + BattleRead.Decimal(value), e => {
            Effect old;
            if (effects.TryGetValue(value, out old))
            {
                if (old != null)
                    Object.Destroy(old.gameObject);
                effects.Remove(value);
            }
            if (e != null)
                effects[value] = e;
            done(e);
        });
    }

    public void RemoveEffect(int key)
    {
        Effect old;
        if (!effects.TryGetValue(key, out old))
            return;
        if (old != null)
            Object.Destroy(old.gameObject);
        effects.Remove(key);
    }

    public void SetGrey(bool on)
    {
        if (picture == null)
            return;
        if (!on)
        {
            if (baseShader != null)
                picture.SetShader(baseShader);
            return;
        }
        UITextureWidget target = picture;
        AssetLoader.Instance().LoadAsyncTyped(B.GreyShader, typeof(Shader), loaded => {
            if (target != null)
                target.SetShader(loaded as Shader);
        });
    }

    // The tween's finish: taps work again, the card settles at z 0 and the
    // handlers of this move run on the next frame. A card destroyed before
    // the call came (the player left the battle mid-move) does nothing.
    public void OnTweenFinished()
    {
        if (this == null)
            return;
        SetCollider(true);
        Transform t = GetMoverTransform();
        Vector3 p = t.localPosition;
        t.localPosition = new Vector3(p.x, p.y, 0f);
        if (onMoveFinished.Count > 0)
        {
            List<SimpleCallback> handlers = onMoveFinished;
            onMoveFinished = new List<SimpleCallback>();
            GameConfig.Instance.Delay(() => {
                foreach (SimpleCallback h in handlers)
                    h();
            });
        }
        if (destroyOnArrive)
            Object.Destroy(gameObject);
    }

    FightController Controller() { return card != null && card.owner != null ? card.owner.battle : null; }

    bool PlayableTap()
    {
        FightController c = Controller();
        return displayKind == DisplayKind.Battle && card != null && card.IsReady() && c != null && c.AcceptsInput() && card.owner.interactive;
    }

    public void MarkPlayable()
    {
        FightController c = Controller();
        if (card == null || !card.IsReady() || c == null || !c.AcceptsInput() || !card.owner.interactive)
            return;
        BattleGuide.NotifyWithArgument(22, c.GetPauseLock());
        if (pressMarker == null)
            PlayEffect(B.PressMarkerEffect, e => pressMarker = e);
    }

    internal static void PlayCardSound() { SoundSettings.PlayEffectAt(B.CardSound); }

    public void OnClick()
    {
        if (destroyOnArrive || card == null)
            return;
        Fighter owner = card.owner;
        if (PlayableTap())
        {
            PlayCardSound();
            int n = owner.VisiblePlaySlots();
            if (card.playView == null)
            {
                pendingMoves = 0;
                // The play row scrolls first when it is full: the card is
                // chosen once the last of its moves has ended.
                SimpleCallback onScrolled = () => {
                    pendingMoves -= 1;
                    if (pendingMoves == 0)
                        ChooseCard();
                };
                if (owner.playRow.Count + owner.scroll >= n)
                    pendingMoves = owner.ArrangePlayRow(n - owner.playRow.Count - 1, onScrolled);
                if (pendingMoves < 1)
                    ChooseCard();
                BattleGuide.Notify(30);
            }
            else
            {
                int count = owner.playRow.Count;
                int offset = 0;
                if (owner.HasSelection())
                    offset = count + owner.scroll == n + 1 ? owner.scroll : n - count;
                owner.UnselectCard(card.GetKey(), v => {
                    if (v != null)
                        v.AddMoveFinished(OnArrived);
                });
                owner.ArrangeRowsFrom(null, offset);
            }
            SetCollider(false);
            return;
        }
        FightController c = Controller();
        Fighter.Card shown = card;
        BattleDetail.OpenPaused(c != null ? c.GetPauseLock() : null, unlock => ScreenOpener.OpenWithMoreArgs(
            shown.GetDefId(), shown.GetLevel(), 0, shown.GetEvolution(), shown.GetExtraSkill(), shown.GetExtraCount(), null, null,
            (id, action) => unlock(), false));
    }

    void ChooseCard()
    {
        // The new play view tells this view when its move has ended.
        CardCallback onPlaced = v => {
            if (v != null)
                v.AddMoveFinished(OnArrived);
        };
        card.owner.SelectCard(card.GetKey(), onPlaced);
        SetGrey(true);
    }

    // A chosen card's arrival; it may come after the battle screen went.
    public void OnArrived()
    {
        if (this == null)
            return;
        SetCollider(true);
        if (card == null)
            return;
        if (card.playView == null)
            SetGrey(false);
        else if (Controller() != null)
            BattleGuide.NotifyWithArgument(23, Controller().GetPauseLock());
    }
}

// A detail popup over the battle: the replay waits while it shows. The
// popup's prefab is looked up first, so that a popup that cannot open never
// leaves the replay locked.
public static class BattleDetail
{
    internal static void OpenPaused(FightPauseLock pauseLock, System.Action<SimpleCallback> open)
    {
        AssetLoader.Instance().LoadAsync(ScreenStack.ScreenFolder + ScreenOpener.PopupPath, prefab => {
            if (prefab == null)
            {
                BattleLog.Line(B.NoDetailPopup);
                return;
            }
            bool unlocked = false;
            if (pauseLock != null)
                pauseLock.Lock();
            open(() => {
                if (unlocked || pauseLock == null)
                    return;
                unlocked = true;
                pauseLock.Unlock();
            });
        });
    }
}

// The guided flow's battle moments: numbered triggers, some with the
// battle's pause handle as the step's target.
public static class BattleGuide
{
    public static System.Action<int, GuideTarget> hook;

    public static void Notify(int trigger) { NotifyWithArgument(trigger, null); }

    public static void NotifyWithArgument(int trigger, GuideTarget target)
    {
        if (hook != null)
            hook(trigger, target);
        GameFlow.Instance().RunStepWithTarget(trigger, target);
    }
}
