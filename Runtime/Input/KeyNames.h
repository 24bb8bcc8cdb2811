#pragma once

#include "Runtime/Core/Containers/EngineString.h"

// Every key, mouse button and joystick button is one code from 0 to 569;
// code 0 is "none". Mouse button b is 323 + b; button b of joystick j is
// 330 + 20 * j + b (joystick 0 stands for any joystick).
enum
{
    kKeyCodeNone = 0,
    kKeyCodeMouse0 = 323,
    kKeyCodeJoystickButton0 = 330,
    kKeyCodeJoystickCount = 12,
    kKeyCodeButtonsPerJoystick = 20,
    kKeyCodeCount = 570
};

// The process-wide tables between key codes and their names, made when the
// input manager's class is registered and freed at its clean-up. A second
// build does nothing.
void BuildKeyNameTable();
void DestroyKeyNameTable();
// Number of named codes (0 while the tables do not exist).
int GetKeyNameCount();

// The code of a key name, 0 when the name is not in the table (the names are
// case-sensitive: "a" is a key, "A" is not).
int KeyNameToCode(const char* name);
// The name of a key code, empty when the code has no name.
EngineString KeyCodeToName(int code);
