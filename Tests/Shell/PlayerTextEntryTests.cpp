// Text entry in the running player: a touch on a level script's text field
// opens the on-screen keyboard, and the scripted input file types into it
// and presses its buttons.
#include <gtest/gtest.h>

#include <string>

#include "Tests/Shell/ShellTestSupport.h"

namespace
{
size_t Find(const std::string& output, const std::string& line, size_t from = 0)
{
    return output.find("\n" + line + "\n", from);
}
} // namespace

// Typed text shows in the field at once and comes back as the submit when
// Done is pressed; a later edit that is cancelled hands the earlier text
// back. A keyboard line with no keyboard up is reported, not lost silently.
TEST(PlayerTextEntry, TheInputFileFillsATextFieldAndSubmitsIt)
{
    std::string error;
    const std::string bundle = MakeBundleWithScript("TextEntryForm", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    const std::string input = bundle + "/input.txt";
    // The field spans x 40-340 and y 40-100 from the top of the screen.
    WriteTextFile(input, "3 keyboard text too early\n"
                         "4 touch 1 began 100 70\n"
                         "5 touch 1 ended 100 70\n"
                         "8 keyboard text Ilka Varn\n"
                         "11 keyboard done\n"
                         "14 touch 1 began 100 70\n"
                         "15 touch 1 ended 100 70\n"
                         "18 keyboard text someone else\n"
                         "21 keyboard cancel\n");
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle, "-frames 26 -input " + input, &output)) << output;
    EXPECT_NE(std::string::npos, output.find("Input: no on-screen keyboard is up; keyboard text ignored")) << output;
    EXPECT_EQ(std::string::npos, output.find("too early")) << output;

    const size_t typed = Find(output, "TextEntryForm shows 'Ilka Varn'");
    ASSERT_NE(std::string::npos, typed) << output;
    const size_t submitted = Find(output, "TextEntryForm submitted 'Ilka Varn'", typed);
    ASSERT_NE(std::string::npos, submitted) << "the submit follows the typing\n" << output;
    const size_t edited = Find(output, "TextEntryForm shows 'someone else'", submitted);
    ASSERT_NE(std::string::npos, edited) << output;
    const size_t restored = Find(output, "TextEntryForm shows 'Ilka Varn'", edited);
    ASSERT_NE(std::string::npos, restored) << "the cancel brings the earlier text back\n" << output;
    EXPECT_NE(std::string::npos, Find(output, "TextEntryForm submitted 'Ilka Varn'", restored)) << output;
    EXPECT_EQ(2u, CountConsoleLines(output, "TextEntryForm submitted")) << output;
    EXPECT_EQ(std::string::npos, output.find("with the keyboard up")) << output;
}
