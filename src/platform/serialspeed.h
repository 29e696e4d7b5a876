#pragma once
// Line speeds beyond the fixed table of <termios.h> (31250 for MIDI-rate links, 250000 for
// DMX itself): Linux takes any speed through termios2 and BOTHER. Kept in a file of its own
// because the kernel's termios2 header and <termios.h> cannot meet in one translation unit.

namespace lmv {

// Sets input and output speed of the open line to baud; 0, or the errno of the refusal.
int setAnySpeed(int fd, int baud);
// The output speed the driver holds for the line; -1 when it cannot be read.
int lineSpeed(int fd);

}  // namespace lmv
