#pragma once

#include <vector>

#include "Runtime/Core/Threads/Mutex.h"

typedef struct _MonoObject MonoObject;

// A counted byte string that owns a zero-terminated copy of its bytes;
// length 0 and no bytes for "none".
class ScriptMessageString
{
public:
    ScriptMessageString() {}
    explicit ScriptMessageString(const char* text);
    ScriptMessageString(const char* bytes, int length);
    ScriptMessageString(const ScriptMessageString& other);
    ScriptMessageString(ScriptMessageString&& other) noexcept;
    ScriptMessageString& operator=(ScriptMessageString other) noexcept;
    ~ScriptMessageString();

    int Length() const { return m_Length; }
    // The text, or null for none.
    const char* Bytes() const { return m_Bytes; }
    const char* CStrOrEmpty() const { return m_Bytes ? m_Bytes : ""; }

private:
    int m_Length = 0;
    char* m_Bytes = nullptr;
};

// A tagged argument: none, integer, float, text or an array of arguments.
struct ScriptMessageArgument
{
    enum Type
    {
        kNone = 1,
        kInteger = 2,
        kFloat = 3,
        kText = 4,
        kArray = 5
    };
    int type = kNone;
    int intValue = 0;
    float floatValue = 0.0f;
    ScriptMessageString text;
    std::vector<ScriptMessageArgument> array;
};

struct QueuedScriptMessage
{
    ScriptMessageString objectName;
    ScriptMessageString methodName;
    ScriptMessageArgument argument;
};

// Where the drain delivers: the game-object lookup and the call of a method
// on every script of a game object that has it. Installed by the engine's
// object and scripting layers; without them every object is missing.
struct ScriptMessageReceivers
{
    // The active game object at the path, or null.
    void* (*findActiveGameObject)(const char* path) = nullptr;
    // True when at least one script of the object had the method.
    bool (*sendMessageToScripts)(void* gameObject, const char* method, MonoObject* argument) = nullptr;
};
void SetScriptMessageReceivers(const ScriptMessageReceivers& receivers);

// Messages from native code to scripts. Any thread may queue; the frame
// drains the queue on the main thread.
class ScriptMessageQueue
{
public:
    void Append(int count, const QueuedScriptMessage* messages);
    // Delivers every queued message in queue order. The lock is held only
    // while messages are taken out, never while scripts run: other threads
    // keep queueing, and a script that queues a message has it delivered in
    // the same drain.
    void SendMessage();
    size_t PendingCount();

private:
    Mutex m_Mutex;
    std::vector<QueuedScriptMessage> m_Messages;
};

// The native plug-ins' way to reach a script: C linkage, exported by the
// player executable like the plug-in entry points.
extern "C" void QueueScriptMessage(const char* objectName, const char* methodName, const char* text);
ScriptMessageQueue& GetScriptMessageQueue();
void AppendScriptMessages(ScriptMessageQueue& queue, int count, const QueuedScriptMessage* messages);
// The managed value of an argument (at most ten nested levels), or null.
MonoObject* ConvertMessageArgument(const ScriptMessageArgument& argument);
