// lmvfeed: a console for tests, demos and people without a desk. It speaks the console's side
// of the serial link (attention, DMX and selection frames, checking every reply) and writes
// the console software's shared block under its mutex. Like a console it rides out a
// receiver that stops answering (lmv in design mode); --once stops there instead. Exit codes:
// 0 done, 1 a device or block that cannot be used or a console link that failed, 2 usage and
// LEVELS errors.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/cmdline.h"
#include "buildinfo.h"
#include "dmx/dmxwire.h"
#include "dmx/levels.h"
#include "platform/serialport.h"
#include "platform/sharedblock.h"

using namespace lmv;

namespace {

const char* kUsage =
    "usage:\n"
    "  lmvfeed serial DEVICE LEVELS... [--rle] [--select H,H,...] [--interval MS] [--repeat N]\n"
    "                 [--baud B] [--timeout MS] [--once]\n"
    "  lmvfeed shm LEVELS... [--universes U] [--select H,...] [--interval MS] [--repeat N]\n"
    "              [--hold MS]\n"
    "  lmvfeed --help | --version\n"
    "LEVELS: lines \"channel value\", channel from 1 across universes of 512, value 0..255.\n"
    "serial: a frame without a reply within --timeout (default 10000 ms) is a gap: it is told\n"
    "on standard error, 'Z' is sent until the receiver answers, and the feed goes on; with\n"
    "--once the feed stops there with exit code 1.\n"
    "The shared block's names get the suffix in $LMV_SHM_SUFFIX when it is set.\n";

using SteadyClock = std::chrono::steady_clock;

struct Options {
  std::string mode;
  std::string device;
  std::vector<std::string> files;
  bool rle = false;
  std::vector<int> select;
  bool hasSelect = false;
  int interval = 100;
  int repeat = 1;
  int universes = 0;  // 0: as many as the files need
  int hold = 0;
  int baud = 38400;
  int timeout = 10000;  // for a frame's reply
  bool once = false;    // a missing reply ends the feed
};

int usage(const std::string& problem) {
  fprintf(stderr, "lmvfeed: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

bool number(const char* text, int lo, int hi, int& out) {
  char* end = nullptr;
  long v = strtol(text, &end, 10);
  if (!*text || *end || v < lo || v > hi) return false;
  out = int(v);
  return true;
}

bool handleList(const std::string& text, int hi, std::vector<int>& out) {
  out.clear();
  size_t at = 0;
  while (at <= text.size()) {
    size_t comma = text.find(',', at);
    if (comma == std::string::npos) comma = text.size();
    int h = 0;
    if (!number(text.substr(at, comma - at).c_str(), 0, hi, h)) return false;
    out.push_back(h);
    at = comma + 1;
  }
  return true;
}

int parse(int argc, char** argv, Options& o) {
  if (int rc = answerHelpOrVersion(argc, argv, "lmvfeed", kUsage, LMV_VERSION_TEXT); rc >= 0)
    return rc == 0 ? -1 : rc;
  if (argc < 2) return usage("no mode");
  o.mode = argv[1];
  if (o.mode.size() > 1 && o.mode[0] == '-') return unknownOption("lmvfeed", o.mode);
  if (o.mode != "serial" && o.mode != "shm") return usage("unknown mode " + o.mode);
  std::vector<std::string> words;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](int lo, int hi, int& out) {
      return i + 1 < argc && number(argv[++i], lo, hi, out);
    };
    if (a == "--rle" && o.mode == "serial") {
      o.rle = true;
    } else if (a == "--select") {
      o.hasSelect = true;
      if (i + 1 >= argc ||
          !handleList(argv[++i], o.mode == "serial" ? 65535 : 0x7FFFFFFF, o.select))
        return usage("--select takes handles separated by commas");
    } else if (a == "--interval") {
      if (!value(0, 3600000, o.interval)) return usage("--interval takes milliseconds");
    } else if (a == "--repeat") {
      if (!value(1, 1000000, o.repeat)) return usage("--repeat takes a count from 1");
    } else if (a == "--baud" && o.mode == "serial") {
      if (!value(50, 4000000, o.baud)) return usage("--baud takes a line speed");
    } else if (a == "--timeout" && o.mode == "serial") {
      if (!value(1, 3600000, o.timeout)) return usage("--timeout takes milliseconds from 1");
    } else if (a == "--once" && o.mode == "serial") {
      o.once = true;
    } else if (a == "--universes" && o.mode == "shm") {
      if (!value(1, 4096, o.universes)) return usage("--universes takes 1..4096");
    } else if (a == "--hold" && o.mode == "shm") {
      if (!value(0, 3600000, o.hold)) return usage("--hold takes milliseconds");
    } else if (!a.empty() && a[0] == '-') {
      return unknownOption("lmvfeed", a);
    } else {
      words.push_back(a);
    }
  }
  if (o.mode == "serial") {
    if (words.empty()) return usage("no DEVICE");
    o.device = words[0];
    words.erase(words.begin());
  }
  if (words.empty()) return usage("no LEVELS file");
  o.files = words;
  return 0;
}

// Every file as a full channel array; highest is the highest channel named (from 1).
int readLevels(const Options& o, std::vector<std::vector<uint8_t>>& out, int& highest) {
  highest = 0;
  for (const std::string& f : o.files) {
    LevelsResult r = readLevelsFile(f);
    if (!r.ok) {
      fprintf(stderr, "lmvfeed: %s: %s\n", f.c_str(), r.error.c_str());
      return 2;
    }
    std::vector<uint8_t> levels;
    for (const Level& l : r.levels) {
      if (size_t(l.channel) >= levels.size()) levels.resize(size_t(l.channel) + 1, 0);
      levels[size_t(l.channel)] = uint8_t(l.value);
      highest = std::max(highest, l.channel + 1);
    }
    out.push_back(std::move(levels));
  }
  return 0;
}

void pause(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// ---- serial

class Console {
 public:
  Console(SerialPort& port, const Options& o) : port(port), options(o) {}

  // quiet: a failure is part of a gap, which is told once by its caller.
  bool send(const std::vector<uint8_t>& bytes, bool quiet = false) {
    size_t done = 0;
    const auto until = SteadyClock::now() + std::chrono::seconds(10);
    while (done < bytes.size()) {
      long n = port.write(bytes.data() + done, bytes.size() - done);
      if (n < 0 || SteadyClock::now() > until) {
        if (!quiet) fprintf(stderr, "lmvfeed: cannot write to the serial device\n");
        return false;
      }
      done += size_t(n);
    }
    return true;
  }

  // The next reply byte; -1 when none came in time, -2 when the device failed.
  int reply(int timeoutMs) {
    const auto until = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    while (SteadyClock::now() < until) {
      uint8_t b = 0;
      long n = port.read(&b, 1);
      if (n < 0) return -2;
      if (n == 1) return b;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return -1;
  }

  // 'Z' until the program answers 0x11; it only looks at the last byte it drained, so an
  // unanswered 'Z' is sent again.
  bool attend() {
    const auto until = SteadyClock::now() + std::chrono::seconds(30);
    while (SteadyClock::now() < until) {
      if (!send({kAttention})) return false;
      const int r = reply(1000);
      if (r == kReplyAttention) return true;
      if (r == -2) return failed("the serial device failed");
      if (r >= 0) fprintf(stderr, "lmvfeed: unexpected reply 0x%02X to 'Z'\n", r);
    }
    return failed("no answer to 'Z'");
  }

  enum class Sent { acked, gap, failed };

  // One frame and its reply. A missing reply (or a device that stops working meanwhile) is a
  // gap unless --once; gap() then waits for the receiver before the caller sends again.
  Sent frame(const std::vector<uint8_t>& bytes, const char* what) {
    const bool written = send(bytes, !options.once);
    const int r = written ? reply(options.timeout) : -2;
    if (r == kReplyAck) return Sent::acked;
    if (r >= 0) {
      fprintf(stderr, "lmvfeed: the %s frame was answered 0x%02X\n", what, r);
      return Sent::failed;
    }
    const std::string why = r == -1 ? std::string("no reply to the ") + what + " frame"
                                    : std::string("the serial device failed");
    if (options.once) {
      failed(why);
      return Sent::failed;
    }
    fprintf(stderr, "lmvfeed: %s; sending 'Z' until the receiver answers\n", why.c_str());
    return Sent::gap;
  }

  // 'Z' once a second for as long as it takes (a console does not give up); the receiver
  // answers once its link is open again, with its buffer zeroed.
  void gap() {
    const auto start = SteadyClock::now();
    for (;;) {
      const bool written = send({kAttention}, true);
      const int r = written ? reply(std::min(options.timeout, 1000)) : -2;
      if (r == kReplyAttention) break;
      if (r == -2) pause(1000);  // a device that fails at once must not spin
    }
    const long ms = long(
        std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count());
    fprintf(stderr, "lmvfeed: the receiver answers again after %ld.%01ld s\n", ms / 1000,
            ms % 1000 / 100);
  }

 private:
  bool failed(const std::string& why) {
    fprintf(stderr, "lmvfeed: %s\n", why.c_str());
    return false;
  }
  SerialPort& port;
  const Options& options;
};

int serial(const Options& o) {
  std::vector<std::vector<uint8_t>> files;
  int highest = 0;
  if (int rc = readLevels(o, files, highest)) return rc;
  const int universes =
      std::clamp((highest + kUniverseSize - 1) / kUniverseSize, 1, kMaxSerialUniverses);
  if (highest > universes * kUniverseSize && !o.rle)
    fprintf(stderr, "lmvfeed: channels above %d are not sent\n", universes * kUniverseSize);

  TermiosSerialPort port;
  if (port.open(o.device, o.baud) != SerialOpen::ok) {
    fprintf(stderr, "lmvfeed: %s\n", port.openProblem().c_str());  // names device and cause
    return 1;
  }
  Console console(port, o);
  if (!console.attend()) return 1;
  std::vector<uint16_t> handles(o.select.begin(), o.select.end());
  // The program zeroes its buffer when the link opens: run-length frames start from zeros,
  // and after a gap the whole step is sent again from zeros.
  std::vector<uint8_t> previous(kSerialChannels, 0);
  // One step: the levels' frames, then the selection. False on a gap.
  auto step = [&](const std::vector<uint8_t>& levels, bool& failed) {
    auto sent = [&](Console::Sent r) {
      failed = r == Console::Sent::failed;
      return r == Console::Sent::acked;
    };
    if (o.rle) {
      std::vector<uint8_t> full(levels);
      full.resize(kSerialChannels, 0);
      for (const auto& f : encodeRunLengthFrames(full, previous))
        if (!sent(console.frame(f, "DMX"))) return false;
      previous = full;
    } else if (!sent(console.frame(encodePlainFrame(levels, universes), "DMX"))) {
      return false;
    }
    return !o.hasSelect || sent(console.frame(encodeSelectionFrame(handles), "selection"));
  };
  for (int round = 0; round < o.repeat; ++round) {
    for (const auto& levels : files) {
      bool failed = false;
      while (!step(levels, failed)) {
        if (failed) return 1;
        console.gap();
        std::fill(previous.begin(), previous.end(), uint8_t(0));
      }
      pause(o.interval);
    }
  }
  return 0;
}

// ---- shared block

int shm(const Options& o) {
  std::vector<std::vector<uint8_t>> files;
  int highest = 0;
  if (int rc = readLevels(o, files, highest)) return rc;
  const int universes =
      o.universes ? o.universes : std::max(1, (highest + kUniverseSize - 1) / kUniverseSize);
  std::vector<int32_t> handles(o.select.begin(), o.select.end());
  const char* suffix = getenv("LMV_SHM_SUFFIX");
  const SharedBlockNames names = SharedBlockNames::withSuffix(suffix ? suffix : "");
  std::string error;
  auto block = SharedBlockWriter::open(
      names, size_t(sharedBlockSize(universes, int(handles.size()))), &error);
  if (!block) {
    fprintf(stderr, "lmvfeed: %s\n", error.c_str());
    return 1;
  }
  for (int round = 0; round < o.repeat; ++round) {
    for (const auto& levels : files) {
      if (block->mutex().lock(10000) != LockResult::taken) {
        fprintf(stderr, "lmvfeed: the block's mutex stays taken\n");
        return 1;
      }
      const bool written = writeBlock(block->bytes(), levels, universes, handles);
      pause(o.hold);
      block->mutex().unlock();
      if (!written) {
        fprintf(stderr, "lmvfeed: the block is too small for %d universes\n", universes);
        return 1;
      }
      pause(o.interval);
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (int rc = parse(argc, argv, o)) return rc < 0 ? 0 : rc;
  return o.mode == "serial" ? serial(o) : shm(o);
}
