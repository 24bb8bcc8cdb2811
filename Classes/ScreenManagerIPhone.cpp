/*
 * Keeps the drawing size in step with the orientation and answers questions about the device and
 * system. An orientation change runs through SetResolutionImmediate, which sorts the two sides to
 * suit the new orientation and resizes the GL viewport. The system screen size set beforehand is
 * what a requested resolution is checked against. One manager serves the whole process, held in
 * s_ScreenManager from CreateScreenManager until DestroyScreenManager.
 */
#include "Classes/ScreenManagerIPhone.h"

#include "Classes/DeviceQueries.h"

#include <strings.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Classes/KorvaAppController.h"
#include "Platform/Foundation/SystemLog.h"
#include "Platform/OpenGLES/GLESContext.h"
#include "Runtime/Core/Files/ApplicationFolders.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Player/Settings/PlayerSettings.h"

#include <GLES2/gl2.h>

namespace
{
ScreenManagerIPhone* s_ScreenManager = nullptr;
std::string s_CopyBuffer;
int s_PhysicalMemoryMB = 0;
} // namespace

ScreenManagerIPhone::ScreenManagerIPhone()
{
    // Portrait until the settings say otherwise.
    m_RequestedOrientation = 1;
    SetOrientationSettingsChangedCallback(&MarkOrientationPermissionsChanged);
}

// The last two arguments are ignored. The caller's order of sides does not matter once a size is
// accepted: 1136 x 640 becomes 640 x 1136 in orientation 1 or 2 and stays 1136 x 640 in 3 or 4. In
// any other orientation the stored size is left alone and the call still returns true.
bool ScreenManagerIPhone::SetResolutionImmediate(int width, int height, bool, int)
{
    // The system's own size passes even without NPOT support. A refusal returns before any member
    // changes.
    if ((width != m_SystemWidth || height != m_SystemHeight) && !m_NPOTSupported)
    {
        ConsolePrint("NPOT RTs are not supported: ignoring SetResolution\n");
        return false;
    }
    const int longSide = std::max(width, height);
    const int shortSide = std::min(width, height);
    if (m_Orientation == 3 || m_Orientation == 4)
    {
        m_Width = longSide;
        m_Height = shortSide;
    }
    else if (m_Orientation == 1 || m_Orientation == 2)
    {
        m_Width = shortSide;
        m_Height = longSide;
    }
    // The render manager's window follows the current size.
    if (GetCurrentGLESContext())
        glViewport(0, 0, m_Width, m_Height);
    return true;
}

int ScreenManagerIPhone::GetScreenTimeout() const
{
    // Only on or off is kept, so 15 stands for any timeout other than -1: setting 30 reads back as
    // 15.
    return SharedApplicationState().idleTimerDisabled ? -1 : 15;
}

void ScreenManagerIPhone::SetScreenTimeout(int value)
{
    SharedApplicationState().idleTimerDisabled = value == -1;
}

float ScreenManagerIPhone::GetDPI() const
{
    return QueryScreenDpi();
}

int ScreenManagerIPhone::SetOrientation(int orientation)
{
    // The unsigned cast also rejects negative values, as -1 becomes a number far above 5.
    if (unsigned(orientation) > 5u || orientation == m_Orientation)
        return m_Orientation;
    // Must be set before the resize below, which picks the long and short side from it.
    m_Orientation = orientation;
    // A value of -1 in either requested side means no size is waiting. The current size is then
    // passed again so that its sides swap: 640 x 1136 going from orientation 1 to 3 becomes 1136 x
    // 640.
    const bool pending = m_RequestedWidth != -1 && m_RequestedHeight != -1;
    SetResolutionImmediate(pending ? m_RequestedWidth : m_Width, pending ? m_RequestedHeight : m_Height, true, 60);
    return m_Orientation;
}

// Resets the current size along with the system size, without sorting the sides by orientation or
// touching the viewport.
void ScreenManagerIPhone::SetSystemScreenSize(int width, int height)
{
    m_SystemWidth = width;
    m_SystemHeight = height;
    m_Width = width;
    m_Height = height;
}

void ScreenManagerIPhone::SetRequestedOrientationFromSettings(int value)
{
    if (value == 4)
        m_RequestedOrientation = 5;
    else
        ScreenManager::SetRequestedOrientationFromSettings(value);
}

ScreenManagerIPhone* GetScreenManagerPtr()
{
    return s_ScreenManager;
}

// The reference holds until DestroyScreenManager. A call after that builds a new manager with
// default state.
ScreenManagerIPhone& CreateScreenManager()
{
    if (!s_ScreenManager)
        s_ScreenManager = new ScreenManagerIPhone;
    return *s_ScreenManager;
}

void DestroyScreenManager()
{
    delete s_ScreenManager;
    s_ScreenManager = nullptr;
}

std::string GetOperatingSystemName()
{
    return std::string(PlatformSystemName()) + " " + PlatformSystemVersion();
}

std::string GetProcessorType()
{
    utsname name;
    if (uname(&name) != 0 || name.machine[0] == '\0')
        return "UNKNOWN";
    return name.machine;
}

int QueryProcessorCount()
{
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 on failure, so callers get at least 1.
    return n > 0 ? int(n) : 1;
}

int QueryPhysicalMemoryMB()
{
    // Zero means not yet known, so a failed query is tried again on the next call.
    if (s_PhysicalMemoryMB != 0)
        return s_PhysicalMemoryMB;
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGE_SIZE);
    // Widened before multiplying so the byte count does not overflow a 32-bit long: 524288 pages
    // of 4096 bytes give 2048 MB.
    if (pages > 0 && pageSize > 0)
        s_PhysicalMemoryMB = int((long long)pages * pageSize / 1048576);
    else
    {
        struct sysinfo info;
        if (sysinfo(&info) == 0)
            s_PhysicalMemoryMB = int((unsigned long long)info.totalram * info.mem_unit / 1048576);
    }
    return s_PhysicalMemoryMB;
}

int SystemLanguageFromName(const std::string& language)
{
    struct Key
    {
        const char* key;
        int code;
    };
    // Some languages are listed under two codes, such as "he" and "iw" for 17, while "hr" and "sr"
    // share 31. Only two letters are compared, so "fr-CA" gives 14.
    static const Key kKeys[] = {
        {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"hr", 31}, {"cs", 7},
        {"da", 8},  {"nl", 9},  {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14}, {"de", 15}, {"el", 16},
        {"he", 17}, {"iw", 17}, {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20}, {"it", 21}, {"ja", 22}, {"ko", 23},
        {"lv", 24}, {"lt", 25}, {"no", 26}, {"nb", 26}, {"pl", 27}, {"pt", 28}, {"ro", 29}, {"ru", 30}, {"sr", 31},
        {"sk", 32}, {"sl", 33}, {"es", 34}, {"sv", 35}, {"th", 36}, {"tr", 37}, {"uk", 38}, {"vi", 39},
    };
    if (language.size() < 2)
        return 40;
    for (const Key& k : kKeys)
        if (strncasecmp(language.c_str(), k.key, 2) == 0)
            return k.code;
    return 40;
}

int GetSystemLanguage()
{
    return QuerySystemLanguage();
}

bool ModelSupportsVibration(const char* model)
{
    // Compares the six letters of the prefix, so "iPhone7,2" passes and "iPad4,1" does not. A null
    // model counts as no vibration.
    return model && std::strncmp(model, "iPhone", 6) == 0;
}

bool SupportsVibration()
{
    static const bool s_Vibrates = ModelSupportsVibration(QueryHardwareModel().c_str());
    return s_Vibrates;
}

std::string GetDocumentsFolder()
{
    return GetApplicationDocumentsFolder();
}

std::string GetCachesFolder()
{
    return GetApplicationCachesFolder();
}

std::string GetSystemCopyBuffer()
{
    return s_CopyBuffer;
}

void SetSystemCopyBuffer(const std::string& text)
{
    s_CopyBuffer = text;
}
