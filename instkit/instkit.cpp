// The ten installer checks behind the installer's plug-in calling convention.
#include "instkit.h"

#include <climits>
#include <cstddef>
#include <cstring>
#include <ctime>

#include "base/text.h"
#include "probes.h"

namespace {

// The plug-in arguments of the last call, kept for the life of the library as the installer's
// plug-in convention expects: a plug-in is plain calls into a loaded library, so nothing but
// static storage outlives a call.
int lastStringSize = 0;
char* lastVariables = nullptr;
void* lastStack = nullptr;

// How long CloseKorUsb waits for the service to end.
constexpr int kCloseWaitMs = 10000;

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// One call's view of the installer variables. Nothing is read or written outside the
// variables' stringSize bytes; a block without room for a terminator is treated as absent.
class Call {
 public:
  Call(int stringSize, char* variables, void* stack)
      : size_(stringSize > 0 && variables ? size_t(stringSize) : 0), vars_(variables) {
    lastStringSize = stringSize;
    lastVariables = variables;
    lastStack = stack;
  }

  // Variable i, or nullptr when it has no terminator within its bytes.
  const char* variable(int i) const {
    if (size_ == 0) return nullptr;
    const char* v = vars_ + size_t(i) * size_;
    return memchr(v, '\0', size_) ? v : nullptr;
  }
  void answer(const char* text) const {
    if (size_ > 0) lmv::copyInto(vars_, size_, text);
  }
  void answer(bool yes) const { answer(yes ? "1" : "0"); }

 private:
  size_t size_;
  char* vars_;
};

// scanf's "%d" without its overflow: optional blanks and sign, at least one digit, clamped.
bool readInt(const char*& p, int& out) {
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (*p < '0' || *p > '9') return false;
  long long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (value <= INT_MAX) value = value * 10 + (*p - '0');
  }
  if (negative) value = -value;
  out = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : int(value);
  return true;
}

// $1 read as "%d-%d-%d %d:%d:%d": year, month, day, hour, minute, second.
bool readReference(const char* text, int fields[6]) {
  const char separators[] = {'-', '-', ' ', ':', ':'};
  const char* p = text;
  for (int i = 0; i < 6; ++i) {
    if (i > 0) {
      char sep = separators[i - 1];
      if (sep == ' ') {
        while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
      } else if (*p++ != sep) {
        return false;
      }
    }
    if (!readInt(p, fields[i])) return false;
  }
  return true;
}

void answerFileTime(Call& call, bool withTime) {
  std::tm t{};
  if (instkit::lastWriteUtc(call.variable(0), t) != instkit::FileTime::Ok) {
    // No date to give; an empty answer cannot be mistaken for one (nor for the path).
    call.answer("");
    return;
  }
  long long year = t.tm_year + 1900LL;
  char text[64];
  if (withTime)
    lmv::formatInto(text, sizeof text, "%04lld-%02d-%02d %02d:%02d:%02d", year, t.tm_mon + 1,
                    t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  else
    lmv::formatInto(text, sizeof text, "%02d-%s-%04lld", t.tm_mday, kMonths[t.tm_mon % 12], year);
  call.answer(text);
}

}  // namespace

void IsZ7Running(void*, int stringSize, char* variables, void* stack) noexcept {
  Call call(stringSize, variables, stack);
  call.answer(instkit::lockHeld("Z7Instance"));
}

void IsKorUsbRunning(void*, int stringSize, char* variables, void* stack) noexcept {
  Call call(stringSize, variables, stack);
  call.answer(instkit::lockHeld("KorUsbInstance"));
}

void IsZ7UsbRunning(void*, int stringSize, char* variables, void* stack) noexcept {
  Call call(stringSize, variables, stack);
  // The service's answer is kept here rather than read back from $0, where a short variable
  // would have cut it.
  call.answer(instkit::lockHeld("Z7UsbInstance") && !instkit::lockHeld("KorUsbInstance"));
}

void IsLmvRunning(void*, int stringSize, char* variables, void* stack) noexcept {
  Call call(stringSize, variables, stack);
  // lmv holds its single-instance lock for its whole run; its bus name is seen only from the
  // same session bus, which an installer started elsewhere (sudo, another login) lacks.
  call.answer(instkit::lockHeld("Korvalis Lumivor") ||
              instkit::sessionBusNameHasOwner("Korvalis.Lumivor"));
}

void CloseKorUsb(void*, int stringSize, char* variables, void* stack) noexcept {
  Call call(stringSize, variables, stack);
  instkit::closeUsbService(kCloseWaitMs);
}

void IsWindowsXP(void*, int stringSize, char* variables, void* stack) noexcept {
  Call call(stringSize, variables, stack);
  call.answer(instkit::systemIsWindowsXp(false));
}

void IsWindowsXPEmbedded(void*, int stringSize, char* variables, void* stack) noexcept {
  Call call(stringSize, variables, stack);
  call.answer(instkit::systemIsWindowsXp(true));
}

void GetFileModifiedDate(void*, int stringSize, char* variables, void* stack) noexcept {
  Call call(stringSize, variables, stack);
  answerFileTime(call, false);
}

void GetFileModifiedDateTime(void*, int stringSize, char* variables, void* stack) noexcept {
  Call call(stringSize, variables, stack);
  answerFileTime(call, true);
}

void CheckFixtureLibraryVersion(void*, int stringSize, char* variables, void* stack) noexcept {
  Call call(stringSize, variables, stack);
  const char* reference = call.variable(1);
  int ref[6] = {};
  // Anything but a readable "YYYY-MM-DD hh:mm:ss" cannot show the library is out of date.
  if (!reference || strlen(reference) != 19 || !readReference(reference, ref)) {
    call.answer(true);
    return;
  }
  std::tm t{};
  switch (instkit::lastWriteUtc(call.variable(0), t)) {
    case instkit::FileTime::Missing:
      // Nothing installed that could be overwritten: the library is to be installed.
      call.answer(false);
      return;
    case instkit::FileTime::Unreadable:
      // It is there but cannot be dated: keep it rather than risk overwriting a newer one.
      call.answer(true);
      return;
    case instkit::FileTime::Ok:
      break;
  }
  const long long file[6] = {t.tm_year + 1900LL, t.tm_mon + 1LL, t.tm_mday + 0LL,
                             t.tm_hour + 0LL,    t.tm_min + 0LL, t.tm_sec + 0LL};
  for (int i = 0; i < 6; ++i) {
    if (file[i] != ref[i]) {
      call.answer(file[i] > ref[i]);
      return;
    }
  }
  call.answer(true);
}
