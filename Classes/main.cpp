#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"

// Process entry of the player.
int main(int argc, char** argv)
{
    RecordMainThread();
    AttachMainThreadMemory();
    ConsolePrint("-> Korva player core initialised\n");
    DetachMainThreadMemory();
    return 0;
}
