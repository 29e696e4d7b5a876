#pragma once
// The Linux stand-ins for what the installer checks ask of Windows: named mutexes are lock
// files held with flock, the main window is a session-bus name, the USB service's mapping is
// a POSIX shared-memory object. Every probe answers false when it cannot find out, creates
// nothing and allocates nothing of its own.
#include <ctime>

namespace instkit {

// ${XDG_RUNTIME_DIR:-/tmp}/Korvalis/<name>.lock into out; false when it does not fit.
bool lockFilePath(const char* name, char* out, unsigned long size);

// Whether another process holds the lock of the named mutex. The probe takes a shared lock,
// so probes never see each other; a missing lock file is a free one and is not created.
bool lockHeld(const char* name);

// Whether a bus name has an owner on the session bus: DBUS_SESSION_BUS_ADDRESS, else the
// socket $XDG_RUNTIME_DIR/bus. No session bus answers false; none is ever started.
bool sessionBusNameHasOwner(const char* name);

// Asks the USB DMX service to close (see the definition for how the right process is found)
// and waits up to waitMs for it to end.
void closeUsbService(int waitMs);

// Windows NT 5.1 as the system names itself through uname; the Embedded suite cannot be
// seen there, so embedded asks always answer false.
bool systemIsWindowsXp(bool embedded);

enum class FileTime { Ok, Missing, Unreadable };
// Last-write time of path as UTC calendar fields (whole seconds, truncated). Missing: no
// such file (nor folder on its way); Unreadable: anything else that keeps the time hidden.
FileTime lastWriteUtc(const char* path, std::tm& fields);

}  // namespace instkit
