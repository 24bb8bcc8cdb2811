// KorvaDataBuilder <description> <output folder>
// Builds the serialised files of a data folder from a plain description.
#include <cstdio>
#include <string>

#include "Runtime/Core/Files/File.h"
#include "Tools/DataBuilder/DataFolderBuilder.h"

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: KorvaDataBuilder <description> <output folder>\n");
        return 2;
    }
    std::string text;
    if (!ReadFileToString(argv[1], text))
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
    StartDataBuilderEngine();
    bool ok = BuildDataFolder(description, argv[1], argv[2], error);
    StopDataBuilderEngine();
    if (!ok)
    {
        std::fprintf(stderr, "KorvaDataBuilder: %s\n", error.c_str());
        return 1;
    }
    std::printf("KorvaDataBuilder: built %zu files into %s\n", description.files.size(), argv[2]);
    return 0;
}
