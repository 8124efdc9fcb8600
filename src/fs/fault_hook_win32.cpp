#include "fs/fault_hook.h"

// The Windows part of the hook: the kill and stop of the process. Only a
// build with the hook has anything here.
#if QUORVALE_FAULT_HOOK

#include <windows.h>

#include "fs/fault_plan.h"

namespace quorvale::fault_plan {

// Ends the process as a kill from outside would: no handler, no flush, the
// exit code a shell gives a process killed by SIGKILL.
void killProcess() {
  ::TerminateProcess(::GetCurrentProcess(), 128 + 9);
}

// Windows cannot stop a whole process from inside it: the calling thread
// is suspended until another resumes it (the tests that stop and continue
// a run need POSIX signals).
void stopProcess() {
  ::SuspendThread(::GetCurrentThread());
}

}  // namespace quorvale::fault_plan

#endif  // QUORVALE_FAULT_HOOK
