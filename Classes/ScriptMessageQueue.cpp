/*
 * Carries messages from native callers to script methods. QueueScriptMessage copies its strings
 * into a message and appends it to the one shared queue under a lock. SendMessage later takes the
 * queued messages out, finds each target object through the installed receivers, converts the
 * argument to a managed value and calls the method. Receivers have to be installed before the
 * drain, or each message is logged as undeliverable and dropped.
 */
#include "Classes/ScriptMessageQueue.h"

#include <cstring>
#include <mutex>
#include <utility>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/Shell/ManagedRuntime.h"

namespace
{
ScriptMessageReceivers s_Receivers;
// Nesting level of ConvertMessageArgument, raised and lowered around each conversion, so the
// recursion needs no depth parameter.
int s_ConversionDepth = 0;
} // namespace

ScriptMessageString::ScriptMessageString(const char* text)
    : ScriptMessageString(text, text ? int(std::strlen(text)) : 0)
{
}

ScriptMessageString::ScriptMessageString(const char* bytes, int length)
{
    // Null bytes or a negative length leave the "none" state. Non-null bytes of length 0 still
    // allocate one byte, so an empty text stays distinct from none.
    if (!bytes || length < 0)
        return;
    m_Length = length;
    m_Bytes = new char[size_t(length) + 1];
    std::memcpy(m_Bytes, bytes, size_t(length));
    m_Bytes[length] = '\0';
}

ScriptMessageString::ScriptMessageString(const ScriptMessageString& other)
    : ScriptMessageString(other.m_Bytes, other.m_Length)
{
}

ScriptMessageString::ScriptMessageString(ScriptMessageString&& other) noexcept
    : m_Length(other.m_Length), m_Bytes(other.m_Bytes)
{
    // The source must let go of the bytes, or both destructors would free them.
    other.m_Length = 0;
    other.m_Bytes = nullptr;
}

// The by-value parameter serves copy and move alike. After the swap it holds the old bytes and
// frees them on return, and self-assignment is harmless because it works on a copy.
ScriptMessageString& ScriptMessageString::operator=(ScriptMessageString other) noexcept
{
    std::swap(m_Length, other.m_Length);
    std::swap(m_Bytes, other.m_Bytes);
    return *this;
}

ScriptMessageString::~ScriptMessageString()
{
    delete[] m_Bytes;
}

void SetScriptMessageReceivers(const ScriptMessageReceivers& receivers)
{
    s_Receivers = receivers;
}

void ScriptMessageQueue::Append(int count, const QueuedScriptMessage* messages)
{
    // One lock spans the whole run, so messages appended together stay adjacent in the queue.
    Mutex::AutoLock lock(m_Mutex);
    for (int i = 0; i < count; ++i)
        m_Messages.push_back(messages[i]);
}

size_t ScriptMessageQueue::PendingCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Messages.size();
}

void ScriptMessageQueue::SendMessage()
{
    for (;;)
    {
        std::vector<QueuedScriptMessage> batch;
        {
            Mutex::AutoLock lock(m_Mutex);
            // The swap empties the shared list without copying messages, and the enclosing scope
            // drops the lock before delivery starts.
            batch.swap(m_Messages);
        }
        if (batch.empty())
            return;
        for (const QueuedScriptMessage& message : batch)
        {
            const char* objectName = message.objectName.CStrOrEmpty();
            void* gameObject =
                s_Receivers.findActiveGameObject ? s_Receivers.findActiveGameObject(objectName) : nullptr;
            if (!gameObject)
            {
                ConsolePrint("SendMessage: object %s not found!\n", objectName);
                continue;
            }
            // Null for an argument of type none; the method is still called with it.
            MonoObject* argument = ConvertMessageArgument(message.argument);
            const char* method = message.methodName.CStrOrEmpty();
            bool received =
                s_Receivers.sendMessageToScripts && s_Receivers.sendMessageToScripts(gameObject, method, argument);
            if (!received)
                ConsolePrint("SendMessage: object %s does not have receiver for function %s!\n", objectName, method);
        }
    }
}

ScriptMessageQueue& GetScriptMessageQueue()
{
    static ScriptMessageQueue* s_Queue = nullptr;
    static std::once_flag s_Once;
    // Two threads may ask for the queue first at the same time; call_once lets just one create it.
    std::call_once(s_Once, []() { s_Queue = new ScriptMessageQueue; });
    return *s_Queue;
}

void AppendScriptMessages(ScriptMessageQueue& queue, int count, const QueuedScriptMessage* messages)
{
    queue.Append(count, messages);
}

extern "C" void QueueScriptMessage(const char* objectName, const char* methodName, const char* text)
{
    QueuedScriptMessage message;
    message.objectName = ScriptMessageString(objectName ? objectName : "");
    message.methodName = ScriptMessageString(methodName ? methodName : "");
    message.argument.type = ScriptMessageArgument::kText;
    message.argument.intValue = -1;
    message.argument.floatValue = -1.0f;
    // A null text arrives as an empty string argument, not as none.
    message.argument.text = ScriptMessageString(text ? text : "");
    AppendScriptMessages(GetScriptMessageQueue(), 1, &message);
}

MonoObject* ConvertMessageArgument(const ScriptMessageArgument& argument)
{
    // The outermost call sees depth 0 and the tenth nested one sees 9, which gives 10 and passes.
    // An eleventh gives 11 and becomes null inside its parent array.
    if (s_ConversionDepth + 1 > 10 || !IsManagedRuntimeReady())
        return nullptr;
    ++s_ConversionDepth;
    MonoObject* result = nullptr;
    switch (argument.type)
    {
    case ScriptMessageArgument::kInteger:
        result = ScriptingBoxInt32(argument.intValue);
        break;
    case ScriptMessageArgument::kFloat:
        result = ScriptingBoxSingle(argument.floatValue);
        break;
    case ScriptMessageArgument::kText:
        result = reinterpret_cast<MonoObject*>(
            CreateScriptingStringWithLength(argument.text.CStrOrEmpty(), argument.text.Length()));
        break;
    case ScriptMessageArgument::kArray:
    {
        MonoArray* array = CreateScriptingObjectArray(int(argument.array.size()));
        for (size_t i = 0; i < argument.array.size(); ++i)
            SetScriptingArrayElement(array, int(i), ConvertMessageArgument(argument.array[i]));
        result = reinterpret_cast<MonoObject*>(array);
        break;
    }
    default:
        break;
    }
    --s_ConversionDepth;
    return result;
}
