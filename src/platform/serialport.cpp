#include "platform/serialport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/serialspeed.h"

namespace lmv {

std::string serialDevicePath(const std::string& portName) {
  if (portName.size() > 3 && portName.compare(0, 3, "COM") == 0) {
    char* end = nullptr;
    long n = strtol(portName.c_str() + 3, &end, 10);
    if (*end == 0 && n >= 1 && n <= 256) return "/dev/ttyS" + std::to_string(n - 1);
  }
  return portName;
}

namespace {
speed_t speedFor(int baud) {
  switch (baud) {
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    case 230400:
      return B230400;
    case 460800:
      return B460800;
    case 921600:
      return B921600;
    default:
      return B0;
  }
}
}  // namespace

TermiosSerialPort::~TermiosSerialPort() {
  close();
}

SerialOpen TermiosSerialPort::fail(SerialOpen result, std::string text) {
  problem = std::move(text);
  close();
  return result;
}

SerialOpen TermiosSerialPort::open(const std::string& portName, int baud) {
  close();
  problem.clear();
  const std::string path = serialDevicePath(portName);
  fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return fail(SerialOpen::badHandle,
                "cannot open serial device " + path + ": " + strerror(errno));
  // Not shared: later openers of the line are refused while we hold it (root may still).
  ioctl(fd, TIOCEXCL);
  termios t{};
  if (tcgetattr(fd, &t) != 0)
    return fail(SerialOpen::badGetState,
                "cannot read the line settings of " + path + ": " + strerror(errno));
  cfmakeraw(&t);
  t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  const speed_t speed = speedFor(baud);
  if ((speed != B0 && cfsetspeed(&t, speed) != 0) || tcsetattr(fd, TCSANOW, &t) != 0)
    return fail(SerialOpen::badSetState, "cannot set the line of " + path + ": " + strerror(errno));
  if (speed == B0) {
    const std::string refused =
        "serial device " + path + " does not take " + std::to_string(baud) + " baud";
    if (const int error = setAnySpeed(fd, baud))
      return fail(SerialOpen::badSetState, refused + ": " + strerror(error));
    // A UART runs at the nearest speed its clock divides to; too far off is no link.
    const int actual = lineSpeed(fd);
    if (actual > 0 && std::abs(int64_t(actual) - baud) * 50 > baud)
      return fail(SerialOpen::badSetState,
                  refused + " (it would run at " + std::to_string(actual) + ")");
  }
  return SerialOpen::ok;
}

void TermiosSerialPort::close() {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

long TermiosSerialPort::read(uint8_t* into, size_t most) {
  if (fd < 0) return -1;
  if (most == 0) return 0;
  ssize_t n = ::read(fd, into, most);
  if (n > 0) return long(n);
  if (n == 0) {
    // A terminal whose other end went away reads as empty; only the hang-up tells.
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) return -1;
    return 0;
  }
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  return -1;
}

long TermiosSerialPort::write(const uint8_t* bytes, size_t count) {
  if (fd < 0) return -1;
  size_t done = 0;
  // A reply is a byte or a frame; a full output queue for a moment is not a failure.
  for (int tries = 0; done < count && tries < 20; ++tries) {
    ssize_t n = ::write(fd, bytes + done, count - done);
    if (n > 0) {
      done += size_t(n);
    } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      break;
    } else {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 5);  // a full output queue gets a moment to drain, never longer
    }
  }
  return done == count ? long(done) : (done ? long(done) : -1);
}

}  // namespace lmv
