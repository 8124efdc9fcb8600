// The inside of the fault hook (fault_hook.h), shared by its portable part
// (fault_hook.cpp: the plan read from QUORVALE_FAULT, the count, the trace)
// and its two system parts (fault_hook_posix.cpp, fault_hook_win32.cpp).
#pragma once

namespace quorvale::fault_plan {

// Counts one operation of `kind` on the file `name` (and `other`, the
// target of a rename or link), traces it and carries out what the plan asks
// for at it; true when the operation must fail (an I/O error is then set).
bool faultAt(const char* kind, const char* name, const char* other = nullptr);

// Whether QUORVALE_FAULT is given; whether operations are traced;
// "nosync"; "nolinks".
bool active();
bool tracing();
bool noSync();
bool noLinks();

// Ends the process at once, as SIGKILL does; stops it until it is continued
// from outside, as SIGSTOP does.
void killProcess();
void stopProcess();

}  // namespace quorvale::fault_plan
