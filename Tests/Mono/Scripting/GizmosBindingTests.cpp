#include <gtest/gtest.h>

#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

// Gizmo calls are accepted and keep nothing: the colour set to red reads
// back white and a scaled matrix reads back as the identity.
TEST(ScriptedGizmos, EveryCallIsAcceptedAndNothingIsKept)
{
    LogCapture log;
    EXPECT_EQ("1,1,1,1 identity True", CallStaticString("GizmoProbes", "UseAll"));
    EXPECT_EQ("", log.Text());
}
