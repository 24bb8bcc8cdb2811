using System.Collections.Generic;
using GameJson;
using KorvaTest;
using Part = ProtocolNames.StepPart;
using Rec = ProtocolNames.Records;
using Step = ProtocolNames.StepDefinition;

namespace AssemblyCSharp.Tests
{
    // What a stage battle's result popup shows under its numbers: the next
    // step's hint after a win, its tip after a loss, a random tip without a
    // stage entry, once the progress time has passed, past the last step, or
    // when the step lacks its text.
    public class BattleResultTests
    {
        const long Now = 1800000000;

        static string PartJson(int position, string hint, string tip)
        {
            string s = "{\"" + Part.Key + "\": \"st-1\", \"" + Part.Position + "\": " + position;
            if (hint != null)
                s += ", \"" + Part.M14 + "\": \"" + hint + "\"";
            if (tip != null)
                s += ", \"" + Part.M15 + "\": \"" + tip + "\"";
            return s + "}";
        }

        // A stage entry of three steps given out of order (the table places
        // them by position); the third has a hint but no tip.
        static StepDefinition Entry()
        {
            return new StepDefinition(JsonText.Parse("{\"" + Step.Key + "\": \"st-1\", \"" + Step.Parts + "\": [" +
                PartJson(2, "Bo", "7") + ", " + PartJson(1, "Ann", "3") + ", " + PartJson(3, "Cy", null) + "]}"));
        }

        static ProgressRecord Progress(string value, long due)
        {
            return new ProgressRecord(JsonText.Parse("{\"" + Rec.StepKey + "\": \"st-1\", \"" + Rec.Progress + "\": " + value +
                ", \"" + Rec.DueTime + "\": " + due + "}"));
        }

        [Test]
        public void TheNextStepGivesTheHintOrTipAndEverythingElseARandomTip()
        {
            List<string> lines = new List<string>();
            System.Action<string> saved = StageResultHint.log;
            StageResultHint.log = lines.Add;
            string random = ProtocolNames.Codes.NoneMarker;
            try
            {
                // (entry, progress, won, hint shown, text, lines logged)
                object[,] cases = {
                    { Entry(), null, true, true, "Ann", 0 },                       // no progress: step 1
                    { Entry(), null, false, false, "3", 0 },
                    { Entry(), Progress("1", 0), true, true, "Bo", 0 },            // progress 1: step 2
                    { Entry(), Progress("1", 0), false, false, "7", 0 },
                    { Entry(), Progress("1", Now + 1), true, true, "Bo", 0 },      // the time is still ahead
                    { Entry(), Progress("1", Now), true, false, random, 0 },       // the time has passed
                    { Entry(), Progress("1", Now - 60), false, false, random, 0 },
                    { Entry(), Progress("3", 0), true, false, random, 0 },         // past the third step
                    { Entry(), Progress("-1", 0), true, false, random, 0 },        // no step 0
                    { Entry(), Progress("2147483647", 0), true, false, random, 0 },
                    { null, Progress("0", 0), true, false, random, 0 },            // no stage entry
                    { Entry(), Progress("2", 0), true, true, "Cy", 0 },            // step 3 has a hint
                    { Entry(), Progress("2", 0), false, false, random, 1 },        // but no tip
                    { Entry(), Progress("\"two\"", 0), true, false, random, 1 },   // progress no number
                    { new StepDefinition(JsonText.Parse("{\"" + Step.Key + "\": \"st-2\"}")), null, true, false, random, 0 },
                };
                for (int i = 0; i < cases.GetLength(0); ++i)
                {
                    lines.Clear();
                    StageResultHint h = StageResultHint.Choose((StepDefinition)cases[i, 0], (ProgressRecord)cases[i, 1], (bool)cases[i, 2], Now);
                    Assert.AreEqual((bool)cases[i, 3], h.hint, "case " + i);
                    Assert.AreEqual((string)cases[i, 4], h.text, "case " + i);
                    Assert.AreEqual((int)cases[i, 5], lines.Count, "case " + i + ": " + string.Join("|", lines.ToArray()));
                    foreach (string line in lines)
                        Assert.IsTrue(line.StartsWith(ProtocolNames.Battle.StageHintSkipped, System.StringComparison.Ordinal), line);
                }
            }
            finally
            {
                StageResultHint.log = saved;
            }
        }
    }
}
