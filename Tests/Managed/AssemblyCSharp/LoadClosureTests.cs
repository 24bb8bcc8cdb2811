using KorvaEngine;
using KorvaTest;

namespace AssemblyCSharp.Tests
{
    // The loading closures' parts that need no engine: the message line
    // append's width (the sizing object's width as a whole number, less the
    // margin) and stacking, and the record a texture apply's failure line
    // names.
    public class LoadClosureTests
    {
        [Test]
        public void MessageLineWidthTruncatesTheSizingWidthBeforeTheMargin()
        {
            // sizing width, expected line width
            float[][] cases = {
                new[] { 600f, 560f },
                new[] { 600.9f, 560f },
                new[] { 40.5f, 0f },
                // Truncating after the margin would give -29 here.
                new[] { 10.5f, -30f },
                new[] { 0f, -40f },
            };
            foreach (float[] c in cases)
                Assert.AreEqual(c[1], NamedPrefabs.MessageLineWidth(c[0]), "sizing width " + c[0]);
        }

        [Test]
        public void MessageLinesStackOneLineHeightBelowTheLast()
        {
            Assert.AreEqual(Vector3.zero, NamedPrefabs.BelowLast(new Vector3(5f, 9f, 1f), 30f, true),
                            "the first line of an empty list sits at the origin");
            Vector3 second = NamedPrefabs.BelowLast(Vector3.zero, 30f, false);
            Assert.AreEqual(new Vector3(0f, -30f, 0f), second, "the second sits one line height below the first");
            Assert.AreEqual(new Vector3(0f, -52f, 0f), NamedPrefabs.BelowLast(second, 22f, false),
                            "the third sits under the second by the second's height");
            Assert.AreEqual(new Vector3(3f, -8f, -1f), NamedPrefabs.BelowLast(new Vector3(3f, 4f, -1f), 12f, false),
                            "only the height moves: x and z follow the last line");
        }

        [Test]
        public void TheFailureLineNamesTheRecordByTheGivenIdElseByItsIdMember()
        {
            // given id, record text, id member, expected name
            string[][] cases = {
                new[] { null, "{\"key\":\"101\",\"rune_key\":\"7\"}", "key", "101" },
                new[] { null, "{\"key\":\"101\",\"rune_key\":\"7\"}", "rune_key", "7" },
                // A number member is named by its decimal text.
                new[] { null, "{\"rune_key\":12}", "rune_key", "12" },
                new[] { "42", "{\"key\":\"101\"}", "key", "42" },
                new[] { null, "{\"name\":\"x\"}", "key", "" },
                new[] { null, "[1,2]", "key", "" },
                new[] { null, "{\"key\":\"101\"}", null, "" },
                new[] { null, null, "key", "" },
            };
            foreach (string[] c in cases)
            {
                TextureApply apply = new TextureApply {
                    recordId = c[0], record = c[1] != null ? GameJson.JsonText.Parse(c[1]) : null, idMember = c[2],
                };
                Assert.AreEqual(c[3], apply.RecordName(), (c[1] ?? "no record") + " by " + (c[2] ?? "no member"));
            }
        }
    }
}
