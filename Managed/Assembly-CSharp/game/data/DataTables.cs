using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.InteropServices;
using System.Text;
using GameJson;
using KorvaEngine;
using Names = ProtocolNames.DataTables;

// The one instance of T, made on first use.
public static class SharedInstance<T> where T : class, new()
{
    static T instance;

    public static T Instance()
    {
        if (instance == null)
            instance = new T();
        return instance;
    }
}

// The tables' local copies in the persistent data folder: one file per table
// named folder / copy name _ channel .tbl. The copy names are fixed; the
// channel comes from the configuration and must be a plain name part, so no
// copy is ever read or written outside the folder. A copy is written to a
// temporary file and renamed over the old one, so it is either the old or the
// new content, never half of one.
public static class DataCache
{
    public const int MaxChannelLength = 64;
    // The copies' folder and channel: the persistent data folder and the
    // configuration's channel unless a test sets them.
    public static string folder;
    public static string channel;

    public static string Folder() { return folder ?? Application.persistentDataPath; }
    public static string Channel() { return channel ?? GameConfig.Instance.platformChannel; }

    [DllImport("libc", EntryPoint = "rename", SetLastError = true)]
    static extern int RenameOver(string from, string to);

    public static string PathOf(string copyName)
    {
        return PathIn(Folder(), copyName, Channel());
    }

    // The copy's path, or none when the channel is no plain name part.
    public static string PathIn(string folder, string copyName, string channel)
    {
        if (string.IsNullOrEmpty(folder) || !IsNamePart(copyName) || !IsNamePart(channel))
            return null;
        return folder + Names.CopySeparator + copyName + Names.ChannelSeparator + channel + Names.CopyExtension;
    }

    internal static bool IsNamePart(string text)
    {
        if (string.IsNullOrEmpty(text) || text.Length > MaxChannelLength || text[0] == '.')
            return false;
        foreach (char c in text)
            if (!(c >= 'a' && c <= 'z' || c >= 'A' && c <= 'Z' || c >= '0' && c <= '9' || c == '-' || c == '_' || c == '.'))
                return false;
        return true;
    }

    // The copy's text, or none when it cannot be read (any failure counts as
    // no copy).
    public static string Read(string path)
    {
        if (path == null)
            return null;
        try
        {
            return File.ReadAllText(path, new UTF8Encoding(false));
        }
        catch (Exception)
        {
            return null;
        }
    }

    // Replaces the copy with `text` (UTF-8 without byte-order mark); a failure
    // is raised with the reason and leaves the old copy.
    public static void Write(string path, string text)
    {
        if (path == null)
            throw new IOException("the table copy has no plain file name under this channel");
        string temporary = path + ".tmp";
        try
        {
            using (FileStream created = new FileStream(temporary, FileMode.Create, FileAccess.Write))
            {
                byte[] bytes = new UTF8Encoding(false).GetBytes(text);
                created.Write(bytes, 0, bytes.Length);
                created.Flush(true);
            }
            if (RenameOver(temporary, path) != 0)
                throw new IOException("the table copy " + Path.GetFileName(path) + " cannot be replaced (error " + Marshal.GetLastWin32Error() + ")");
        }
        catch (Exception e)
        {
            try
            {
                File.Delete(temporary);
            }
            catch (Exception)
            {
            }
            throw e as IOException ?? new IOException("the table copy " + Path.GetFileName(path) + " cannot be written: " + e.Message, e);
        }
    }
}

// What the five tables share: the parsed content, the pending answer
// callbacks, the loaded flag, the download and its answer. A table's content
// is replaced only by content that reads whole: a failed, malformed or
// hostile download (or copy) keeps the maps and the local copy as they were.
public abstract class DataTableBase
{
    public JsonData root;
    public ResponseCallback onDone;
    public bool loaded;

    protected abstract string RequestPath { get; }
    protected abstract string TableName { get; }
    protected virtual MultipartForm RequestForm() { return null; }

    public bool IsLoaded() { return loaded; }

    public void Download(ResponseCallback callback)
    {
        onDone = (ResponseCallback)Delegate.Combine(onDone, callback);
        loaded = false;
        root = null;
        HttpRequester.Instance().Send(RequestPath, RequestForm(), OnAnswer);
    }

    // The answer handler: a success whose content reads whole replaces the
    // table (and its copy); anything else leaves it, and a success whose
    // content is refused is marked handled, so that it is no success to the
    // callbacks. The pending callbacks run once in every case.
    public void OnAnswer(Response answer)
    {
        try
        {
            if (answer != null && answer.IsSuccess())
                TakeAnswer(answer.GetData());
        }
        catch (Exception e)
        {
            loaded = false;
            root = null;
            DataLog.consoleAlt(TableName + ": the download is refused and the table keeps its content: " + e.Message);
            // The callbacks learn of the refusal: the answer no longer
            // counts as a success.
            answer.handled = true;
        }
        finally
        {
            ResponseCallback callbacks = onDone;
            onDone = null;
            if (callbacks != null)
                callbacks(answer);
        }
    }

    // Reads the answer's data; raises when it cannot take it.
    protected abstract void TakeAnswer(JsonData data);

    // Starts the table from the text of its local copy; a copy that does not
    // parse or does not read whole leaves the table empty and unloaded.
    protected void StartFrom(string copyText)
    {
        try
        {
            JsonData parsed = JsonText.Parse(copyText);
            root = parsed;
            TakeCopy(parsed);
        }
        catch (Exception e)
        {
            root = null;
            loaded = false;
            DataLog.consoleAlt(TableName + ": the local copy is refused: " + e.Message);
        }
    }

    protected abstract void TakeCopy(JsonData parsed);

    protected static bool IsFilledArray(JsonData value) { return value != null && value.IsArray() && value.Count() > 0; }

    protected static JsonData NeedArray(JsonData value, string what)
    {
        if (value == null || !value.IsArray())
            throw new DataRecordError(what + " is no list");
        return value;
    }

    // Writes the copy; a copy that cannot be written is logged and the table
    // keeps the content it took (the next start reads the older copy).
    protected void WriteCopy(string copyName, JsonData content)
    {
        try
        {
            DataCache.Write(DataCache.PathOf(copyName), JsonText.Write(content));
        }
        catch (Exception e)
        {
            DataLog.consoleAlt(TableName + ": the local copy is not written: " + e.Message);
        }
    }
}

// A table of template records in array order, indexed by key text.
public abstract class TemplateTable<T> : DataTableBase where T : class
{
    public T[] records = new T[0];
    public Dictionary<string, T> byKey = new Dictionary<string, T>();

    protected abstract T Make(JsonData row);
    protected abstract string KeyOf(T record);
    protected abstract string NameOf(T record);
    protected abstract string AnswerMember { get; }
    protected abstract string CopyName { get; }

    public JsonData GetRoot() { return root; }

    public T Find(string key)
    {
        T record;
        return key != null && byKey.TryGetValue(key, out record) ? record : null;
    }

    public T FindByName(string name)
    {
        foreach (T record in byKey.Values)
            if (string.Equals(NameOf(record), name, StringComparison.Ordinal))
                return record;
        return null;
    }

    // Builds the records and the index of a list; raises on the first row
    // that does not read, before anything of the table changed.
    public void Fill(JsonData list)
    {
        T[] made = new T[list.Count()];
        Dictionary<string, T> index = new Dictionary<string, T>();
        for (int i = 0; i < made.Length; ++i)
        {
            made[i] = Make(list.ItemAt(i));
            // A repeated key keeps its first record (keys are unique in the
            // data); the array keeps both.
            string key = KeyOf(made[i]);
            if (!index.ContainsKey(key))
                index.Add(key, made[i]);
        }
        records = made;
        byKey = index;
    }

    protected override void TakeCopy(JsonData parsed)
    {
        if (!IsFilledArray(parsed))
            return;
        Fill(parsed);
        loaded = true;
    }

    protected override void TakeAnswer(JsonData data)
    {
        JsonData list = NeedArray(data != null ? data.Find(AnswerMember) : null, "the answer's " + AnswerMember);
        Fill(list);
        root = list;
        loaded = true;
        DataLog.console(TableName + ": rows " + records.Length);
        if (IsFilledArray(list))
            WriteCopy(CopyName, list);
    }

    // The records whose type and grade bits all lie inside the mask, sorted
    // by the table's comparer.
    internal T[] QueryWith(int mask, IComparer<T> comparer, Func<T, int> bitsOf)
    {
        SortedRecordList<T> found = new SortedRecordList<T>(comparer);
        foreach (T record in byKey.Values)
        {
            int bits = bitsOf(record);
            if ((mask & bits) == bits)
                found.Add(record);
        }
        return found.ToArray();
    }

    protected static int TypeBits(string type, bool withFifth)
    {
        if (type == Names.TypeWord1) return 1;
        if (type == Names.TypeWord2) return 2;
        if (type == Names.TypeWord3) return 4;
        if (type == Names.TypeWord4) return 8;
        if (withFifth && type == Names.TypeWord5) return 20;
        return 0;
    }

    protected static int GradeBits(int grade, int gradeFive)
    {
        switch (grade)
        {
            case 1: return 16;
            case 2: return 32;
            case 3: return 64;
            case 4: return 128;
            case 5: return gradeFive;
            default: return 0;
        }
    }
}

// The card templates.
public class DataTable : TemplateTable<CardInfo>
{
    static readonly CardInfoComparer s_Comparer = new CardInfoComparer();

    // The card table of the game, made on first use.
    public static DataTable Instance() { return SharedInstance<DataTable>.Instance(); }

    public DataTable() { StartFrom(DataCache.Read(DataCache.PathOf(Names.CardCopy))); }
    // A table started from the given copy text (where no persistent folder is).
    public DataTable(string copyText) { StartFrom(copyText); }

    protected override string RequestPath { get { return ProtocolNames.Paths.CardTable; } }
    protected override string TableName { get { return "DataTable"; } }
    protected override string AnswerMember { get { return Names.AnswerRows; } }
    protected override string CopyName { get { return Names.CardCopy; } }
    protected override CardInfo Make(JsonData row) { return new CardInfo(row); }
    protected override string KeyOf(CardInfo record) { return record.GetKey(); }
    protected override string NameOf(CardInfo record) { return record.GetName(); }

    public CardInfo[] Query(int mask)
    {
        return QueryWith(mask, s_Comparer, card => TypeBits(card.GetTypeCode(), true) | GradeBits(card.GetGrade(), 240));
    }

    static readonly string[] s_TypeWords = { Names.TypeWord1, Names.TypeWord2, Names.TypeWord3, Names.TypeWord4,
                                             Names.TypeWord5, Names.TypeWord6, Names.TypeWord7 };
    static readonly string[] s_TextsA = { Names.TypeA1, Names.TypeA1Alt, Names.TypeA2, Names.TypeA2Alt, Names.TypeA3,
                                          Names.TypeA3Alt, Names.TypeA4, Names.TypeA4Alt, Names.TypeA5, Names.TypeA6,
                                          Names.TypeA7, Names.TypeADefault };
    static readonly string[] s_TextsB = { Names.TypeB1, Names.TypeB1Alt, Names.TypeB2, Names.TypeB2Alt, Names.TypeB3,
                                          Names.TypeB3Alt, Names.TypeB4, Names.TypeB4Alt, Names.TypeB5, Names.TypeB6,
                                          Names.TypeB7, Names.TypeBDefault };

    public static string TypeTextA(string typeWord, int variant) { return TypeText(s_TextsA, typeWord, variant); }
    public static string TypeTextB(string typeWord, int variant) { return TypeText(s_TextsB, typeWord, variant); }

    // The first four words have two texts (variant 0 and any other), the next
    // three one each; the eighth word, any other word and none give the
    // default text.
    static string TypeText(string[] texts, string typeWord, int variant)
    {
        int word = Array.IndexOf(s_TypeWords, typeWord);
        if (word < 0)
            return texts[texts.Length - 1];
        if (word < 4)
            return texts[word * 2 + (variant == 0 ? 0 : 1)];
        return texts[8 + word - 4];
    }
}

// The item (rune) templates.
public class ItemTemplateTable : TemplateTable<RuneInfo>
{
    static readonly RuneInfoComparer s_Comparer = new RuneInfoComparer();

    // The item table of the game, made on first use.
    public static ItemTemplateTable Instance() { return SharedInstance<ItemTemplateTable>.Instance(); }
    public const string CopyLine = "ItemTemplateTable: local copy ";

    public ItemTemplateTable() : this(DataCache.Read(DataCache.PathOf(Names.ItemCopy)), true) { }
    public ItemTemplateTable(string copyText) : this(copyText, false) { }

    ItemTemplateTable(string copyText, bool logged)
    {
        if (logged)
            DataLog.engine(CopyLine + (copyText != null ? copyText.Length + " characters" : "(none)"));
        StartFrom(copyText);
    }

    protected override string RequestPath { get { return ProtocolNames.Paths.ItemTable; } }
    protected override string TableName { get { return "ItemTemplateTable"; } }
    protected override string AnswerMember { get { return Names.AnswerRows; } }
    protected override string CopyName { get { return Names.ItemCopy; } }
    protected override RuneInfo Make(JsonData row) { return new RuneInfo(row); }
    protected override string KeyOf(RuneInfo record) { return record.GetKey(); }
    protected override string NameOf(RuneInfo record) { return record.GetName(); }

    public RuneInfo[] Query(int mask)
    {
        return QueryWith(mask, s_Comparer, rune => TypeBits(rune.GetTypeCode(), false) | GradeBits(rune.GetGrade(), 256));
    }
}

// The skills, indexed by key.
public class SkillTable : DataTableBase
{
    public Dictionary<string, SkillData> byKey = new Dictionary<string, SkillData>();

    public SkillTable() { StartFrom(DataCache.Read(DataCache.PathOf(Names.SkillCopy))); }
    public SkillTable(string copyText) { StartFrom(copyText); }

    protected override string RequestPath { get { return ProtocolNames.Paths.SkillTable; } }
    protected override string TableName { get { return "SkillTable"; } }

    public SkillData Find(string key)
    {
        SkillData record;
        return key != null && byKey.TryGetValue(key, out record) ? record : null;
    }

    public void Fill(JsonData list)
    {
        Dictionary<string, SkillData> index = new Dictionary<string, SkillData>();
        for (int i = 0; i < list.Count(); ++i)
        {
            SkillData skill = new SkillData(list.ItemAt(i));
            string key = skill.GetKey();
            if (!index.ContainsKey(key))
                index.Add(key, skill);
        }
        byKey = index;
    }

    protected override void TakeCopy(JsonData parsed)
    {
        if (!IsFilledArray(parsed))
            return;
        Fill(parsed);
        loaded = true;
    }

    protected override void TakeAnswer(JsonData data)
    {
        JsonData list = NeedArray(data != null ? data.Find(Names.AnswerRows) : null, "the answer's " + Names.AnswerRows);
        Fill(list);
        // The answer's size, not its text: the whole table at every start
        // would bury the log's other lines.
        DataLog.engine(TableName + ": answer of " + JsonText.Write(data).Length + " characters");
        root = list;
        loaded = true;
        DataLog.console(TableName + ": rows " + byKey.Count);
        if (!IsFilledArray(list))
            return;
        if (GameConfig.GetLocale() == ProtocolNames.Locales.Locale1)
            WriteSeparateCopy(list);
        else
            WriteCopy(Names.SkillCopy, list);
    }

    // Under the one locale the skills go to a file of their own, which the
    // table never reads back.
    void WriteSeparateCopy(JsonData list)
    {
        string channel = DataCache.Channel();
        try
        {
            if (!DataCache.IsNamePart(channel))
                throw new IOException("the channel is no plain file name part");
            DataCache.Write(DataCache.Folder() + Names.SkillLocaleFile + channel + Names.CopyExtension, JsonText.Write(list));
        }
        catch (Exception e)
        {
            DataLog.consoleAlt(TableName + ": the locale copy is not written: " + e.Message);
        }
    }
}

// The progress definition: groups by position and by id, steps by key.
public class ProgressTable : DataTableBase
{
    public GroupDefinition[] groups = new GroupDefinition[0];
    public Dictionary<string, StepDefinition> stepsByKey = new Dictionary<string, StepDefinition>();
    public Dictionary<string, GroupDefinition> groupsById = new Dictionary<string, GroupDefinition>();
    public const string SkippedLine = "ProgressTable: a group lies past the table and is skipped: position ";

    public ProgressTable() { StartFrom(DataCache.Read(DataCache.PathOf(Names.ProgressCopy))); }
    public ProgressTable(string copyText) { StartFrom(copyText); }

    protected override string RequestPath { get { return ProtocolNames.Paths.ProgressTable; } }
    protected override string TableName { get { return "ProgressTable"; } }
    protected override MultipartForm RequestForm() { return new MultipartForm(); }

    public GroupDefinition FindGroup(string id)
    {
        GroupDefinition group;
        return id != null && groupsById.TryGetValue(id, out group) ? group : null;
    }

    public StepDefinition FindStep(string key)
    {
        StepDefinition step;
        return key != null && stepsByKey.TryGetValue(key, out step) ? step : null;
    }

    public GroupDefinition[] GetGroups() { return groups; }

    public void Fill(JsonData list)
    {
        GroupDefinition[] placed = new GroupDefinition[list.Count()];
        Dictionary<string, StepDefinition> steps = new Dictionary<string, StepDefinition>();
        Dictionary<string, GroupDefinition> ids = new Dictionary<string, GroupDefinition>();
        for (int i = 0; i < placed.Length; ++i)
        {
            GroupDefinition group = new GroupDefinition(list.ItemAt(i));
            int p = group.GetPosition();
            if (p < 0 || p >= placed.Length)
            {
                DataLog.consoleAlt(SkippedLine + p);
                continue;
            }
            placed[p] = group;
            ids[group.GetId()] = group;
            foreach (StepDefinition step in group.steps)
                if (step != null)
                    steps[step.GetKey()] = step;
        }
        groups = placed;
        stepsByKey = steps;
        groupsById = ids;
    }

    protected override void TakeCopy(JsonData parsed)
    {
        if (parsed == null || !parsed.IsArray())
            return;
        Fill(parsed);
        loaded = true;
    }

    protected override void TakeAnswer(JsonData data)
    {
        NeedArray(data, "the answer's data");
        Fill(data);
        root = data;
        WriteCopy(Names.ProgressCopy, data);
        loaded = true;
    }
}

// The game parameters: one JSON object kept as preferences text. The
// accessors read the last content that was taken whole, so a failed download
// (which clears `root` and `loaded`) does not take the parameters away.
public class GameParams : DataTableBase
{
    public JsonData content;

    public GameParams()
    {
        if (PlayerPrefs.HasKey(ProtocolNames.Prefs.GameParams))
            StartFrom(PlayerPrefs.GetString(ProtocolNames.Prefs.GameParams));
    }

    public GameParams(string storedText) { StartFrom(storedText); }

    protected override string RequestPath { get { return ProtocolNames.Paths.GameParams; } }
    protected override string TableName { get { return "GameParams"; } }

    protected override void TakeCopy(JsonData parsed)
    {
        if (parsed == null || !parsed.IsObject())
            throw new DataRecordError("the stored parameters are no object");
        content = parsed;
        loaded = true;
    }

    protected override void TakeAnswer(JsonData data)
    {
        if (data == null || !data.IsObject())
            throw new DataRecordError("the answer's data is no object");
        root = content = data;
        PlayerPrefs.SetString(ProtocolNames.Prefs.GameParams, JsonText.Write(data));
        PlayerPrefs.Save();
        loaded = true;
    }

    int Get(string name) { return DataMember.Int(content, name); }

    public int GetM01() { return Get(ProtocolNames.GameParams.M01); }
    internal int GetM02() { return Get(ProtocolNames.GameParams.M02); }
    internal int GetM03() { return Get(ProtocolNames.GameParams.M03); }
    public int GetM04() { return Get(ProtocolNames.GameParams.M04); }
    internal int GetM05() { return Get(ProtocolNames.GameParams.M05); }
    internal int GetM06() { return Get(ProtocolNames.GameParams.M06); }
    internal int GetM07() { return Get(ProtocolNames.GameParams.M07); }
    internal int GetM08() { return Get(ProtocolNames.GameParams.M08); }
    internal int GetM09() { return Get(ProtocolNames.GameParams.M09); }
    internal int GetM10() { return Get(ProtocolNames.GameParams.M10); }
    internal int GetM11() { return Get(ProtocolNames.GameParams.M11); }
    public int GetM12() { return Get(ProtocolNames.GameParams.M12); }
}
