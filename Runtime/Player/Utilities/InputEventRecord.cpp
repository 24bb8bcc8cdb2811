/*
 * Gives the record deep copies: the plain fields are copied as they are, while the command text
 * goes through CopyText, so each record frees only its own array.
 */
#include "Runtime/Player/Utilities/InputEventRecord.h"

#include <cstring>

namespace
{
char* CopyText(const char* text)
{
    // Null stays null, so a record without text remains distinct from one holding an empty string.
    if (!text)
        return nullptr;
    // The count includes the terminator: "Copy" takes 5 bytes.
    const size_t length = std::strlen(text) + 1;
    char* copy = new char[length];
    std::memcpy(copy, text, length);
    return copy;
}
} // namespace

InputEventRecord::InputEventRecord(const InputEventRecord& other)
    : type(other.type), mousePosition{other.mousePosition[0], other.mousePosition[1]}, delta{other.delta[0],
                                                                                             other.delta[1]},
      button(other.button), modifiers(other.modifiers), pressure(other.pressure), clickCount(other.clickCount),
      character(other.character), keycode(other.keycode), commandString(CopyText(other.commandString))
{
}

InputEventRecord& InputEventRecord::operator=(const InputEventRecord& other)
{
    if (this == &other)
        return *this;
    // Copy first: the old text is freed only once the new one exists.
    char* text = CopyText(other.commandString);
    delete[] commandString;
    type = other.type;
    mousePosition[0] = other.mousePosition[0];
    mousePosition[1] = other.mousePosition[1];
    delta[0] = other.delta[0];
    delta[1] = other.delta[1];
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keycode = other.keycode;
    commandString = text;
    return *this;
}

InputEventRecord::~InputEventRecord()
{
    delete[] commandString;
}

void InputEventRecord::SetCommandString(const char* text)
{
    // Copied before the old array is freed, so the argument may point into this record's own
    // commandString, and an allocation that throws leaves the record unchanged.
    char* copy = CopyText(text);
    delete[] commandString;
    commandString = copy;
}
