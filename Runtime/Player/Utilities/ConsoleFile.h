#pragma once

// The console file cannot be opened on this platform: logs that as an error.
void OpenConsoleFile();
