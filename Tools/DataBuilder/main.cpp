// KorvaDataBuilder [-registry <file>] [-locale <code>] [-only <file>]... <description> <output folder> [<assembly data folder>]
// Builds the serialised files of a data folder from a plain description.
// With -only, just the named files of the description are written (the
// bundles packed from them, no system fonts), each as the full build writes
// it: the rest of the folder is a full build's. Every file is still made and
// checked, so a build of one file fails where the full build would.
// With -registry, every locale's text table must give a text for every key
// of the registry file's text-key table.
// With -locale, the description's "profilelocale" values are that locale
// code (a locale with a text table): the build plays in that locale.
// Where script components set their scripts' fields, the managed runtime
// starts on the assemblies in <assembly data folder>/Managed (the build's
// assembly folder) to lay them out; without such fields it is not started.
#include <climits>
#include <cstdio>
#include <set>
#include <string>

#include <unistd.h>

#include "Classes/RegisterMonoModules.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Tools/DataBuilder/DataFolderBuilder.h"
#include "Tools/DataBuilder/JsonCheck.h"
#include "Tools/DataBuilder/SystemFontFolder.h"

namespace
{
// The engine resolves relative paths inside the data folder; the tool's
// arguments are relative to the folder it is run from.
std::string FromWorkingFolder(const std::string& path)
{
    if (IsAbsolutePath(path))
        return path;
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof(buffer)) == nullptr)
        return path;
    return JoinPath(buffer, path);
}
} // namespace

int main(int argc, char** argv)
{
    std::string registryPath;
    std::string profileLocale;
    std::set<std::string> writtenFiles;
    for (;;)
    {
        if (argc >= 3 && std::string(argv[1]) == "-registry")
            registryPath = FromWorkingFolder(argv[2]);
        else if (argc >= 3 && std::string(argv[1]) == "-locale")
            profileLocale = argv[2];
        else if (argc >= 3 && std::string(argv[1]) == "-only")
            writtenFiles.insert(ToLowerPath(argv[2]));
        else
            break;
        argv += 2;
        argc -= 2;
    }
    if (argc != 3 && argc != 4)
    {
        std::fprintf(stderr, "usage: KorvaDataBuilder [-registry <file>] [-locale <code>] [-only <file>]... <description> "
                             "<output folder> [<assembly data folder>]\n");
        return 2;
    }
    const std::string descriptionPath = FromWorkingFolder(argv[1]);
    const std::string outputFolder = FromWorkingFolder(argv[2]);
    std::string text;
    if (!ReadFileToString(descriptionPath, text))
    {
        std::fprintf(stderr, "KorvaDataBuilder: cannot read %s\n", argv[1]);
        return 1;
    }
    DataDescription description;
    std::string error;
    if (!ParseDataDescription(text, argv[1], description, error))
    {
        std::fprintf(stderr, "KorvaDataBuilder: %s\n", error.c_str());
        return 1;
    }
    // The images the description names lie beside it.
    description.sourceFolder = DeleteLastPathComponent(descriptionPath);
    description.writtenFiles = writtenFiles;
    description.profileLocale = profileLocale;
    if (!registryPath.empty())
    {
        std::string registry;
        if (!ReadFileToString(registryPath, registry))
        {
            std::fprintf(stderr, "KorvaDataBuilder: cannot read the registry %s\n", registryPath.c_str());
            return 1;
        }
        if (!ReadRegistryTableTexts(registry, "TextKeys", description.requiredTextKeys, error) ||
            !ReadRegistryTableTexts(registry, "Locales", description.requiredLocales, error))
        {
            std::fprintf(stderr, "KorvaDataBuilder: %s: %s\n", registryPath.c_str(), error.c_str());
            return 1;
        }
        description.requiredTextKeysSource = registryPath;
    }
    StartDataBuilderEngine();
    bool ok = true;
    if (DescriptionHasScriptFields(description))
    {
        if (argc != 4)
        {
            error = std::string(argv[1]) + ": script components set fields; the assemblies' data folder must be given";
            ok = false;
        }
        else
        {
            // The scripts' constructors run on the player's internal calls.
            SetRegisterInternalCallsFunction(&RegisterInternalCalls);
            ok = StartDataBuilderScripting(description, FromWorkingFolder(argv[3]), error);
        }
    }
    ok = ok && BuildDataFolder(description, argv[1], outputFolder, error);
    // The player's system fonts: the device's font files served by this
    // machine's free fonts.
    ok = ok && (!writtenFiles.empty() || WriteSystemFontFolder(JoinPath(outputFolder, "SystemFonts"), error));
    StopDataBuilderEngine();
    if (!ok)
    {
        std::fprintf(stderr, "KorvaDataBuilder: %s\n", error.c_str());
        return 1;
    }
    std::printf("KorvaDataBuilder: built %zu files into %s\n",
                writtenFiles.empty() ? description.files.size() : writtenFiles.size(), argv[2]);
    return 0;
}
