using System;
using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;
using C = ProtocolNames.Campaign;

// Reads of the campaign's JSON: texts and whole numbers that tolerate a
// missing member (null text, the fallback number).
public static class CampaignRead
{
    public static string Text(JsonData node, string member)
    {
        JsonData v = node != null && node.IsObject() ? node.Find(member) : null;
        return v != null && !v.IsArray() && !v.IsObject() ? v.ToText() : null;
    }

    public static int Int(JsonData node, string member, int fallback)
    {
        int value;
        return TryInt(Text(node, member), out value) ? value : fallback;
    }

    internal static bool TryInt(string text, out int value)
    {
        return int.TryParse(text, NumberStyles.Integer, CultureInfo.InvariantCulture, out value);
    }

    public static JsonData Array(JsonData node, string member)
    {
        JsonData v = node != null && node.IsObject() ? node.Find(member) : null;
        return v != null && v.IsArray() ? v : null;
    }

    internal static string Decimal(int value) { return value.ToString(CultureInfo.InvariantCulture); }
}

// One star step of a stage: its energy cost, the cost once the stage is
// complete, whether it gives a reward and the reward's text.
public class StageRewardEntry
{
    public int cost;
    public int repeatCost;
    public bool hasReward;
    public string rewardText;

    public static StageRewardEntry Read(JsonData node)
    {
        return new StageRewardEntry {
            cost = CampaignRead.Int(node, C.RewardCost, 0),
            repeatCost = CampaignRead.Int(node, C.RewardRepeatCost, 0),
            hasReward = CampaignRead.Int(node, C.RewardFlag, 0) != 0,
            rewardText = CampaignRead.Text(node, C.RewardText) ?? "",
        };
    }
}

// One stage of the chapter table.
public class StageRecord
{
    public string id;
    public string chapterId;
    public string name;
    public string code;
    public int number;
    public int kind;
    public float mapX;
    public float mapY;
    public JsonData dialogue;
    public JsonData closingDialogue;
    public string nextId;
    public string rewardId;
    public List<StageRewardEntry> rewards = new List<StageRewardEntry>();

    internal int StarCount() { return rewards.Count; }

    // The entry at `index`, or null past either end.
    public StageRewardEntry Entry(int index) { return index >= 0 && index < rewards.Count ? rewards[index] : null; }

    public int GetNumber() { int n; return CampaignRead.TryInt(id, out n) ? n : 0; }

    internal bool HasDialogue() { return dialogue != null && dialogue.IsArray() && dialogue.Count() > 0; }

    internal bool HasClosingDialogue() { return closingDialogue != null && closingDialogue.IsArray() && closingDialogue.Count() > 0; }
}

// One chapter: its stages in map order and the figures of its header.
public class ChapterRecord
{
    public string id;
    public int index;
    public string nextId;
    public int scale;
    public int starTotal;
    public List<StageRecord> stages = new List<StageRecord>();
}

// A star reward of the reward table.
public class StarRewardRecord
{
    public string id;
    public string name;
}

// The chapter, stage and reward tables, read from the content kit's chapter
// table (loaded on first use). A row without its identifier is skipped with
// a log line; a table that does not parse leaves every table empty.
public class CampaignTables
{
    public List<ChapterRecord> chapters = new List<ChapterRecord>();
    public Dictionary<string, ChapterRecord> chapterById = new Dictionary<string, ChapterRecord>();
    public Dictionary<string, StageRecord> stageById = new Dictionary<string, StageRecord>();
    public Dictionary<string, StarRewardRecord> rewardById = new Dictionary<string, StarRewardRecord>();

    static CampaignTables shared;

    public static CampaignTables Instance()
    {
        if (shared == null)
        {
            shared = new CampaignTables();
            TextAsset text = AssetLoader.LoadResource(C.ChapterTablePath, typeof(TextAsset)) as TextAsset;
            if (text == null)
                PlayerLog.warning(C.NoChapterTable + C.ChapterTablePath);
            else
                shared.LoadText(text.text);
        }
        return shared;
    }

    public static void Use(CampaignTables tables) { shared = tables; }

    public void LoadText(string text)
    {
        try
        {
            Load(JsonText.Parse(text));
        }
        catch (Exception e)
        {
            PlayerLog.warning(C.NoChapterTable + e.Message);
        }
    }

    public void Load(JsonData root)
    {
        chapters.Clear();
        chapterById.Clear();
        stageById.Clear();
        rewardById.Clear();
        if (root == null || !root.IsArray())
            return;
        for (int i = 0; i < root.Count(); ++i)
        {
            JsonData c = root.ItemAt(i);
            string id = CampaignRead.Text(c, C.RowId);
            if (string.IsNullOrEmpty(id) || chapterById.ContainsKey(id))
            {
                PlayerLog.warning(C.BadChapterRow + i);
                continue;
            }
            ChapterRecord chapter = new ChapterRecord {
                id = id,
                index = chapters.Count,
                nextId = CampaignRead.Text(c, C.ChapterNext),
                scale = CampaignRead.Int(c, C.ChapterScale, 100),
                starTotal = CampaignRead.Int(c, C.ChapterStarTotal, 0),
            };
            JsonData stages = CampaignRead.Array(c, C.ChapterStages);
            for (int s = 0, n = stages != null ? stages.Count() : 0; s < n; ++s)
            {
                JsonData row = stages.ItemAt(s);
                string sid = CampaignRead.Text(row, C.RowId);
                if (string.IsNullOrEmpty(sid) || stageById.ContainsKey(sid))
                {
                    PlayerLog.warning(C.BadStageRow + id + " " + s);
                    continue;
                }
                StageRecord stage = new StageRecord {
                    id = sid,
                    chapterId = id,
                    name = CampaignRead.Text(row, C.StageName) ?? sid,
                    code = CampaignRead.Text(row, C.StageCode) ?? "",
                    number = CampaignRead.Int(row, C.StageNumber, s),
                    kind = CampaignRead.Int(row, C.StageKind, 1),
                    mapX = CampaignRead.Int(row, C.StageX, 480),
                    mapY = CampaignRead.Int(row, C.StageY, 320),
                    dialogue = CampaignRead.Array(row, C.StageDialogue),
                    closingDialogue = CampaignRead.Array(row, C.StageClosingDialogue),
                    nextId = CampaignRead.Text(row, C.StageNext),
                    rewardId = CampaignRead.Text(row, C.StageReward),
                };
                JsonData entries = CampaignRead.Array(row, C.StageRewards);
                for (int e = 0, m = entries != null ? entries.Count() : 0; e < m; ++e)
                    stage.rewards.Add(StageRewardEntry.Read(entries.ItemAt(e)));
                chapter.stages.Add(stage);
                stageById[sid] = stage;
            }
            if (chapter.starTotal <= 0)
                foreach (StageRecord st in chapter.stages)
                    chapter.starTotal += st.StarCount();
            JsonData rewards = CampaignRead.Array(c, C.ChapterStarRewards);
            for (int r = 0, n = rewards != null ? rewards.Count() : 0; r < n; ++r)
            {
                JsonData row = rewards.ItemAt(r);
                string rid = CampaignRead.Text(row, C.RowId);
                if (!string.IsNullOrEmpty(rid))
                    rewardById[rid] = new StarRewardRecord { id = rid, name = CampaignRead.Text(row, C.StageName) ?? rid };
            }
            chapters.Add(chapter);
            chapterById[id] = chapter;
        }
    }

    public ChapterRecord FindChapter(string id)
    {
        ChapterRecord c;
        return id != null && chapterById.TryGetValue(id, out c) ? c : null;
    }

    public StageRecord FindStage(string id)
    {
        StageRecord s;
        return id != null && stageById.TryGetValue(id, out s) ? s : null;
    }

    public StarRewardRecord FindReward(string id)
    {
        StarRewardRecord r;
        return id != null && rewardById.TryGetValue(id, out r) ? r : null;
    }

    public int Count() { return chapters.Count; }

    // The chapter before `chapter` in table order, or null for the first.
    public ChapterRecord Previous(ChapterRecord chapter)
    {
        return chapter != null && chapter.index > 0 && chapter.index <= chapters.Count ? chapters[chapter.index - 1] : null;
    }
}

// The player's progress on one stage.
public class StageProgress
{
    public string stageId;
    public int stars;
    public int goal;

    public int GetStars() { return stars; }
    internal void SetStars(int value) { stars = value; }
    public bool IsComplete() { return goal > 0 && stars >= goal; }
    public void ClearGoal() { goal = 0; }
}

// The player's progress on one chapter, over the store's stage records.
public class ChapterProgress
{
    public ChapterRecord chapter;
    public ProgressStore store;
    public bool open;
    public bool complete;

    public int TotalStars()
    {
        int sum = 0;
        if (chapter != null)
            foreach (StageRecord s in chapter.stages)
            {
                StageProgress p = store.FindStage(s.id);
                if (p != null)
                    sum += p.stars;
            }
        return sum;
    }

    public bool AnyComplete() { return complete; }

    // The first chapter is always open; another is open when the server
    // says so, and once the previous chapter's last stage (kind 2) has been
    // won: the next chapter unlocks with it.
    public bool IsOpen()
    {
        if (open)
            return true;
        ChapterRecord previous = store.tables.Previous(chapter);
        if (previous == null)
            return chapter != null && chapter.index == 0;
        foreach (StageRecord s in previous.stages)
            if (s.kind == 2 && store.FindStage(s.id) != null)
                return true;
        return false;
    }
}

// The campaign progress store: the progress answer's stage and chapter
// records. A stage is open when it has a record, when it is the stage after
// one that has, or when it is the first stage of an open chapter.
public class ProgressStore
{
    public CampaignTables tables;
    public Dictionary<string, StageProgress> stages = new Dictionary<string, StageProgress>();
    public Dictionary<string, ChapterProgress> chapters = new Dictionary<string, ChapterProgress>();
    public int flag;

    public ProgressStore(CampaignTables table) { tables = table; }

    // Reads the progress data; stage records with no identifier, or naming
    // a stage twice, are skipped with a log line.
    public static ProgressStore Read(JsonData data, CampaignTables tables)
    {
        ProgressStore p = new ProgressStore(tables);
        p.flag = CampaignRead.Int(data, C.ProgressFlag, 0);
        JsonData list = CampaignRead.Array(data, C.ProgressStages);
        for (int i = 0, n = list != null ? list.Count() : 0; i < n; ++i)
        {
            JsonData row = list.ItemAt(i);
            string id = CampaignRead.Text(row, C.RowId);
            if (string.IsNullOrEmpty(id) || p.stages.ContainsKey(id))
            {
                PlayerLog.warning(C.BadProgressRow + i);
                continue;
            }
            StageRecord stage = tables.FindStage(id);
            // The stars are drawn one icon each: a count above the stage's
            // star steps is the steps' count.
            int stars = Math.Max(0, CampaignRead.Int(row, C.ProgressStars, 0));
            if (stage != null && stage.StarCount() > 0 && stars > stage.StarCount())
            {
                PlayerLog.warning(C.StarsAboveStepsLine + id + " " + stars);
                stars = stage.StarCount();
            }
            p.stages[id] = new StageProgress {
                stageId = id,
                stars = stars,
                goal = CampaignRead.Int(row, C.ProgressGoal, stage != null ? stage.StarCount() : 0),
            };
        }
        JsonData cl = CampaignRead.Array(data, C.ProgressChapters);
        for (int i = 0, n = cl != null ? cl.Count() : 0; i < n; ++i)
        {
            JsonData row = cl.ItemAt(i);
            string id = CampaignRead.Text(row, C.RowId);
            ChapterProgress cp = p.FindChapter(id);
            if (cp == null)
                continue;
            cp.open = CampaignRead.Int(row, C.ProgressOpen, 0) != 0;
            cp.complete = CampaignRead.Int(row, C.ProgressComplete, 0) != 0;
        }
        return p;
    }

    public StageProgress FindStage(string id)
    {
        StageProgress s;
        return id != null && stages.TryGetValue(id, out s) ? s : null;
    }

    public ChapterProgress FindChapter(string id)
    {
        ChapterRecord chapter = tables.FindChapter(id);
        if (chapter == null)
            return null;
        ChapterProgress c;
        if (!chapters.TryGetValue(id, out c))
        {
            c = new ChapterProgress { chapter = chapter, store = this };
            chapters[id] = c;
        }
        return c;
    }

    public bool IsStageOpen(string id)
    {
        StageRecord stage = tables.FindStage(id);
        if (stage == null)
            return false;
        if (stages.ContainsKey(id))
            return true;
        ChapterRecord chapter = tables.FindChapter(stage.chapterId);
        int at = chapter.stages.IndexOf(stage);
        if (at == 0)
        {
            ChapterProgress cp = FindChapter(chapter.id);
            return cp != null && cp.IsOpen();
        }
        StageRecord before = chapter.stages[at - 1];
        return stages.ContainsKey(before.id);
    }

    // A new record for a stage won the first time: one star, its goal the
    // stage's star count.
    public StageProgress CreateStage(string id)
    {
        StageRecord stage = tables.FindStage(id);
        StageProgress p = new StageProgress { stageId = id, stars = 1, goal = stage != null ? stage.StarCount() : 1 };
        stages[id] = p;
        return p;
    }
}

// What the campaign keeps for the session: the progress store, the chapter
// number, the highest card grade recorded, the overlay flag and the
// challenge list; and the player record values it reads and sets.
public static class CampaignSession
{
    public static ProgressStore progress;
    public static int currentChapterNumber;
    public static int highestGrade;
    public static bool overlayFlag;
    public static ChallengeList challenges = new ChallengeList(null);
    public static string lastOpenChapter = "";

    public static ProgressStore Progress() { return progress; }

    // Counts the log-outs: an answer to a request sent before the last one
    // is the last player's and is dropped.
    static int session;

    public const string StaleProgressLine = "CampaignSession: a progress answer of the last player's session is dropped";
    public const string StaleChallengesLine = "CampaignSession: a challenge list answer of the last player's session is dropped";

    public static void RequestProgress()
    {
        HttpRequester.Instance().Send(ProtocolNames.Paths.CampaignProgress, null, InThisSession(OnProgress, StaleProgressLine));
    }

    // The challenge list's answer handler for a request sent now
    // (PlayerSession.RequestChallenges).
    internal static ResponseCallback ChallengesHandler() { return InThisSession(OnChallenges, StaleChallengesLine); }

    // The handler of an answer to a request sent now: it runs while the
    // session the request was sent in lasts. An answer that comes after a
    // log-out is the last player's: it is dropped with the line, keeps
    // nothing and broadcasts nothing, so the next player's own answer is
    // the one the screens see.
    static ResponseCallback InThisSession(ResponseCallback handler, string staleLine)
    {
        int asked = session;
        return answer => {
            if (asked != session)
            {
                Debug.Log(staleLine);
                return;
            }
            handler(answer);
        };
    }

    // The log-out: the next player starts with nothing of this one's
    // campaign (its stars, chapters, challenges and highest grade), so the
    // chapter map waits for that player's own progress.
    public static void Reset()
    {
        ++session;
        progress = null;
        currentChapterNumber = 0;
        highestGrade = 0;
        overlayFlag = false;
        challenges = new ChallengeList(null);
        lastOpenChapter = "";
    }

    public static void OnProgress(Response answer)
    {
        if (answer != null && answer.IsSuccess() && answer.GetData() != null)
            progress = ProgressStore.Read(answer.GetData(), CampaignTables.Instance());
        Messaging.Broadcast(C.ProgressMessage, answer);
    }

    public static void OnChallenges(Response answer)
    {
        if (answer != null && answer.IsSuccess())
            challenges = new ChallengeList(CampaignRead.Array(answer.GetData(), C.ChallengeListMember));
        Messaging.Broadcast(C.ChallengesMessage, answer);
    }

    // Raises the highest recorded card grade; a lower grade changes nothing.
    internal static void RaiseGrade(int grade)
    {
        if (grade > highestGrade)
            highestGrade = grade;
    }

    public static int Get(string member) { return BattleSession.Get(member); }
    public static void Set(string member, int value) { BattleSession.Set(member, value); }

    public static string UserId()
    {
        PlayerData p = BattleSession.Player();
        return p != null && p.node != null ? CampaignRead.Text(p.node, ProtocolNames.Player.Id) ?? "" : "";
    }

    // Energy, coins and gems are the server's: an answer that carries a
    // balance sets it, and nothing else changes them.
    internal static void TakeBalances(JsonData data)
    {
        foreach (string member in new[] { C.EnergyMember, C.CoinsBalance, C.GemsMember })
        {
            int value;
            if (CampaignRead.TryInt(CampaignRead.Text(data, member), out value))
                Set(member, value);
        }
    }

    // The battle limit member: -1 for the top-level text, else its number.
    internal static int LimitValue(JsonData data, string member)
    {
        string text = CampaignRead.Text(data, member);
        if (text == C.TopLimitText)
            return -1;
        int value;
        return CampaignRead.TryInt(text, out value) ? value : 0;
    }

    internal static void TakeProfileValues(JsonData data)
    {
        if (data == null)
            return;
        if (data.HasKey(C.ExpMember))
            Set(C.ExpMember, CampaignRead.Int(data, C.ExpMember, 0));
        if (data.HasKey(C.CounterMember))
            Set(C.CounterMember, CampaignRead.Int(data, C.CounterMember, 0));
        if (data.HasKey(C.LimitMember))
            Set(C.LimitMember, LimitValue(data, C.LimitMember));
        TakeBalances(data);
    }
}

// The guided flow's block on stage taps: set and cleared by the guide.
public class GuideBlockFlag : GuideTarget
{
    public bool value;

    public virtual void Set() { value = true; }
    public virtual void Clear() { value = false; }
    public virtual bool Get() { return value; }
    public virtual void Noop(string text) { }

    public void OnGuideStepBegins() { Set(); }
    public void OnGuideStepEnds() { Clear(); }
    public bool IsGuideStepActive() { return Get(); }
    public void ShowGuideHint(string hint) { Noop(hint); }
}

// The rules of campaign rewards that the battle result and the stage popups
// share: item texts, the featured card and grouped notices.
public static class CampaignRewards
{
    // The number after an item text's first underscore; an item without
    // one, or with no decimal after it, raises (the item loop fails).
    public static int ItemNumber(string item)
    {
        int at = item.IndexOf('_');
        int value;
        if (at < 0 || !CampaignRead.TryInt(item.Substring(at + 1), out value))
            throw new FormatException(C.BadItem + item);
        return value;
    }

    public static string Part(string item, int index)
    {
        string[] parts = item.Split('_');
        return index < parts.Length ? parts[index] : "";
    }

    // Looks a card up; a card of a grade above 4 becomes the featured card
    // and raises the highest recorded grade.
    public static Func<string, CardInfo> findCard = id => DataTable.Instance().Find(id);

    internal static CardInfo Feature(string cardId, CardInfo featured)
    {
        CardInfo card = findCard(cardId);
        if (card == null)
            return featured;
        int grade;
        try
        {
            grade = card.GetGrade();
        }
        catch (Exception)
        {
            return featured;
        }
        if (grade > 4)
        {
            CampaignSession.RaiseGrade(grade);
            return card;
        }
        return featured;
    }

    // Cuts the list into groups of six in order, each one notice: the
    // prefix, then the group's entries joined by the separator. An empty
    // list gives none.
    public static List<string> Groups(List<string> list, string prefix, string separator)
    {
        List<string> notices = new List<string>();
        for (int start = 0; start < list.Count; start += 6)
            notices.Add(prefix + string.Join(separator, list.GetRange(start, Math.Min(6, list.Count - start)).ToArray()));
        return notices;
    }

    internal static void PushGroups(List<string> list, string prefix, string separator)
    {
        foreach (string notice in Groups(list, prefix, separator))
            NoticeQueue.Push(notice);
    }

    public static string SummaryNotice(int coins, int exp)
    {
        return C.SummaryNotice + CampaignRead.Decimal(coins) + C.PartSeparator + CampaignRead.Decimal(exp);
    }
}

// The record count of the last run answer, for the record screen: one holder,
// made on first use.
public sealed class ResultHolder
{
    static ResultHolder instance;

    public int value;

    public static ResultHolder Instance()
    {
        if (instance == null)
            instance = new ResultHolder();
        return instance;
    }
}
