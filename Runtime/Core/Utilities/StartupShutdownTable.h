#pragma once

// Process-wide state that must be made after the memory system is up (and
// destroyed before it goes down) registers an init/cleanup pair from a static
// initialiser. Engine start-up runs the inits once, sorted by order (ties keep
// registration order); engine shutdown runs the cleanups in reverse.

typedef void (*StartupShutdownFunction)();

class StartupShutdownTable
{
public:
    enum
    {
        kMaxEntries = 40
    };

    // Appends an entry; false (with a message) once the table is full.
    bool Register(StartupShutdownFunction init, StartupShutdownFunction cleanup, int order);
    void RunStartupFunctions();
    void RunShutdownFunctions();
    int GetCount() const { return m_Count; }

private:
    // No constructor: a table in static storage is zero before any static
    // initialiser runs, so registrations are safe whatever their order. A
    // local table is made empty with value-initialisation ("{}").
    struct Entry
    {
        int order;
        StartupShutdownFunction init;
        StartupShutdownFunction cleanup;
    };

    int m_Count;
    Entry m_Entries[kMaxEntries];
};

// The process's table.
void RegisterStartupShutdownPair(StartupShutdownFunction init, StartupShutdownFunction cleanup, int order);
void RunStartupFunctions();
void RunShutdownFunctions();
