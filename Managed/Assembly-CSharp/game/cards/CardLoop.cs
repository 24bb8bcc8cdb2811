using System.Collections.Generic;
using KorvaEngine;

// The horizontal card carousel of the collection screen: any number of
// elements shown with at most eleven recycled views side by side in a scroll
// area. Views that leave one end move to the other and show the next
// element; the views near the centre are drawn larger and lifted; a released
// drag springs to the nearest element (or to the one tapped) once the motion
// has died down.
public class CardLoop : MonoBehaviour
{
    // One owned item of the carousel.
    public class CardElementStruct
    {
        public object unused;
        public string id;
        public int order;
        public int level;
        public bool picked;
    }

    public const int CardModeEvent = 39;
    public const int GearModeEvent = 35;

    public Dictionary<int, CardElementStruct> elements = new Dictionary<int, CardElementStruct>();
    public Dictionary<int, Transform> viewTransforms = new Dictionary<int, Transform>();
    public List<CardLoopSlot> slots = new List<CardLoopSlot>();
    public PickToggleCallback toggleCallback;
    public PressCallback pressCallback;
    public UIScrollArea scrollArea;
    // The view's centre in the scroll area's parent space (the panel's clip
    // centre plus the content's x), taken when the carousel starts.
    float viewCentreX;
    public SimpleCallback onFocusChanged;
    public GameObject cardViewPrefab;
    public GameObject gearViewPrefab;
    public Transform centreReference;
    public Transform edgeReference;
    public GameObject focusedElement;
    public CardLoopGuideTarget guideTarget;
    public CardView[] cardViews = new CardView[0];
    public int count;
    public float springStrength = 8f;
    public float stopSpeed = 0.01f;
    public Vector3 referencePoint;
    public float bandWidth;
    public int maximumViews = 11;
    public int recycleMargin = 2;
    public float spacing = 136f;
    public float lift = 15f;
    public bool cardMode = true;
    public Bounds itemBounds;
    public Vector3 smallScale = new Vector3(0.5f, 0.5f, 1f);
    public Vector3 largeScale = new Vector3(1f, 1f, 1f);
    public int firstOrder;
    public int lastOrder;
    public bool locked;
    public bool interactive = true;
    public bool snapPending;
    public int snapTarget = -1;
    // Setups made since the carousel was built (views re-filled by scrolling).
    public int recycleCount;

    public float Step() { return itemBounds.size.x + spacing; }

    void Start() { Init(); }

    void Update() { Tick(); }

    public void Init()
    {
        Transform parent = transform.parent;
        scrollArea = parent != null ? parent.GetComponent<UIScrollArea>() : null;
        guideTarget = new CardLoopGuideTarget(this, scrollArea);
        if (centreReference != null)
            referencePoint = transform.InverseTransformPoint(centreReference.position);
        if (scrollArea == null)
            return;
        UIWidgetPanel panel = scrollArea.Panel();
        viewCentreX = (panel != null ? panel.GetClipRect().x : 0f) + ContentX();
        scrollArea.onDragSettled += OnDragReleased;
        if (scrollArea.barX != null)
            scrollArea.barX.onDragEnded += OnDragReleased;
        if (scrollArea.barY != null)
            scrollArea.barY.onDragEnded += OnDragReleased;
    }

    public void Bind(PickToggleCallback toggle, PressCallback press)
    {
        Clear();
        toggleCallback = toggle;
        pressCallback = press;
        CardPickGuard.Instance().SetNotify(OnPickConfirmed);
    }

    public void Clear()
    {
        DestroyChildren();
        elements.Clear();
        viewTransforms.Clear();
        slots.Clear();
        count = 0;
    }

    void DestroyChildren()
    {
        Transform own = transform;
        for (int i = 0; i < own.childCount; ++i)
            Object.Destroy(own.GetChild(i).gameObject);
        own.DetachChildren();
    }

    public void AddElement(string id, int level, bool picked)
    {
        CardElementStruct element = new CardElementStruct();
        element.order = count;
        element.id = id;
        element.level = level;
        element.picked = picked;
        elements[count] = element;
        count += 1;
    }

    public void Build(bool cardMode)
    {
        DestroyChildren();
        this.cardMode = cardMode;
        slots.Clear();
        viewTransforms.Clear();
        int n = Mathf.Min(elements.Count, maximumViews);
        cardViews = new CardView[n];
        float step = Step();
        for (int i = 0; i < n; ++i)
        {
            CardElementStruct element = elements[i];
            GameObject prefab = cardMode ? cardViewPrefab : gearViewPrefab;
            GameObject clone = prefab != null ? Object.Instantiate(prefab) as GameObject : null;
            if (clone == null)
            {
                CardLog.Warn(ProtocolNames.Cards.LoopNoPrefab);
                break;
            }
            Transform t = clone.transform;
            t.parent = transform;
            t.localPosition = Vector3.zero;
            t.localScale = smallScale;
            clone.name = ProtocolNames.Cards.LoopViewPrefix + element.order;
            if (cardMode)
            {
                CardView view = clone.GetComponent<CardView>() ?? clone.GetComponentInChildren<CardView>();
                if (view != null)
                {
                    view.HideCopyBadge();
                    view.toggleCallback = OnViewToggle;
                    view.pressCallback = OnViewPress;
                    view.Setup(element.id, element.level, element.picked);
                }
                cardViews[i] = view;
            }
            else
            {
                GearView view = clone.GetComponent<GearView>() ?? clone.GetComponentInChildren<GearView>();
                if (view != null)
                {
                    view.toggleCallback = OnViewToggle;
                    view.pressCallback = OnViewPress;
                    view.Setup(element.id, element.level, element.picked);
                }
            }
            viewTransforms[element.order] = t;
            slots.Add(new CardLoopSlot(t, new Vector3(step * i, 0f, 0f), i));
        }
        recycleCount = 0;
        firstOrder = 0;
        lastOrder = slots.Count - 1;
        ScrollTo(0);
    }

    float ContentX() { return scrollArea != null ? scrollArea.transform.localPosition.x : 0f; }

    int CentreOrder() { return Mathf.RoundToInt(-ContentX() / Step()); }

    public void Tick()
    {
        if (slots.Count > 0 && elements.Count > slots.Count)
        {
            while (CentreOrder() - firstOrder > recycleMargin && elements.ContainsKey(lastOrder + 1))
                RecycleFirstToEnd();
            while (CentreOrder() - firstOrder < recycleMargin - 1 && elements.ContainsKey(firstOrder - 1))
                RecycleLastToFront();
        }
        ApplyPerspective();
        KeepViewOnScreen();
        if (snapPending && scrollArea != null && scrollArea.GetGlide().magnitude <= stopSpeed)
            Snap();
    }

    // The carousel's springs and jumps move the scroll area's content alone,
    // where a drag moves its view (the panel's clip range) the opposite way
    // with it. The view is put back over the same place on the screen, so
    // the area's bars, which measure the cards against the view, follow the
    // carousel's scrolling.
    void KeepViewOnScreen()
    {
        UIWidgetPanel panel = scrollArea != null ? scrollArea.Panel() : null;
        if (panel == null)
            return;
        Vector4 clip = panel.GetClipRect();
        float x = viewCentreX - ContentX();
        if (!Mathf.Approximately(clip.x, x))
            panel.SetClipRect(new Vector4(x, clip.y, clip.z, clip.w));
    }

    public void RecycleFirstToEnd()
    {
        float step = Step();
        CardLoopSlot first = slots[0];
        CardLoopSlot last = slots[slots.Count - 1];
        first.view.localPosition = last.home + new Vector3(step, 0f, 0f);
        slots.RemoveAt(0);
        int order = lastOrder + 1;
        slots.Add(new CardLoopSlot(first.view, new Vector3(step * order, 0f, 0f), order));
        Refill(first.view, order);
        firstOrder += 1;
        lastOrder += 1;
    }

    public void RecycleLastToFront()
    {
        float step = Step();
        CardLoopSlot first = slots[0];
        CardLoopSlot last = slots[slots.Count - 1];
        last.view.localPosition = first.home - new Vector3(step, 0f, 0f);
        slots.RemoveAt(slots.Count - 1);
        int order = firstOrder - 1;
        slots.Insert(0, new CardLoopSlot(last.view, new Vector3(step * order, 0f, 0f), order));
        Refill(last.view, order);
        firstOrder -= 1;
        lastOrder -= 1;
    }

    void Refill(Transform view, int order)
    {
        view.gameObject.name = ProtocolNames.Cards.LoopViewPrefix + order;
        CardElementStruct element = elements[order];
        recycleCount += 1;
        if (cardMode)
        {
            CardView card = view.GetComponent<CardView>() ?? view.GetComponentInChildren<CardView>();
            if (card != null)
            {
                card.HideCopyBadge();
                card.Setup(element.id, element.level, element.picked);
            }
        }
        else
        {
            GearView gear = view.GetComponent<GearView>() ?? view.GetComponentInChildren<GearView>();
            if (gear != null)
                gear.Setup(element.id, element.level, element.picked);
        }
    }

    public void ApplyPerspective()
    {
        float step = Step();
        float f = ContentX() / step;
        float d = Mathf.Abs(referencePoint.x);
        GameObject candidate = null;
        for (int i = 0; i < slots.Count; ++i)
        {
            CardLoopSlot slot = slots[i];
            Transform view = slot.view;
            if (view == null)
                continue;
            int k = slot.order;
            Vector3 home = slot.home;
            if (-f - 1f < k && k < -f + 1f)
            {
                float x = referencePoint.x + k * step - ((-f) - k) * d;
                view.localPosition = new Vector3(x, home.y, home.z);
                float closeness = 0f;
                if (centreReference != null && edgeReference != null)
                {
                    bandWidth = edgeReference.position.x - centreReference.position.x;
                    float distance = Mathf.Abs(view.position.x - centreReference.position.x);
                    closeness = bandWidth != 0f ? (bandWidth - distance) / bandWidth : 0f;
                }
                view.localScale = smallScale + closeness * (largeScale - smallScale);
                view.localPosition = new Vector3(x, home.y + closeness * lift, home.z);
                if (closeness >= 0.9f)
                    candidate = view.gameObject;
            }
            else if (k <= -f - 1f)
            {
                view.localPosition = new Vector3(home.x - 2f * d, home.y, home.z);
                view.localScale = smallScale;
            }
            else
            {
                view.localPosition = home;
                view.localScale = smallScale;
            }
        }
        focusedElement = candidate;
    }

    public void Snap()
    {
        snapPending = false;
        if (scrollArea != null)
            scrollArea.glide = Vector3.zero;
        int k = CentreOrder();
        if (snapTarget != -1)
            k = snapTarget;
        ScrollTo(k);
    }

    int Clamp(int k)
    {
        if (k < 0)
            k = 0;
        if (k > elements.Count - 1)
            k = elements.Count - 1;
        return k;
    }

    public void ScrollTo(int k)
    {
        if (cardMode)
            HideAllCopyBadges();
        k = Clamp(k);
        snapTarget = -1;
        if (scrollArea == null)
            return;
        Vector3 p = scrollArea.transform.localPosition;
        SpringPosition spring = SpringPosition.Launch(scrollArea.gameObject, new Vector3(PositionOf(k), p.y, p.z), springStrength);
        SimpleCallback focus = onFocusChanged;
        spring.finishCallback = s => {
            if (focus != null)
                focus();
            OnSpringFinished();
        };
    }

    public void JumpTo(int k)
    {
        k = Clamp(k);
        snapTarget = -1;
        if (scrollArea == null)
            return;
        Vector3 p = scrollArea.transform.localPosition;
        scrollArea.transform.localPosition = new Vector3(PositionOf(k), p.y, p.z);
    }

    public float PositionOf(int k) { return -k * Step(); }

    // While set, a lineup over its cost limit is not saved (a tutorial step
    // sets it); the collection screen reads it.
    public bool saveBlock;

    // The element whose view stands in the centre band, or null.
    public string CurrentId()
    {
        CardElementStruct element;
        return focusedElement != null && elements.TryGetValue(Clamp(CentreOrder()), out element) ? element.id : null;
    }

    internal GameObject CurrentObject() { return focusedElement; }

    // The tutorial's handle on the strip.
    internal GuideTarget TutorialArgument() { return guideTarget; }

    public void ScrollToFirst() { ScrollTo(0); }

    CardElementStruct FirstWhere(System.Predicate<CardElementStruct> test)
    {
        foreach (CardElementStruct element in elements.Values)
            if (test(element))
                return element;
        return null;
    }

    public void ScrollToCard(string id)
    {
        CardElementStruct element = FirstWhere(e => string.Equals(e.id, id, System.StringComparison.Ordinal));
        if (element != null)
            ScrollTo(element.order);
    }

    public void ScrollToFirstPicked()
    {
        CardElementStruct element = FirstWhere(e => e.picked);
        if (element != null)
            ScrollTo(element.order);
    }

    public void ScrollToLowestCard(string templateId, bool picked)
    {
        ScrollToLowest(templateId, picked, id => {
            CardData card = OwnedItems.SessionCard(id);
            return card != null ? new KeyValuePair<string, int>(card.GetTemplateId(), card.GetLevel()) : (KeyValuePair<string, int>?)null;
        });
    }

    public void ScrollToLowestGear(string templateId, bool picked)
    {
        ScrollToLowest(templateId, picked, id => {
            ItemData gear = OwnedItems.SessionGear(id);
            return gear != null ? new KeyValuePair<string, int>(gear.GetTemplateId(), gear.GetLevel()) : (KeyValuePair<string, int>?)null;
        });
    }

    // A level-0 match is scrolled to at once; otherwise the first element of
    // the smallest level among the matches (none when nothing matches).
    void ScrollToLowest(string templateId, bool picked, System.Func<string, KeyValuePair<string, int>?> owned)
    {
        int lowest = int.MaxValue;
        int lowestOrder = -1;
        foreach (CardElementStruct element in elements.Values)
        {
            KeyValuePair<string, int>? item;
            try
            {
                item = owned(element.id);
            }
            catch (System.FormatException)
            {
                // An owned item without a template id or level is no match.
                continue;
            }
            if (item == null || !string.Equals(item.Value.Key, templateId, System.StringComparison.Ordinal) || element.picked != picked)
                continue;
            if (item.Value.Value == 0)
            {
                ScrollTo(element.order);
                return;
            }
            if (item.Value.Value < lowest)
            {
                lowest = item.Value.Value;
                lowestOrder = element.order;
            }
        }
        if (lowestOrder >= 0)
            ScrollTo(lowestOrder);
    }

    public void SetSnapTarget(Transform view)
    {
        for (int i = 0; i < slots.Count; ++i)
            if (slots[i].view == view)
                snapTarget = slots[i].order;
    }

    public void OnPickMessage(PickMessage message)
    {
        if (message == null)
            return;
        CardElementStruct element = FirstWhere(e => string.Equals(e.id, message.itemId, System.StringComparison.Ordinal));
        if (element != null)
            element.picked = message.picked;
        if (cardMode)
            HideAllCopyBadges();
    }

    public void OnPickConfirmed()
    {
        CardPickGuard guard = CardPickGuard.Instance();
        CardElementStruct element = FirstWhere(e => string.Equals(e.id, guard.cardId, System.StringComparison.Ordinal));
        if (element != null)
            element.picked = guard.picked;
        GameFlow.Instance().RunStepWithTarget(cardMode ? CardModeEvent : GearModeEvent, guideTarget);
    }

    public bool OnViewToggle(string id, bool picked)
    {
        if (interactive && toggleCallback != null)
            return toggleCallback(id, picked);
        return false;
    }

    public void OnViewPress(bool flag)
    {
        if (pressCallback != null)
            pressCallback(flag);
    }

    public void OnDragReleased() { snapPending = true; }

    public void OnSpringFinished() { interactive = true; }

    public void HideAllCopyBadges()
    {
        for (int i = 0; i < cardViews.Length; ++i)
            if (cardViews[i] != null)
                cardViews[i].HideCopyBadge();
    }

    public GameObject GetCentreObject() { return focusedElement; }
}

// One live view of the carousel: its transform, its home position and the
// element it shows.
public class CardLoopSlot
{
    public Transform view;
    public Vector3 home;
    public int order;

    public CardLoopSlot(Transform view, Vector3 home, int order)
    {
        this.view = view;
        this.home = home;
        this.order = order;
    }
}

// The carousel as a guide step sees it: locking stops the scrolling, and a
// command scrolls to a card or to the lowest card or gear item of a template.
public class CardLoopGuideTarget : GuideTarget
{
    static Dictionary<string, int> s_Commands;

    public Behaviour scrollArea;
    public CardLoop loop;

    public CardLoopGuideTarget(CardLoop loop, Behaviour scrollArea)
    {
        this.scrollArea = scrollArea;
        this.loop = loop;
    }

    public void OnGuideStepBegins() { Lock(); }

    public void OnGuideStepEnds() { Unlock(); }

    public bool IsGuideStepActive() { return IsLocked(); }

    public void ShowGuideHint(string hint) { Command(hint); }

    public void Lock()
    {
        if (scrollArea != null)
            scrollArea.enabled = false;
        loop.locked = true;
    }

    public void Unlock()
    {
        if (scrollArea != null)
            scrollArea.enabled = true;
        loop.locked = false;
    }

    public bool IsLocked() { return scrollArea != null && !scrollArea.enabled; }

    public void Command(string text)
    {
        loop.interactive = false;
        if (text == null)
            return;
        string[] parts = text.Split('_');
        if (parts.Length != 2 || parts[0] == null)
            return;
        if (s_Commands == null)
        {
            Dictionary<string, int> commands = new Dictionary<string, int>(6);
            commands[ProtocolNames.Cards.CommandCard] = 0;
            commands[ProtocolNames.Cards.CommandShow] = 0;
            commands[ProtocolNames.Cards.CommandFreeCard] = 1;
            commands[ProtocolNames.Cards.CommandFreeGear] = 2;
            commands[ProtocolNames.Cards.CommandPickedCard] = 3;
            commands[ProtocolNames.Cards.CommandPickedGear] = 4;
            s_Commands = commands;
        }
        int command;
        if (!s_Commands.TryGetValue(parts[0], out command))
            return;
        string argument = parts[1];
        switch (command)
        {
        case 0: loop.ScrollToCard(argument); break;
        case 1: loop.ScrollToLowestCard(argument, false); break;
        case 2: loop.ScrollToLowestGear(argument, false); break;
        case 3: loop.ScrollToLowestCard(argument, true); break;
        case 4: loop.ScrollToLowestGear(argument, true); break;
        }
    }
}
