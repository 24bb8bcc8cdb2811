using System;
using System.Collections.Generic;
using GameJson;
using KorvaEngine;
using B = ProtocolNames.Battle;

// Plays one event of the battle log on the two sides: moves cards between
// deck, hand, play row and discard pile, runs bars and effects, and counts
// the reports of everything it started. When the last report of an event
// has come it tells the step player on the next frame. Every report carries
// the number of the event it belongs to, so a late report of an earlier
// event, or a second report of one move, never completes an event twice.
public class FightEventExecutor : MonoBehaviour
{
    public JsonData eventData;
    public FightController controller;
    public FightStepPlayer stepPlayer;
    public List<string> targets;
    public FightCard selectedView;
    public int pending;
    public bool finished;
    // Seconds a bar takes to run to its new value.
    public float barSeconds = 0.3f;

    // The number of the event being played and whether it has completed.
    public int serial;
    public bool completed;
    // A handler is running: reports that arrive at once (an effect or view
    // that was at hand) are counted, and completion waits for the handler's
    // end, so an event never completes while its handler still starts moves.
    bool inHandler;
    // Completed events since the screen started (the replay's own count).
    public int completedEvents;
    public static Action<JsonData> eventCompleted;

    public void PlayEvent(JsonData e)
    {
        targets = null;
        pending = 0;
        serial += 1;
        completed = false;
        eventData = e;
        controller = GetComponent<FightController>();
        stepPlayer = GetComponent<FightStepPlayer>();
        Dispatch(serial);
    }

    // The battle screen has gone (the player left mid-move): the executor or
    // its controller is destroyed, and a late callback must play nothing.
    bool Gone() { return this == null || ((object)controller != null && controller == null); }

    void Dispatch(int forEvent)
    {
        if (forEvent != serial || completed || Gone())
            return;
        int type;
        if (eventData == null || !TryEventType(out type))
        {
            BattleLog.Line(B.BadEvent + (eventData != null ? JsonText.Write(eventData) : "null"));
            Complete();
            return;
        }
        bool wasInHandler = inHandler;
        inHandler = true;
        try
        {
            switch (type)
            {
            case 1001: DrawEvent(); break;
            case 1002: PlayCardEvent(); break;
            case 1003: DiscardEvent(); break;
            case 1004:
            case 1005:
            case 1006: FromDiscardEvent(type); break;
            case 1007: ToDeckEvent(); break;
            case 1020: GaugeEvent(); break;
            case 1021: AddWaitEvent(); break;
            case 1022: SideHealthEvent(); break;
            case 1023: SetWaitEvent(); break;
            case 1040: HealthEvent(); break;
            case 1050: GearResetEvent(); break;
            case 1060: ArrangeEvent(); break;
            default:
                if (type >= 1101 && type <= 1108)
                    MarkerEvent(type);
                else
                    AttackEvent(type);
                break;
            }
        }
        catch (FormatException x)
        {
            // A member of the event that is no number: the event is skipped
            // and the replay goes on.
            BattleLog.Line(B.BadEvent + x.Message + " " + JsonText.Write(eventData));
            pending = 0;
        }
        finally
        {
            inHandler = wasInHandler;
        }
        CompleteIfDone();
    }

    // Runs a handler step (a re-run after scrolling, the hits after a gear
    // item acted); reports that came while it ran are counted, and the event
    // completes at its end when nothing is outstanding.
    void RunHandler(SimpleCallback handler)
    {
        if (Gone())
            return;
        bool wasInHandler = inHandler;
        inHandler = true;
        try
        {
            handler();
        }
        catch (FormatException x)
        {
            BattleLog.Line(B.BadEvent + x.Message + " " + JsonText.Write(eventData));
            pending = 0;
        }
        finally
        {
            inHandler = wasInHandler;
        }
        CompleteIfDone();
    }

    void CompleteIfDone()
    {
        if (!inHandler && !completed && pending <= 0)
            Complete();
    }

    bool TryEventType(out int type)
    {
        type = BattleRead.IntOr(eventData.Find(B.EventType), int.MinValue);
        return type != int.MinValue;
    }

    public int GetEventType() { return eventData != null ? BattleRead.IntOr(eventData.Find(B.EventType), 0) : 0; }

    public string GetActorKey() { return eventData != null ? BattleRead.Text(eventData.Find(B.EventActor)) : null; }

    public int GetAmount()
    {
        JsonData node = eventData.Find(B.EventAmount);
        return BattleRead.Int(node != null ? node : new JsonData(B.DefaultAmount));
    }

    public List<string> GetTargets()
    {
        if (targets == null)
            AddTargets(eventData.Find(B.EventTargets));
        return targets;
    }

    public void AddTargets(JsonData node)
    {
        if (node == null)
            return;
        if (node.IsString())
        {
            if (targets == null)
                targets = new List<string>();
            targets.Add(JsonText.ToDisplayString(node));
        }
        else if (node.IsArray())
            for (int i = 0; i < node.Count(); ++i)
                AddTargets(node.ItemAt(i));
    }

    // The completion report of the current event.
    public void OnStepDone() { StepDone(serial); }

    SimpleCallback Report()
    {
        int s = serial;
        return () => StepDone(s);
    }

    EffectLoadedCallback ReportOnEffectEnd()
    {
        SimpleCallback report = Report();
        return e => {
            if (e != null)
                e.AddFinishHandler(report);
            else
                report();
        };
    }

    EffectLoadedCallback NumberOnEffect(int amount)
    {
        return e => {
            if (e != null)
                e.SendMessage(B.NumberMessage, amount, SendMessageOptions.DontRequireReceiver);
        };
    }

    void StepDone(int forEvent)
    {
        if (Gone())
            return;
        if (forEvent != serial || completed)
        {
            BattleLog.Line(B.LateReport + forEvent);
            return;
        }
        pending -= 1;
        if (pending > 0 || inHandler)
            return;
        Complete();
    }

    // The event has completed: once, whatever reports follow.
    void Complete()
    {
        pending = 0;
        completed = true;
        finished = true;
        completedEvents += 1;
        int s = serial;
        GameConfig.Instance.Delay(() => { if (!Gone() && s == serial) OnFinished(); });
        if (eventCompleted != null)
            eventCompleted(eventData);
        List<string> t = eventData != null ? GetTargetsSafe() : null;
        if (t == null || t.Count == 0)
            return;
        int type = GetEventType();
        FightPauseLock pauseLock = controller != null ? controller.GetPauseLock() : null;
        if (type == 1022 && t[0] == B.SidePrefixB)
            BattleGuide.NotifyWithArgument(25, pauseLock);
        if (type == 1040 && t[0].StartsWith(B.GuideTargetA, StringComparison.Ordinal))
            BattleGuide.NotifyWithArgument(25, pauseLock);
        if (type == 1040 && t[0].StartsWith(B.GuideTargetB, StringComparison.Ordinal))
            BattleGuide.NotifyWithArgument(26, pauseLock);
    }

    List<string> GetTargetsSafe()
    {
        try
        {
            return GetTargets();
        }
        catch (Exception)
        {
            return null;
        }
    }

    public void OnFinished()
    {
        if (!finished)
            return;
        if (selectedView != null)
        {
            selectedView.SetSelected(false);
            selectedView = null;
        }
        if (stepPlayer != null)
            stepPlayer.OnEventDone();
    }

    // A handler that starts nothing completes its event itself.
    void CompleteNow()
    {
        pending = 1;
        OnStepDone();
    }

    Fighter SideOf(string key)
    {
        if (controller == null)
            return null;
        return key != null && key.StartsWith(B.SidePrefixA, StringComparison.Ordinal) ? controller.firstFighter : controller.secondFighter;
    }

    static bool IsSideKey(string key) { return key == B.SidePrefixA || key == B.SidePrefixB; }

    static void LogMissing(string key) { BattleLog.Line(B.NoCardA + key + B.NoCardE); }

    static void LogState(Fighter.Card card) { BattleLog.Line(B.UnexpectedState + card.state + " " + card.GetKey()); }

    static bool Visible(Fighter side, int idx, int n)
    {
        int at = idx + side.scroll;
        return at >= 0 && at < n;
    }

    // Scrolls the side's play row and plays the same handler again on the
    // next frame once every moved view has arrived.
    void PlayMoves(Fighter side, int offset, SimpleCallback handler)
    {
        int s = serial;
        pending = side.ArrangePlayRow(offset, () => {
            if (Gone() || s != serial || completed)
                return;
            pending -= 1;
            if (pending <= 0)
                GameConfig.Instance.Delay(() => {
                    if (!Gone() && s == serial && !completed)
                        RunHandler(handler);
                });
        });
    }

    // Whether scrolling to the offset would change anything: an offset the
    // row clamps to its current scroll would re-run the handler for ever.
    static bool ScrollChanges(Fighter side, int offset) { return Mathf.Min(offset, 0) != side.scroll; }

    // When the card's play slot is outside the visible part of its row and
    // scrolling would bring it in: scrolls and plays the handler again, true.
    bool ScrollToFirst(Fighter side, Fighter.Card card, SimpleCallback rerun)
    {
        int idx = side.PlayRowIndexOf(card), n = side.VisiblePlaySlots();
        if (Visible(side, idx, n) || !ScrollChanges(side, n - idx - 1))
            return false;
        PlayMoves(side, n - idx - 1, rerun);
        return true;
    }

    // The side's card of the key when it is in play with its view; none (and
    // a log line of why) otherwise.
    static Fighter.Card InPlayCard(Fighter side, string key)
    {
        Fighter.Card card = side.FindCard(key);
        if (card != null && card.state == Fighter.Card.State.InPlay && card.playView != null)
            return card;
        if (card == null)
            LogMissing(key);
        else
            LogState(card);
        return null;
    }

    void DrawEvent()
    {
        string key = GetActorKey();
        Fighter side = SideOf(key);
        Messaging.Send(side == controller.firstFighter ? B.FirstSideMessage : B.SecondSideMessage);
        pending = 1;
        SimpleCallback report = Report();
        side.DrawCard(key, v => {
            if (v != null)
                v.AddMoveFinished(report);
            else
            {
                BattleLog.Line(B.NoDrawView + key);
                report();
            }
        });
    }

    void PlayCardEvent()
    {
        string key = GetActorKey();
        Fighter side = SideOf(key);
        Fighter.Card card = side.FindCard(key);
        if (card == null)
        {
            LogMissing(key);
            CompleteNow();
            return;
        }
        int n = side.VisiblePlaySlots();
        int offset = 0;
        if (card.playView == null && n <= side.playRow.Count)
            offset = n - side.playRow.Count - 1;
        if (offset != side.scroll && ScrollChanges(side, offset))
        {
            PlayMoves(side, offset, PlayCardEvent);
            return;
        }
        bool hadView = card.playView != null;
        pending = 1;
        SimpleCallback report = Report();
        side.PlayCard(key, v => {
            if (!hadView && v != null)
                v.AddMoveFinished(report);
            else
                report();
        });
    }

    void DiscardEvent()
    {
        string key = GetActorKey();
        Fighter side = SideOf(key);
        Fighter.Card card = side.FindCard(key);
        if (card == null)
        {
            LogMissing(key);
            CompleteNow();
            return;
        }
        if (card.state == Fighter.Card.State.InPlay)
        {
            if (side.PlayRowIndexOf(card) > 0 && ScrollToFirst(side, card, DiscardEvent))
                return;
        }
        else if (card.state != Fighter.Card.State.InHand)
            LogState(card);
        pending = 1;
        SimpleCallback report = Report();
        side.DiscardCard(key, v => {
            if (v != null)
            {
                v.SetGrey(true);
                v.AddMoveFinished(report);
            }
            else
            {
                BattleLog.Line(B.NoDiscardView + key);
                report();
            }
        });
    }

    static Vector3 FromAnchor(Fighter side, FightCard view)
    {
        Vector3 p = view.transform.parent.InverseTransformPoint(side.discardAnchor.position);
        p.z -= 5f;
        return p;
    }

    void FromDiscardEvent(int type)
    {
        pending = 0;
        List<string> keys = GetTargets() ?? new List<string>();
        string actor = GetActorKey();
        foreach (string key in keys)
        {
            Fighter side = SideOf(key);
            Fighter.Card actorCard = side.FindCard(actor);
            if (actorCard == null)
            {
                BattleLog.Line(B.NoCardA + actor + B.NoCardE);
                continue;
            }
            if (actorCard.state != Fighter.Card.State.Discarded)
            {
                LogState(actorCard);
                continue;
            }
            Fighter.Card card = side.FindCard(key);
            if (card == null)
            {
                LogMissing(key);
                continue;
            }
            card.Refresh();
            side.TakeFromDiscard(card);
            pending += 1;
            SimpleCallback report = Report();
            if (type == 1004)
            {
                card.state = Fighter.Card.State.NotDrawn;
                Fighter.CreateHandView(side, card, v => {
                    v.SetDestroyOnArrive(true);
                    Vector3 dest = v.GetMoveFrom();
                    v.SetMoveFrom(FromAnchor(side, v));
                    v.AddMoveFinished(report);
                    v.MoveTo(dest);
                });
            }
            else if (type == 1005)
                side.DrawCard(card.GetKey(), v => {
                    if (v == null)
                    {
                        report();
                        return;
                    }
                    v.SetMoveFrom(FromAnchor(side, v));
                    v.AddMoveFinished(report);
                    v.MoveTo(new Vector3((side.handRow.Count - 1) * side.handGrid.cellSizeX, 0f, -5f));
                });
            else
                side.PlayCard(card.GetKey(), v => {
                    if (v == null)
                    {
                        report();
                        return;
                    }
                    v.SetMoveFrom(FromAnchor(side, v));
                    v.AddMoveFinished(report);
                    v.MoveTo(new Vector3((side.playRow.Count - 1 + side.scroll) * side.playGrid.cellSizeX, 0f, -5f));
                });
        }
        if (pending == 0)
            OnStepDone();
    }

    void ToDeckEvent()
    {
        string key = GetActorKey();
        Fighter side = SideOf(key);
        Fighter.Card card = InPlayCard(side, key);
        if (card == null)
        {
            CompleteNow();
            return;
        }
        int at = side.PlayRowIndexOf(card);
        if (at >= 0)
            side.playRow[at] = null;
        card.state = Fighter.Card.State.NotDrawn;
        pending += 1;
        SimpleCallback report = Report();
        FightCard oldView = card.playView;
        Fighter.CreateHandView(side, card, v => {
            v.SetDestroyOnArrive(true);
            Vector3 dest = v.GetMoveFrom();
            dest.z -= 5f;
            Vector3 start = v.transform.parent.InverseTransformPoint(oldView.GetMoverTransform().position);
            start.z -= 5f;
            v.SetMoveFrom(start);
            KorvaEngine.Object.Destroy(oldView.gameObject);
            card.playView = null;
            v.AddMoveFinished(report);
            v.MoveTo(dest);
        });
    }

    // Gauge (1020) and health (1040) of play-row cards: one walk over the
    // targets, the bar and effect by the event's type.
    void GaugeEvent() { BarEvent(1020); }

    void HealthEvent() { BarEvent(1040); }

    void BarEvent(int type)
    {
        pending = 0;
        List<string> keys = GetTargets() ?? new List<string>();
        int amount = GetAmount();
        foreach (string key in keys)
        {
            Fighter side = SideOf(key);
            Fighter.Card card = InPlayCard(side, key);
            if (card == null)
                continue;
            int t = type;
            if (keys.Count == 1 && ScrollToFirst(side, card, () => BarEvent(t)))
                return;
            if (amount == 0)
                continue;
            pending += 1;
            if (type == 1040)
            {
                card.health += amount;
                ValueBar.AnimateTo(card.playView.healthBar, card.health, barSeconds, Report());
                card.playView.PlayEffect(amount < 1 ? B.DamageEffect : B.HealEffect, NumberOnEffect(amount));
            }
            else
            {
                card.gauge += amount;
                ValueBar.AnimateTo(card.playView.gaugeBar, card.gauge, barSeconds, Report());
                card.playView.PlayEffect(B.GaugeEffect, NumberOnEffect(amount));
            }
        }
        if (pending == 0)
            OnStepDone();
    }

    void SideHealthEvent()
    {
        pending = 0;
        List<string> keys = GetTargets() ?? new List<string>();
        int amount = GetAmount();
        foreach (string key in keys)
        {
            Fighter side = SideOf(key);
            if (amount == 0)
                continue;
            side.health += amount;
            pending += 1;
            ValueBar.AnimateTo(side.healthBar, side.health, barSeconds, Report());
            side.PlayPortraitEffect(amount < 1 ? B.DamageEffect : B.HealEffect, NumberOnEffect(amount));
        }
        if (pending == 0)
            OnStepDone();
    }

    void AddWaitEvent()
    {
        int amount = GetAmount();
        List<string> keys = GetTargets();
        if (keys == null)
        {
            controller.firstFighter.AddWaitToHand(amount);
            controller.secondFighter.AddWaitToHand(amount);
            Messaging.Send(B.FirstSideMessage);
        }
        else
            foreach (string key in keys)
            {
                Fighter.Card card = SideOf(key).FindCard(key);
                if (card == null)
                    LogMissing(key);
                else
                    card.AddWait(amount);
            }
        CompleteNow();
    }

    void SetWaitEvent()
    {
        int amount = GetAmount();
        List<string> keys = GetTargets() ?? new List<string>();
        foreach (string key in keys)
        {
            Fighter.Card card = SideOf(key).FindCard(key);
            if (card == null)
                LogMissing(key);
            else
                card.SetWait(amount);
        }
        CompleteNow();
    }

    void ArrangeEvent()
    {
        pending = 0;
        int amount = GetAmount();
        if (amount == 1 || amount == 3)
            pending += controller.firstFighter.ArrangeRows(Report());
        if (amount == 2 || amount == 3)
            pending += controller.secondFighter.ArrangeRows(Report());
        if (pending < 1)
            OnStepDone();
    }

    void GearResetEvent()
    {
        string key = GetActorKey();
        FighterGear gear = SideOf(key).FindGear(key);
        if (gear == null)
            BattleLog.Line(B.NoGear + key);
        else if (gear.icon != null)
            gear.icon.Reset();
        CompleteNow();
    }

    void MarkerEvent(int type)
    {
        pending = 0;
        List<string> keys = GetTargets();
        bool actorOnly = keys == null || keys.Count == 0;
        if (actorOnly)
            keys = new List<string> { GetActorKey() };
        int amount = GetAmount();
        foreach (string key in keys)
        {
            Fighter side = SideOf(key);
            Fighter.Card card = InPlayCard(side, key);
            if (card == null)
                continue;
            int t = type;
            if (keys.Count == 1 && ScrollToFirst(side, card, () => MarkerEvent(t)))
                return;
            if (amount == 1)
            {
                pending += 1;
                card.playView.PlayNumberEffect(type, ReportOnEffectEnd());
            }
            else
                card.playView.RemoveEffect(type);
        }
        if (pending == 0)
            OnStepDone();
    }

    void AttackEvent(int type)
    {
        string key = GetActorKey();
        Fighter side = SideOf(key);
        if (key != null && key.Contains(B.GearMarker))
        {
            FighterGear gear = side.FindGear(key);
            if (gear == null || gear.icon == null)
            {
                BattleLog.Line(B.NoGear + key);
                CompleteNow();
                return;
            }
            pending = 1;
            int s = serial;
            gear.icon.Activate(() => {
                if (s == serial && !completed)
                    RunHandler(() => ApplyHits(type));
            });
            return;
        }
        Fighter.Card card = side.FindCard(key);
        if (card == null)
        {
            LogMissing(key);
            CompleteNow();
            return;
        }
        if (card.state == Fighter.Card.State.InPlay && card.playView != null)
        {
            int t = type;
            if (ScrollToFirst(side, card, () => AttackEvent(t)))
                return;
            card.playView.SetSelected(true);
            selectedView = card.playView;
        }
        else if (card.state == Fighter.Card.State.Discarded)
            BattleLog.Line(B.AttackFromDiscard + key);
        else
        {
            LogState(card);
            CompleteNow();
            return;
        }
        ApplyHits(type);
    }

    string AttackEffectName(int type, Fighter.Card actorCard)
    {
        if (type != 1030)
            return B.AttackEffectPrefix + BattleRead.Decimal(type);
        CardInfo template = actorCard != null ? DataTable.Instance().Find(actorCard.GetDefId()) : null;
        string t = template != null ? template.GetTypeCode() : null;
        return t == B.SecondAttackTypeA || t == B.SecondAttackTypeB ? B.AttackEffectB : B.AttackEffectA;
    }

    void ApplyHits(int type)
    {
        string key = GetActorKey();
        Fighter actorSide = SideOf(key);
        Fighter.Card actorCard = key != null && !key.Contains(B.GearMarker) ? actorSide.FindCard(key) : null;
        string name = AttackEffectName(type, actorCard);
        pending = 0;
        List<string> keys = GetTargets() ?? new List<string>();
        foreach (string target in keys)
        {
            Fighter side = SideOf(target);
            if (IsSideKey(target))
            {
                pending += 1;
                side.PlayPortraitEffect(name, ReportOnEffectEnd());
                continue;
            }
            Fighter.Card card = side.FindCard(target);
            if (card == null)
            {
                LogMissing(target);
                continue;
            }
            if (card.state == Fighter.Card.State.InPlay && card.playView != null)
            {
                int idx = side.PlayRowIndexOf(card), n = side.VisiblePlaySlots();
                if (keys.Count == 1)
                {
                    int actorIdx = actorCard != null ? actorSide.PlayRowIndexOf(actorCard) : -1;
                    int wanted = type == 1030 && actorIdx >= 0 ? actorIdx + actorSide.scroll : n - 1;
                    int at = idx + side.scroll;
                    bool relay = type == 1030 ? at != wanted : (at > n - 1 || at < 0);
                    if (relay && ScrollChanges(side, wanted - idx))
                    {
                        int t = type;
                        PlayMoves(side, wanted - idx, () => ApplyHits(t));
                        return;
                    }
                }
                if (!Visible(side, idx, n))
                    continue;
                pending += 1;
                SimpleCallback report = Report();
                FightCard view = card.playView;
                view.PlayEffect(name, e => {
                    if (e == null)
                    {
                        report();
                        return;
                    }
                    e.AddFinishHandler(report);
                    e.AddTimerHandler(() => {
                        if (view != null)
                            view.PlayAnimation();
                    });
                });
            }
            else if (card.state == Fighter.Card.State.Discarded)
            {
                if (card.discardView != null && card.discardView.gameObject.activeInHierarchy)
                {
                    pending += 1;
                    side.PlayDiscardEffect(name, ReportOnEffectEnd());
                }
            }
            else if (card.state == Fighter.Card.State.InHand && card.handView != null)
            {
                pending += 1;
                card.handView.PlayEffect(name, ReportOnEffectEnd());
            }
            else
                LogState(card);
        }
        if (pending == 0)
            CompleteNow();
    }
}
