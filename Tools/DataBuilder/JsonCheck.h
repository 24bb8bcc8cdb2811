#pragma once

#include <map>
#include <string>
#include <vector>

// A strict check of JSON text (one value, RFC 8259 syntax, nesting bounded
// by kMaxJsonDepth) for the tables and text files the data builder writes,
// so that a broken file fails the build rather than the game's reader at
// run time. False with "line L, column C: <message>" in `error`.
constexpr int kMaxJsonDepth = 256;

struct JsonCheckResult
{
    bool rootIsObject = false;
    // The root object's members in file order: name, and the text when the
    // member's value is a string.
    std::vector<std::pair<std::string, std::string>> members;
    std::vector<bool> memberIsText;
    // A root array's rows: the "id" member of each object element (a text's
    // contents or a number as written), in order.
    bool rootIsArray = false;
    std::vector<std::string> rowIds;
};

bool CheckJsonText(const std::string& text, JsonCheckResult& result, std::string& error);

// Decodes one JSON string literal starting at text[position] (the opening
// quote); on success `position` is just past the closing quote.
bool DecodeJsonString(const std::string& text, size_t& position, std::string& out);

// The texts of one table of a registry file (markdown: a "## ... (`Name`)"
// heading, then rows whose second column is a JSON string literal); a file
// without the table gives none. False when a row's text is broken.
bool ReadRegistryTableTexts(const std::string& markdown, const std::string& tableName, std::vector<std::string>& texts,
                            std::string& error);
