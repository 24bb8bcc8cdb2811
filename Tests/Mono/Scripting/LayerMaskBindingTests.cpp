#include <gtest/gtest.h>

#include <string>

#include "Runtime/Core/TagManager/TagManager.h"
#include "Tests/Mono/Scripting/ScriptComponentFixture.h"

using namespace ScriptComponentFixture;

// Layer names come from the tag manager; names compare exactly, and a number
// outside 0..31 is reported and answers the empty string.
TEST(LayerMaskBindings, NumbersAndNamesOfTheLayers)
{
    ResetTagsAndLayers();
    std::string names, text;
    {
        LogCapture console;
        names = CallStaticString("LayerProbes", "Names");
        text = console.Text();
    }
    EXPECT_EQ("Ignore Raycast||||4|-1|-1", names);
    EXPECT_EQ(2, CountOccurrences(text, "Layer index out of bounds")) << text;
}
