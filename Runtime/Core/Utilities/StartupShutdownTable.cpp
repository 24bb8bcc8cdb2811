#include "Runtime/Core/Utilities/StartupShutdownTable.h"

#include <cstdio>

namespace
{
StartupShutdownTable s_Table;
}

bool StartupShutdownTable::Register(StartupShutdownFunction init, StartupShutdownFunction cleanup, int order)
{
    if (m_Count >= kMaxEntries)
    {
        // Registrations run from static initialisers, before the engine's log
        // exists, so this goes straight to the console.
        std::fprintf(stderr, "Too many start-up and shutdown functions registered (at most %d); this one is ignored\n",
                     static_cast<int>(kMaxEntries));
        return false;
    }
    m_Entries[m_Count].order = order;
    m_Entries[m_Count].init = init;
    m_Entries[m_Count].cleanup = cleanup;
    ++m_Count;
    return true;
}

void StartupShutdownTable::RunStartupFunctions()
{
    if (m_Count == 0)
        return;

    // Stable insertion sort by order: few entries, and no allocation.
    for (int i = 1; i < m_Count; ++i)
    {
        Entry entry = m_Entries[i];
        int j = i;
        for (; j > 0 && m_Entries[j - 1].order > entry.order; --j)
            m_Entries[j] = m_Entries[j - 1];
        m_Entries[j] = entry;
    }

    // The count is read on every turn: an init function may register further
    // pairs, which run in this same pass.
    for (int i = 0; i < m_Count; ++i)
        if (m_Entries[i].init != nullptr)
            m_Entries[i].init();
}

void StartupShutdownTable::RunShutdownFunctions()
{
    int count = m_Count;
    for (int i = count - 1; i >= 0; --i)
        if (m_Entries[i].cleanup != nullptr)
            m_Entries[i].cleanup();
}

void RegisterStartupShutdownPair(StartupShutdownFunction init, StartupShutdownFunction cleanup, int order)
{
    s_Table.Register(init, cleanup, order);
}

void RunStartupFunctions()
{
    s_Table.RunStartupFunctions();
}

void RunShutdownFunctions()
{
    s_Table.RunShutdownFunctions();
}
