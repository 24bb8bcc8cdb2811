/*
 * Records the classes the player tests run with: the player's own entries first, then
 * TestBehaviour together with its message handler registration, then the rule test classes.
 */
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Player/Startup/PlayerClassRegistration.h"
#include "Tests/Player/PlayerObjectTest.h"
#include "Tests/Player/TestBehaviour.h"

void RecordRuleTestClasses();
void RegisterStartupTestMessageHandlers();

void RecordPlayerTestClasses()
{
    RecordPlayerClassEntries();
    RegisterClassCallbacks(TestBehaviour::GetClassIDStatic(), &TestBehaviour::RegisterClassInfo,
                           &RegisterStartupTestMessageHandlers, nullptr, nullptr);
    RecordRuleTestClasses();
}
