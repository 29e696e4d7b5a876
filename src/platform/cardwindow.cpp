#include "platform/cardwindow.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lmv {

void CardWindow::readBlock(int offset, uint8_t* into, int count) {
  for (int i = 0; i < count; ++i) into[i] = read(offset + i);
}

void CardWindow::writeBlock(int offset, const uint8_t* bytes, int count) {
  for (int i = 0; i < count; ++i) write(offset + i, bytes[i]);
}

namespace {
class DevMemWindow : public CardWindow {
 public:
  DevMemWindow(volatile uint8_t* base, void* mapping, size_t length)
      : base(base), mapping(mapping), length(length) {}
  ~DevMemWindow() override { munmap(mapping, length); }
  DevMemWindow(const DevMemWindow&) = delete;
  DevMemWindow& operator=(const DevMemWindow&) = delete;
  uint8_t read(int offset) override {
    return offset >= 0 && offset < kCardWindowSize ? base[offset] : uint8_t(0);
  }
  void write(int offset, uint8_t value) override {
    if (offset >= 0 && offset < kCardWindowSize) base[offset] = value;
  }

 private:
  volatile uint8_t* base;
  void* mapping;
  size_t length;
};
}  // namespace

std::unique_ptr<CardWindow> openDevMemWindow(uint32_t address, std::string* error) {
  int fd = open("/dev/mem", O_RDWR | O_SYNC | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = std::string("cannot open /dev/mem: ") + strerror(errno);
    return nullptr;
  }
  const long page = sysconf(_SC_PAGESIZE);
  const off_t start = off_t(address) & ~off_t(page - 1);
  const size_t lead = size_t(address - uint32_t(start));
  const size_t length = lead + kCardWindowSize;
  void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, start);
  close(fd);
  if (p == MAP_FAILED) {
    if (error) *error = std::string("cannot map the card window: ") + strerror(errno);
    return nullptr;
  }
  return std::make_unique<DevMemWindow>(static_cast<volatile uint8_t*>(p) + lead, p, length);
}

uint8_t SimulatedCard::read(int offset) {
  if (offset < 0 || offset >= kCardWindowSize) return 0;
  if (offset == 4094) ++polls;
  return bytes[size_t(offset)];
}

void SimulatedCard::write(int offset, uint8_t value) {
  if (offset < 0 || offset >= kCardWindowSize) return;
  bytes[size_t(offset)] = value;
  if (offset == 4095 && value == 1) {
    // First wake: the card runs its boot block and asks for attention; the second wake, after
    // the download, starts the firmware, which answers at 3889.
    if (++wakes == 1) {
      if (answers(Stage::attention)) {
        bytes[4094] = 0xAA;
        reached = Stage::attention;
      }
    } else if (reached == Stage::start && bytes[3902] == 1 && answers(Stage::started)) {
      bytes[3889] = 1;
      reached = Stage::started;
    }
    return;
  }
  if (offset != 4092) return;
  // A command: the status byte answers it.
  if (value == 1 && reached == Stage::attention && answers(Stage::command1)) {
    bytes[4094] = 1;
    reached = Stage::command1;
  } else if (value == 0 && (reached == Stage::command1 || reached == Stage::download) &&
             answers(Stage::download)) {
    mailboxStart = bytes[4088] << 8 | bytes[4089];
    mailboxEnd = bytes[4090] << 8 | bytes[4091];
    downloaded.insert(downloaded.end(), bytes.begin() + 768, bytes.begin() + 768 + 3072);
    bytes[4094] = 1;
    reached = Stage::download;
  } else if (value == 2 && reached == Stage::download && answers(Stage::start)) {
    bytes[4094] = 3;
    reached = Stage::start;
  }
}

}  // namespace lmv
