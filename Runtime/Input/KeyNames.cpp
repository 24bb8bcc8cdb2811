/*
 * Builds and serves the two-way mapping between key codes and key names. The build fills the
 * code-to-name list range by range and then derives the name-to-code map from it, so a new name
 * needs to be entered only once. Both lookups read the same heap-allocated tables and fall back to
 * "none" or an empty name while these do not exist.
 */
#include "Runtime/Input/KeyNames.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
struct KeyNameTables
{
    std::vector<std::string> codeToName; // one entry per code, empty for no name
    std::map<std::string, int> nameToCode;
};
KeyNameTables* s_Tables = nullptr;

void Name(std::vector<std::string>& names, int code, const std::string& name)
{
    // There is no range check, so the list must already have its full size and the code must lie
    // inside it.
    names[size_t(code)] = name;
}
} // namespace

void BuildKeyNameTable()
{
    if (s_Tables)
        return;
    s_Tables = new KeyNameTables();
    std::vector<std::string>& n = s_Tables->codeToName;
    // Sizes the list before any name is stored; entries that stay empty are skipped when the map
    // is built.
    n.assign(kKeyCodeCount, std::string());

    Name(n, 8, "backspace");
    Name(n, 9, "tab");
    Name(n, 12, "clear");
    Name(n, 13, "return");
    Name(n, 19, "pause");
    Name(n, 27, "escape");
    Name(n, 32, "space");
    Name(n, 127, "delete");
    // Printable keys are named by their ASCII character; "%" and the
    // capital letters are not keys.
    for (int c = 33; c <= 64; ++c)
        if (c != 37)
            Name(n, c, std::string(1, char(c)));
    for (int c = 91; c <= 122; ++c)
        Name(n, c, std::string(1, char(c)));
    // Codes 160 to 255 become "world 0" to "world 95".
    for (int c = 160; c <= 255; ++c)
        Name(n, c, "world " + std::to_string(c - 160));

    // The brackets keep keypad digits apart from the main row: "[0]" is code 256, "0" is code 48.
    for (int c = 256; c <= 265; ++c)
        Name(n, c, "[" + std::to_string(c - 256) + "]");
    static const char* const kKeypad[] = {"[.]", "[/]", "[*]", "[-]", "[+]", "enter", "equals"};
    for (int i = 0; i < 7; ++i)
        Name(n, 266 + i, kKeypad[i]);

    static const char* const kNavigation[] = {"up",   "down", "right",   "left",     "insert",
                                              "home", "end",  "page up", "page down"};
    for (int i = 0; i < 9; ++i)
        Name(n, 273 + i, kNavigation[i]);
    // Code 282 is "f1" and code 296 is "f15".
    for (int c = 282; c <= 296; ++c)
        Name(n, c, "f" + std::to_string(c - 281));

    static const char* const kModifiers[] = {"numlock",    "caps lock",    "scroll lock", "right shift", "left shift",
                                             "right ctrl", "left ctrl",    "right alt",   "left alt",    "right cmd",
                                             "left cmd",   "left super",   "right super", "alt gr",      "compose",
                                             "help",       "print screen", "sys req",     "break",       "menu",
                                             "power",      "euro",         "undo"};
    // Fills 300 to 322, ending right below the first mouse button. The array length and the loop
    // bound must change together.
    for (int i = 0; i < 23; ++i)
        Name(n, 300 + i, kModifiers[i]);

    for (int b = 0; b <= 6; ++b)
        Name(n, kKeyCodeMouse0 + b, "mouse " + std::to_string(b));

    char buffer[64];
    // Example: button 3 of joystick 2 is 330 + 20 * 2 + 3 = 373, "joystick 2 button 3". The last
    // code is 330 + 20 * 11 + 19 = 569, which just fits the list.
    for (int j = 0; j < kKeyCodeJoystickCount; ++j)
    {
        for (int b = 0; b < kKeyCodeButtonsPerJoystick; ++b)
        {
            if (j == 0)
                std::snprintf(buffer, sizeof(buffer), "joystick button %d", b);
            else
                std::snprintf(buffer, sizeof(buffer), "joystick %d button %d", j, b);
            Name(n, kKeyCodeJoystickButton0 + kKeyCodeButtonsPerJoystick * j + b, buffer);
        }
    }

    // The exact inverse, walked in ascending code order.
    for (int code = 0; code < kKeyCodeCount; ++code)
        if (!n[size_t(code)].empty())
            s_Tables->nameToCode[n[size_t(code)]] = code;
}

void DestroyKeyNameTable()
{
    delete s_Tables;
    // Lets the lookups fall back again and a later build start afresh.
    s_Tables = nullptr;
}

int GetKeyNameCount()
{
    // Equals the number of named codes because no two codes share a name.
    return s_Tables ? int(s_Tables->nameToCode.size()) : 0;
}

int KeyNameToCode(const char* name)
{
    if (!s_Tables || !name)
        return kKeyCodeNone;
    // An empty name is not found either, as unnamed codes never enter the map.
    auto it = s_Tables->nameToCode.find(name);
    return it != s_Tables->nameToCode.end() ? it->second : kKeyCodeNone;
}

EngineString KeyCodeToName(int code)
{
    if (!s_Tables || code < 0 || code >= kKeyCodeCount)
        return EngineString();
    return EngineString(s_Tables->codeToName[size_t(code)].c_str());
}
