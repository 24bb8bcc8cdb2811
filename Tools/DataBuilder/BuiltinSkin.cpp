/*
 * Turns a text description of the default GUI skin into the objects that the built-in resources
 * file holds. MakeBuiltinSkinForFile drives the work: it has the description read and checked,
 * draws the images into live textures, makes the script record, and queues the skin as a raw
 * object whose bytes WriteSkin produces. Parsing stops at the first wrong line, and the message
 * travels back through the caller's error string. Style backgrounds are path ids while parsing and
 * become instance ids just before the skin is captured for writing, so that conversion must not
 * move behind the capture.
 */
#include "Tools/DataBuilder/BuiltinSkin.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Runtime/Textures/Texture2D.h"

#ifndef KORVA_DEFAULT_SKIN_DESCRIPTION
// The build may define this path itself. The same text serves as the source name in error
// messages.
#define KORVA_DEFAULT_SKIN_DESCRIPTION "DefaultSkin.txt"
#endif

// ParseSkinDescription puts the finished styles in this row order and WriteSkin stores them in it,
// so moving a row changes the stored layout. The first column is matched exactly, letter case
// included, against the word after 'style'; the second becomes the style's m_Name, so 'style
// textField' gets the name textfield.
const SkinStyleField kSkinStyleFields[20] = {
    {"box", "box"},
    {"button", "button"},
    {"toggle", "toggle"},
    {"label", "label"},
    {"textField", "textfield"},
    {"textArea", "textarea"},
    {"window", "window"},
    {"horizontalSlider", "horizontalslider"},
    {"horizontalSliderThumb", "horizontalsliderthumb"},
    {"verticalSlider", "verticalslider"},
    {"verticalSliderThumb", "verticalsliderthumb"},
    {"horizontalScrollbar", "horizontalscrollbar"},
    {"horizontalScrollbarThumb", "horizontalscrollbarthumb"},
    {"horizontalScrollbarLeftButton", "horizontalscrollbarleftbutton"},
    {"horizontalScrollbarRightButton", "horizontalscrollbarrightbutton"},
    {"verticalScrollbar", "verticalscrollbar"},
    {"verticalScrollbarThumb", "verticalscrollbarthumb"},
    {"verticalScrollbarUpButton", "verticalscrollbarupbutton"},
    {"verticalScrollbarDownButton", "verticalscrollbardownbutton"},
    {"scrollView", "scrollview"},
};

namespace
{
// The built-in resources keep these path ids for the default skin: the
// skin, its images, and the skin class's script record.
const int kSkinPathID = 11000;
// Both ends are allowed, which leaves room for 26 images. ParseImage refuses ids outside the
// range, and IsBuiltinSkinObject claims the whole range whether or not the description uses an id.
const int kFirstSkinImagePathID = 11001;
const int kLastSkinImagePathID = 11026;
const int kSkinScriptPathID = 12001;
const char* const kSkinObjectName = "GameSkin";
// Bounds the pixel buffer as well: 256 x 256 pixels of four bytes are 262144 bytes.
const int kLargestSkinImage = 256;
// The warning icon the permission dialog shows beside its question.
const int kWarningSignPathID = 10411;
const char* const kWarningSignName = "WarningSign.psd";
const int kWarningSignSize = 32;

// The states by index in the order of the style's fields (normal, hover,
// active, focused, then the "on" ones), and the offsets likewise.
GUIStyleState& StateOf(GUIStyle& style, int index)
{
    // The result refers into the caller's style, so writing through it changes that style. The
    // index is not checked and must be 0 to 7; the state names in ParseStyleLine follow the same
    // order.
    GUIStyleState* states[8] = {&style.m_Normal,   &style.m_Hover,   &style.m_Active,   &style.m_Focused,
                                &style.m_OnNormal, &style.m_OnHover, &style.m_OnActive, &style.m_OnFocused};
    return *states[index];
}

RectOffset& OffsetOf(GUIStyle& style, int index)
{
    // The index must be 0 to 3, in the order of the offset names in ParseStyleLine.
    RectOffset* offsets[4] = {&style.m_Border, &style.m_Margin, &style.m_Padding, &style.m_Overflow};
    return *offsets[index];
}

// Carries the position for messages through the parsing helpers. It holds references, so the
// source name and the error string must outlive it.
struct Parser
{
    const std::string& source;
    std::string& error;
    int line = 0;

    // Answers false in every case, so that a helper can report and give up in one return
    // statement.
    bool Fail(const std::string& message)
    {
        error = source + ":" + std::to_string(line) + ": " + message;
        return false;
    }
};

// Splits a line into words; a word in double quotes may hold blanks.
bool SplitWords(const std::string& text, std::vector<std::string>& words)
{
    size_t i = 0;
    while (i < text.size())
    {
        // A carriage return counts as a blank, so text with CRLF line ends splits into the same
        // words.
        if (text[i] == ' ' || text[i] == '\t' || text[i] == '\r')
        {
            ++i;
            continue;
        }
        // A '#' outside quotes ends the line, even directly after a word: '12#note' gives just the
        // word 12.
        if (text[i] == '#')
            break;
        if (text[i] == '"')
        {
            size_t end = text.find('"', i + 1);
            if (end == std::string::npos)
                return false;
            // The quotes are dropped. Two quotes with nothing between them give an empty word,
            // which still counts towards the line's number of words.
            words.push_back(text.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        // Quotes are looked for only where a word starts, so one in the middle of a plain word is
        // an ordinary character.
        size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\r' && text[end] != '#')
            ++end;
        words.push_back(text.substr(i, end - i));
        i = end;
    }
    return true;
}

// Accepts a word only if the whole of it is one finite number: '0.5' reaches the end of the
// stream, while '0.5;' stops before the semicolon and is refused.
bool ToFloat(const std::string& word, float& value)
{
    std::istringstream in(word);
    // The classic locale keeps '.' as the decimal point whatever the global locale of the process
    // is.
    in.imbue(std::locale::classic());
    in >> value;
    return !in.fail() && in.eof() && std::isfinite(value);
}

// Whole numbers go through the float reader, so '12.0' counts as 12. The limit of one million
// stays below 2^24, up to which a float holds every whole number exactly, and keeps the cast to
// int in range. On failure value is left alone.
bool ToInt(const std::string& word, int& value)
{
    float number = 0;
    if (!ToFloat(word, number) || number != std::floor(number) || std::fabs(number) > 1e6f)
        return false;
    value = int(number);
    return true;
}

// These four spellings are the only ones, in lower case; other words leave value untouched.
bool ToBool(const std::string& word, bool& value)
{
    if (word == "true" || word == "1")
        value = true;
    else if (word == "false" || word == "0")
        value = false;
    else
        return false;
    return true;
}

// Reads words[first..first+3] as a colour with components in 0..1.
bool ToColour(const std::vector<std::string>& words, size_t first, ColorRGBAf& colour)
{
    float c[4];
    // Checked before the words are accessed, so a line that is too short is refused and not read
    // past its end.
    if (words.size() < first + 4)
        return false;
    for (int i = 0; i < 4; ++i)
        if (!ToFloat(words[first + i], c[i]) || c[i] < 0 || c[i] > 1)
            return false;
    // Assigned only once all four components have passed, so a bad colour leaves the old one in
    // place.
    colour = ColorRGBAf(c[0], c[1], c[2], c[3]);
    return true;
}

// The word count is checked first because the fixed positions rely on it: the keyword and four
// values are words 0 to 4, 'edge' with its colour 5 to 9, and 'fill' with its colour 10 to 14,
// which makes 15. The optional mark adds five more.
bool ParseImage(Parser& p, const std::vector<std::string>& w, SkinImageDescription& image)
{
    // image <id> <name> <size> <edge width> edge r g b a fill r g b a [mark r g b a]
    if (w.size() != 15 && w.size() != 20)
        return p.Fail("an image needs: image <path id> <name> <size> <edge width> edge <r g b a> fill <r g b a> "
                      "[mark <r g b a>]");
    if (!ToInt(w[1], image.pathID) || image.pathID < kFirstSkinImagePathID || image.pathID > kLastSkinImagePathID)
        return p.Fail("a skin image's path id lies in " + std::to_string(kFirstSkinImagePathID) + "-" +
                      std::to_string(kLastSkinImagePathID) + ", not '" + w[1] + "'");
    image.name = w[2];
    if (!ToInt(w[3], image.size) || image.size < 2 || image.size > kLargestSkinImage)
        return p.Fail("an image's size is 2-" + std::to_string(kLargestSkinImage) + " pixels, not '" + w[3] + "'");
    // At least one pixel of fill has to remain: size 8 allows an edge of 3, as 6 is less than 8,
    // but not of 4. DrawSkinImage relies on this for a positive inner width.
    if (!ToInt(w[4], image.edgeWidth) || image.edgeWidth < 0 || image.edgeWidth * 2 >= image.size)
        return p.Fail("an image's edge width is less than half its size, not '" + w[4] + "'");
    if (w[5] != "edge" || !ToColour(w, 6, image.edge))
        return p.Fail("an image's edge colour is four values in 0..1 after 'edge'");
    if (w[10] != "fill" || !ToColour(w, 11, image.fill))
        return p.Fail("an image's fill colour is four values in 0..1 after 'fill'");
    // The count can only be 15 or 20 here, so 20 means that a mark follows.
    image.hasMark = w.size() == 20;
    if (image.hasMark && (w[15] != "mark" || !ToColour(w, 16, image.mark)))
        return p.Fail("an image's mark colour is four values in 0..1 after 'mark'");
    return true;
}

// Handles one indented line under 'settings'. A setting that is not given keeps its default from
// SkinDescription, and a repeated one overwrites the earlier value.
bool ParseSetting(Parser& p, const std::vector<std::string>& w, SkinDescription& skin)
{
    const std::string& key = w[0];
    bool ok = false;
    if (key == "option1" || key == "option2")
        ok = w.size() == 2 && ToBool(w[1], key == "option1" ? skin.option1 : skin.option2);
    else if (key == "cursorColour" || key == "selectionColour")
        ok = w.size() == 5 && ToColour(w, 1, key == "cursorColour" ? skin.cursorColour : skin.selectionColour);
    else if (key == "cursorFlashSpeed")
        ok = w.size() == 2 && ToFloat(w[1], skin.cursorFlashSpeed);
    else
        return p.Fail("no setting named '" + key + "'");
    return ok ? true : p.Fail("bad value for the setting '" + key + "'");
}

// Tries the names in groups: states, offsets, then the fields by the type of their value. Values
// go straight into the style, so a failing line can leave it half changed; the caller gives up on
// the whole description in that case.
bool ParseStyleLine(Parser& p, const std::vector<std::string>& w, GUIStyle& style)
{
    static const char* const kStates[] = {"normal",   "hover",   "active",   "focused",
                                          "onNormal", "onHover", "onActive", "onFocused"};
    static const char* const kOffsets[] = {"border", "margin", "padding", "overflow"};
    const std::string& key = w[0];
    // A state line has six words, such as 'hover 11002 1 1 1 1': the image's path id, then the
    // text colour.
    for (int i = 0; i < 8; ++i)
        if (key == kStates[i])
        {
            GUIStyleState& state = StateOf(style, i);
            int image = 0;
            if (w.size() != 6 || !ToInt(w[1], image) || !ToColour(w, 2, state.m_TextColor))
                return p.Fail("a state is: " + key + " <image path id, 0 for none> <text r g b a>");
            // The id is not compared with the described images here, because an image may come
            // further down in the text. ParseSkinDescription does that after the last line.
            state.m_Background = image;
            return true;
        }
    for (int i = 0; i < 4; ++i)
        if (key == kOffsets[i])
        {
            // The order is left, right, top, bottom: 'border 4 4 6 6' sets 4 at the sides and 6
            // above and below. Negative whole numbers are accepted.
            RectOffset& offset = OffsetOf(style, i);
            if (w.size() != 5 || !ToInt(w[1], offset.m_Left) || !ToInt(w[2], offset.m_Right) ||
                !ToInt(w[3], offset.m_Top) || !ToInt(w[4], offset.m_Bottom))
                return p.Fail("an offset is: " + key + " <left right top bottom>");
            return true;
        }
    // The three maps point into this particular style, so they have to be built anew on each call
    // and cannot be static like the name tables above.
    const std::map<std::string, int*> ints = {{"alignment", &style.m_Alignment},
                                              {"fontSize", &style.m_FontSize},
                                              {"fontStyle", &style.m_FontStyle},
                                              {"imagePosition", &style.m_ImagePosition},
                                              {"textClipping", &style.m_TextClipping}};
    const std::map<std::string, bool*> bools = {{"wordWrap", &style.m_WordWrap},
                                                {"richText", &style.m_RichText},
                                                {"stretchWidth", &style.m_StretchWidth},
                                                {"stretchHeight", &style.m_StretchHeight}};
    const std::map<std::string, float*> floats = {{"fixedWidth", &style.m_FixedWidth},
                                                  {"fixedHeight", &style.m_FixedHeight}};
    auto i = ints.find(key);
    if (i != ints.end())
        return (w.size() == 2 && ToInt(w[1], *i->second)) ? true : p.Fail(key + " takes one whole number");
    auto b = bools.find(key);
    if (b != bools.end())
        return (w.size() == 2 && ToBool(w[1], *b->second)) ? true : p.Fail(key + " takes true or false");
    // Zero is accepted as a size, a negative number is not.
    auto f = floats.find(key);
    if (f != floats.end())
        return (w.size() == 2 && ToFloat(w[1], *f->second) && *f->second >= 0) ? true : p.Fail(key + " takes one size");
    if (key == "contentOffset")
        return (w.size() == 3 && ToFloat(w[1], style.m_ContentOffset.x) && ToFloat(w[2], style.m_ContentOffset.y))
                   ? true
                   : p.Fail("contentOffset takes <x y>");
    return p.Fail("a style has no field '" + key + "'");
}

bool ReadSkinDescription(SkinDescription& skin, std::string& error)
{
    std::string text;
    if (!ReadFileToString(KORVA_DEFAULT_SKIN_DESCRIPTION, text))
    {
        error = std::string("the default GUI skin's description ") + KORVA_DEFAULT_SKIN_DESCRIPTION + " cannot be read";
        return false;
    }
    return ParseSkinDescription(text, KORVA_DEFAULT_SKIN_DESCRIPTION, skin, error);
}

// The skin's persistent form: the script component's header (no game
// object, enabled, the skin class's script record, the object's name), then
// the skin class's stored fields in their declaration order: font, the
// twenty styles, the text-editing settings.
void WriteSkin(BinaryStreamWriter& writer, const SkinDescription& skin, int32_t scriptID, int32_t fontID)
{
    int32_t gameObject = 0;
    writer.TransferPPtr(gameObject);
    uint8_t enabled = 1;
    writer.Transfer(enabled, "m_Enabled");
    // A single byte was written, so the stream is padded before the next field. The name below is
    // padded too, as its length can be anything.
    writer.Align();
    int32_t script = scriptID;
    writer.TransferPPtr(script);
    std::string name = kSkinObjectName;
    writer.Transfer(name, "m_Name");
    writer.Align();

    int32_t font = fontID;
    writer.TransferPPtr(font);
    // The styles already stand in the stored order, and their backgrounds hold instance ids by
    // now.
    for (const SkinStyleDescription& described : skin.styles)
    {
        GUIStyle style = described.style;
        writer.Transfer(style, described.field.c_str());
    }
    // The skin describes no custom styles: the one default style a new
    // skin holds.
    writer.WriteArraySize(1);
    // The array size written just before has to match the number of styles that follow it, here
    // one.
    GUIStyle custom;
    writer.Transfer(custom, "data");

    uint8_t option1 = skin.option1, option2 = skin.option2;
    writer.Transfer(option1, "m_Option1");
    writer.Align();
    writer.Transfer(option2, "m_Option2");
    writer.Align();
    // The flash speed is written between the two colours; the order of the Transfer calls fixes
    // the layout, not the order of these locals.
    ColorRGBAf cursor = skin.cursorColour, selection = skin.selectionColour;
    float flash = skin.cursorFlashSpeed;
    writer.Transfer(cursor, "m_CursorColour");
    writer.Transfer(flash, "m_CursorFlashSpeed");
    writer.Transfer(selection, "m_SelectionColour");
}
} // namespace

// Works in two passes: the lines are read into a map of styles by field name, then the styles are
// checked and put in order. A line that starts with a blank or a tab belongs to the 'settings' or
// 'style' line above it. On failure out may hold part of the description.
bool ParseSkinDescription(const std::string& text, const std::string& sourceName, SkinDescription& out,
                          std::string& error)
{
    out = SkinDescription();
    Parser p{sourceName, error};
    std::map<std::string, SkinStyleDescription> styles;
    std::set<int> imageIDs;
    enum Block
    {
        kNone,
        kSettings,
        kStyle
    } block = kNone;
    // Points into the map of styles. Inserting into a std::map does not move its elements, so the
    // pointer stays valid when more styles are added.
    SkinStyleDescription* current = nullptr;
    std::istringstream lines(text);
    std::string raw;
    while (std::getline(lines, raw))
    {
        // Counted before a line can be skipped or fail, so blank and comment lines count too and
        // messages show the true line of the text.
        ++p.line;
        std::vector<std::string> w;
        if (!SplitWords(raw, w))
            return p.Fail("a quoted name is not closed");
        if (w.empty())
            continue;
        // A word was found, so raw has at least one character. Blank and comment lines were
        // skipped before this point and therefore do not end a block.
        bool indented = raw[0] == ' ' || raw[0] == '\t';
        if (indented)
        {
            if (block == kSettings)
            {
                if (!ParseSetting(p, w, out))
                    return false;
            }
            else if (block == kStyle)
            {
                if (!ParseStyleLine(p, w, current->style))
                    return false;
            }
            else
                return p.Fail("an indented line belongs under 'settings' or 'style'");
            continue;
        }
        // A line at the margin closes the open block; 'settings' and 'style' then open a new one.
        block = kNone;
        if (w[0] == "font")
        {
            // An accepted id is above 0, so a 0 after the last line means that no font was given.
            if (w.size() != 2 || !ToInt(w[1], out.fontPathID) || out.fontPathID <= 0)
                return p.Fail("font takes the path id of a font");
        }
        else if (w[0] == "image")
        {
            SkinImageDescription image;
            if (!ParseImage(p, w, image))
                return false;
            // The set serves twice: it finds a repeated id here and answers below whether a
            // style's background was described.
            if (!imageIDs.insert(image.pathID).second)
                return p.Fail("the image " + w[1] + " is described twice");
            out.images.push_back(image);
        }
        else if (w[0] == "settings")
            block = kSettings;
        else if (w[0] == "style")
        {
            if (w.size() != 2)
                return p.Fail("style takes the name of one of the skin's style fields");
            const SkinStyleField* field = std::find_if(std::begin(kSkinStyleFields), std::end(kSkinStyleFields),
                                                       [&](const SkinStyleField& f) { return w[1] == f.field; });
            if (field == std::end(kSkinStyleFields))
                return p.Fail("the skin has no style field '" + w[1] + "'");
            if (styles.count(w[1]))
                return p.Fail("the style '" + w[1] + "' is described twice");
            current = &styles[w[1]];
            current->field = w[1];
            // Kept for the background check after the last line, when p.line no longer stands at
            // this style.
            current->line = p.line;
            current->style.m_Name = field->builtinName;
            block = kStyle;
        }
        else
            return p.Fail("unknown line '" + w[0] + "'");
    }
    // Walks the table and not the map, so the styles come out in the stored order whatever order
    // the text had, and a missing one is noticed.
    for (const SkinStyleField& field : kSkinStyleFields)
    {
        auto found = styles.find(field.field);
        if (found == styles.end())
        {
            error = sourceName + ": the style '" + field.field + "' is not described";
            return false;
        }
        for (int i = 0; i < 8; ++i)
        {
            int image = StateOf(found->second.style, i).m_Background;
            if (image != 0 && !imageIDs.count(image))
            {
                // Moves the position back to the 'style' line, so the message points there and not
                // at the end of the text.
                p.line = found->second.line;
                return p.Fail("the style '" + found->second.field + "' names the image " + std::to_string(image) +
                              ", which is not described");
            }
        }
        out.styles.push_back(found->second);
    }
    if (out.fontPathID == 0)
    {
        error = sourceName + ": the skin names no font";
        return false;
    }
    return true;
}

// Decides each pixel alone: the edge wins over the mark, and the mark over the fill. The picture
// is the same upside down, so the row order makes no difference to it.
std::vector<uint8_t> DrawSkinImage(const SkinImageDescription& image)
{
    // Clamps, scales and rounds to the nearest byte: 0.5 becomes 0.5 * 255 + 0.5 = 128.
    auto toBytes = [](const ColorRGBAf& c, uint8_t* out)
    {
        const float v[4] = {c.r, c.g, c.b, c.a};
        for (int i = 0; i < 4; ++i)
            out[i] = uint8_t(std::min(1.0f, std::max(0.0f, v[i])) * 255.0f + 0.5f);
    };
    const int n = image.size;
    const int inner = n - 2 * image.edgeWidth;
    // The mark leaves a quarter of the inner width free on each side. With size 32 and edge width
    // 2 the inner width is 28, so the mark runs from 9 up to but not including 23, which is 14
    // pixels. An inner width below 4 has a quarter of 0, and the mark then covers the whole fill.
    const int markFrom = image.edgeWidth + inner / 4, markTo = n - image.edgeWidth - inner / 4;
    std::vector<uint8_t> pixels(size_t(n) * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            bool edge =
                x < image.edgeWidth || y < image.edgeWidth || x >= n - image.edgeWidth || y >= n - image.edgeWidth;
            bool mark = image.hasMark && x >= markFrom && x < markTo && y >= markFrom && y < markTo;
            toBytes(edge ? image.edge : (mark ? image.mark : image.fill), &pixels[(size_t(y) * n + x) * 4]);
        }
    return pixels;
}

// Tests 4 x 4 points in each pixel. The share of points inside the triangle becomes the alpha, and
// the share of those that also hit the mark blends yellow towards dark. The size must be above 0,
// as the scale divides by it.
std::vector<uint8_t> DrawWarningSign(int size)
{
    // Shapes in units of a 32-pixel icon, measured from the top left: the
    // triangle's apex and base, the mark's bar and dot.
    const float scale = 32.0f / float(size);
    // The half width grows from 0 at v = 2 to 15 at v = 30, so the base runs from u = 1 to u = 31.
    auto inTriangle = [](float u, float v)
    { return v >= 2.0f && v <= 30.0f && std::fabs(u - 16.0f) <= (v - 2.0f) * (15.0f / 28.0f); };
    // The bar and the dot are both 3.5 units wide. At the bar's top, v = 10, the triangle's half
    // width is about 4.3, so the mark lies wholly inside the triangle.
    auto inMark = [](float u, float v)
    { return std::fabs(u - 16.0f) <= 1.75f && ((v >= 10.0f && v <= 22.0f) || (v >= 24.5f && v <= 28.0f)); };
    const float yellow[3] = {1.0f, 0.8f, 0.1f}, dark[3] = {0.15f, 0.12f, 0.05f};
    const int samples = 4;
    std::vector<uint8_t> pixels(size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            int inside = 0, marked = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx)
                {
                    // The points sit at 0.125, 0.375, 0.625 and 0.875 of the pixel in both
                    // directions; scale turns the position into units of the 32-pixel icon.
                    const float u = (x + (sx + 0.5f) / samples) * scale;
                    const float v = (y + (sy + 0.5f) / samples) * scale;
                    if (inTriangle(u, v))
                    {
                        ++inside;
                        marked += inMark(u, v) ? 1 : 0;
                    }
                }
            // The image's rows run from the bottom; the shapes' from the top.
            uint8_t* out = &pixels[(size_t(size - 1 - y) * size + x) * 4];
            const float coverage = float(inside) / float(samples * samples);
            // Divided by the points inside and not by all 16, so the outline keeps its pure colour
            // and only the alpha fades: 8 points inside and none marked give full yellow with
            // alpha 128. A pixel with no point inside skips the division by zero and becomes
            // yellow with alpha 0.
            const float mark = inside ? float(marked) / float(inside) : 0.0f;
            for (int c = 0; c < 3; ++c)
                out[c] = uint8_t((yellow[c] + (dark[c] - yellow[c]) * mark) * 255.0f + 0.5f);
            out[3] = uint8_t(coverage * 255.0f + 0.5f);
        }
    return pixels;
}

bool IsBuiltinSkinObject(const std::string& fileName, int pathID)
{
    return ToLowerPath(fileName) == kDefaultResourcesPath &&
           (pathID == kSkinPathID || pathID == kSkinScriptPathID || pathID == kWarningSignPathID ||
            (pathID >= kFirstSkinImagePathID && pathID <= kLastSkinImagePathID));
}

// The lists are filled step by step, so after a failure the objects made up to then are still in
// them.
bool MakeBuiltinSkinForFile(const std::string& fileName, std::vector<Object*>& objects,
                            std::vector<RawSerializedObject>& raw, std::string& error)
{
    if (ToLowerPath(fileName) != kDefaultResourcesPath)
        return true;
    SkinDescription skin;
    if (!ReadSkinDescription(skin, error))
        return false;
    // Needed further down to turn path ids into instance ids. It is checked before the first
    // object is made, so its absence leaves both lists as they were.
    PersistentManager* manager = GetPersistentManagerInstance();
    if (!manager)
    {
        error = "no persistent manager for the default GUI skin";
        return false;
    }
    for (const SkinImageDescription& image : skin.images)
    {
        Texture2D* texture =
            ProduceEngineObjectForFile<Texture2D>(fileName, image.pathID);
        // The storage has to exist before the pixels are copied: the copy writes size * size * 4
        // bytes into it, four for each RGBA32 pixel.
        if (!texture || !texture->InitStorage(image.size, image.size, kTexFormatRGBA32, 0, 1))
        {
            error = "the default GUI skin's image '" + image.name + "' could not be made";
            return false;
        }
        texture->SetName(image.name.c_str());
        // Nine-slice backgrounds are drawn pixel for pixel at their frame,
        // so they are sampled without filtering and never repeat.
        texture->SetFilterMode(0);
        texture->SetWrapMode(1);
        std::vector<uint8_t> pixels = DrawSkinImage(image);
        std::copy(pixels.begin(), pixels.end(), texture->GetRawImageData());
        objects.push_back(texture);
    }
    Texture2D* sign =
        ProduceEngineObjectForFile<Texture2D>(fileName, kWarningSignPathID);
    if (!sign || !sign->InitStorage(kWarningSignSize, kWarningSignSize, kTexFormatRGBA32, 0, 1))
    {
        error = std::string("the built-in image '") + kWarningSignName + "' could not be made";
        return false;
    }
    sign->SetName(kWarningSignName);
    sign->SetWrapMode(1);
    std::vector<uint8_t> signPixels = DrawWarningSign(kWarningSignSize);
    std::copy(signPixels.begin(), signPixels.end(), sign->GetRawImageData());
    objects.push_back(sign);

    MonoScript* script =
        ProduceEngineObjectForFile<MonoScript>(fileName, kSkinScriptPathID);
    if (!script)
    {
        error = "the default GUI skin's script record could not be made";
        return false;
    }
    script->SetName("GUISkin");
    script->SetNames("GUISkin", "KorvaEngine", "KorvaEngine.dll");
    objects.push_back(script);

    // The styles' backgrounds name images by path id; the skin stores
    // references to them.
    for (SkinStyleDescription& described : skin.styles)
        for (int i = 0; i < 8; ++i)
        {
            GUIStyleState& state = StateOf(described.style, i);
            // A 0 stays 0 and goes on meaning no image. The other ids are replaced in place, so
            // this may run only once and has to run before the lambda below copies the skin.
            if (state.m_Background)
                state.m_Background = manager->InstanceIDForPath(fileName, state.m_Background);
        }
    const int32_t scriptID = script->GetInstanceID();
    const int32_t fontID = manager->InstanceIDForPath(fileName, skin.fontPathID);
    RawSerializedObject object;
    object.pathID = kSkinPathID;
    object.classID = MonoBehaviour::GetClassIDStatic();
    // Captures the skin and both ids by value, because the writer function can be called after
    // this function has returned and its locals are gone.
    object.write = [skin, scriptID, fontID](BinaryStreamWriter& writer) { WriteSkin(writer, skin, scriptID, fontID); };
    raw.push_back(object);
    return true;
}
