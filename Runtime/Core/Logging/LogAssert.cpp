#include "Runtime/Core/Logging/LogAssert.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <pthread.h>

#include "Runtime/Core/Logging/ConsoleLogPath.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"

// Process-wide logging state. There is no lock: the hooks are set during
// start-up and shutdown, and the re-entrancy guard is per thread. The values
// are atomics only so that a hook read on one thread while another installs
// it is well defined.

static std::atomic<ConsoleHook> s_ConsoleHook{nullptr};
static std::atomic<ConsoleObserver> s_ConsoleObserver{nullptr};
static std::atomic<FILE*> s_ConsoleStream{nullptr};
static std::atomic<ScriptLogCallback> s_ScriptLogCallback{nullptr};
static std::atomic<unsigned char> s_ScriptLogCallbackFlags{0}; // bit 0: threaded
static std::atomic<LogEntryPreprocessor> s_Preprocessor{nullptr};
static std::atomic<LogEntryObserver> s_Observer{nullptr};
static std::atomic<AssemblyReloadHook> s_AssemblyReloadHook{nullptr};

// ---------------------------------------------------------------------------
// Re-entrancy guard: a thread-specific value, 1 while the thread formats a
// message. The key is created at static initialisation (or on first use, if
// another file's initialisation logs earlier) and deleted at process exit;
// logging after that runs unguarded rather than touching a deleted key.

enum
{
    kGuardKeyNone = 0,
    kGuardKeyReady = 1,
    kGuardKeyDeleted = 2
};

static pthread_key_t s_GuardKey;
static pthread_once_t s_GuardKeyOnce = PTHREAD_ONCE_INIT;
static std::atomic<int> s_GuardKeyState{kGuardKeyNone};

static void CreateGuardKey()
{
    if (pthread_key_create(&s_GuardKey, nullptr) == 0)
        s_GuardKeyState.store(kGuardKeyReady);
}

static bool GuardKeyReady()
{
    if (s_GuardKeyState.load() == kGuardKeyNone)
        pthread_once(&s_GuardKeyOnce, CreateGuardKey);
    return s_GuardKeyState.load() == kGuardKeyReady;
}

static bool GuardIsSet()
{
    return GuardKeyReady() && pthread_getspecific(s_GuardKey) != nullptr;
}

static void SetGuard(bool set)
{
    if (GuardKeyReady())
        pthread_setspecific(s_GuardKey, set ? reinterpret_cast<void*>(1) : nullptr);
}

namespace
{
struct LoggingStaticState
{
    LoggingStaticState() { GuardKeyReady(); }
    ~LoggingStaticState()
    {
        if (s_GuardKeyState.exchange(kGuardKeyDeleted) == kGuardKeyReady)
            pthread_key_delete(s_GuardKey);
    }
};
} // namespace

// The console log path is empty on this platform; it is static state of the
// module with the lifetime of the process.
static StaticString s_ConsoleLogPath;
static LoggingStaticState s_LoggingStaticState;

StaticString GetConsoleLogPath()
{
    return s_ConsoleLogPath;
}

// ---------------------------------------------------------------------------
// Classification

LogType LogTypeFromMode(int mode)
{
    if (mode & 0x20000)
        return kLogTypeException;
    if (mode & 0x102951)
        return kLogTypeError;
    if (mode & 0x2)
        return kLogTypeAssert;
    if (mode & 0x1280)
        return kLogTypeWarning;
    return kLogTypeLog;
}

int ConsoleLevelFromMode(int mode)
{
    if (mode & 0x404)
        return 3;
    if (mode & 0x280)
        return 2;
    if (mode & 0x2)
        return 1;
    return 0;
}

// ---------------------------------------------------------------------------
// Console

void SetConsoleHook(ConsoleHook hook)
{
    s_ConsoleHook.store(hook);
}

void SetConsoleObserver(ConsoleObserver observer)
{
    s_ConsoleObserver.store(observer);
}

int ConsoleVPrint(int level, const char* format, va_list args)
{
    if (ConsoleObserver observer = s_ConsoleObserver.load(std::memory_order_relaxed))
    {
        va_list observerArgs;
        va_copy(observerArgs, args);
        char text[4096];
        std::vsnprintf(text, sizeof(text), format, observerArgs);
        va_end(observerArgs);
        observer(text);
    }
    ConsoleHook hook = s_ConsoleHook.load(std::memory_order_relaxed);
    if (hook)
    {
        // The hook consumes its own copy: the list is still needed if the
        // line goes on to standard output.
        va_list hookArgs;
        va_copy(hookArgs, args);
        int result = hook(level, format, hookArgs);
        va_end(hookArgs);
        if (result != 1)
            return result;
    }

    FILE* stream = s_ConsoleStream.load(std::memory_order_relaxed);
    if (!stream)
    {
        stream = stdout;
        s_ConsoleStream.store(stream, std::memory_order_relaxed);
    }
    if (!stream)
        return 0;
    int written = std::vfprintf(stream, format, args);
    std::fflush(stream);
    return written;
}

static int ConsolePrintAtLevel(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
static int ConsolePrintAtLevel(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = ConsoleVPrint(level, format, args);
    va_end(args);
    return result;
}

void ConsolePrint(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsoleVPrint(kConsoleLevelPlain, format, args);
    va_end(args);
}

void PrintLongText(const char* text, int maxLength)
{
    if (!text)
        return;
    // Every caller passes -1; a maximum below 1 would never advance through
    // the text, so it is read the same way.
    if (maxLength < 1)
        maxLength = 1023;

    char localPiece[1024];
    char* piece = localPiece;
    if (maxLength >= (int)sizeof(localPiece))
    {
        piece = static_cast<char*>(KORVA_MALLOC(kMemTempAlloc, (size_t)maxLength + 1));
        if (!piece)
            return;
    }

    const char* p = text;
    while (*p == '\r' || *p == '\n')
        ++p;
    while (*p)
    {
        const char* end = p;
        while (*end && *end != '\n' && *end != '\r')
            ++end;
        long length = (long)(end - p);
        bool cut = length > maxLength;
        if (cut)
            length = maxLength;
        std::memcpy(piece, p, (size_t)length);
        piece[length] = '\0';
        ConsolePrint("%s\n", piece);
        p += length;
        if (!cut)
        {
            while (*p == '\r' || *p == '\n')
                ++p;
        }
    }

    if (piece != localPiece)
        KORVA_FREE(kMemTempAlloc, piece);
}

// ---------------------------------------------------------------------------
// Hooks and listeners

void SetLogCallback(ScriptLogCallback callback, bool threaded)
{
    s_ScriptLogCallbackFlags.store(threaded ? 1 : 0);
    s_ScriptLogCallback.store(callback);
}

void SetLogEntryPreprocessor(LogEntryPreprocessor hook)
{
    s_Preprocessor.store(hook);
}

void SetLogEntryObserver(LogEntryObserver observer)
{
    s_Observer.store(observer);
}

void SetAssemblyReloadHook(AssemblyReloadHook hook)
{
    s_AssemblyReloadHook.store(hook);
}

int CallAssemblyReloadHook(int value)
{
    AssemblyReloadHook hook = s_AssemblyReloadHook.load();
    return hook ? hook(value) : value;
}

// A circular list behind a sentinel node; absent until the first listener
// is added. Listeners are added at start-up and cleared at shutdown.
struct LogListenerNode
{
    LogListenerNode* next;
    LogListener callback;
};

static LogListenerNode* s_ListenerSentinel = nullptr;

void AddLogListener(LogListener listener)
{
    if (!listener)
        return;
    if (!s_ListenerSentinel)
    {
        LogListenerNode* sentinel = KORVA_NEW(LogListenerNode, kMemDefault);
        if (!sentinel)
            return;
        sentinel->next = sentinel;
        sentinel->callback = nullptr;
        s_ListenerSentinel = sentinel;
    }
    LogListenerNode* node = KORVA_NEW(LogListenerNode, kMemDefault);
    if (!node)
        return;
    node->callback = listener;
    // Append at the end of the ring: the last node is the one pointing back
    // at the sentinel.
    LogListenerNode* last = s_ListenerSentinel;
    while (last->next != s_ListenerSentinel)
        last = last->next;
    node->next = s_ListenerSentinel;
    last->next = node;
}

void NotifyLogListeners(int logType, const char* format, ...)
{
    LogListenerNode* sentinel = s_ListenerSentinel;
    if (!sentinel)
        return;
    for (LogListenerNode* node = sentinel->next; node != sentinel; node = node->next)
    {
        va_list args;
        va_start(args, format);
        node->callback(logType, format, args);
        va_end(args);
    }
}

void ClearLogListeners()
{
    LogListenerNode* sentinel = s_ListenerSentinel;
    if (!sentinel)
        return;
    LogListenerNode* node = sentinel->next;
    while (node != sentinel)
    {
        LogListenerNode* next = node->next;
        KORVA_DELETE(node, kMemDefault);
        node = next;
    }
    KORVA_DELETE(sentinel, kMemDefault);
    s_ListenerSentinel = nullptr;
}

// ---------------------------------------------------------------------------
// Formatting

namespace
{
// first + "\n" + second, on the stack when it fits. Logging must work while
// memory is short (the out-of-memory report logs), so a failed allocation
// falls back to the stack buffer, truncated.
class JoinedText
{
public:
    JoinedText(const char* first, const char* second)
    {
        size_t firstLength = std::strlen(first);
        size_t secondLength = std::strlen(second);
        size_t total = firstLength + 1 + secondLength;
        char* out = m_Local;
        size_t capacity = sizeof(m_Local);
        if (total + 1 > capacity)
        {
            m_Heap =
                static_cast<char*>(AllocateMemory(total + 1, 16, kMemTempAlloc, kAllocateOptionMayFail, "", __LINE__));
            if (m_Heap)
            {
                out = m_Heap;
                capacity = total + 1;
            }
        }
        size_t n = 0;
        Append(out, capacity, n, first, firstLength);
        Append(out, capacity, n, "\n", 1);
        Append(out, capacity, n, second, secondLength);
        out[n] = '\0';
        m_Text = out;
    }
    ~JoinedText()
    {
        if (m_Heap)
            FreeMemory(m_Heap, kMemTempAlloc);
    }
    JoinedText(const JoinedText&) = delete;
    JoinedText& operator=(const JoinedText&) = delete;

    const char* c_str() const { return m_Text; }

private:
    static void Append(char* out, size_t capacity, size_t& n, const char* text, size_t length)
    {
        size_t room = capacity - 1 - n;
        if (length > room)
            length = room;
        std::memcpy(out + n, text, length);
        n += length;
    }

    char m_Local[1024];
    char* m_Heap = nullptr;
    const char* m_Text = nullptr;
};
} // namespace

void FormatAndOutputLogMessage(const char* message, const char* fullStackTrace, const char* consoleStackTrace,
                               int errorNumber, const char* file, int line, int mode, int instanceID, int identifier)
{
    if (!message)
        message = "";
    if (!fullStackTrace)
        fullStackTrace = "";
    if (!consoleStackTrace)
        consoleStackTrace = "";
    if (!file)
        file = "";

    LogType logType = LogTypeFromMode(mode);
    int level = ConsoleLevelFromMode(mode);

    // A message logged while this thread formats another one (from a hook,
    // the script callback, a listener or the observer) is dropped.
    if (GuardIsSet())
        return;
    SetGuard(true);

    ScriptLogCallback callback = s_ScriptLogCallback.load();
    if (callback && ((s_ScriptLogCallbackFlags.load() & 1) != 0 || CurrentThreadIsMainThread()))
        callback(message, fullStackTrace, logType);

    if (errorNumber != 0)
        NotifyLogListeners(logType, "%s (Error: %d)\n\n", message, errorNumber);
    else
        NotifyLogListeners(logType, "%s\n\n", message);

    {
        JoinedText consoleText(message, consoleStackTrace);
        if (errorNumber != 0)
            ConsolePrintAtLevel(level, "%s \n(Error: %li Filename: %s Line: %li)\n\n", consoleText.c_str(),
                                (long)errorNumber, file, (long)line);
        else
            ConsolePrintAtLevel(level, "%s \n(Filename: %s Line: %li)\n\n", consoleText.c_str(), file, (long)line);
    }

    LogEntryObserver observer = s_Observer.load();
    if (observer)
    {
        JoinedText fullText(message, fullStackTrace);
        observer(fullText.c_str(), errorNumber, file, line, mode, instanceID, identifier);
    }

    SetGuard(false);
}

int EmitLogMessage(const char* message, int errorNumber, const char* file, int line, int mode, int instanceID,
                   int identifier)
{
    LogEntryPreprocessor preprocessor = s_Preprocessor.load();
    if (!preprocessor)
    {
        // Native messages carry empty stack traces.
        FormatAndOutputLogMessage(message, "", "", errorNumber, file, line, mode, instanceID, identifier);
        return 0;
    }

    std::string messageText(message ? message : "");
    std::string fullStackTrace;
    std::string consoleStackTrace;
    std::string fileText(file ? file : "");
    int lineNumber = line;
    preprocessor(messageText, fullStackTrace, consoleStackTrace, errorNumber, fileText, lineNumber, mode, instanceID);
    FormatAndOutputLogMessage(message, fullStackTrace.c_str(), consoleStackTrace.c_str(), errorNumber, fileText.c_str(),
                              lineNumber, mode, instanceID, identifier);
    return 0;
}
