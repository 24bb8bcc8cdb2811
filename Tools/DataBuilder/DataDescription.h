#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// The plain-text description of a data folder, line by line:
//
//   # a comment
//   file <name>                    the following objects go to this file
//   object <path id> <ClassName>   an object of the current file
//     <field>[.<field>...] = <value>
//     component <path id>          (game objects) attaches that object of the
//                                  same file and points its m_GameObject here
//     image <file>                 (textures) the PNG file, a path below the
//                                  description's folder ("quoted" with
//                                  blanks), decoded into the texture (ARGB32,
//                                  one mip level); fields described for the
//                                  texture (filter and wrap modes) apply on top
//     text <file> [locale <code> [font <font file>]]
//                                  (text assets) the file's text, a path below
//                                  the description's folder; a ".json" file
//                                  must be valid JSON. With "locale" it is
//                                  the text table of that locale (a JSON
//                                  object of text key -> text); the first
//                                  such table is the base locale's, and every
//                                  table must give a text for every key of
//                                  the others and of the registry's text keys.
//                                  With "font" every character of its texts
//                                  must have a glyph in that font file (below
//                                  the system's font folder, like
//                                  "wqy/wqy-zenhei.ttc"), the locale's font.
//                                  tablerow "<table>" "<id>" as a value names
//                                  a row of the text asset <table> (a ".json"
//                                  file holding an array of objects) by its
//                                  "id" member, and is written as the id;
//                                  profilelocale "<code>" as a value is the
//                                  locale the build plays in (the tool's
//                                  -locale option), that code when the
//                                  build names none; it must be a locale
//                                  with a text table
//     draw <file>                  (textures) an atlas of pictures the
//                                  builder draws from the file's text
//                                  description (PictureAtlas.h), named after
//                                  the atlas; atlas "<name>" as a value gives
//                                  its regions as [[name, [x, y, w, h],
//                                  [inner x, y, w, h]], ...] in pixels
//     sound wav|vorbis <seconds> <note Hz> ...
//                                  (audio clips) a sound the builder
//                                  synthesises (SoundSynthesis.h) as the
//                                  clip's data and type
//     font <file> <pixel size> <glyph texture path id>
//                                  (fonts) a dynamic font over a font file
//                                  of the system's font folder ("wqy/
//                                  wqy-zenhei.ttc"); the Texture2D of the
//                                  same file with that path id becomes its
//                                  empty glyph texture (SystemFontAsset.h)
//   include <file>                 the lines of that description file (a
//                                  path below the including file's folder)
//                                  read here, as if written in its place:
//                                  its objects and prefabs go to the current
//                                  file; file names in it ("image", "text",
//                                  "draw" lines) stay below the main
//                                  description's folder
//   append <file> <path id> <field> = [<value>, ...]
//                                  adds the items to the end of the list an
//                                  earlier or later line gives that field of
//                                  that object (so that each included part
//                                  of a description adds its own rows to a
//                                  shared table)
//   bundle <output name> raw|lzma <stream version> <file> [<file> ...]
//                                  packs the named files (described anywhere
//                                  in the description) into a web stream
//                                  written as <output name> instead of as
//                                  loose files; the first file is the one that
//                                  holds the AssetBundle object
//
// Values: integers, numbers, true/false, "text" (with \" and \\), null,
// ref <path id> (an object of the same file), ref <file> <path id> (a file
// name with blanks in double quotes), and lists [value, value, ...]. A list
// given to a field that has fields of its own (a pair, an AssetInfo) sets
// those fields in order; a shorter list leaves the fields after it as they
// are, a longer one fails.
//
// Script components (MonoBehaviour with m_Script = ref <MonoScript>) take the
// serialised fields of their script's class by name like native fields:
// numbers and true/false for bool, byte, int, float, double and enums (by
// value), "text" for strings, ref/null for references to engine objects and
// other script components, [x, y], [x, y, z], [x, y, z, w] for Vector2/3/4
// and Quaternion, [x, y, width, height] for Rect, [r, g, b, a] for Color
// (fields of value types may also be set one by one: position.y = 2), and
// [item, ...] for lists and arrays, whose items may be lists that set the
// fields of the scripts' own serialisable classes in declaration order
// (m_Regions = [["Frame", [0, 0, 16, 16], [4, 4, 8, 8]]]; the items the
// builder makes start zeroed, not from the class's initialisers). References
// may name the objects the builder makes itself. The fields'
// layout comes from the compiled scripts: the tool starts the managed runtime
// on the assemblies the description's MonoManager lists (see main.cpp) when,
// and only when, a script component has such fields.
//
// Prefabs: a hierarchy of game objects, each with its Transform, laid out by
// indentation and expanded into objects of the current file as the
// description is parsed:
//
//   prefab <name> <first path id>  its objects take path ids from here on
//     node <name>                  the root game object (or "use <prefab>":
//       node <name>                the root is a copy of that prefab, as
//                                  when two scenes share their roots); a
//                                  node indented below another is its child
//         <field> = <value>        fields of the node's Transform, or of its
//                                  game object for m_Name, m_Layer, m_Tag and
//                                  m_IsActive
//         add <ClassName>          a native component (BoxCollider, Camera)
//         script <Class> [<dll>]   a script component of that class of the
//                                  game's assembly (or of <dll>); the builder
//                                  makes one MonoScript per class and file
//           <field> = <value>      fields of the component above
//         use <prefab>             a copy of another prefab as a child
//   end
//
// Inside a prefab, path "<node path>" [<ClassName>] refers to the node's
// game object (or to its component of that class, Transform included): a
// path of node names below the root ("Panel/Start"), "." for the root.
// Anywhere, prefab "<name>" [<ClassName>] refers to a prefab's root game
// object (or to the root's component of that class). A path or
// prefab that does not resolve fails the build with its name; so do a cycle
// of uses, nodes nested deeper than kMaxPrefabDepth and prefabs that would
// make more than kMaxPrefabObjects objects.
constexpr int kMaxPrefabDepth = 64;
constexpr int kMaxPrefabObjects = 100000;

struct DescriptionValue
{
    enum Kind
    {
        kNumber,
        kBool,
        kString,
        kNull,
        kReference,
        kList,
        kPathReference,   // path "<node path>" [<ClassName>]: text, className
        kPrefabReference, // prefab "<name>" [<ClassName>]: text, className
        kTextKey,         // textkey "<key>": a key of the base locale's text table, written as text
        kPictureName,     // picture "<name>": a region of an atlas the builder draws, written as text
        kAtlasRegions,    // atlas "<name>": the regions of an atlas the builder draws
        kTableRow,        // tablerow "<table>" "<id>": a row of a JSON table's text asset, written as the id
        kProfileLocale    // profilelocale "<code>": the build's profile locale (that code unless the build names one)
    };
    Kind kind = kNull;
    std::string text; // number or bool text, string contents, reference file ("" = same file)
    int pathID = 0;   // references
    std::string className; // path references to a component
    std::vector<DescriptionValue> items;
};

struct DescriptionAssignment
{
    std::string fieldPath;
    DescriptionValue value;
    int line = 0;
};

struct DescriptionObject
{
    int pathID = 0;
    std::string className;
    int line = 0;
    std::vector<DescriptionAssignment> assignments;
    std::vector<std::pair<int, int>> components; // path id, line
    std::string imagePath; // "image" line: a PNG file for a texture
    int imageLine = 0;
    std::string textPath; // "text" line: the file of a text asset
    std::string textLocale;
    std::string textFont; // the font file below the system's font folder that draws the locale's texts
    int textLine = 0;
    std::string drawPath; // "draw" line: the picture description of an atlas texture
    int drawLine = 0;
    std::string exportPath; // "export" line: where below the output folder the drawn atlas is also written as a PNG file
    int exportLine = 0;
    std::string soundWords; // "sound" line: what follows the keyword
    int soundLine = 0;
    std::string fontPath; // "font" line: the font file, its size and its glyph texture
    int fontSize = 0;
    int fontTexture = 0;
    int fontLine = 0;
};

struct DescriptionFile
{
    std::string name;
    int line = 0;
    std::vector<DescriptionObject> objects;
};

struct DescriptionBundle
{
    std::string name;
    bool compressed = false;
    uint32_t version = 3;
    std::vector<std::string> files;
    int line = 0;
};

// A prefab the description expanded: its root game object.
struct DescriptionPrefab
{
    std::string name;
    std::string file;
    int rootPathID = 0;
    int line = 0;
    std::map<std::string, int> rootComponents; // class name -> path id
};

struct DataDescription
{
    // The folder that the files an "image" line names are read from (the
    // description's own folder when it is read from a file).
    std::string sourceFolder;
    std::vector<DescriptionFile> files;
    std::vector<DescriptionBundle> bundles;
    std::vector<DescriptionPrefab> prefabs;
    // The text keys every locale's table must give (the registry's, read by
    // the tool from the file it is given), and where they come from.
    std::vector<std::string> requiredTextKeys;
    std::string requiredTextKeysSource;
    // The locales that must have a text table, and the only ones that may
    // (the registry's locale codes, from the same file); none = any locales.
    std::vector<std::string> requiredLocales;
    // Where each line number of the description comes from, when "include"
    // lines read other files: entry N is line N's file and its line there.
    // Empty when the description is one text.
    std::vector<std::pair<std::string, int>> lineOrigins;
    // The files to write (lower-cased names); none = every file. Every file
    // is still made and checked, so that references into the others and the
    // kit's checks hold, but only these take their fields and are written:
    // the rest of the folder comes from a full build of the same description.
    std::set<std::string> writtenFiles;
    // The locale the build plays in (the tool's -locale option): what
    // "profilelocale" values are written as; empty = each value's own code.
    std::string profileLocale;

    // "<file>:<line>" for a line number of the description read from
    // `sourceName`.
    std::string Where(const std::string& sourceName, int line) const;
};

// Parses a description; false with "<source>:<line>: <message>" in `error`.
bool ParseDataDescription(const std::string& text, const std::string& sourceName, DataDescription& out,
                          std::string& error);
