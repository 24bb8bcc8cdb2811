/*
 * Keeps one process-wide list of heap-allocated screens and the idiom number. The main screen is
 * built on first use, and the functions that read or extend the list ask for it first, so it
 * stands in front before an external screen can be appended. External screens are owned here: they
 * are announced when they join and deleted after their departure is posted.
 */
#include "Platform/Screen/PlatformScreen.h"

#include <algorithm>

#include "Platform/Device/PlatformDevice.h"
#include "Platform/Foundation/NotificationCenter.h"

namespace
{
std::vector<PlatformScreen*>& Screens()
{
    static std::vector<PlatformScreen*> s_Screens;
    return s_Screens;
}

int s_Idiom = 0;
} // namespace

int UserInterfaceIdiom()
{
    return s_Idiom;
}

void SetUserInterfaceIdiom(int idiom)
{
    s_Idiom = idiom;
}

float ScreenScaleForModel(const std::string& model)
{
    for (const char* family : {"iPhone1,", "iPhone2,", "iPod1,", "iPod2,", "iPod3,"})
    {
        // The comma closes the family number: "iPhone1,2" matches "iPhone1," and gets 1, while
        // "iPhone10,3" matches no entry and gets 2.
        if (model.compare(0, std::char_traits<char>::length(family), family) == 0)
            return 1.0f;
    }
    return 2.0f;
}

PlatformScreen* MainScreen()
{
    static PlatformScreen* s_Main = []()
    {
        PlatformScreen* s = new PlatformScreen;
        s->boundsWidth = 320.0f;
        s->boundsHeight = 480.0f;
        std::string model;
        // Without a machine name the model is empty, matches no family and gets scale 2, so the
        // mode becomes 640 x 960.
        if (!PlatformSysctlString("hw.machine", &model))
            model.clear();
        s->scale = ScreenScaleForModel(model);
        s->modeWidth = s->boundsWidth * s->scale;
        s->modeHeight = s->boundsHeight * s->scale;
        s->isMain = true;
        Screens().insert(Screens().begin(), s);
        return s;
    }();
    return s_Main;
}

const std::vector<PlatformScreen*>& ConnectedScreens()
{
    MainScreen();
    return Screens();
}

PlatformScreen* ConnectExternalScreen(float width, float height, float scale)
{
    MainScreen();
    PlatformScreen* s = new PlatformScreen;
    s->boundsWidth = width;
    s->boundsHeight = height;
    s->scale = scale;
    s->modeWidth = width * scale;
    s->modeHeight = height * scale;
    s->hasPreferredMode = true;
    Screens().push_back(s);
    NotificationCenter::Default().Post(kScreenDidConnectNotification, s, nullptr);
    return s;
}

void DisconnectExternalScreen(PlatformScreen* screen)
{
    if (!screen || screen->isMain)
        return;
    auto& list = Screens();
    auto it = std::find(list.begin(), list.end(), screen);
    if (it == list.end())
        return;
    // The screen leaves the list before the post, so a listener reading ConnectedScreens no longer
    // finds it, while the sender pointer stays valid until the delete.
    list.erase(it);
    NotificationCenter::Default().Post(kScreenDidDisconnectNotification, screen, nullptr);
    delete screen;
}
