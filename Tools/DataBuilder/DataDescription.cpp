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
class LineParser
{
public:
    explicit LineParser(const std::string& text) : m_Text(text) {}

    void SkipSpace()
    {
        while (m_Pos < m_Text.size() && std::isspace(static_cast<unsigned char>(m_Text[m_Pos])))
            ++m_Pos;
    }
    bool AtEnd()
    {
        SkipSpace();
        return m_Pos >= m_Text.size() || m_Text[m_Pos] == '#';
    }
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
            const size_t close = m_Text.find('"', m_Pos + 1);
            if (close != std::string::npos)
            {
                std::string word = m_Text.substr(m_Pos + 1, close - m_Pos - 1);
                m_Pos = close + 1;
                return word;
            }
        }
        size_t start = m_Pos;
        while (m_Pos < m_Text.size() && !std::isspace(static_cast<unsigned char>(m_Text[m_Pos])) &&
               m_Text[m_Pos] != ',' && m_Text[m_Pos] != ']' && m_Text[m_Pos] != '=' && m_Text[m_Pos] != '[')
            ++m_Pos;
        return m_Text.substr(start, m_Pos - start);
    }
    std::string Rest()
    {
        SkipSpace();
        std::string rest = m_Text.substr(m_Pos);
        while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back())))
            rest.pop_back();
        m_Pos = m_Text.size();
        return rest;
    }
    bool Value(DescriptionValue& value, std::string& error, int depth)
    {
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
            if (m_Pos < m_Text.size() && m_Text[m_Pos] != ',' && m_Text[m_Pos] != ']' && m_Text[m_Pos] != '#')
                second = Word();
            std::string idText = second.empty() ? first : second;
            value.text = second.empty() ? "" : first;
            char* end = nullptr;
            long id = std::strtol(idText.c_str(), &end, 10);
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
        value.kind = DescriptionValue::kNumber;
        value.text = word;
        return true;
    }

private:
    const std::string& m_Text;
    size_t m_Pos = 0;
};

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
    int line = 0;
};

// An "append" line, applied once every object of the description is known.
struct DescriptionAppend
{
    std::string file;
    int pathID = 0;
    std::string fieldPath;
    DescriptionValue items;
    int line = 0;
};

constexpr size_t kMaxIncludeDepth = 16;

// A path an "include" line may name: relative, and never above the
// including file's folder.
bool IsIncludablePath(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return false;
    std::istringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/'))
        if (part == "..")
            return false;
    return true;
}
} // namespace

bool ParseDataDescription(const std::string& text, const std::string& sourceName, DataDescription& out,
                          std::string& error)
{
    std::vector<std::unique_ptr<DescriptionSource>> sources;
    sources.push_back(std::make_unique<DescriptionSource>());
    sources.back()->name = sourceName;
    sources.back()->in.str(text);
    out.lineOrigins.assign(1, {sourceName, 0});
    std::string line;
    int number = 0; // counts the lines of every source read so far
    auto fail = [&](const std::string& message)
    {
        error = out.Where(sourceName, number) + ": " + message;
        return false;
    };
    std::set<std::string> fileNames;
    std::set<int> pathIDs;
    std::vector<PrefabDraft> prefabs;
    std::vector<DescriptionAppend> appends;
    PrefabDraft* prefab = nullptr; // the prefab whose lines are being read
    while (!sources.empty())
    {
        DescriptionSource& source = *sources.back();
        if (!std::getline(source.in, line))
        {
            // An included file ends where it was included; a prefab does not
            // run on past its file.
            if (prefab && sources.size() > 1)
                return fail("the prefab '" + prefab->name + "' is not closed with 'end' in " + source.name);
            sources.pop_back();
            continue;
        }
        ++number;
        out.lineOrigins.push_back({source.name, ++source.line});
        LineParser p(line);
        if (p.AtEnd())
            continue;
        std::string keyword = p.Word();
        if (prefab)
        {
            if (keyword == "end" && !p.NextIs('='))
            {
                if (!p.AtEnd())
                    return fail("unexpected text after 'end'");
                if (prefab->nodes.empty())
                    return fail("the prefab '" + prefab->name + "' has no node");
                prefab = nullptr;
                continue;
            }
            std::string prefabError;
            if (!AddPrefabLine(
                    *prefab, line, keyword, p.NextIs('='), number, prefabError,
                    [&](DescriptionAssignment& assignment)
                    {
                        if (!p.Consume('='))
                        {
                            prefabError = "expected '<field> = <value>'";
                            return false;
                        }
                        if (!p.Value(assignment.value, prefabError, 0))
                            return false;
                        if (!p.AtEnd())
                        {
                            prefabError = "unexpected text after the value";
                            return false;
                        }
                        return true;
                    },
                    [&]() { return p.AtEnd() ? std::string() : p.Word(); }))
                return fail(prefabError);
            continue;
        }
        if (keyword == "prefab")
        {
            if (out.files.empty())
                return fail("a prefab comes before any 'file' line");
            PrefabDraft draft;
            draft.name = p.Word();
            std::string idText = p.Word();
            if (draft.name.empty() || !ParsePathID(idText, draft.firstPathID) || !p.AtEnd())
                return fail("expected 'prefab <name> <first path id>'");
            for (const PrefabDraft& other : prefabs)
                if (other.name == draft.name)
                    return fail("the prefab '" + draft.name + "' is described twice");
            draft.file = out.files.back().name;
            draft.line = number;
            draft.indent = IndentOf(line);
            prefabs.push_back(draft);
            prefab = &prefabs.back();
            continue;
        }
        if (keyword == "include" && !p.NextIs('='))
        {
            const std::string name = p.Word();
            if (name.empty() || !p.AtEnd())
                return fail("expected 'include <file>'");
            if (!IsIncludablePath(name))
                return fail("the included file '" + name + "' must lie below the including file's folder");
            const std::string folder = DeleteLastPathComponent(source.name);
            const std::string path = folder.empty() ? name : JoinPath(folder, name);
            for (const std::unique_ptr<DescriptionSource>& open : sources)
                if (open->name == path)
                    return fail("'" + path + "' includes itself");
            if (sources.size() > kMaxIncludeDepth)
                return fail("includes nest deeper than " + std::to_string(kMaxIncludeDepth));
            std::string included;
            if (!ReadFileToString(path, included))
                return fail("the included file " + path + " cannot be read");
            sources.push_back(std::make_unique<DescriptionSource>());
            sources.back()->name = path;
            sources.back()->in.str(included);
            continue;
        }
        if (keyword == "append" && !p.NextIs('='))
        {
            DescriptionAppend append;
            append.line = number;
            append.file = p.Word();
            const std::string idText = p.Word();
            append.fieldPath = p.Word();
            std::string valueError;
            if (append.file.empty() || !ParsePathID(idText, append.pathID) || append.fieldPath.empty() ||
                !p.Consume('='))
                return fail("expected 'append <file> <path id> <field> = [<value>, ...]'");
            if (!p.Value(append.items, valueError, 0))
                return fail(valueError);
            if (!p.AtEnd())
                return fail("unexpected text after the value");
            if (append.items.kind != DescriptionValue::kList)
                return fail("'append' adds a list of items");
            appends.push_back(std::move(append));
            continue;
        }
        if (keyword == "file")
        {
            std::string name = p.Rest();
            if (name.empty())
                return fail("'file' needs a name");
            if (!fileNames.insert(name).second)
                return fail("the file '" + name + "' is described twice");
            out.files.push_back(DescriptionFile());
            out.files.back().name = name;
            out.files.back().line = number;
            pathIDs.clear();
            continue;
        }
        if (keyword == "bundle")
        {
            DescriptionBundle bundle;
            bundle.line = number;
            bundle.name = p.Word();
            std::string kind = p.Word();
            std::string version = p.Word();
            if (bundle.name.empty() || (kind != "raw" && kind != "lzma") ||
                (version != "1" && version != "2" && version != "3"))
                return fail("expected 'bundle <output name> raw|lzma <stream version 1-3> <file> [<file> ...]'");
            bundle.compressed = kind == "lzma";
            bundle.version = uint32_t(std::stoul(version));
            while (!p.AtEnd())
                bundle.files.push_back(p.Word());
            if (bundle.files.empty())
                return fail("the bundle '" + bundle.name + "' names no file");
            out.bundles.push_back(bundle);
            continue;
        }
        if (keyword == "object")
        {
            if (out.files.empty())
                return fail("an object comes before any 'file' line");
            DescriptionObject object;
            std::string idText = p.Word();
            if (!ParsePathID(idText, object.pathID))
                return fail("an object needs a positive path id, got '" + idText + "'");
            if (!pathIDs.insert(object.pathID).second)
                return fail("path id " + idText + " is used twice in '" + out.files.back().name + "'");
            object.className = p.Word();
            if (object.className.empty() || !p.AtEnd())
                return fail("expected 'object <path id> <ClassName>'");
            object.line = number;
            out.files.back().objects.push_back(object);
            continue;
        }
        if (out.files.empty() || out.files.back().objects.empty())
            return fail("'" + keyword + "' comes before any 'object' line");
        DescriptionObject& object = out.files.back().objects.back();
        if (keyword == "image")
        {
            if (!object.imagePath.empty())
                return fail("the object has an image already");
            object.imagePath = p.Word();
            object.imageLine = number;
            if (object.imagePath.empty() || !p.AtEnd())
                return fail("expected 'image <file>'");
            continue;
        }
        if (keyword == "font" && !p.NextIs('='))
        {
            if (!object.fontPath.empty())
                return fail("the object has a font already");
            object.fontPath = p.Word();
            object.fontLine = number;
            const std::string size = p.Word(), texture = p.Word();
            char* end = nullptr;
            const long pixels = std::strtol(size.c_str(), &end, 10);
            if (object.fontPath.empty() || size.empty() || *end || pixels < 4 || pixels > 256 ||
                !ParsePathID(texture, object.fontTexture) || !p.AtEnd())
                return fail("expected 'font <file> <pixel size 4 to 256> <glyph texture path id>'");
            object.fontSize = int(pixels);
            continue;
        }
        if (keyword == "sound" && !p.NextIs('='))
        {
            if (!object.soundWords.empty())
                return fail("the object has a sound already");
            object.soundWords = p.Rest();
            object.soundLine = number;
            if (object.soundWords.empty())
                return fail("expected 'sound wav|vorbis <seconds> <note Hz> ...'");
            continue;
        }
        if (keyword == "draw" && !p.NextIs('='))
        {
            if (!object.drawPath.empty() || !object.imagePath.empty())
                return fail("the object has an image already");
            object.drawPath = p.Word();
            object.drawLine = number;
            if (object.drawPath.empty() || !p.AtEnd())
                return fail("expected 'draw <file>'");
            continue;
        }
        if (keyword == "export" && !p.NextIs('='))
        {
            if (!object.exportPath.empty())
                return fail("the object is exported already");
            object.exportPath = p.Word();
            object.exportLine = number;
            if (object.exportPath.empty() || !p.AtEnd())
                return fail("expected 'export <file>'");
            continue;
        }
        if (keyword == "text" && !p.NextIs('='))
        {
            if (!object.textPath.empty())
                return fail("the object has a text already");
            object.textPath = p.Word();
            object.textLine = number;
            bool localeGiven = false;
            bool fontGiven = false;
            if (!p.AtEnd())
            {
                localeGiven = p.Word() == "locale";
                object.textLocale = p.Word();
            }
            if (localeGiven && !p.AtEnd())
            {
                fontGiven = p.Word() == "font";
                object.textFont = p.Word();
            }
            if (object.textPath.empty() || !p.AtEnd() || (localeGiven == object.textLocale.empty()) ||
                (fontGiven == object.textFont.empty()))
                return fail("expected 'text <file> [locale <code> [font <font file>]]'");
            continue;
        }
        if (keyword == "component")
        {
            int id;
            std::string idText = p.Word();
            if (!ParsePathID(idText, id) || !p.AtEnd())
                return fail("expected 'component <path id>'");
            object.components.push_back({id, number});
            continue;
        }
        DescriptionAssignment assignment;
        assignment.fieldPath = keyword;
        assignment.line = number;
        if (!p.Consume('='))
            return fail("expected '<field> = <value>'");
        std::string valueError;
        if (!p.Value(assignment.value, valueError, 0))
            return fail(valueError);
        if (!p.AtEnd())
            return fail("unexpected text after the value");
        object.assignments.push_back(assignment);
    }
    if (prefab)
        return fail("the prefab '" + prefab->name + "' is not closed with 'end'");
    for (DescriptionAppend& append : appends)
    {
        number = append.line;
        DescriptionAssignment* target = nullptr;
        for (DescriptionFile& file : out.files)
            if (file.name == append.file)
                for (DescriptionObject& object : file.objects)
                    if (object.pathID == append.pathID)
                        for (DescriptionAssignment& assignment : object.assignments)
                            if (assignment.fieldPath == append.fieldPath)
                                target = &assignment;
        if (!target)
            return fail("no line gives " + append.fieldPath + " of object " + std::to_string(append.pathID) +
                        " in '" + append.file + "' to append to");
        if (target->value.kind != DescriptionValue::kList)
            return fail(append.fieldPath + " of object " + std::to_string(append.pathID) + " in '" + append.file +
                        "' is no list to append to");
        for (DescriptionValue& item : append.items.items)
            target->value.items.push_back(std::move(item));
    }
    return ExpandPrefabs(prefabs, sourceName, out, error);
}
