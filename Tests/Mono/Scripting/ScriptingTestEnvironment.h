#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingObjectModel.h"
#include "Runtime/Mono/ScriptingUtility.h"

class Object;

// The engine's object model with the scripting bridge's classes, the
// managed runtime and the player's frame: its time manager (on a virtual
// clock), delayed calls and behaviour managers, driven by the real player
// loop.
struct ScriptingTestWorld
{
    MonoManager* manager = nullptr;
    std::string dataFolder;
    std::string startupLog; // console output of runtime start and assembly loading
};

ScriptingTestWorld& World();

// Advances the virtual player clock by deltaTime and runs one player frame.
void RunPlayerFrame(float deltaTime);

// A new registered engine object of a concrete class, and its destruction.
Object* NewObject(int classID);
void DestroyTestObject(Object* object);
// The id of an engine message by name.
int MessageIndex(const char* name);

// Whether this test executable links every assembly compiled ahead of time
// and runs without the JIT (ScriptingTestsAot).
bool RunsWithoutTheJit();

// Captures console output (log entries included) while alive.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    const std::string& Text();

private:
    std::string m_Text;
    bool m_Done = false;
};

// Runs a static method of the test scripts and converts its result.
ScriptingObjectPtr CallStatic(const char* className, const char* methodName, ScriptingArgumentList* arguments = nullptr,
                              ScriptingExceptionPtr* exception = nullptr);
std::string CallStaticString(const char* className, const char* methodName, ScriptingArgumentList* arguments = nullptr);
ScriptingClassPtr TestClass(const char* name, const char* ns = "KorvaTests");
int UnboxInt(ScriptingObjectPtr boxed);
int CountOccurrences(const std::string& text, const std::string& what);

class InputManager;
// The input manager at its index while a test runs (the scripting world has
// none of its own): made when there is none, with its axes released. The
// made one (else null) goes to *owned for EndTestInputManager.
InputManager* BeginTestInputManager(InputManager** owned);
void EndTestInputManager(InputManager* input, InputManager* owned);
