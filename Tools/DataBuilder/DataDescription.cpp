/*
 * Reads a line-based description of data files into a DataDescription. ParseDataDescription runs a
 * DescriptionReader, which keeps a stack of open texts so that included files are read in place,
 * picks a step by the first word of a line, and has a fresh LineParser take that line apart. The
 * last file, the last object and the open prefab carry over from line to line, so the order of
 * lines matters. Appends and prefabs are held back until the last line has been read, and appends
 * are applied first. The first problem ends the reading with its source and line.
 */
#include "Tools/DataBuilder/DataDescription.h"

#include "Tools/DataBuilder/PrefabDescription.h"

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"

#include <cctype>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>

namespace
{
// A cursor over one line. It skips blanks and moves forward, never back, so the order of calls is
// the order of the words. It keeps a reference to the text, which must live as long as the parser.
class LineParser
{
public:
    explicit LineParser(const std::string& text) : m_Text(text) {}

    void SkipSpace()
    {
        while (m_Pos < m_Text.size() && std::isspace(static_cast<unsigned char>(m_Text[m_Pos])))
            ++m_Pos;
    }
    // True when only blanks or a comment are left. A '#' starts a comment only where the next word
    // would begin; in the middle of a word it is an ordinary character.
    bool AtEnd()
    {
        SkipSpace();
        return m_Pos >= m_Text.size() || m_Text[m_Pos] == '#';
    }
    // Looks at the next character without taking it, though the blanks before it are skipped for
    // good.
    bool NextIs(char c)
    {
        SkipSpace();
        return m_Pos < m_Text.size() && m_Text[m_Pos] == c;
    }
    bool Consume(char c)
    {
        SkipSpace();
        if (m_Pos < m_Text.size() && m_Text[m_Pos] == c)
        {
            ++m_Pos;
            return true;
        }
        return false;
    }
    // A run of characters up to space or one of the delimiters.
    std::string Word()
    {
        SkipSpace();
        // A quoted word may hold blanks (a file name like the built-in
        // resources').
        if (m_Pos < m_Text.size() && m_Text[m_Pos] == '"')
        {
            // There are no escapes here, unlike in the texts that Value reads: the word ends at
            // the next quote. Without a closing quote the word is read like a plain one, its quote
            // included.
            const size_t close = m_Text.find('"', m_Pos + 1);
            if (close != std::string::npos)
            {
                std::string word = m_Text.substr(m_Pos + 1, close - m_Pos - 1);
                m_Pos = close + 1;
                return word;
            }
        }
        // At a delimiter the word is empty and the position stays where it is, which is how the
        // steps notice a missing word. A name that holds a blank or a delimiter has to be quoted.
        size_t start = m_Pos;
        while (m_Pos < m_Text.size() && !std::isspace(static_cast<unsigned char>(m_Text[m_Pos])) &&
               m_Text[m_Pos] != ',' && m_Text[m_Pos] != ']' && m_Text[m_Pos] != '=' && m_Text[m_Pos] != '[')
            ++m_Pos;
        return m_Text.substr(start, m_Pos - start);
    }
    // Takes the line as it stands, quotes and '#' included, and trims only the ends, so a comment
    // written after such a text becomes part of it.
    std::string Rest()
    {
        SkipSpace();
        std::string rest = m_Text.substr(m_Pos);
        while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back())))
            rest.pop_back();
        m_Pos = m_Text.size();
        return rest;
    }
    // Reads one value and stops right after it; what may follow is for the caller to check. The
    // first character tells a text or a list, otherwise the first word picks the kind. Pass a
    // freshly made value, since characters and items are added to what it holds.
    bool Value(DescriptionValue& value, std::string& error, int depth)
    {
        // The outermost value has depth 0 and each list adds one, so a value inside seventeen
        // lists is refused. The bound keeps a long run of '[' from exhausting the stack through
        // the recursion.
        if (depth > 16)
        {
            error = "lists nested too deeply";
            return false;
        }
        SkipSpace();
        if (m_Pos >= m_Text.size())
        {
            error = "a value is missing";
            return false;
        }
        char c = m_Text[m_Pos];
        if (c == '"')
        {
            ++m_Pos;
            value.kind = DescriptionValue::kString;
            // A backslash takes the next character as it is, except that
            // \n stands for a line feed: a description line holds the
            // whole text, and a shader's program needs lines of its own for
            // its directives.
            while (m_Pos < m_Text.size() && m_Text[m_Pos] != '"')
            {
                // The character after a backslash loses its special meaning: an escaped quote does
                // not end the text, and two backslashes followed by n give one backslash and the
                // letter n. A backslash at the very end of the line is kept, and the text then
                // counts as not closed.
                if (m_Text[m_Pos] == '\\' && m_Pos + 1 < m_Text.size())
                {
                    ++m_Pos;
                    if (m_Text[m_Pos] == 'n')
                    {
                        value.text.push_back('\n');
                        ++m_Pos;
                        continue;
                    }
                }
                value.text.push_back(m_Text[m_Pos++]);
            }
            if (m_Pos >= m_Text.size())
            {
                error = "a text is not closed with \"";
                return false;
            }
            ++m_Pos;
            return true;
        }
        if (c == '[')
        {
            ++m_Pos;
            value.kind = DescriptionValue::kList;
            // An empty list is allowed, but a comma needs a value after it: '[1, 2,]' fails at the
            // bracket with a missing value.
            if (Consume(']'))
                return true;
            for (;;)
            {
                DescriptionValue item;
                if (!Value(item, error, depth + 1))
                    return false;
                value.items.push_back(item);
                if (Consume(']'))
                    return true;
                if (!Consume(','))
                {
                    error = "expected ',' or ']' in a list";
                    return false;
                }
            }
        }
        // Quoted texts were handled above, so "true" or "null" in quotes is a text and does not
        // reach these comparisons.
        std::string word = Word();
        if (word == "null")
        {
            value.kind = DescriptionValue::kNull;
            return true;
        }
        if (word == "true" || word == "false")
        {
            value.kind = DescriptionValue::kBool;
            value.text = word;
            return true;
        }
        if (word == "ref")
        {
            value.kind = DescriptionValue::kReference;
            std::string first = Word();
            SkipSpace();
            std::string second;
            // The file is optional, so whether the first word is a file or the id is known only
            // after looking for a second one: 'ref 12' leaves text empty, while 'ref levels 12'
            // puts levels into text and 12 into pathID.
            if (m_Pos < m_Text.size() && m_Text[m_Pos] != ',' && m_Text[m_Pos] != ']' && m_Text[m_Pos] != '#')
                second = Word();
            std::string idText = second.empty() ? first : second;
            value.text = second.empty() ? "" : first;
            char* end = nullptr;
            long id = std::strtol(idText.c_str(), &end, 10);
            // A character left at *end refuses words such as '12x'. For a number too large for a
            // long, strtol gives the largest long, which the upper bound refuses.
            if (idText.empty() || *end || id <= 0 || id > 0x3FFFFFFF)
            {
                error = "a reference needs a positive path id, got '" + idText + "'";
                return false;
            }
            value.pathID = int(id);
            return true;
        }
        if (word == "tablerow")
        {
            value.kind = DescriptionValue::kTableRow;
            SkipSpace();
            // Both parts have to be quoted. The table goes into className and the id into text.
            if (m_Pos < m_Text.size() && m_Text[m_Pos] == '"')
                value.className = Word();
            SkipSpace();
            if (value.className.empty() || m_Pos >= m_Text.size() || m_Text[m_Pos] != '"')
            {
                error = "'tablerow' needs a \"table\" and an \"id\"";
                return false;
            }
            value.text = Word();
            return true;
        }
        if (word == "profilelocale")
        {
            value.kind = DescriptionValue::kProfileLocale;
            SkipSpace();
            if (m_Pos >= m_Text.size() || m_Text[m_Pos] != '"')
            {
                error = "'profilelocale' needs a \"locale code\"";
                return false;
            }
            value.text = Word();
            return true;
        }
        if (word == "path" || word == "prefab" || word == "textkey" || word == "picture" || word == "atlas")
        {
            value.kind = word == "path"      ? DescriptionValue::kPathReference
                         : word == "prefab"  ? DescriptionValue::kPrefabReference
                         : word == "textkey" ? DescriptionValue::kTextKey
                         : word == "picture" ? DescriptionValue::kPictureName
                                             : DescriptionValue::kAtlasRegions;
            SkipSpace();
            if (m_Pos >= m_Text.size() || m_Text[m_Pos] != '"')
            {
                error = "'" + word + "' needs a \"name\"";
                return false;
            }
            value.text = Word();
            SkipSpace();
            // Only 'path' and 'prefab' take a second word, and it may be left out, which leaves
            // className empty. After the other three kinds a further word is not taken, so the
            // caller finds it and reports it.
            if ((value.kind == DescriptionValue::kPathReference || value.kind == DescriptionValue::kPrefabReference) &&
                m_Pos < m_Text.size() && m_Text[m_Pos] != ',' && m_Text[m_Pos] != ']' && m_Text[m_Pos] != '#')
                value.className = Word();
            return true;
        }
        if (word.empty())
        {
            error = "a value is missing";
            return false;
        }
        // The word is kept as text and its digits are not checked here, so any other bare word
        // gets this kind too.
        value.kind = DescriptionValue::kNumber;
        value.text = word;
        return true;
    }

private:
    const std::string& m_Text;
    size_t m_Pos = 0;
};

// Accepts 1 to 0x3FFFFFFF with nothing after the digits. The id is written only on success, so a
// caller may pass a variable that is not set yet but must not read it after false.
bool ParsePathID(const std::string& text, int& id)
{
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || v <= 0 || v > 0x3FFFFFFF)
        return false;
    id = int(v);
    return true;
}
} // namespace

std::string DataDescription::Where(const std::string& sourceName, int line) const
{
    // Entry 0 is a filler that lets the numbers start at 1, so it is not looked up.
    if (line > 0 && size_t(line) < lineOrigins.size())
        return lineOrigins[size_t(line)].first + ":" + std::to_string(lineOrigins[size_t(line)].second);
    return sourceName + ":" + std::to_string(line);
}

namespace
{
// One description text being read: the main one or an included file.
struct DescriptionSource
{
    std::string name;
    std::istringstream in;
    // Counts the lines of this text alone, unlike the reader's m_Number.
    int line = 0;
};

// An "append" line, applied once every object of the description is known.
struct DescriptionAppend
{
    std::string file;
    int pathID = 0;
    std::string fieldPath;
    DescriptionValue items;
    // The running number, so that a problem found after the reading still points at the 'append'
    // line.
    int line = 0;
};

// Counts the included files only: the main text and 16 nested includes may be open at once, 17
// sources in all.
constexpr size_t kMaxIncludeDepth = 16;

// A path an "include" line may name: relative, and never above the
// including file's folder.
bool IsIncludablePath(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return false;
    std::istringstream parts(path);
    std::string part;
    // Compares whole parts of the path, so 'a..b' passes while 'a/../b' is refused, although it
    // would not leave the folder.
    while (std::getline(parts, part, '/'))
        if (part == "..")
            return false;
    return true;
}
} // namespace

namespace
{
// Reads a description line by line: the main text and the files it
// includes, each line handed to the step of its keyword. A step answers an
// empty text, or what is wrong with the line.
class DescriptionReader
{
public:
    // Keeps references to sourceName and out, so both must outlive the reader. Only lineOrigins is
    // reset here; files and bundles are added to what out already holds.
    DescriptionReader(const std::string& text, const std::string& sourceName, DataDescription& out)
        : m_SourceName(sourceName), m_Out(out)
    {
        m_Sources.push_back(std::make_unique<DescriptionSource>());
        m_Sources.back()->name = sourceName;
        m_Sources.back()->in.str(text);
        m_Out.lineOrigins.assign(1, {sourceName, 0});
    }

    // Reads from the innermost open text each time, so an include takes effect with the very next
    // line, and the includer goes on after its 'include' line once the included text has run out.
    bool Read(std::string& error)
    {
        std::string line;
        while (!m_Sources.empty())
        {
            DescriptionSource& source = *m_Sources.back();
            if (!std::getline(source.in, line))
            {
                // An included file ends where it was included; a prefab
                // does not run on past its file.
                if (m_Prefab && m_Sources.size() > 1)
                    return Fail("the prefab '" + m_Prefab->name + "' is not closed with 'end' in " + source.name, error);
                m_Sources.pop_back();
                continue;
            }
            // Keeps lineOrigins[m_Number] at the line just read, with blank and comment lines
            // counted too. This has to happen before a step runs, because the steps store m_Number
            // and Fail looks it up.
            ++m_Number;
            m_Out.lineOrigins.push_back({source.name, ++source.line});
            LineParser p(line);
            if (p.AtEnd())
                continue;
            const std::string keyword = p.Word();
            // While a prefab is open every line goes to it, so words such as 'file' or 'include'
            // have no structural meaning until its 'end'.
            const std::string problem = m_Prefab ? PrefabLine(p, keyword, line) : Line(p, keyword, line, source);
            if (!problem.empty())
                return Fail(problem, error);
        }
        // An unclosed prefab of the main text is found here; one in an included file was already
        // reported at the end of that file.
        if (m_Prefab)
            return Fail("the prefab '" + m_Prefab->name + "' is not closed with 'end'", error);
        // Runs before the prefabs are expanded, so an append finds fields given under 'object'
        // lines, not those of objects that a prefab makes.
        const std::string problem = ApplyAppends();
        if (!problem.empty())
            return Fail(problem, error);
        return ExpandPrefabs(m_Prefabs, m_SourceName, m_Out, error);
    }

private:
    // Looks up m_Number, so code that reports an earlier line has to set m_Number back first, as
    // ApplyAppends does.
    bool Fail(const std::string& message, std::string& error) const
    {
        error = m_Out.Where(m_SourceName, m_Number) + ": " + message;
        return false;
    }

    // A line outside a prefab: a keyword of the description's structure,
    // or a line of the object being described.
    std::string Line(LineParser& p, const std::string& keyword, const std::string& line,
                     const DescriptionSource& source)
    {
        // With '=' behind them, 'include' and 'append' are ordinary field names. The other four
        // structural words are taken whatever follows.
        const bool assigns = p.NextIs('=');
        if (keyword == "prefab")
            return StartPrefab(p, line);
        if (keyword == "include" && !assigns)
            return Include(p, source);
        if (keyword == "append" && !assigns)
            return Append(p);
        if (keyword == "file")
            return File(p);
        if (keyword == "bundle")
            return Bundle(p);
        if (keyword == "object")
            return Object(p);
        // A field belongs to the last object of the last file, also across the borders of included
        // texts, so an included text can go on with its includer's object. After a new 'file' line
        // an 'object' line has to come first.
        if (m_Out.files.empty() || m_Out.files.back().objects.empty())
            return "'" + keyword + "' comes before any 'object' line";
        return ObjectLine(p, keyword, assigns, m_Out.files.back().objects.back());
    }

    std::string PrefabLine(LineParser& p, const std::string& keyword, const std::string& line)
    {
        // With '=' behind it, 'end' is a field of the prefab and does not close it.
        if (keyword == "end" && !p.NextIs('='))
        {
            if (!p.AtEnd())
                return "unexpected text after 'end'";
            if (m_Prefab->nodes.empty())
                return "the prefab '" + m_Prefab->name + "' has no node";
            // The draft stays in m_Prefabs for ExpandPrefabs. Clearing the pointer sends the next
            // line back to Line.
            m_Prefab = nullptr;
            return std::string();
        }
        // Both callbacks advance the same p, so AddPrefabLine takes the rest of the line in the
        // order it calls them. Read stops only on a non-empty answer, so a false from
        // AddPrefabLine has to come with a message in prefabError.
        std::string prefabError;
        if (!AddPrefabLine(
                *m_Prefab, line, keyword, p.NextIs('='), m_Number, prefabError,
                [&](DescriptionAssignment& assignment) { return AssignedValue(p, assignment.value, prefabError); },
                [&]() { return p.AtEnd() ? std::string() : p.Word(); }))
            return prefabError;
        return std::string();
    }

    // '= <value>' and nothing after it.
    static bool AssignedValue(LineParser& p, DescriptionValue& value, std::string& error)
    {
        if (!p.Consume('='))
        {
            error = "expected '<field> = <value>'";
            return false;
        }
        if (!p.Value(value, error, 0))
            return false;
        if (!p.AtEnd())
        {
            error = "unexpected text after the value";
            return false;
        }
        return true;
    }

    std::string StartPrefab(LineParser& p, const std::string& line)
    {
        if (m_Out.files.empty())
            return "a prefab comes before any 'file' line";
        PrefabDraft draft;
        draft.name = p.Word();
        std::string idText = p.Word();
        if (draft.name.empty() || !ParsePathID(idText, draft.firstPathID) || !p.AtEnd())
            return "expected 'prefab <name> <first path id>'";
        for (const PrefabDraft& other : m_Prefabs)
            if (other.name == draft.name)
                return "the prefab '" + draft.name + "' is described twice";
        // The prefab belongs to the file that is the last one now; later 'file' lines do not move
        // it.
        draft.file = m_Out.files.back().name;
        draft.line = m_Number;
        // Taken from the raw line, because p has already skipped the leading blanks.
        draft.indent = IndentOf(line);
        m_Prefabs.push_back(draft);
        // Points into a vector that may move its elements when it grows. That cannot happen while
        // the pointer is in use, as this step is reached only when no prefab is open.
        m_Prefab = &m_Prefabs.back();
        return std::string();
    }

    std::string Include(LineParser& p, const DescriptionSource& source)
    {
        const std::string name = p.Word();
        if (name.empty() || !p.AtEnd())
            return "expected 'include <file>'";
        if (!IsIncludablePath(name))
            return "the included file '" + name + "' must lie below the including file's folder";
        // The name counts from the folder of the file that holds the 'include' line, not from that
        // of the main text: 'include b/c.txt' in a/main.txt opens a/b/c.txt.
        const std::string folder = DeleteLastPathComponent(source.name);
        const std::string path = folder.empty() ? name : JoinPath(folder, name);
        // Compares with the texts that are still open, so a file may be included again once its
        // earlier reading has ended.
        for (const std::unique_ptr<DescriptionSource>& open : m_Sources)
            if (open->name == path)
                return "'" + path + "' includes itself";
        if (m_Sources.size() > kMaxIncludeDepth)
            return "includes nest deeper than " + std::to_string(kMaxIncludeDepth);
        std::string included;
        if (!ReadFileToString(path, included))
            return "the included file " + path + " cannot be read";
        // Goes on top of the stack, so Read takes its next line from this text.
        m_Sources.push_back(std::make_unique<DescriptionSource>());
        m_Sources.back()->name = path;
        m_Sources.back()->in.str(included);
        return std::string();
    }

    std::string Append(LineParser& p)
    {
        DescriptionAppend append;
        append.line = m_Number;
        append.file = p.Word();
        const std::string idText = p.Word();
        append.fieldPath = p.Word();
        std::string valueError;
        if (append.file.empty() || !ParsePathID(idText, append.pathID) || append.fieldPath.empty() || !p.Consume('='))
            return "expected 'append <file> <path id> <field> = [<value>, ...]'";
        if (!p.Value(append.items, valueError, 0))
            return valueError;
        if (!p.AtEnd())
            return "unexpected text after the value";
        // A single item needs the brackets too: '[5]' is accepted, '5' is not.
        if (append.items.kind != DescriptionValue::kList)
            return "'append' adds a list of items";
        // Kept until all lines are read, since the object may be described further down or in a
        // later include.
        m_Appends.push_back(std::move(append));
        return std::string();
    }

    std::string File(LineParser& p)
    {
        // Takes the rest of the line, so the name may hold blanks without quotes; quotes would
        // become part of it.
        std::string name = p.Rest();
        if (name.empty())
            return "'file' needs a name";
        if (!m_FileNames.insert(name).second)
            return "the file '" + name + "' is described twice";
        m_Out.files.push_back(DescriptionFile());
        m_Out.files.back().name = name;
        m_Out.files.back().line = m_Number;
        // Path ids have to differ only within one file. A file name cannot come up twice, so the
        // ids of the file before are not needed again.
        m_PathIDs.clear();
        return std::string();
    }

    std::string Bundle(LineParser& p)
    {
        DescriptionBundle bundle;
        bundle.line = m_Number;
        bundle.name = p.Word();
        std::string kind = p.Word();
        std::string version = p.Word();
        if (bundle.name.empty() || (kind != "raw" && kind != "lzma") ||
            (version != "1" && version != "2" && version != "3"))
            return "expected 'bundle <output name> raw|lzma <stream version 1-3> <file> [<file> ...]'";
        bundle.compressed = kind == "lzma";
        // The text is one of the three digits checked above, so stoul cannot throw here.
        bundle.version = uint32_t(std::stoul(version));
        while (!p.AtEnd())
            bundle.files.push_back(p.Word());
        if (bundle.files.empty())
            return "the bundle '" + bundle.name + "' names no file";
        m_Out.bundles.push_back(bundle);
        return std::string();
    }

    std::string Object(LineParser& p)
    {
        if (m_Out.files.empty())
            return "an object comes before any 'file' line";
        DescriptionObject object;
        std::string idText = p.Word();
        if (!ParsePathID(idText, object.pathID))
            return "an object needs a positive path id, got '" + idText + "'";
        if (!m_PathIDs.insert(object.pathID).second)
            return "path id " + idText + " is used twice in '" + m_Out.files.back().name + "'";
        object.className = p.Word();
        if (object.className.empty() || !p.AtEnd())
            return "expected 'object <path id> <ClassName>'";
        object.line = m_Number;
        m_Out.files.back().objects.push_back(object);
        return std::string();
    }

    // A line of the object being described: what it is made from (an image,
    // a font, a sound, a drawing, a text), where it is exported, its
    // components, or one of its fields.
    std::string ObjectLine(LineParser& p, const std::string& keyword, bool assigns, DescriptionObject& object)
    {
        // These two words are taken whatever follows them. The five below count only without '=',
        // so 'text = "Hi"' sets a field named text, while 'text a.txt' names a source file.
        if (keyword == "image")
            return Image(p, object);
        if (keyword == "component")
            return Component(p, object);
        if (!assigns)
        {
            if (keyword == "font")
                return FontSource(p, object);
            if (keyword == "sound")
                return Sound(p, object);
            if (keyword == "draw")
                return Drawing(p, object);
            if (keyword == "export")
                return Export(p, object);
            if (keyword == "text")
                return Text(p, object);
        }
        // A repeated field is not refused: each line adds an assignment, in the order of the text.
        DescriptionAssignment assignment;
        assignment.fieldPath = keyword;
        assignment.line = m_Number;
        if (!p.Consume('='))
            return "expected '<field> = <value>'";
        std::string valueError;
        if (!p.Value(assignment.value, valueError, 0))
            return valueError;
        if (!p.AtEnd())
            return "unexpected text after the value";
        object.assignments.push_back(assignment);
        return std::string();
    }

    std::string Image(LineParser& p, DescriptionObject& object)
    {
        if (!object.imagePath.empty())
            return "the object has an image already";
        object.imagePath = p.Word();
        // The path is only noted here and the file is not opened, so the line is stored with it
        // for problems that show up later. The other source steps do the same.
        object.imageLine = m_Number;
        if (object.imagePath.empty() || !p.AtEnd())
            return "expected 'image <file>'";
        return std::string();
    }

    std::string FontSource(LineParser& p, DescriptionObject& object)
    {
        if (!object.fontPath.empty())
            return "the object has a font already";
        object.fontPath = p.Word();
        object.fontLine = m_Number;
        // The declarators are initialised from left to right, so the size is read before the
        // texture's id.
        const std::string size = p.Word(), texture = p.Word();
        char* end = nullptr;
        const long pixels = std::strtol(size.c_str(), &end, 10);
        // Both limits are allowed sizes. '16px' is refused because strtol stops at the p and *end
        // is not the closing zero.
        if (object.fontPath.empty() || size.empty() || *end || pixels < 4 || pixels > 256 ||
            !ParsePathID(texture, object.fontTexture) || !p.AtEnd())
            return "expected 'font <file> <pixel size 4 to 256> <glyph texture path id>'";
        object.fontSize = int(pixels);
        return std::string();
    }

    std::string Sound(LineParser& p, DescriptionObject& object)
    {
        if (!object.soundWords.empty())
            return "the object has a sound already";
        // The words are kept as one unparsed text, so at this point only an empty rest is refused.
        object.soundWords = p.Rest();
        object.soundLine = m_Number;
        if (object.soundWords.empty())
            return "expected 'sound wav|vorbis <seconds> <note Hz> ...'";
        return std::string();
    }

    std::string Drawing(LineParser& p, DescriptionObject& object)
    {
        if (!object.drawPath.empty() || !object.imagePath.empty())
            return "the object has an image already";
        object.drawPath = p.Word();
        object.drawLine = m_Number;
        if (object.drawPath.empty() || !p.AtEnd())
            return "expected 'draw <file>'";
        return std::string();
    }

    std::string Export(LineParser& p, DescriptionObject& object)
    {
        if (!object.exportPath.empty())
            return "the object is exported already";
        object.exportPath = p.Word();
        object.exportLine = m_Number;
        if (object.exportPath.empty() || !p.AtEnd())
            return "expected 'export <file>'";
        return std::string();
    }

    std::string Text(LineParser& p, DescriptionObject& object)
    {
        if (!object.textPath.empty())
            return "the object has a text already";
        object.textPath = p.Word();
        object.textLine = m_Number;
        bool localeGiven = false;
        bool fontGiven = false;
        if (!p.AtEnd())
        {
            localeGiven = p.Word() == "locale";
            object.textLocale = p.Word();
        }
        // A font is looked for only after a locale, so it cannot be given alone.
        if (localeGiven && !p.AtEnd())
        {
            fontGiven = p.Word() == "font";
            object.textFont = p.Word();
        }
        if (object.textPath.empty() || !p.AtEnd() || (localeGiven == object.textLocale.empty()) ||
            (fontGiven == object.textFont.empty()))
            return "expected 'text <file> [locale <code> [font <font file>]]'";
        return std::string();
    }

    std::string Component(LineParser& p, DescriptionObject& object)
    {
        int id;
        std::string idText = p.Word();
        if (!ParsePathID(idText, id) || !p.AtEnd())
            return "expected 'component <path id>'";
        // The id is not looked up here, so a component may be named before the object with that id
        // is described.
        object.components.push_back({id, m_Number});
        return std::string();
    }

    // Each "append" line adds its items to the list a field of an object
    // anywhere in the description was given.
    std::string ApplyAppends()
    {
        // Goes through the lines in the order they were read, so appends to the same field add up
        // in that order: [1, 2] with [3] and then [4] gives [1, 2, 3, 4].
        for (DescriptionAppend& append : m_Appends)
        {
            // Makes Fail name the 'append' line; otherwise the number would still be that of the
            // last line read.
            m_Number = append.line;
            // The search does not stop at the first match, so of several assignments to one field
            // the last is extended. No vector of assignments grows during the search or the
            // append, which keeps the pointer valid.
            DescriptionAssignment* target = nullptr;
            for (DescriptionFile& file : m_Out.files)
                if (file.name == append.file)
                    for (DescriptionObject& object : file.objects)
                        if (object.pathID == append.pathID)
                            for (DescriptionAssignment& assignment : object.assignments)
                                if (assignment.fieldPath == append.fieldPath)
                                    target = &assignment;
            if (!target)
                return "no line gives " + append.fieldPath + " of object " + std::to_string(append.pathID) + " in '" +
                       append.file + "' to append to";
            if (target->value.kind != DescriptionValue::kList)
                return append.fieldPath + " of object " + std::to_string(append.pathID) + " in '" + append.file +
                       "' is no list to append to";
            // The items can be moved out, because each append is applied once and is not read
            // again.
            for (DescriptionValue& item : append.items.items)
                target->value.items.push_back(std::move(item));
        }
        return std::string();
    }

    const std::string& m_SourceName;
    DataDescription& m_Out;
    // The innermost open text is the last. The sources are held by pointer, so one stays in place
    // when an include makes the vector grow while a step still has a reference to it.
    std::vector<std::unique_ptr<DescriptionSource>> m_Sources;
    int m_Number = 0; // counts the lines of every source read so far
    std::set<std::string> m_FileNames;
    // Holds the ids of the last file's objects; File empties it.
    std::set<int> m_PathIDs;
    std::vector<PrefabDraft> m_Prefabs;
    std::vector<DescriptionAppend> m_Appends;
    PrefabDraft* m_Prefab = nullptr; // the prefab whose lines are being read
};
} // namespace

bool ParseDataDescription(const std::string& text, const std::string& sourceName, DataDescription& out,
                          std::string& error)
{
    // The temporary reader lives until the end of this statement, which covers the whole of Read.
    // After false, out may be partly filled.
    return DescriptionReader(text, sourceName, out).Read(error);
}
