#pragma once

// The end of the process when a managed exception goes unhandled on the main
// thread. The player preferences are saved first (they may hold state such
// as a pending purchase that must survive), then the process ends at once
// with an abnormal termination, which the crash reporter records. On any
// other thread nothing happens and the answer is false.
bool EndProcessForUnhandledException();
