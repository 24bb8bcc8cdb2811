#pragma once

#include <vector>

// The engine's message table (Runtime/Core/Messages) as the scripting bridge
// reads it: one record per message, indexed by its message id; script caches
// give method-table entry 20 + id to the script's handler of that message.
struct EngineMessage
{
    const char* name;
    const char* parameterClassName; // null when the parameter has no class name
    int messageIndex;
    int parameterType;
    int options;
};

enum EngineMessageOptions
{
    kMessageSendToScripts = 1,
    kMessageDontSendToDisabled = 4
};

// Parameter types besides engine class ids.
enum EngineMessageParameterType
{
    kMessageParameterNone = 0,
    kMessageParameterByClassName = -1,
    kMessageParameterInt = 100000,
    kMessageParameterBool = 100001,
    kMessageParameterFloat = 100002,
    kMessageParameterManagedObject = 100003,
    kMessageParameterCollision = 100004,
    kMessageParameterCollision2D = 100007
};

// The data an engine message carries.
struct EngineMessageData
{
    int type = kMessageParameterNone;
    int intValue = 0;
    float floatValue = 0.0f;
    void* object = nullptr; // a native object, or a managed one for type 100003
};

const std::vector<EngineMessage>& GetEngineMessageTable();
