#pragma once

// The game's content kit built once with a probe of its own in its start
// scene, for the benchmarks whose figures a probe measures in the player on
// the kit.

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include "Tests/TempFolders.h"

struct ContentKitProbe
{
    // The kit's folder, removed with the probe.
    const TempFolder made;
    std::string root, error;

    // `copies` are the files (the probe's assembly and what it needs) put
    // beside the sample's assemblies; `prefab` is the probe's prefab in the
    // kit's description (up to its "end" line), placed first in the start
    // scene; `probeAssembly` joins the kit's script assemblies. A probe
    // changes only the start scene: the data builder writes that alone, and
    // every other file is copied from the build's kit data folder `gameData`
    // (the same description without the probe).
    ContentKitProbe(const std::string& folderPrefix, const std::string& copies, const std::string& prefab,
                    const std::string& probeAssembly, const std::string& sampleBundle, const std::string& sourceDir,
                    const std::string& dataBuilder, const std::string& gameData)
        : made(folderPrefix)
    {
        if (!made.Made())
        {
            error = "no temporary folder";
            return;
        }
        root = made.Path();
        const std::string managed = root + "/assemblies/Managed";
        if (std::system(("mkdir -p " + managed + " && cp " + sampleBundle + "/Data/Managed/*.dll " + managed + " && cp " + copies +
                         " " + managed + " && cp -r " + sourceDir + "/Tools/DataBuilder/GameContent " + root + "/kit")
                            .c_str()) != 0)
        {
            error = "the content kit could not be copied";
            return;
        }
        std::ifstream in(root + "/kit/GameData.txt");
        std::stringstream text;
        text << in.rdbuf();
        std::string description = text.str();
        const std::string names = "\"Assembly-CSharp.dll\"]", scene = "\nfile sharedassets0.assets\n";
        const size_t namesAt = description.find(names), sceneAt = description.find(scene);
        if (namesAt == std::string::npos || sceneAt == std::string::npos)
        {
            error = "the kit has no assembly list or no start scene";
            return;
        }
        // The scene comes after the assembly list, so inserting there first
        // keeps the list's position.
        description.insert(sceneAt + 1, prefab);
        description.insert(namesAt + names.size() - 1, ", \"" + probeAssembly + "\"");
        std::ofstream(root + "/kit/GameData.txt") << description;
        if (std::system(("mkdir -p " + root + "/Data && cp -r " + gameData + "/. " + root + "/Data/ && rm -rf " + root +
                         "/Data/Managed && " + dataBuilder + " -registry " + sourceDir +
                         "/Managed/Assembly-CSharp/PROTOCOL.md -only mainData " + root + "/kit/GameData.txt " + root +
                         "/Data " + root + "/assemblies > " + root +
                         "/build.log 2>&1 && mkdir -p " + root + "/Data/Managed && cp " + managed + "/* " + root + "/Data/Managed/")
                            .c_str()) != 0)
            error = "the kit did not build";
    }

    ContentKitProbe(const ContentKitProbe&) = delete;
    ContentKitProbe& operator=(const ContentKitProbe&) = delete;
};
