/*
 * Derives what level loading needs from the stored level list: a file name for each level, a
 * display name cut from its path, and the index for a name. PostLoad must run before file names or
 * the numeric version are asked for, since both are computed there and not stored. Level loading
 * does not call the object directly but goes through a table of four functions, installed by
 * InitializeClass and taken away by CleanupClass.
 */
#include "Runtime/Player/Settings/BuildSettings.h"

#include <algorithm>

#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Core/Utilities/VersionNumber.h"
#include "Runtime/Player/Loading/LevelLoading.h"

IMPLEMENT_OBJECT_SERIALIZE(BuildSettings)

namespace
{
// Level loading reaches the level list of the loaded build settings through
// these; without build settings no level is listed.
const LevelListAccess kLevelListAccess = {
    [](const char* name)
    {
        const BuildSettings* settings = GetBuildSettingsPtr();
        return settings ? settings->GetLevelIndexByName(name) : -1;
    },
    [](int index)
    {
        const BuildSettings* settings = GetBuildSettingsPtr();
        // The getter returns a temporary, so its characters are copied into a std::string before
        // it goes away.
        return settings ? std::string(settings->GetLevelFileName(index).c_str()) : std::string();
    },
    [](int index)
    {
        const BuildSettings* settings = GetBuildSettingsPtr();
        return settings ? std::string(settings->GetLevelName(index).c_str()) : std::string();
    },
    []()
    {
        const BuildSettings* settings = GetBuildSettingsPtr();
        return settings ? settings->GetLevelCount() : 0;
    },
};
} // namespace

void BuildSettings::InitializeClass()
{
    SetLevelListAccess(&kLevelListAccess);
}

void BuildSettings::CleanupClass()
{
    SetLevelListAccess(nullptr);
}

BuildSettings::BuildSettings(MemLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Version("1.6.0")
{
}

void BuildSettings::PostLoad(int)
{
    // Emptied first so that a second load does not append to the old names.
    m_LevelFileNames.clear();
    if (levels.empty())
    {
        // A build without a level list still has one unnamed level.
        levels.push_back(EngineString());
        m_LevelFileNames.push_back("mainData");
    }
    else
    {
        // Entry 0 has the fixed name and the rest count from zero: three levels give mainData,
        // level0 and level1.
        m_LevelFileNames.push_back("mainData");
        for (size_t i = 1; i < levels.size(); ++i)
            m_LevelFileNames.push_back(FormatString("level%d", int(i - 1)));
    }
    // Kept sorted so that lookups can search; a file may list them in any order.
    runtimeClassHashes.SortByKey();
    m_IntVersion = VersionStringToNumber(m_Version.c_str());
}

EngineString BuildSettings::GetLevelFileName(int index) const
{
    if (index < 0 || size_t(index) >= m_LevelFileNames.size())
        return EngineString();
    return m_LevelFileNames[size_t(index)];
}

EngineString BuildSettings::GetLevelName(int index) const
{
    if (index < 0 || size_t(index) >= levels.size())
        return EngineString();
    const EngineString& path = levels[size_t(index)];
    // The folder is cut before the extension, so a dot in a folder name does no harm:
    // "Assets/v1.2/Intro.scene" gives "Intro". Only the last dot counts, so "a.b.scene" gives
    // "a.b".
    const size_t slash = path.rfind('/');
    EngineString name = slash == EngineString::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != EngineString::npos)
        name.erase(dot);
    return name;
}

int BuildSettings::GetLevelIndexByName(const char* name) const
{
    if (!name)
        return -1;
    for (size_t i = 0; i < levels.size(); ++i)
    {
        // Compares the bare name, not the path; if two folders hold levels of the same name, the
        // lower index wins.
        if (CompareCaseInsensitive(GetLevelName(int(i)).c_str(), name) == 0)
            return int(i);
    }
    return -1;
}

uint32_t BuildSettings::GetRuntimeClassHash(int classID) const
{
    const uint32_t* hash = runtimeClassHashes.Find(classID);
    // A result of 0 can mean that the class is not listed.
    return hash ? *hash : 0;
}

BuildSettings* GetBuildSettingsPtr()
{
    return static_cast<BuildSettings*>(GetGameManagerOrNull(kBuildSettings));
}

BuildSettings& GetBuildSettings()
{
    // The settings must already exist; where they may not, take the pointer form and test it.
    return *GetBuildSettingsPtr();
}
