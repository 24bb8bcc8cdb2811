using System.Collections.Generic;
using GameJson;
using KorvaEngine;
using B = ProtocolNames.Battle;

// The view's callback of a move: the new or remaining view, or null.
public delegate void CardCallback(FightCard view);

// One side of a card battle: name, level, portrait and health bar, its
// cards and gear items, and the three places its card views lie in (hand
// row, play row, discard pile).
public partial class Fighter : MonoBehaviour
{
    public FightController battle;
    public UITextWidget nameLabel;
    public UITextWidget levelLabel;
    public ValueBar healthBar;
    public UITextureWidget portrait;
    public UIChildLayout handGrid;
    public UIChildLayout playGrid;
    public FighterGearIcon[] gearIcons = new FighterGearIcon[0];
    public Transform discardAnchor;
    public JsonData info;
    public Dictionary<string, Card> cards = new Dictionary<string, Card>();
    public Dictionary<string, FighterGear> gearItems = new Dictionary<string, FighterGear>();
    public List<Card> handRow = new List<Card>();
    public List<Card> playRow = new List<Card>();
    public List<Card> discardPile = new List<Card>();
    public bool interactive;
    public int health;
    public int selectionStart = -1;
    public int scroll;

    public void Setup(JsonData sideInfo)
    {
        info = sideInfo;
        if (nameLabel != null)
            nameLabel.SetText(BattleRead.Text(info.Find(B.FighterName)));
        // A side without a picture keeps the portrait the screen has (no
        // picture path can be made of a missing id).
        string portraitId = BattleRead.Text(info.Find(B.FighterPortrait));
        if (portrait != null && !string.IsNullOrEmpty(portraitId))
        {
            UITextureWidget target = portrait;
            string path = IconPath.Resolve(portraitId, BattleRead.Text(info.Find(B.FighterPortraitFolder)));
            AssetLoader.Instance().LoadAsync(path, loaded => {
                if (target != null)
                    target.SetTexture(loaded as Texture);
            });
        }
        if (levelLabel != null)
            levelLabel.SetText(BattleRead.Text(info.Find(B.Level)));
        health = BattleRead.Int(info.Find(B.Health));
        if (healthBar != null)
        {
            healthBar.maximum = health;
            int mode = battle != null ? battle.GetMode() : 0;
            if ((mode != 4 && mode != 5) || interactive)
                healthBar.SetValue(health);
            else
                healthBar.Conceal();
        }
        cards = new Dictionary<string, Card>();
        gearItems = new Dictionary<string, FighterGear>();
        JsonData cardList = info.Find(B.FighterCards);
        for (int i = 0, n = cardList != null && cardList.IsArray() ? cardList.Count() : 0; i < n; ++i)
        {
            JsonData entry = cardList.ItemAt(i);
            string key = entry != null ? BattleRead.Text(entry.Find(B.CardKey)) : null;
            if (string.IsNullOrEmpty(key) || cards.ContainsKey(key))
            {
                BattleLog.Line(B.BadCardEntry + key);
                continue;
            }
            Card card = new Card(entry);
            // The views read the level and the optional numbers when they
            // show the card: an entry whose numbers do not read is refused
            // here, with its side, rather than stopping a view half-made
            // and the replay with it.
            card.CheckNumbers();
            card.owner = this;
            cards.Add(key, card);
        }
        JsonData gearList = info.Find(B.FighterGear);
        for (int i = 0, n = gearList != null && gearList.IsArray() ? gearList.Count() : 0; i < n; ++i)
        {
            JsonData entry = gearList.ItemAt(i);
            string key = entry != null ? BattleRead.Text(entry.Find(B.CardKey)) : null;
            // A gear item needs an icon slot of its own, a key no other
            // item of the side has and a level that reads (its detail
            // popup, opened with the replay held, shows it).
            if (i >= gearIcons.Length || string.IsNullOrEmpty(key) || gearItems.ContainsKey(key) || !BattleRead.IsInt(entry.Find(B.Level)))
            {
                BattleLog.Line(B.BadGearEntry + key);
                continue;
            }
            FighterGear item = new FighterGear(entry, gearIcons[i]);
            item.owner = this;
            gearItems.Add(key, item);
        }
        handRow = new List<Card>();
        playRow = new List<Card>();
        discardPile = new List<Card>();
    }

    public Card FindCard(string key)
    {
        Card c;
        return !string.IsNullOrEmpty(key) && cards.TryGetValue(key, out c) ? c : null;
    }

    public FighterGear FindGear(string key)
    {
        FighterGear g;
        return !string.IsNullOrEmpty(key) && gearItems.TryGetValue(key, out g) ? g : null;
    }

    public int GetHealth() { return health; }
    public void SetHealth(int value) { health = value; }
    public int GetMaxHealth() { return BattleRead.Int(info.Find(B.Health)); }
    public bool HasSelection() { return selectionStart >= 0 && selectionStart < playRow.Count; }
    public int GetSelectionStart() { return selectionStart; }
    public int GetScroll() { return scroll; }

    public string SelectedKeys()
    {
        System.Text.StringBuilder keys = new System.Text.StringBuilder();
        for (int i = selectionStart; i >= 0 && i < playRow.Count; ++i)
            if (playRow[i] != null)
                keys.Append(playRow[i].GetKey()).Append(B.KeySeparator);
        return keys.ToString();
    }

    // The play slots the battle's card panel shows: its clip width over the
    // play row's cell width. Without a panel or a cell width every slot is
    // visible (the row never needs to scroll).
    public int VisiblePlaySlots()
    {
        UIWidgetPanel panel = battle != null ? battle.cardPanel : null;
        if (panel == null || playGrid == null || playGrid.cellSizeX <= 0f)
            return int.MaxValue / 4;
        return (int)(panel.GetClipRect().z / playGrid.cellSizeX);
    }

    public int PlayRowIndexOf(Card card) { return IndexIn(playRow, card); }
    public int HandIndexOf(Card card) { return IndexIn(handRow, card); }
    public int DiscardIndexOf(Card card) { return IndexIn(discardPile, card); }

    static int IndexIn(List<Card> row, Card card)
    {
        for (int i = 0; i < row.Count; ++i)
            if (ReferenceEquals(row[i], card))
                return i;
        return -1;
    }

    public void AddWaitToHand(int amount)
    {
        foreach (Card c in handRow)
            if (c != null)
                c.AddWait(amount);
    }

    void LogMissing(string key, string end) { BattleLog.Line(B.NoCardA + key + end); }

    public void DrawCard(string key, CardCallback done)
    {
        Card card = FindCard(key);
        if (card == null)
        {
            LogMissing(key, B.NoCardB);
            done(null);
            return;
        }
        card.Refresh();
        card.state = Card.State.InHand;
        FightCard.PlayCardSound();
        CreateHandView(this, card, v => {
            card.handView = v;
            handRow.Add(card);
            done(v);
        });
    }

    public void PlayCard(string key, CardCallback done)
    {
        Card card = FindCard(key);
        if (card == null)
        {
            LogMissing(key, B.NoCardB);
            done(null);
            return;
        }
        if (card.playView == null)
        {
            CreatePlayView(this, card, v => {
                card.playView = v;
                card.state = Card.State.InPlay;
                playRow.Add(card);
                ClearHandSlot(card);
                done(v);
            });
            return;
        }
        card.state = Card.State.InPlay;
        ClearHandSlot(card);
        selectionStart = -1;
        done(card.playView);
    }

    void ClearHandSlot(Card card)
    {
        if (card.handView == null)
            return;
        int at = HandIndexOf(card);
        if (at >= 0)
            handRow[at] = null;
        Object.Destroy(card.handView.gameObject);
        card.handView = null;
    }

    public void SelectCard(string key, CardCallback done)
    {
        if (!interactive)
        {
            done(null);
            return;
        }
        Card card = FindCard(key);
        if (card == null || card.state != Card.State.InHand || !card.IsReady())
        {
            LogMissing(key, B.NoCardC);
            done(null);
            return;
        }
        CreatePlayView(this, card, v => {
            card.playView = v;
            playRow.Add(card);
            if (selectionStart == -1)
            {
                selectionStart = playRow.Count - 1;
                if (battle != null)
                    battle.SetConfirmReady(true);
            }
            done(v);
        });
    }

    public void UnselectCard(string key, CardCallback done)
    {
        if (!interactive)
        {
            done(null);
            return;
        }
        Card card = FindCard(key);
        if (card == null || !card.IsReady() || card.playView == null || card.state != Card.State.InHand)
        {
            LogMissing(key, B.NoCardD);
            done(null);
            return;
        }
        CreateHandView(this, card, v => {
            v.SetDestroyOnArrive(true);
            Vector3 start = handGrid.transform.InverseTransformPoint(card.playView.GetMoverTransform().position);
            start.z -= 5f;
            v.SetMoveFrom(start);
            Vector3 end = card.handView != null ? card.handView.GetMoverTransform().localPosition : start;
            v.SetMoveTo(end);
            v.MoveTo(end);
            Object.Destroy(card.playView.gameObject);
            card.playView = null;
            playRow.Remove(card);
            if (selectionStart >= playRow.Count)
            {
                selectionStart = -1;
                if (battle != null)
                    battle.SetConfirmReady(false);
            }
            done(v);
        });
    }

    public void DiscardCard(string key, CardCallback done)
    {
        Card card = FindCard(key);
        if (card == null)
        {
            LogMissing(key, B.NoCardB);
            done(null);
            return;
        }
        foreach (Card c in discardPile)
            if (c.discardView != null)
                c.discardView.gameObject.SetActive(false);
        discardPile.Add(card);
        Fighter side = this;
        AssetLoader.Instance().LoadAsync(B.DiscardPrefab, prefab => {
            GameObject go = prefab != null ? Object.Instantiate(prefab) as GameObject : null;
            FightCard view = go != null ? go.GetComponent<FightCard>() : null;
            if (view == null)
            {
                BattleLog.Line(B.NoViewPrefab + B.DiscardPrefab);
                if (go != null)
                    Object.Destroy(go);
                done(null);
                return;
            }
            go.transform.parent = side.discardAnchor;
            go.transform.localScale = Vector3.one;
            go.name = card.GetKey();
            card.discardView = view;
            view.Setup(card);
            if (card.state == Card.State.InPlay && card.playView != null)
            {
                view.SetMoveFrom(side.discardAnchor.InverseTransformPoint(card.playView.GetMoverTransform().position));
                int at = side.PlayRowIndexOf(card);
                if (at >= 0)
                    side.playRow[at] = null;
                Object.Destroy(card.playView.gameObject);
                card.playView = null;
            }
            else if (card.state == Card.State.InHand && card.handView != null)
            {
                view.SetMoveFrom(side.discardAnchor.InverseTransformPoint(card.handView.GetMoverTransform().position));
                side.ClearHandSlot(card);
            }
            else
                BattleLog.Line(B.UnexpectedState + card.state);
            view.MoveTo(new Vector3(0f, 0f, -2f));
            card.state = Card.State.Discarded;
            done(view);
        });
    }

    public void TakeFromDiscard(Card card)
    {
        if (card.state != Card.State.Discarded || card.discardView == null)
            return;
        discardPile.Remove(card);
        Object.Destroy(card.discardView.gameObject);
        card.discardView = null;
        if (discardPile.Count > 0 && discardPile[discardPile.Count - 1].discardView != null)
            discardPile[discardPile.Count - 1].discardView.gameObject.SetActive(true);
    }

    public int ArrangeRows(SimpleCallback done) { return ArrangeRowsFrom(done, 0); }

    public int ArrangeRowsFrom(SimpleCallback done, int offset)
    {
        scroll = Mathf.Min(offset, 0);
        int moved = 0;
        if (handRow.Count > 0)
        {
            handRow.RemoveAll(c => c == null);
            for (int j = 0; j < handRow.Count; ++j)
                moved += MoveView(handRow[j].handView, new Vector3(handGrid.cellSizeX * j, 0f, 0f), done);
        }
        if (playRow.Count > 0)
        {
            playRow.RemoveAll(c => c == null);
            for (int j = 0; j < playRow.Count; ++j)
                moved += MoveView(playRow[j].playView, new Vector3(playGrid.cellSizeX * (scroll + j), 0f, 0f), done);
        }
        return Moves(moved, done);
    }

    public int ArrangePlayRow(int offset, SimpleCallback done)
    {
        scroll = Mathf.Min(offset, 0);
        int moved = 0;
        for (int j = 0; j < playRow.Count; ++j)
            if (playRow[j] != null)
                moved += MoveView(playRow[j].playView, new Vector3(playGrid.cellSizeX * (scroll + j), 0f, 0f), done);
        return Moves(moved, done);
    }

    // Nothing moved: the done callback still runs once, on a later frame.
    static int Moves(int moved, SimpleCallback done)
    {
        if (moved >= 1)
            return moved;
        if (done != null)
            GameConfig.Instance.Delay(done);
        return 1;
    }

    static int MoveView(FightCard view, Vector3 target, SimpleCallback done)
    {
        if (view == null)
            return 0;
        Vector3 delta = target - view.GetMoverTransform().localPosition;
        if (delta == Vector3.zero)
            return 0;
        if (done != null)
            view.AddMoveFinished(done);
        view.MoveBy(delta);
        return 1;
    }

    public void PlayPortraitEffect(string name, EffectLoadedCallback done)
    {
        Effect.LoadByName(name, e => {
            if (e != null && healthBar != null)
            {
                e.transform.parent = healthBar.transform.parent;
                e.transform.localPosition = new Vector3(0f, 0f, -400f);
            }
            done(e);
        });
    }

    public void PlayDiscardEffect(string name, EffectLoadedCallback done)
    {
        Effect.LoadByName(name, e => {
            if (e != null)
            {
                e.transform.parent = discardAnchor;
                e.transform.localPosition = Vector3.zero;
            }
            done(e);
        });
    }

    static void LoadView(string path, Transform parent, Card card, System.Action<FightCard> placed)
    {
        AssetLoader.Instance().LoadAsync(path, prefab => {
            GameObject go = prefab != null ? Object.Instantiate(prefab) as GameObject : null;
            FightCard view = go != null ? go.GetComponent<FightCard>() : null;
            if (view == null)
            {
                // A prefab that failed to load makes no view, and the move
                // ends here: the log says which one.
                BattleLog.Line(B.NoViewPrefab + path);
                if (go != null)
                    Object.Destroy(go);
                return;
            }
            go.transform.parent = parent;
            go.transform.localScale = Vector3.one;
            go.name = card.GetKey();
            placed(view);
        });
    }

    public static void CreateHandView(Fighter fighter, Card card, CardCallback done)
    {
        LoadView(B.HandPrefab, fighter.handGrid.transform, card, view => {
            Vector3 target = new Vector3(fighter.handGrid.cellSizeX * fighter.handRow.Count, 0f, -5f);
            view.Setup(card);
            view.SetMoveTo(target);
            done(view);
        });
    }

    public static void CreatePlayView(Fighter fighter, Card card, CardCallback done)
    {
        LoadView(B.PlayPrefab, fighter.playGrid.transform, card, view => {
            view.transform.localPosition = Vector3.zero;
            view.Setup(card);
            Vector3 target = new Vector3(fighter.playGrid.cellSizeX * (fighter.playRow.Count + fighter.scroll), 0f, -5f);
            Vector3 start = Vector3.zero;
            if (card.state == Card.State.InHand && card.handView != null)
                start = view.transform.parent.InverseTransformPoint(card.handView.GetMoverTransform().position);
            else if (card.state != Card.State.Discarded)
                BattleLog.Line(B.UnexpectedState + card.state);
            start.z -= 5f;
            view.SetMoveFrom(start);
            view.MoveBy(target - start);
            done(view);
        });
    }

    public static void LogNumber(int n) { DebugConsole.Log(B.FighterLogValue + n); }
}
