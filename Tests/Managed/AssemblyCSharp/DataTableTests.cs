using System;
using System.Collections.Generic;
using System.IO;
using GameJson;
using KorvaTest;

namespace AssemblyCSharp.Tests
{
    // The static content's records and tables without the engine: rows placed
    // by their positions, the card level cap, the comparers and the sorted
    // insertion, the query masks, the local copies' names and writing, and
    // the rule that content is replaced only by content that reads whole.
    public class DataTableTests
    {
        static readonly List<string> s_Lines = new List<string>();

        static void CaptureLogs()
        {
            s_Lines.Clear();
            DataLog.engine = DataLog.console = DataLog.consoleAlt = s_Lines.Add;
        }

        static string TempFolder()
        {
            string folder = Path.Combine(Path.GetTempPath(), "korva-data-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(folder);
            return folder;
        }

        static string Card(string key, int grade, string type, string name = null)
        {
            return "{\"key\": \"" + key + "\", \"name\": \"" + (name ?? "card" + key) + "\", \"grade\": " + grade +
                   ", \"type\": \"" + type + "\"}";
        }

        static string Rune(string key, int grade, string type)
        {
            return "{\"rune_key\": \"" + key + "\", \"rune_name\": \"rune" + key + "\", \"grade\": " + grade +
                   ", \"rune_type\": \"" + type + "\", \"values_c\": [1, 2]}";
        }

        static Response Answer(string json)
        {
            Response answer = new Response();
            answer.root = JsonText.Parse(json);
            return answer;
        }

        [Test]
        public void GroupsPlaceTheirStepsAndPartsByPosition()
        {
            CaptureLogs();
            string steps = "[{\"step\": \"s2\", \"position\": 2, \"step_type\": 2}," +
                           " {\"step\": \"s0\", \"position\": 0, \"step_type\": 1, \"parts\": [" +
                           "{\"step\": \"p3\", \"part_position\": 3}, {\"step\": \"p1\", \"part_position\": 1}, {\"step\": \"p2\", \"part_position\": 2}]}," +
                           " {\"step\": \"s1\", \"position\": 1, \"step_type\": 2, \"parts\": []}]";
            GroupDefinition group = new GroupDefinition(JsonText.Parse("{\"id\": \"g\", \"position\": 0, \"steps\": " + steps + "}"));
            Assert.AreEqual(3, group.GetStepCount());
            for (int i = 0; i < 3; ++i)
                Assert.AreEqual("s" + i, group.GetStep(i).GetKey());
            Assert.AreEqual("s2", group.GetLastStep().GetKey());
            Assert.AreEqual("s1", group.GetLastSpecial().GetKey(), "the last step of type 2 in the list");
            Assert.AreEqual(3, group.GetPartTotal());
            StepDefinition first = group.GetStep(0);
            for (int i = 0; i < 3; ++i)
                Assert.AreEqual("p" + (i + 1), first.GetPart(i).GetKey());
            Assert.IsTrue(first.IsType1Or2() && !first.IsType2() && group.GetStep(1).IsType2());
            Assert.IsFalse(group.GetStep(1).HasParts(), "an empty part list has no parts");
            Assert.IsNull(group.GetStep(2).parts, "a step without the member has no part array");
            foreach (int outside in new[] { -1, 3, int.MaxValue })
            {
                Assert.IsNull(group.GetStep(outside));
                Assert.IsNull(first.GetPart(outside));
            }
            Assert.IsNull(new GroupDefinition(JsonText.Parse("{\"id\": \"e\", \"steps\": []}")).GetLastSpecial());

            // Positions the lists cannot hold are refused with the row, never
            // an index error and never a half-placed list.
            string[] refused = {
                "{\"steps\": [{\"step\": \"a\", \"position\": 1}]}",
                "{\"steps\": [{\"step\": \"a\", \"position\": -1}]}",
                "{\"steps\": [{\"step\": \"a\", \"position\": 2147483648}]}",
                "{\"steps\": [{\"step\": \"a\", \"position\": \"x\"}]}",
                "{\"steps\": [{\"step\": \"a\", \"position\": 0}, {\"step\": \"b\", \"position\": 0}]}",
                "{\"steps\": [{\"step\": \"a\", \"position\": 0, \"parts\": [{\"part_position\": 0}]}]}",
                "{\"steps\": [{\"step\": \"a\", \"position\": 0, \"parts\": [{\"part_position\": 2}]}]}",
                "{\"steps\": [{\"step\": \"a\"}]}",
                "{\"steps\": 7}",
            };
            foreach (string row in refused)
                Assert.Throws<DataRecordError>(() => new GroupDefinition(JsonText.Parse(row)));
        }

        [Test]
        public void TheCardWithKeyOneSetsTheLevelCapFromItsValueList()
        {
            CaptureLogs();
            CardInfo.levelCap = 0;
            Func<int, string> withValues = n => "{\"key\": \"1\", \"values_c\": [" + string.Join(", ", new string[n].Filled("5")) + "]}";
            new CardInfo(JsonText.Parse(withValues(16)));
            Assert.AreEqual(15, CardInfo.levelCap);
            Assert.AreEqual(CardInfo.LevelCapLine + "15 (key 1)", s_Lines[0]);
            new CardInfo(JsonText.Parse(withValues(12)));
            Assert.AreEqual(15, CardInfo.levelCap, "12 values leave the cap");
            new CardInfo(JsonText.Parse(withValues(11).Replace("\"key\": \"1\"", "\"key\": \"2\"")));
            Assert.AreEqual(15, CardInfo.levelCap, "only the key 1 sets it");
            new CardInfo(JsonText.Parse(withValues(11)));
            Assert.AreEqual(10, CardInfo.levelCap);

            CardInfo card = new CardInfo(JsonText.Parse("{\"key\": \"3\", \"values_a\": [], \"values_b\": [\"4\", 5], \"values_c\": [\"7\", \"\", null, 9]}"));
            Assert.IsNull(card.valuesA, "an empty list gives none");
            Assert.AreEqual("4,5", string.Join(",", Array.ConvertAll(card.valuesB, v => v.ToString())));
            Assert.AreEqual("7,0,0,9", string.Join(",", Array.ConvertAll(card.valuesC, v => v.ToString())), "empty slots stay 0");
            Assert.AreEqual(ProtocolNames.Codes.UnsetValue, card.GetSlotText(), "the unset text for a missing member");
            Assert.AreEqual(ProtocolNames.Codes.NoneMarker, card.GetCopyLimit(), "a missing copy limit reads as the none marker (unlimited)");
            Assert.AreEqual("", card.GetSkillListA() + card.GetSkillListB() + card.GetSkillListC() + card.GetEvolveRule(), "missing lists and rule are empty");
            CardInfo full = new CardInfo(JsonText.Parse("{\"key\": \"4\", \"c03\": \"Front\", \"c12\": \"2\", \"c16\": \"3\", \"s10\": \"a\", \"s11\": \"b\", \"s14\": \"c\", \"evolve_rule\": \"9_2\"}"));
            Assert.AreEqual("Front|2|3|a|b|c|9_2", string.Join("|", new[] { full.GetSlotText(), full.GetCopyLimit(), full.GetCost().ToString(), full.GetSkillListA(), full.GetSkillListB(), full.GetSkillListC(), full.GetEvolveRule() }));
            Assert.Throws<DataRecordError>(() => card.GetGrade());
            Assert.Throws<DataRecordError>(() => new CardInfo(JsonText.Parse("{\"key\": \"x1\"}")));
            Assert.Throws<DataRecordError>(() => new CardInfo(JsonText.Parse("{\"key\": \"1\", \"values_a\": [\"a\"]}")));
            CardInfo.levelCap = 0;
        }

        [Test]
        public void ComparersAndSortedInsertionKeepTheirOrder()
        {
            SortedRecordList<CardInfo> cards = new SortedRecordList<CardInfo>(new CardInfoComparer());
            string[][] rows = { new[] { "7", "3", "1" }, new[] { "12", "3", "1" }, new[] { "5", "4", "2" }, new[] { "9", "3", "3" }, new[] { "2", "5", "1" } };
            foreach (string[] r in rows)
                cards.Add(new CardInfo(JsonText.Parse(Card(r[0], int.Parse(r[1]), r[2]))));
            Assert.AreEqual("2 5 9 12 7", string.Join(" ", cards.ConvertAll(c => c.GetKey()).ToArray()),
                            "grade down, then type down, then key down");

            SortedRecordList<RuneInfo> runes = new SortedRecordList<RuneInfo>(new RuneInfoComparer());
            foreach (string[] r in new[] { new[] { "30", "2", "1" }, new[] { "10", "1", "2" }, new[] { "20", "1", "2" }, new[] { "5", "1", "1" } })
                runes.Add(new RuneInfo(JsonText.Parse(Rune(r[0], int.Parse(r[1]), r[2]))));
            Assert.AreEqual("5 10 20 30", string.Join(" ", runes.ConvertAll(c => c.GetKey()).ToArray()));

            // An element equal to one met goes right after it: equal elements
            // keep the order they were added in.
            SortedRecordList<int[]> pairs = new SortedRecordList<int[]>(Comparer<int[]>.Create((a, b) => a[0] - b[0]));
            int[][] added = { new[] { 1, 0 }, new[] { 3, 0 }, new[] { 2, 0 }, new[] { 2, 1 }, new[] { 2, 2 }, new[] { 0, 0 }, new[] { 3, 1 } };
            foreach (int[] p in added)
                pairs.Add(p);
            Assert.AreEqual("0.0 1.0 2.0 2.1 2.2 3.0 3.1", string.Join(" ", pairs.ConvertAll(p => p[0] + "." + p[1]).ToArray()));
        }

        [Test]
        public void QueriesTakeTheRecordsWhoseBitsLieInsideTheMask()
        {
            CaptureLogs();
            DataTable cards = new DataTable("[" + string.Join(", ", new[] {
                Card("1", 5, "1"), Card("2", 1, "2"), Card("3", 3, "4"), Card("4", 1, "10"), Card("5", 2, "3"), Card("6", 3, "99") }) + "]");
            ItemTemplateTable items = new ItemTemplateTable("[" + string.Join(", ", new[] {
                Rune("1", 5, "1"), Rune("2", 4, "2"), Rune("3", 1, "10"), Rune("4", 3, "3") }) + "]");
            Assert.IsTrue(cards.IsLoaded() && items.IsLoaded());
            // 255: every type and grade bit of the cards (grade 5 is 240);
            // 463: types, grades 3 and 4, and the items' grade 5 (256).
            object[][] cases = {
                new object[] { 255, "1 6 3 5 4 2", "3 4 2" },
                new object[] { 463, "6 3", "4 2 1" },
                new object[] { 4 | 16, "4", "3" },
                new object[] { 4, "", "" },
                new object[] { 16 | 1, "", "3" },
                new object[] { 0, "", "" },
                new object[] { -1, "1 6 3 5 4 2", "3 4 2 1" },
            };
            foreach (object[] c in cases)
            {
                int mask = (int)c[0];
                Assert.AreEqual(c[1], string.Join(" ", Array.ConvertAll(cards.Query(mask), r => r.GetKey())), "cards, mask " + mask);
                Assert.AreEqual(c[2], string.Join(" ", Array.ConvertAll(items.Query(mask), r => r.GetKey())), "items, mask " + mask);
            }
            Assert.AreEqual(ProtocolNames.DataTables.TypeA2Alt, DataTable.TypeTextA("2", 1));
            Assert.AreEqual(ProtocolNames.DataTables.TypeB2, DataTable.TypeTextB("2", 0));
            Assert.AreEqual(ProtocolNames.DataTables.TypeA6, DataTable.TypeTextA("11", 1));
            Assert.AreEqual(ProtocolNames.DataTables.TypeADefault, DataTable.TypeTextA(null, 0));
            Assert.AreEqual(ProtocolNames.DataTables.TypeBDefault, DataTable.TypeTextB("100", 0));
        }

        [Test]
        public void LookupsAnswerNoneForAMissingKeyAndAddNothing()
        {
            CaptureLogs();
            DataTable cards = new DataTable("[" + Card("8", 1, "1", "Ember") + ", " + Card("9", 2, "2", "Tide") + ", " + Card("8", 3, "3", "Twin") + "]");
            Assert.AreEqual("Ember", cards.Find("8").GetName(), "a repeated key keeps its first record");
            Assert.AreEqual(3, cards.records.Length);
            Assert.IsNull(cards.Find("7"));
            Assert.IsNull(cards.Find(null));
            Assert.AreEqual(2, cards.byKey.Count);
            Assert.AreEqual("9", cards.FindByName("Tide").GetKey());
            Assert.IsNull(cards.FindByName("tide"), "names compare ordinally");
            SkillTable skills = new SkillTable("[{\"skill_key\": \"s1\", \"k12\": 4, \"k11\": \"Burns\", \"skill_grade\": \"3\"}, {\"skill_key\": \"s2\"}]");
            Assert.AreEqual(4, skills.Find("s1").GetM12());
            Assert.AreEqual(0, skills.Find("s2").GetM12(), "0 without the member");
            Assert.AreEqual("Burns|3", skills.Find("s1").GetDescription() + "|" + skills.Find("s1").GetGrade());
            Assert.AreEqual("|0", skills.Find("s2").GetDescription() + "|" + skills.Find("s2").GetGrade(), "no description and grade 0 without the members");
            RuneInfo rune = new RuneInfo(JsonText.Parse("{\"rune_key\": \"5\", \"s10\": \"a_b\", \"r14\": \"c\"}"));
            Assert.AreEqual("a_b||||c", string.Join("|", new[] { rune.GetSkillList0(), rune.GetSkillList1(), rune.GetSkillList2(), rune.GetSkillList3(), rune.GetSkillList4() }),
                            "gear levels without skills have the empty list");
            Assert.IsNull(skills.Find("s3"));
            ProgressTable progress = new ProgressTable("[{\"id\": \"g0\", \"position\": 0, \"steps\": [{\"step\": \"k\", \"position\": 0, \"step_type\": 0}]}," +
                                                       " {\"id\": \"g1\", \"position\": 1}, {\"id\": \"g3\", \"position\": 3}]");
            Assert.IsTrue(progress.IsLoaded());
            Assert.AreEqual("k", progress.FindStep("k").GetKey());
            Assert.AreEqual("g0", progress.FindGroup("g0").GetId());
            Assert.IsNull(progress.FindGroup("g3"), "a group past the table is skipped");
            Assert.IsNull(progress.GetGroups()[2]);
            Assert.AreEqual(ProgressTable.SkippedLine + "3", s_Lines[s_Lines.Count - 1]);
            Assert.IsNull(progress.FindStep("missing"));
        }

        [Test]
        public void HostileCopiesAndAnswersLeaveTheTables()
        {
            CaptureLogs();
            string[] hostile = {
                "", "not json", "{\"rows\": 1}", "[1, 2]", "[null]",
                "[{\"id\": \"101\", \"type\": 99, \"cost\": -1}]",
                "[{\"key\": \"2147483648\", \"grade\": 1, \"type\": \"1\"}]",
                "[{\"key\": \"1\", \"values_c\": [\"" + new string('9', 40) + "\"]}]",
                "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[",
            };
            foreach (string text in hostile)
            {
                DataTable table = new DataTable(text);
                Assert.IsFalse(table.IsLoaded(), text);
                Assert.AreEqual(0, table.byKey.Count, text);
                Assert.AreEqual(0, table.Query(-1).Length, text);
            }
            foreach (string text in new[] { "[{\"rune_key\": \"r\"}]", "[{\"rune_key\": \"1\", \"values_c\": [\"\"]}]" })
                Assert.IsFalse(new ItemTemplateTable(text).IsLoaded(), text);
            foreach (string text in new[] { "{}", "[{\"k12\": 1}]" })
                Assert.IsFalse(new SkillTable(text).IsLoaded(), text);
            foreach (string text in new[] { "{}", "[{\"id\": \"g\", \"position\": 0, \"steps\": [{\"step\": \"a\", \"position\": 5}]}]",
                                            "[{\"id\": \"g\", \"position\": \"-\"}]" })
            {
                ProgressTable table = new ProgressTable(text);
                Assert.IsFalse(table.IsLoaded(), text);
                Assert.AreEqual(0, table.GetGroups().Length, text);
            }
            foreach (string text in new[] { "[]", "3", "x" })
                Assert.IsFalse(new GameParams(text).IsLoaded(), text);
            // Negative and past-the-table group positions are skipped, not used.
            ProgressTable skipped = new ProgressTable("[{\"id\": \"a\", \"position\": -1}, {\"id\": \"b\", \"position\": 2147483647}]");
            Assert.IsTrue(skipped.IsLoaded());
            Assert.AreEqual(0, skipped.groupsById.Count);
        }

        [Test]
        public void AnAnswerReplacesTheContentOnlyWhenItReadsWhole()
        {
            CaptureLogs();
            string folder = TempFolder();
            DataCache.folder = folder;
            DataCache.channel = "p0";
            try
            {
                DataTable cards = new DataTable("[" + Card("1", 1, "1") + "]");
                int calls = 0;
                cards.onDone = a => ++calls;
                cards.OnAnswer(Answer("{\"code\": 1, \"data\": {\"rows\": [" + Card("2", 2, "2") + ", " + Card("3", 3, "3") + "]}}"));
                Assert.AreEqual(1, calls);
                Assert.IsNull(cards.onDone, "the callbacks run once");
                Assert.IsNull(cards.Find("1"));
                Assert.AreEqual("card3", cards.Find("3").GetName());
                string copy = DataCache.PathIn(folder, ProtocolNames.DataTables.CardCopy, "p0");
                Assert.AreEqual(folder + "/cardinfo_p0.tbl", copy);
                Assert.AreEqual(2, JsonText.Parse(File.ReadAllText(copy)).Count(), "the copy holds the answer's rows");
                Assert.AreEqual("DataTable: rows 2", s_Lines[s_Lines.Count - 1]);

                // A failed, malformed or hostile answer keeps the maps and the copy.
                string before = File.ReadAllText(copy);
                string[] kept = {
                    "{\"code\": 0, \"msg\": \"refused\"}",
                    "{\"code\": 1, \"data\": {}}",
                    "{\"code\": 1, \"data\": {\"rows\": {\"a\": 1}}}",
                    "{\"code\": 1, \"data\": {\"rows\": [" + Card("4", 1, "1") + ", {\"key\": \"-\"}]}}",
                    "{\"code\": 1}",
                };
                foreach (string text in kept)
                {
                    cards.loaded = false;
                    cards.root = null;
                    cards.onDone = a => ++calls;
                    cards.OnAnswer(Answer(text));
                    Assert.IsFalse(cards.IsLoaded(), text);
                    Assert.IsNotNull(cards.Find("3"), text);
                    Assert.IsNull(cards.Find("4"), text);
                    Assert.AreEqual(before, File.ReadAllText(copy), text);
                }
                Assert.AreEqual(1 + kept.Length, calls, "every answer runs its callbacks");
                Assert.AreEqual(2, new DataTable().byKey.Count, "a new table starts from the copy");

                // An empty list is content: the table empties, the copy stays.
                cards.OnAnswer(Answer("{\"code\": 1, \"data\": {\"rows\": []}}"));
                Assert.IsTrue(cards.IsLoaded());
                Assert.AreEqual(0, cards.byKey.Count);
                Assert.AreEqual(before, File.ReadAllText(copy));

                ProgressTable progress = new ProgressTable("[]");
                progress.OnAnswer(Answer("{\"code\": 1, \"data\": [{\"id\": \"g\", \"position\": 0}]}"));
                Assert.IsTrue(progress.IsLoaded());
                Assert.IsNotNull(new ProgressTable().FindGroup("g"), "the progress copy is written and read back");
                progress.OnAnswer(Answer("{\"code\": 1, \"data\": {\"id\": \"g\"}}"));
                Assert.IsNotNull(progress.FindGroup("g"));
                Assert.IsFalse(progress.IsLoaded());

                // A channel that is no plain name part never names a file.
                foreach (string channel in new[] { "", "..", "../x", "a/b", ".hidden", "a b", new string('c', 65) })
                    Assert.IsNull(DataCache.PathIn(folder, "cardinfo", channel), channel);
                DataCache.channel = "../up";
                cards.OnAnswer(Answer("{\"code\": 1, \"data\": {\"rows\": [" + Card("5", 1, "1") + "]}}"));
                Assert.IsNotNull(cards.Find("5"), "the content is taken even when no copy can be written");
                Assert.IsFalse(File.Exists(Path.Combine(Path.GetDirectoryName(folder), "up.tbl")));
                Assert.IsTrue(s_Lines[s_Lines.Count - 1].StartsWith("DataTable: the local copy is not written"), s_Lines[s_Lines.Count - 1]);
                Assert.AreEqual(0, Directory.GetFiles(folder, "*.tmp").Length, "no temporary file is left");
            }
            finally
            {
                DataCache.folder = DataCache.channel = null;
                Directory.Delete(folder, true);
            }
        }

        [Test]
        public void ACopyIsReplacedWholeOrNotAtAll()
        {
            string folder = TempFolder();
            try
            {
                string path = Path.Combine(folder, "copy.tbl");
                DataCache.Write(path, "[\"ä\"]");
                byte[] bytes = File.ReadAllBytes(path);
                Assert.AreEqual((byte)'[', bytes[0], "no byte-order mark");
                Assert.AreEqual("[\"ä\"]", DataCache.Read(path));
                // A copy that cannot take the new text keeps the old one.
                Directory.CreateDirectory(path + ".tmp");
                Assert.Throws<IOException>(() => DataCache.Write(path, "[2]"));
                Assert.AreEqual("[\"ä\"]", DataCache.Read(path));
                Assert.Throws<IOException>(() => DataCache.Write(null, "[]"));
                Assert.IsNull(DataCache.Read(Path.Combine(folder, "absent.tbl")));
                Assert.IsNull(DataCache.Read(folder), "a folder reads as no copy");
            }
            finally
            {
                Directory.Delete(folder, true);
            }
        }
    }

    static class DataTableTestText
    {
        public static string[] Filled(this string[] slots, string text)
        {
            for (int i = 0; i < slots.Length; ++i)
                slots[i] = text;
            return slots;
        }
    }
}
