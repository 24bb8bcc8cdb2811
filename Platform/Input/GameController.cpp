/*
 * Every caller shares one mutable controller list, created empty on first use.
 */
#include "Platform/Input/GameController.h"

bool GameControllerFrameworkAvailable()
{
    return true;
}

std::vector<GameController*>& ConnectedGameControllers()
{
    static std::vector<GameController*> s_Controllers;
    return s_Controllers;
}
