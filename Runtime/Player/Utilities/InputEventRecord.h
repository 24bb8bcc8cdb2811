#pragma once

#include <cstdint>

// One input or GUI event. A new record has type 11 (ignore). The record owns
// its command-name text: copies duplicate it.
struct InputEventRecord
{
    enum
    {
        kIgnore = 11
    };

    int32_t type = kIgnore;
    float mousePosition[2] = {0, 0};
    float delta[2] = {0, 0};
    int32_t button = 0;
    int32_t modifiers = 0;
    float pressure = 0;
    int32_t clickCount = 0;
    uint16_t character = 0;
    uint16_t keycode = 0;
    char* commandString = nullptr;

    InputEventRecord() = default;
    InputEventRecord(const InputEventRecord& other);
    InputEventRecord& operator=(const InputEventRecord& other);
    ~InputEventRecord();

    void SetCommandString(const char* text);
};
