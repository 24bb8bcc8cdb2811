/*
 * Checks that a managed string passed to ScriptingStringToPropertyID gets the ID the native name
 * registry gives the same text. The lookup goes through a process-wide function pointer, which one
 * test installs for its own duration and the other clears to see the failure path.
 */
#include <string>

#include "Runtime/Mono/ScriptingPropertyID.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

namespace
{
int RegistryID(const char* name)
{
    FastPropertyName p;
    return p.SetFromString(name);
}

// Installs the lookup for one scope and clears it on every way out, so no later test inherits it.
struct WiredPropertyIDs
{
    WiredPropertyIDs() { SetPropertyNameToIDFunction(RegistryID); }
    ~WiredPropertyIDs() { SetPropertyNameToIDFunction(nullptr); }
};
} // namespace

TEST(ScriptingPropertyID, ManagedNamesGiveTheRegistryIDs)
{
    WiredPropertyIDs wired;
    // A null string gives -1 even with the lookup installed.
    EXPECT_EQ(-1, ScriptingStringToPropertyID(nullptr));
    EXPECT_EQ(0x4000003F, ScriptingStringToPropertyID(CreateScriptingString("_Time")));

    const int ordinary = ScriptingStringToPropertyID(CreateScriptingString("_ScriptColor"));
    EXPECT_EQ(RegistryID("_ScriptColor"), ordinary);

    // Non-ASCII and long names take the runtime's conversion; the id is the
    // one their UTF-8 text has.
    const char* accented = "_Farbt\xC3\xB6n";
    EXPECT_EQ(RegistryID(accented), ScriptingStringToPropertyID(CreateScriptingString(accented)));
    // Lengths just below, at and above 256, where a conversion with a fixed buffer would be likely
    // to go wrong.
    for (size_t length : {255u, 256u, 300u})
    {
        const std::string name(length, 'p');
        EXPECT_EQ(RegistryID(name.c_str()), ScriptingStringToPropertyID(CreateScriptingString(name.c_str())))
            << length;
    }
}

TEST(ScriptingPropertyID, WithoutAShaderModuleTheAnswerIsMinusOneWithAnError)
{
    // Clears the pointer explicitly, so the result does not depend on which tests ran earlier.
    SetPropertyNameToIDFunction(nullptr);
    LogCapture log;
    EXPECT_EQ(-1, ScriptingStringToPropertyID(CreateScriptingString("_MainTex")));
    EXPECT_NE(std::string::npos, log.Text().find("no shader module is wired in")) << log.Text();
}
