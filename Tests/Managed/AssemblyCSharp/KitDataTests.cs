using System;
using System.Collections.Generic;
using System.IO;
using System.Reflection;
using GameJson;
using KorvaTest;

namespace AssemblyCSharp.Tests
{
    // The content kit's own canned data read by the game's readers: the five
    // downloadable tables as the game server serves them (each taken whole by
    // its table) and the server scenarios' answers of the player's records
    // (every accessor of every record reads). The kit's folder comes from
    // KORVA_KIT_CONTENT.
    public class KitDataTests
    {
        static readonly List<string> s_Lines = new List<string>();

        static string Kit(string relative)
        {
            string root = Environment.GetEnvironmentVariable("KORVA_KIT_CONTENT");
            Assert.IsTrue(!string.IsNullOrEmpty(root), "KORVA_KIT_CONTENT names the kit's folder");
            return File.ReadAllText(Path.Combine(root, relative));
        }

        static Response Served(string tableFile)
        {
            Response answer = new Response();
            answer.root = JsonText.Parse("{\"code\": 1, \"data\": " + Kit(Path.Combine("Tables", tableFile)) + "}");
            return answer;
        }

        // Every public accessor without arguments of a record, called; the
        // refusals as "<what>.<accessor>: <message>".
        static void ReadAll(object record, string what, List<string> refusals)
        {
            foreach (MethodInfo method in record.GetType().GetMethods(BindingFlags.Public | BindingFlags.Instance))
            {
                if (method.GetParameters().Length != 0 || method.ReturnType == typeof(void) || method.DeclaringType == typeof(object) ||
                    method.IsSpecialName || method.Name == "GetHashCode" || method.Name == "GetType")
                    continue;
                try
                {
                    method.Invoke(record, null);
                }
                catch (TargetInvocationException e)
                {
                    if (e.InnerException is RecordError || e.InnerException is DataRecordError)
                        refusals.Add(what + "." + method.Name + ": " + e.InnerException.Message);
                    // Any other exception is an accessor that needs the running
                    // engine (an internal call), not a reader of the answer.
                    else if (!(e.InnerException is MissingMethodException) && !(e.InnerException is System.Security.SecurityException))
                        refusals.Add(what + "." + method.Name + " raised " + e.InnerException.GetType().Name + ": " +
                                     e.InnerException.Message);
                }
            }
        }

        [Test]
        public void TheFiveTablesAsServedAreTakenWhole()
        {
            s_Lines.Clear();
            DataLog.engine = DataLog.console = DataLog.consoleAlt = s_Lines.Add;
            string folder = Path.Combine(Path.GetTempPath(), "korva-kit-data-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(folder);
            DataCache.folder = folder;
            DataCache.channel = "p0";
            try
            {
                DataTable cards = new DataTable("[]");
                ItemTemplateTable items = new ItemTemplateTable("[]");
                ProgressTable progress = new ProgressTable("[]");
                var served = new KeyValuePair<DataTableBase, string>[] {
                    new KeyValuePair<DataTableBase, string>(cards, "cards.json"),
                    new KeyValuePair<DataTableBase, string>(items, "items.json"),
                    new KeyValuePair<DataTableBase, string>(progress, "progress.json"),
                };
                // The skill table's answer handler also files the rows by the
                // engine's locale; its rows reader is the copy's.
                JsonData skillRows = JsonText.Parse(Kit("Tables/skills.json")).Find(ProtocolNames.DataTables.AnswerRows);
                Assert.IsTrue(skillRows != null && skillRows.IsArray(), "skills.json is served with its rows");
                SkillTable skills = new SkillTable(JsonText.Write(skillRows));
                Assert.IsTrue(skills.IsLoaded(), "skills.json is taken: " + string.Join(" | ", s_Lines.ToArray()));
                // The parameters' answer handler keeps them in the player
                // preferences; their reader is the stored text's.
                GameParams parameters = new GameParams(Kit("Tables/params.json"));
                Assert.IsTrue(parameters.IsLoaded(), "params.json is taken: " + string.Join(" | ", s_Lines.ToArray()));
                foreach (var table in served)
                {
                    Response answer = Served(table.Value);
                    table.Key.OnAnswer(answer);
                    Assert.IsTrue(table.Key.IsLoaded(), table.Value + " is taken: " + string.Join(" | ", s_Lines.ToArray()));
                    Assert.IsTrue(answer.IsSuccess(), table.Value + " stays a success");
                }
                Assert.IsTrue(cards.records.Length >= 4, "the kit's cards");
                Assert.IsTrue(items.records.Length >= 2, "the kit's items");
                Assert.IsTrue(progress.groups.Length >= 1, "the kit's forms");
                List<string> refusals = new List<string>();
                foreach (CardInfo card in cards.records)
                    ReadAll(card, "card " + card.GetKey(), refusals);
                foreach (RuneInfo item in items.records)
                    ReadAll(item, "item " + item.GetKey(), refusals);
                foreach (SkillData skill in skills.byKey.Values)
                    ReadAll(skill, "skill", refusals);
                ReadAll(parameters, "parameters", refusals);
                Assert.AreEqual("", string.Join("\n", refusals.ToArray()));
            }
            finally
            {
                DataCache.folder = null;
                DataCache.channel = null;
                Directory.Delete(folder, true);
            }
        }

        static JsonData Answer(JsonData answers, string name)
        {
            JsonData answer = answers.Find(name);
            Assert.IsTrue(answer != null, "the scenario answers " + name);
            return answer.Find("data");
        }

        [Test]
        public void ThePlayersRecordsOfTheServerScenariosReadWhole()
        {
            // The progress book places its records by the form table, which
            // starts from its copy in the cache folder.
            string folder = Path.Combine(Path.GetTempPath(), "korva-kit-data-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(folder);
            DataCache.folder = folder;
            DataCache.channel = "p0";
            try
            {
                PlayersRecords();
            }
            finally
            {
                DataCache.folder = null;
                DataCache.channel = null;
                Directory.Delete(folder, true);
            }
        }

        void PlayersRecords()
        {
            List<string> refusals = new List<string>();
            JsonData player = JsonText.Parse(Kit("Server/player.json")).Find("answers");
            ReadAll(new PlayerData(Answer(player, "Player")), "Player", refusals);
            ReadAll(new SocketIdentity(Answer(player, "SocketIdentity")), "SocketIdentity", refusals);
            // The home screen's server notice shows its title and text.
            JsonData notice = Answer(player, "HomeNotice");
            Assert.AreNotEqual("", ServerNoticePopup.MemberText(notice, ProtocolNames.Screens.NoticeTitle), "the notice's title");
            Assert.AreNotEqual("", ServerNoticePopup.MemberText(notice, ProtocolNames.Screens.NoticeText), "the notice's text");
            // The collections as the session loads them, then each record.
            ProgressBook progress = new ProgressBook();
            progress.Load(Answer(player, "Progress"));
            Assert.IsTrue(progress.GetCount() > 0, "progress records");
            foreach (ProgressRecord record in progress.records.Values)
                ReadAll(record, "Progress " + record.GetKey(), refusals);
            EntryBook entries = new EntryBook();
            entries.Load(Answer(player, "Entries"));
            Assert.IsTrue(entries.entries != null && entries.entries.Length > 0, "listed entries");
            ReadAll(entries, "Entries", refusals);
            foreach (ListedEntry entry in entries.entries)
                ReadAll(entry, "Entry " + entry.GetKey(), refusals);
            JsonData cards = JsonText.Parse(Kit("Server/cards.json")).Find("answers");
            CardStore owned = new CardStore();
            owned.Load(Answer(cards, "Cards"));
            Assert.IsTrue(owned.cards != null && owned.cards.Length > 0, "owned cards");
            foreach (CardData card in owned.cards)
                ReadAll(card, "Card " + card.GetId(), refusals);
            ItemStore items = new ItemStore();
            items.Load(Answer(cards, "Items"));
            Assert.IsTrue(items.items != null && items.items.Length > 0, "owned items");
            foreach (ItemData item in items.items)
                ReadAll(item, "Item " + item.GetId(), refusals);
            PeerList peers = new PeerList();
            peers.Load(Answer(JsonText.Parse(Kit("Server/friends.json")).Find("answers"), "Peers"));
            Assert.IsTrue(peers.peers != null && peers.peers.Length > 0, "peers");
            foreach (PeerData peer in peers.peers)
                ReadAll(peer, "Peer " + peer.GetId(), refusals);
            Assert.AreEqual("", string.Join("\n", refusals.ToArray()));
        }
    }
}
