// Text assets read from files: JSON checked, the locales' text tables
// compared key by key (with the registry's keys), and text keys of fields
// resolved against the base locale.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Tests/DataBuilder/DataBuilderTestSupport.h"
#include "Tools/DataBuilder/DataFolderBuilder.h"
#include "Tools/DataBuilder/JsonCheck.h"

namespace
{
using TextTableBuild = BuiltFolderTest;

const char* const kTwoLocales = R"(file sharedassets0.assets
object 1 TextAsset
  text Texts/en.json locale en
object 2 TextAsset
  text Texts/he.json locale he
object 3 TextAsset
  text Texts/words.txt
)";
} // namespace

TEST_F(TextTableBuild, TextFilesBecomeTextAssetsNamedAfterTheirFiles)
{
    WriteInput("Texts/en.json", R"({"start": "Start", "quit": "Quit \u263a"})");
    // The keys stand in another order than in en.json, and the build must still pass: tables are
    // compared by key, not by position.
    WriteInput("Texts/he.json", R"({"quit": "x", "start": "y"})");
    WriteInput("Texts/words.txt", "not json at all {");
    std::string error;
    ASSERT_TRUE(Build(kTwoLocales, error)) << error;
    OpenBuiltFolder();
    auto* english = dynamic_korva_cast<TextAsset>(Loaded("sharedassets0.assets", 1));
    ASSERT_NE(nullptr, english);
    EXPECT_STREQ("en", english->GetName());
    // The asset keeps the file's text as written, with the escape undecoded; parsing the JSON for
    // the check does not rewrite it.
    EXPECT_EQ(std::string(R"({"start": "Start", "quit": "Quit \u263a"})"), english->GetScriptText().c_str());
    auto* words = dynamic_korva_cast<TextAsset>(Loaded("sharedassets0.assets", 3));
    ASSERT_NE(nullptr, words);
    EXPECT_STREQ("words", words->GetName()) << "only .json files are checked as JSON";
}

TEST_F(TextTableBuild, AKeyMissingFromALocaleOrTheRegistryFailsWithTheKeyAndLocale)
{
    // The registry holds the keys passed to the build as the registry's; left empty, the two
    // locales are compared only with each other.
    struct Case
    {
        const char* english;
        const char* hebrew;
        std::vector<std::string> registry;
        const char* message;
    };
    const Case cases[] = {
        {R"({"start": "Start", "quit": "Quit"})", R"({"start": "y"})", {},
         "kit.txt:5: the text key 'quit' has no text in the locale 'he'"},
        {R"({"start": "Start"})", R"({"start": "y", "extra": "z"})", {},
         "kit.txt:3: the text key 'extra' has no text in the locale 'en'"},
        {R"({"start": "Start"})", R"({"start": "y"})", {"start", "title"},
         "kit.txt:3: the text key 'title' has no text in the locale 'en'"},
        {R"({"start": 5})", R"({"start": "y"})", {},
         "kit.txt:3: the text key 'start' of the locale 'en' holds no text (Texts/en.json)"},
        {R"(["start"])", R"({"start": "y"})", {},
         "kit.txt:3: the text table of the locale 'en' is not a JSON object of texts (Texts/en.json)"},
        {R"({"start": "Start",})", R"({"start": "y"})", {},
         "kit.txt:3: the text Texts/en.json is not valid JSON: line 1, column 19: a member needs a \"name\" (Texts/en.json)"},
        {R"({"start": "Start", "start": "Again"})", R"({"start": "y"})", {},
         "kit.txt:3: the text Texts/en.json is not valid JSON: line 1, column 36: the member \"start\" is given twice (Texts/en.json)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // Both tables are written anew in each round, so no case sees the faults of the one
        // before.
        WriteInput("Texts/en.json", c.english);
        WriteInput("Texts/he.json", c.hebrew);
        // The description reads this file as well, so it must exist; being no .json file, it may
        // be empty.
        WriteInput("Texts/words.txt", "");
        std::string error;
        EXPECT_FALSE(Build(kTwoLocales, error, c.registry));
        // Comparing the whole message, not just the failure, shows that the build stopped for this
        // case's fault and at the right line.
        EXPECT_EQ(c.message, error);
    }
}

TEST_F(TextTableBuild, EveryLocaleOfTheRegistryAndNoOtherHasATextTable)
{
    WriteInput("Texts/en.json", R"({"start": "Start"})");
    WriteInput("Texts/he.json", R"({"start": "y"})");
    WriteInput("Texts/words.txt", "");
    std::string error;
    // The fourth argument is the registry's locales. They are given in another order than the
    // description's, which must not matter.
    EXPECT_TRUE(Build(kTwoLocales, error, {}, {"he", "en"})) << error;
    // No line of the description is at fault when a table is absent, so the error names the
    // registry's document in place of a line.
    EXPECT_FALSE(Build(kTwoLocales, error, {}, {"en", "he", "ja"}));
    EXPECT_EQ("PROTOCOL.md: the registry's locale 'ja' has no text table (a 'text <file> locale ja' line)", error);
    // This list has two faults: he is not in it and zh-TW has no table. The expected error is
    // about he, so a table outside the registry is reported before a missing one.
    EXPECT_FALSE(Build(kTwoLocales, error, {}, {"en", "zh-TW"}));
    EXPECT_EQ("kit.txt:5: the locale 'he' is not a locale of the registry", error);
    // A description without any text table does not escape the check once the registry names a
    // locale.
    EXPECT_FALSE(Build("file a\nobject 4 GameObject\n", error, {}, {"en"}));
    EXPECT_EQ("PROTOCOL.md: the registry's locale 'en' has no text table (a 'text <file> locale en' line)", error);
}

TEST_F(TextTableBuild, EveryCharacterOfALocalesTextsHasAGlyphInItsFont)
{
    // The fonts are real files below /usr/share/fonts/truetype, so this test needs the Liberation
    // and DejaVu fonts installed. The text lines are again 3 for en and 5 for he.
    const std::string description = "file sharedassets0.assets\nobject 1 TextAsset\n"
                                    "  text Texts/en.json locale en font liberation2/LiberationSans-Regular.ttf\n"
                                    "object 2 TextAsset\n  text Texts/he.json locale he font dejavu/DejaVuSans.ttf\n";
    // The glyph check works on the decoded texts: the accented letter must be in the font, while
    // the line break does not fail the build.
    WriteInput("Texts/en.json", R"({"start": "Start \u00e9\n", "quit": "Quit"})");
    WriteInput("Texts/he.json", R"({"start": "\u05d4\u05ea\u05d7\u05dc", "quit": "\u05e6\u05d0"})");
    std::string error;
    EXPECT_TRUE(Build(description, error)) << error;
    WriteInput("Texts/en.json", R"({"start": "Start", "quit": "Quit \u79d1"})");
    EXPECT_FALSE(Build(description, error));
    EXPECT_EQ("kit.txt:3: the text key 'quit' of the locale 'en': the font liberation2/LiberationSans-Regular.ttf has "
              "no glyph for '\u79d1' (U+79D1) (Texts/en.json)",
              error);
    // Every character is in the font again, so the cases below can fail only because of the font's
    // path.
    WriteInput("Texts/en.json", R"({"start": "Start", "quit": "Quit"})");
    struct Case
    {
        const char* font;
        const char* message;
    };
    // The first path climbs out of the font folder and the second is absolute. Both are refused as
    // written, although the second points into the allowed folder. The third lies in the folder
    // but does not exist, and its error gives the full path that was tried.
    const Case cases[] = {
        {"../truetype/dejavu/DejaVuSans.ttf",
         "kit.txt:3: the font '../truetype/dejavu/DejaVuSans.ttf' must lie below /usr/share/fonts/truetype (Texts/en.json)"},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
         "kit.txt:3: the font '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf' must lie below "
         "/usr/share/fonts/truetype (Texts/en.json)"},
        {"dejavu/NoSuchFont.ttf",
         "kit.txt:3: the font /usr/share/fonts/truetype/dejavu/NoSuchFont.ttf cannot be read (Texts/en.json)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.font);
        std::string other = description;
        const std::string latin = "liberation2/LiberationSans-Regular.ttf";
        other.replace(other.find(latin), latin.size(), c.font);
        EXPECT_FALSE(Build(other, error));
        EXPECT_EQ(c.message, error);
    }
    // The word font without a file after it is an error of form, answered with the expected shape
    // of the line.
    EXPECT_FALSE(Build("file a\nobject 1 TextAsset\n  text Texts/en.json locale en font\n", error));
    EXPECT_NE(std::string::npos, error.find("expected 'text <file> [locale <code> [font <font file>]]'")) << error;
}

TEST_F(TextTableBuild, AResourcePathWithCapitalsFailsWithItsName)
{
    WriteInput("Texts/words.txt", "");
    // PATH is a placeholder that both builds replace, so they differ in that one path. Two paths
    // may name the same object, and ref 2 may point to an object described further down.
    const std::string description = "file a\nobject 1 ResourceManager\n  m_Container = [[\"texts/words_en\", ref 2], "
                                    "[\"PATH\", ref 2]]\nobject 2 TextAsset\n  text Texts/words.txt\n";
    std::string error;
    std::string lower = description;
    lower.replace(lower.find("PATH"), 4, "texts/words_he");
    EXPECT_TRUE(Build(lower, error)) << error;
    std::string upper = description;
    // The capitals of the locale code are enough to refuse the path, though the rest of it is in
    // lower case.
    upper.replace(upper.find("PATH"), 4, "texts/words_zh-TW");
    EXPECT_FALSE(Build(upper, error));
    EXPECT_EQ("kit.txt:3: the resource path 'texts/words_zh-TW' has capital letters; resources are looked up in lower "
              "case, so it could never be found",
              error);
}

TEST_F(TextTableBuild, TextKeysAndPictureNamesOfFieldsMustResolve)
{
    WriteInput("Texts/en.json", R"({"start": "Start"})");
    WriteInput("Texts/he.json", R"({"start": "y"})");
    WriteInput("Texts/words.txt", "");
    std::string error;
    EXPECT_TRUE(Build(std::string(kTwoLocales) + "object 4 GameObject\n  m_Name = textkey \"start\"\n", error)) << error;
    EXPECT_FALSE(Build(std::string(kTwoLocales) + "object 4 GameObject\n  m_Name = textkey \"missing\"\n", error));
    EXPECT_EQ("kit.txt:9: the text key 'missing' is not in the text table of the locale 'en' (object 4 GameObject, "
              "field m_Name)",
              error);
    // With no text table at all the error asks for one, rather than calling the key missing from a
    // locale.
    EXPECT_FALSE(Build("file a\nobject 4 GameObject\n  m_Name = textkey \"start\"\n", error));
    EXPECT_EQ("kit.txt:3: the text key 'start' needs a text table: no 'text <file> locale <code>' line (object 4 "
              "GameObject, field m_Name)",
              error);
    EXPECT_FALSE(Build("file a\nobject 4 GameObject\n  m_Name = picture \"Nowhere\"\n", error));
    EXPECT_EQ("kit.txt:3: the picture 'Nowhere' is no region of a drawn atlas (object 4 GameObject, field m_Name)",
              error);
    // No field uses a text key here; the registry's keys alone are enough to require text tables.
    EXPECT_FALSE(Build("file a\nobject 4 GameObject\n", error, {"start"}));
    EXPECT_NE(std::string::npos, error.find("the registry's text keys need text tables")) << error;
}

TEST(JsonCheck, StrictSyntaxWithPositionsAndBoundedNesting)
{
    struct Case
    {
        std::string text;
        const char* error; // "" = valid
    };
    // A broken text is reported where it starts, at column 2, not at the bad character in it; the
    // tab there is a real control character. A lone surrogate is refused, while the pair in the
    // first case is valid. In [01] the number ends after the 0, so the 1 at column 3 stands where
    // a comma or bracket should. The last case opens two arrays more than the limit and must be
    // stopped by the depth, not by its missing closing brackets.
    const Case cases[] = {
        {R"({"a": [1, -2.5e3, true, false, null, "x\n\u00e9\ud83d\ude00"], "b": {}})", ""},
        {"  [ ]  ", ""},
        {"", "line 1, column 1: a value is missing"},
        {"[1,]", "line 1, column 4: unexpected character"},
        {"[01]", "line 1, column 3: expected ',' or ']'"},
        {"{\"a\" 1}", "line 1, column 6: expected ':'"},
        {"[\"tab\there\"]", "line 1, column 2: a text is broken (unclosed, a control character or a bad escape)"},
        {"[\"\\ud800\"]", "line 1, column 2: a text is broken (unclosed, a control character or a bad escape)"},
        {"[1]\n[2]", "line 2, column 1: text after the value"},
        {"[tru]", "line 1, column 2: unexpected character"},
        {std::string(kMaxJsonDepth + 2, '['), "line 1, column 258: nested deeper than 256"},
    };
    for (const Case& c : cases)
    {
        // Cut to 40 characters so that the deeply nested case does not flood the trace.
        SCOPED_TRACE(c.text.substr(0, 40));
        JsonCheckResult result;
        std::string error;
        // The check must return true exactly when no error is expected, and the line after it
        // requires the error to stay empty for valid text.
        EXPECT_EQ(std::string(c.error).empty(), CheckJsonText(c.text, result, error));
        EXPECT_EQ(c.error, error);
    }
}

TEST(JsonCheck, RegistryTableTextsAreReadFromTheirTableOnly)
{
    // The wanted table stands between two others, so reading must start at the heading that has
    // its name in backquotes and stop at the next heading. The Pipe row has a bar inside its
    // quoted text, which must not end the cell.
    const std::string registry = "# Registry\n\n## Object names (`Objects`)\n\n| name | text |\n|---|---|\n"
                                 "| `A` | \"not a key\" | |\n\n## Text keys (`TextKeys`)\n\n| name | text | length |\n"
                                 "|---|---|---|\n| `Start` | \"title.start\" | |\n"
                                 "| `Pipe` | \"a|b \\\"q\\\"\" | |\n\n## Deployment (`Deployment`)\n| `B` | \"nope\" |\n";
    std::vector<std::string> texts;
    std::string error;
    ASSERT_TRUE(ReadRegistryTableTexts(registry, "TextKeys", texts, error)) << error;
    // Two texts from the section also means that its header row and the row of dashes are passed
    // over.
    ASSERT_EQ(2u, texts.size());
    EXPECT_EQ("title.start", texts[0]);
    // The text is decoded as JSON: the escaped quotes come out as plain ones and the bar is kept.
    EXPECT_EQ("a|b \"q\"", texts[1]);
    // Emptied first, so that the check below can tell that a document without the table adds
    // nothing. A missing table is no error, only an empty result.
    texts.clear();
    EXPECT_TRUE(ReadRegistryTableTexts("# nothing here\n", "TextKeys", texts, error));
    EXPECT_TRUE(texts.empty());
    EXPECT_FALSE(ReadRegistryTableTexts("## Text keys (`TextKeys`)\n| `A` | \"broken |\n", "TextKeys", texts, error));
    EXPECT_EQ("line 2: the text of a TextKeys row is no JSON text", error);
}

TEST_F(TextTableBuild, TableRowsOfFieldsMustResolve)
{
    // One id is a text, one a number, and the last row has none, which does not make the table
    // invalid.
    WriteInput("Tables/cards.json", R"([{"id": "101", "cost": 1}, {"id": 102}, {"name": "no id"}])");
    const std::string tables = "file a\nobject 1 TextAsset\n  text Tables/cards.json\nobject 2 GameObject\n";
    std::string error;
    EXPECT_TRUE(Build(tables + "  m_Name = tablerow \"cards\" \"101\"\n", error)) << error;
    EXPECT_TRUE(Build(tables + "  m_Name = tablerow \"cards\" \"102\"\n", error)) << "a number id, as written";
    EXPECT_FALSE(Build(tables + "  m_Name = tablerow \"cards\" \"103\"\n", error));
    EXPECT_EQ("kit.txt:5: the table 'cards' has no row with the id '103' (object 2 GameObject, field m_Name)", error);
    EXPECT_FALSE(Build(tables + "  m_Name = tablerow \"gear\" \"101\"\n", error));
    EXPECT_EQ("kit.txt:5: the table 'gear' is no JSON table of this description (object 2 GameObject, field m_Name)",
              error);
    // A missing id is found while parsing, before any table is read, so the parser is called
    // directly and its error names no object or field.
    DataDescription description;
    EXPECT_FALSE(ParseDataDescription("file a\nobject 2 GameObject\n  m_Name = tablerow \"cards\"\n", "kit.txt",
                                      description, error));
    EXPECT_EQ("kit.txt:3: 'tablerow' needs a \"table\" and an \"id\"", error);
}

// A profile-locale value is the locale the build plays in: the value's own
// code when the build names none, the build's when it does, and a locale
// without a text table fails the build with its name.
TEST_F(TextTableBuild, AProfileLocaleValueIsTheBuildsLocaleAndMustHaveATextTable)
{
    WriteInput("Texts/en.json", R"({"start": "Start"})");
    WriteInput("Texts/he.json", R"({"start": "y"})");
    WriteInput("Texts/words.txt", "");
    const std::string kit = std::string(kTwoLocales) + "object 4 GameObject\n  m_Name = profilelocale \"en\"\n";
    struct Case
    {
        const char* build;
        const char* written;
    };
    // With no locale named by the build the value's own en is stored; with he the build's locale
    // wins over it.
    for (const Case& c : {Case{"", "en"}, Case{"he", "he"}})
    {
        m_ProfileLocale = c.build;
        std::string error;
        ASSERT_TRUE(Build(kit, error)) << error;
        // Opened anew in each round, so the name read below comes from the folder just built.
        OpenBuiltFolder();
        Object* holder = Loaded("sharedassets0.assets", 4);
        ASSERT_NE(nullptr, holder);
        EXPECT_STREQ(c.written, holder->GetName()) << c.build;
    }
    // The value still says en, which has a table, yet the build must fail: the locale that is
    // checked is the one that would be stored.
    m_ProfileLocale = "ja";
    std::string error;
    EXPECT_FALSE(Build(kit, error));
    EXPECT_EQ("kit.txt:9: the profile locale 'ja' has no text table (object 4 GameObject, field m_Name)", error);
    // Cleared so that the missing quotes around en are the only fault left in the last build.
    m_ProfileLocale.clear();
    EXPECT_FALSE(Build(std::string(kTwoLocales) + "object 4 GameObject\n  m_Name = profilelocale en\n", error));
    EXPECT_NE(std::string::npos, error.find("'profilelocale' needs a \"locale code\"")) << error;
}
