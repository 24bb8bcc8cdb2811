#include <gtest/gtest.h>

#include <string>

#include <mono/metadata/object.h>

#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

// Members the engine module holds for neighbouring areas: the GUI's
// per-control state store and the network player's constructor.
// One object per id and exact class: the same class gives the same object,
// another class (a derived one too) replaces it; the query follows the
// instance-of test; ids are independent; an id never stored queries as null.
TEST(NeighbourMembers, TheControlStateStoreKeepsOneObjectPerId)
{
    EXPECT_EQ("True True StateDerived,StateDerived True StateBase,null True null",
              CallStaticString("NeighbourProbes", "StateStore"));
}

// Whatever it is given, the two-argument network player is index 0, and each
// construction logs one error.
TEST(NeighbourMembers, TheNetworkPlayerFromAnAddressIsIndexZeroAndSaysSo)
{
    LogCapture log;
    ScriptingObjectPtr result = CallStatic("NeighbourProbes", "NetworkPlayerIndex");
    ASSERT_NE(nullptr, result);
    EXPECT_EQ(0, *(int*)mono_object_unbox((MonoObject*)result));
    EXPECT_EQ(2, CountOccurrences(log.Text(), "NetworkPlayer(ip, port) is not supported by this player; the player is index 0."))
        << log.Text();
}
