using System.Collections.Generic;

// What the two card pickers share: the player's card ids (all, or the
// active lineup's), the lineups' test, the card order and the two card filters.
public static class PickerLists
{
    public static CardStore Cards() { PlayerSession s = PlayerSession.Instance(); return s != null ? s.cards : null; }

    // The lineup the pickers read: the default one, else the first.
    internal static Lineup ActiveLineup()
    {
        LineupStore store = LineupStore.current;
        if (store == null)
            return null;
        Lineup l = store.Find(store.defaultKey);
        if (l == null && store.lineups.Count > 0)
            l = store.lineups[0];
        return l;
    }

    // Whether a lineup of the player's holds the card (or the gear item):
    // such a piece is no material, as the server refuses to use up a piece
    // any kept lineup names, not only the active one.
    internal static bool InLineupCards(string id) { LineupStore s = LineupStore.current; return s != null && s.HoldsCard(id); }
    internal static bool InLineupGear(string id) { LineupStore s = LineupStore.current; return s != null && s.HoldsGear(id); }

    public static List<string> CardIds(bool lineupOnly)
    {
        List<string> ids = new List<string>();
        if (lineupOnly)
        {
            Lineup l = ActiveLineup();
            if (l != null)
                foreach (string id in l.CardIds())
                    if (id != null)
                        ids.Add(id);
            return ids;
        }
        CardStore cards = Cards();
        return cards != null ? cards.GetCardIds() : ids;
    }

    // Sorts the collection and the lineup's cards by the option's
    // criterion; an option outside 1..8 is stored back as 0.
    public static void ApplyCardSort(StrengthenOpData selection)
    {
        int k = SortOption.Normalised(selection.cardSortKind, SortOption.CardTop);
        selection.cardSortKind = k;
        int criterion = SortOption.Criterion(k, SortOption.CardTop);
        CardStore cards = Cards();
        if (cards != null)
            cards.SortCards(criterion);
        if (LineupStore.current != null)
            LineupStore.current.cards.SortCards(criterion);
    }

    // The pickers' filters: All passes every piece; a missing template
    // (no piece) fails any other value.
    internal static bool StarPasses(StarFilter filter, int stars, bool known)
    {
        return filter == StarFilter.All || (known && stars == (int)filter);
    }

    internal static bool CardCategoryPasses(StrengthenOpData selection, CardPiece piece)
    {
        return selection.cardCategoryFilter == CardCategoryFilter.All
               || (piece != null && piece.CategoryNumber() == (int)selection.cardCategoryFilter);
    }
}
