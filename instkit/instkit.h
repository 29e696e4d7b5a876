#pragma once
// The installer plug-in's exports. Each takes the installer's calling convention: the parent
// window (unused), the size of one installer string variable, the start of the variables
// (variable i at i * stringSize) and the installer's stack (unused). Answers go into variable
// 0, cut to stringSize bytes with its terminator; nothing is written beyond that. A null
// block or a size below 1 writes nothing. No export throws or reports anything else.
#define INSTKIT_EXPORT extern "C" __attribute__((visibility("default")))

using InstkitFunction = void (*)(void* parentWindow, int stringSize, char* variables,
                                 void* stack) noexcept;

// "1" while the console software runs (its lock "Z7Instance" is held by another process).
INSTKIT_EXPORT void IsZ7Running(void* parentWindow, int stringSize, char* variables,
                                void* stack) noexcept;
// "1" while the maker's USB DMX service runs (lock "KorUsbInstance").
INSTKIT_EXPORT void IsKorUsbRunning(void* parentWindow, int stringSize, char* variables,
                                    void* stack) noexcept;
// "1" when "Z7UsbInstance" is held and "KorUsbInstance" is not.
INSTKIT_EXPORT void IsZ7UsbRunning(void* parentWindow, int stringSize, char* variables,
                                   void* stack) noexcept;
// "1" while another process holds lmv's "Korvalis Lumivor" lock, or the session-bus name
// Korvalis.Lumivor has an owner; "0" otherwise.
INSTKIT_EXPORT void IsLmvRunning(void* parentWindow, int stringSize, char* variables,
                                 void* stack) noexcept;
// Asks the USB DMX service to close and waits a bounded time for it; variable 0 unchanged.
INSTKIT_EXPORT void CloseKorUsb(void* parentWindow, int stringSize, char* variables,
                                void* stack) noexcept;
// "1" on Windows NT 5.1 (and, for the second, its Embedded suite); "0" elsewhere.
INSTKIT_EXPORT void IsWindowsXP(void* parentWindow, int stringSize, char* variables,
                                void* stack) noexcept;
INSTKIT_EXPORT void IsWindowsXPEmbedded(void* parentWindow, int stringSize, char* variables,
                                        void* stack) noexcept;
// $0 = path: its last-write date "05-Mar-2006" / date-time "2006-03-05 14:07:09" in UTC;
// an empty text when the file or its time cannot be read.
INSTKIT_EXPORT void GetFileModifiedDate(void* parentWindow, int stringSize, char* variables,
                                        void* stack) noexcept;
INSTKIT_EXPORT void GetFileModifiedDateTime(void* parentWindow, int stringSize, char* variables,
                                            void* stack) noexcept;
// $0 = path, $1 = "YYYY-MM-DD hh:mm:ss": "0" when the file is older than $1 (or absent, so
// the library gets installed), "1" otherwise, including every case that cannot be judged.
INSTKIT_EXPORT void CheckFixtureLibraryVersion(void* parentWindow, int stringSize, char* variables,
                                               void* stack) noexcept;

// Every export by name, in the order above, for callers that pick one at run time.
inline constexpr const char* kInstkitFunctions[] = {"IsZ7Running",
                                                    "IsKorUsbRunning",
                                                    "IsZ7UsbRunning",
                                                    "IsLmvRunning",
                                                    "CloseKorUsb",
                                                    "IsWindowsXP",
                                                    "IsWindowsXPEmbedded",
                                                    "GetFileModifiedDate",
                                                    "GetFileModifiedDateTime",
                                                    "CheckFixtureLibraryVersion"};
