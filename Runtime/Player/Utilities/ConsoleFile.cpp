/*
 * Reports the request as an error and does nothing else.
 */
#include "Runtime/Player/Utilities/ConsoleFile.h"

#include "Runtime/Core/Logging/LogAssert.h"

void OpenConsoleFile()
{
    ErrorString("Opening Console File is not supported on this platform.");
}
