// The player as a user runs it, on a level whose script throws: the exception
// is logged with its managed stack trace, each script frame naming its file
// and line, and the player goes on. In a full-AOT build the same runs without
// the JIT on the modules linked into the player.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Tests/Shell/ShellTestSupport.h"

namespace
{
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void CopyFile(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
}

// The 1-based line of the first line of `path` that contains `text`, or 0.
int LineOf(const std::string& path, const std::string& text)
{
    std::ifstream in(path);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
        if (line.find(text) != std::string::npos)
            return number;
    return 0;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A bundle of the sample level whose script component runs `scriptClass` of
// the sample scripts' assembly, with the sample bundle's assemblies and their
// debug symbols.
std::string MakeBundleWithScript(const std::string& scriptClass, std::string* error)
{
    const std::string root = MakeTempFolder("korva-trace-bundle-");
    std::string description = ReadText(KORVA_SAMPLE_DESCRIPTION);
    ReplaceAll(description, "\"FrameCounter\"", "\"" + scriptClass + "\"");
    WriteTextFile(root + "/level.txt", description);
    const std::string command =
        std::string(KORVA_DATA_BUILDER_EXE) + " " + root + "/level.txt " + root + "/Data > " + root + "/build.log 2>&1";
    if (std::system(command.c_str()) != 0)
    {
        *error = ReadText(root + "/build.log");
        return "";
    }
    mkdir((root + "/Data/Managed").c_str(), 0755);
    for (const char* file : {"KorvaEngine.dll", "KorvaEngine.dll.mdb", "SampleScripts.dll", "SampleScripts.dll.mdb"})
        CopyFile(std::string(KORVA_SAMPLE_BUNDLE) + "/Data/Managed/" + file, root + "/Data/Managed/" + file);
    return root;
}
} // namespace

TEST(PlayerScriptTrace, AScriptsExceptionIsLoggedWithFileAndLineOfEachScriptFrameAndThePlayerGoesOn)
{
    std::string error;
    const std::string bundle = MakeBundleWithScript("FailingScript", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle, "-frames 3 -screenshot " + bundle + "/last.png", &output))
        << output;

    const std::string source = std::string(KORVA_SOURCE_DIR) + "/Tools/DataBuilder/SampleScripts/FailingScript.cs";
    const int throwLine = LineOf(source, "throw new InvalidOperationException");
    const int callLine = LineOf(source, "            Fail();");
    ASSERT_GT(throwLine, 0);
    ASSERT_GT(callLine, 0);
    EXPECT_NE(std::string::npos, output.find("InvalidOperationException: sample failure")) << output;
    // Innermost frame first, then its caller, each at its line (the console
    // copy of the entry holds them on consecutive lines).
    const std::string frames = "\nFailingScript:Fail() (at " + source + ":" + std::to_string(throwLine) +
                               ")\nFailingScript:Update() (at " + source + ":" + std::to_string(callLine) + ")\n";
    EXPECT_NE(std::string::npos, output.find(frames)) << frames << output;
    // The entry's own file and line are those of the throwing frame.
    EXPECT_NE(std::string::npos, output.find("(Filename: " + source + " Line: " + std::to_string(throwLine) + ")"))
        << output;

    // The failing frame ends the script's Update, the next frames run on.
    EXPECT_EQ(std::string::npos, output.find("FailingScript update 1\n")) << output;
    EXPECT_NE(std::string::npos, output.find("FailingScript update 2\n")) << output;
    EXPECT_NE(std::string::npos, output.find("FailingScript update 3\n")) << output;
}
