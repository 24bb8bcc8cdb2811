using System;
using GameJson;
using KorvaEngine;
using Names = ProtocolNames.DataTables;

// What a screen with per-language tables keeps: the three parsed tables.
public interface ILocalisedTablesOwner
{
    void SetLocalisedTable(int index, JsonData table);
}

// Loads a screen's three per-language tables one after the other: each table
// is the text asset folder + base name + the language at load time; the next
// load starts only once the previous table is parsed into the owner. A
// missing asset ends the chain quietly; one that is no text asset or holds no
// JSON ends it with a log line. Tables already set stay set, later ones keep
// what they held.
public sealed class LocalisedTableChain
{
    public static readonly string[] BaseNames = { Names.ChainBaseA, Names.ChainBaseB, Names.ChainBaseC };
    public const string RefusedLine = "LocalisedTableChain: the table is refused and the chain ends: ";

    public string tableName;
    public readonly ILocalisedTablesOwner owner;

    LocalisedTableChain(ILocalisedTablesOwner owner) { this.owner = owner; }

    internal static string PathOf(int index, string locale) { return Names.ChainFolder + BaseNames[index] + locale; }

    // Starts the chain with the first table.
    public static LocalisedTableChain Start(ILocalisedTablesOwner owner)
    {
        LocalisedTableChain chain = new LocalisedTableChain(owner);
        chain.LoadTable(0);
        return chain;
    }

    void LoadTable(int index)
    {
        tableName = BaseNames[index] + GameConfig.GetLocale();
        AssetLoader.Instance().LoadAsync(Names.ChainFolder + tableName, new Step(this, index).OnLoaded);
    }

    // One step of the chain: parses its table and starts the next load.
    sealed class Step
    {
        readonly LocalisedTableChain chain;
        readonly int index;
        public TextAsset asset;

        public Step(LocalisedTableChain chain, int index)
        {
            this.chain = chain;
            this.index = index;
        }

        public void OnLoaded(KorvaEngine.Object loaded)
        {
            if (loaded == null)
                return;
            asset = loaded.GetType() == typeof(TextAsset) ? (TextAsset)loaded : null;
            if (asset == null)
            {
                DebugConsole.LogTimedAlt(RefusedLine + chain.tableName + " is no text asset");
                return;
            }
            JsonData table;
            try
            {
                table = JsonText.Parse(asset.text);
            }
            catch (Exception e)
            {
                DebugConsole.LogTimedAlt(RefusedLine + chain.tableName + ": " + e.Message);
                return;
            }
            finally
            {
                Resources.UnloadAsset(asset);
            }
            chain.owner.SetLocalisedTable(index, table);
            if (index + 1 < BaseNames.Length)
                chain.LoadTable(index + 1);
        }
    }
}
