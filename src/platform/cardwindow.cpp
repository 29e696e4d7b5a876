/*
 * Maps a card's 4096-byte window from /dev/mem and reads and writes it one byte at a time. The
 * default block copies loop over the single-byte read and write, so clipping to the window comes
 * from those calls. openDevMemWindow maps from the page holding the address; the window keeps the
 * shifted base and the whole mapping, which it unmaps when destroyed.
 */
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
  // Volatile so that every byte access really reaches the card and none is merged or dropped.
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
  // mmap needs a page-aligned offset: with 4096-byte pages, address 0xD8010 gives start 0xD8000,
  // lead 0x10 and length 4112.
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

}  // namespace lmv
