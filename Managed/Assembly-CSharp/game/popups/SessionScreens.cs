using System;
using System.Globalization;
using KorvaEngine;

// The screens' day-change check: before the session overwrites a player's
// last login time and reset mark, the screens' daily state is reset when the
// stored mark differs from the new record's or the stored time lies on
// another day. The screens that keep daily state add themselves to `reset`.
public static class DayChange
{
    public static event Action reset;

    public static bool Check(PlayerData previous)
    {
        PlayerData current = PlayerSession.Instance().player ?? previous;
        if (current == null)
            return false;
        string id = current.GetId();
        string mark = PlayerPrefs.GetString(PlayerSession.ResetMarkKey(id), "");
        string seen = PlayerPrefs.GetString(PlayerSession.LastSeenKey(id), "");
        DateTime last;
        bool sameDay = DateTime.TryParseExact(seen, ProtocolNames.Session.LastSeenFormat, CultureInfo.InvariantCulture,
                                              DateTimeStyles.None, out last) && last.Date == DateTime.Now.Date;
        if (sameDay && mark == RecordRead.Decimal(current.GetResetMark()))
            return false;
        Debug.Log("DayChange: the daily state is reset");
        if (reset != null)
            reset();
        return true;
    }
}

// The screens' side of the player session: its notices go through the
// notice queue, the finish-now overlay is filled through its label holder
// and a new record runs the day-change check.
public class SessionScreens : ISessionScreens
{
    public void PushNotice(string text) { NoticeQueue.Push(text); }

    public void EnqueueNotice(int depth, ChoiceCallback callback) { NoticeQueue.Enqueue(depth, callback); }

    public void CheckDayChange(PlayerData previous) { DayChange.Check(previous); }

    public bool FillLabelHolder(GameObject overlay, string textKey, string[] args, ChoiceCallback confirm)
    {
        LabelHolder panel = overlay != null ? overlay.GetComponent<LabelHolder>() : null;
        if (panel == null)
            return false;
        panel.SetTextAndArray(textKey, args);
        panel.SetResultCallback(confirm);
        return true;
    }
}
