using KorvaEngine;
using B = ProtocolNames.Battle;

// The icon of one gear item a side brings into the battle: it glows and
// plays the item's named effect when the item acts, shows the acted picture
// afterwards, and opens the item's detail popup on a tap while the replay
// waits.
public class FighterGearIcon : MonoBehaviour
{
    public UIImageWidget iconImage;
    public FighterGear gearItem;
    public Effect activeEffect;
    public bool activated;

    string TypeText() { return gearItem != null && gearItem.definition != null ? gearItem.definition.GetTypeCode() : ""; }

    void SetCollider(bool on)
    {
        Collider c = GetComponent<Collider>();
        if (c != null)
            c.enabled = on;
    }

    public void Bind(FighterGear item)
    {
        gearItem = item;
        SetCollider(true);
        if (iconImage != null)
        {
            iconImage.gameObject.SetActive(true);
            iconImage.SetImageName(B.GearIconPrefix + TypeText());
        }
    }

    public void DisableInput() { SetCollider(false); }

    public void Activate(SimpleCallback done)
    {
        if (activated)
        {
            GameConfig.Instance.Delay(done);
            return;
        }
        activated = true;
        Effect.LoadByName(B.GearGlowEffect, e => {
            activeEffect = e;
            if (e != null && iconImage != null)
            {
                e.transform.parent = iconImage.transform.parent;
                e.transform.localPosition = Vector3.zero;
            }
        });
        Effect.LoadByName(B.GearEffectPrefix + TypeText(), e => {
            if (e == null)
            {
                // No effect to wait for: the item has acted all the same.
                done();
                return;
            }
            string name = gearItem != null && gearItem.definition != null ? gearItem.definition.GetName() : "";
            if (GameConfig.GetLocale() == ProtocolNames.Locales.RightToLeft)
                name = RtlShaper.Shape(name, true, false, false, 0);
            e.SendMessage(B.NameMessage, new string[] { name }, SendMessageOptions.DontRequireReceiver);
            FightController battle = gearItem != null && gearItem.owner != null ? gearItem.owner.battle : null;
            if (battle != null && battle.effectLayer != null)
                e.transform.parent = battle.effectLayer;
            e.transform.localPosition = Vector3.zero;
            e.AddFinishHandler(done);
        });
    }

    public void Reset()
    {
        activated = false;
        if (activeEffect != null)
            Object.Destroy(activeEffect.gameObject);
        activeEffect = null;
        if (iconImage != null)
            iconImage.SetImageName(B.GearActedPrefix + TypeText());
    }

    public void OnClick()
    {
        if (gearItem == null)
            return;
        FightController battle = gearItem.owner != null ? gearItem.owner.battle : null;
        FighterGear item = gearItem;
        BattleDetail.OpenPaused(battle != null ? battle.GetPauseLock() : null,
                                unlock => ScreenOpener.OpenVariantWithArgs(item.GetDefId(), item.GetLevel(), 0, null, null, (id, code) => unlock(), false));
    }
}
