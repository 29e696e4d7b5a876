/*
 * Reads the line-based file format through Load and keeps writing within the same limits. Load
 * opens or adopts a file, reads lines into a short history so callers can push lines back, splits
 * each into whitespace tokens and converts tokens by index. Once ReadError is set, each accessor
 * returns false at once. Values read are clamped or cut to the bounds that fitText and fitNumber
 * apply when writing.
 */
#include "values/load.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/runlog.h"
#include "platform/files.h"

namespace lmv {

FILE* openLogged(const std::string& path, const char* mode) {
  FILE* f = nullptr;
  try {
    f = fopen(path.c_str(), mode);
  } catch (...) {
    logError("Failed to open file: %s", path.c_str());
    return nullptr;
  }
  // Logging may change errno, so the open's reason is saved first and put back.
  const int reason = errno;
  if (mode[0] == 'w' || mode[0] == 'W')
    logStatus("Writing file: %s", path.c_str());
  else
    logStatus("Reading file: %s", path.c_str());
  errno = reason;  // the caller reports why the file could not be opened
  return f;
}

std::unique_ptr<AtomicFile> openLoggedAtomic(const std::string& path) {
  std::unique_ptr<AtomicFile> f;
  try {
    f = std::make_unique<AtomicFile>(path);
  } catch (...) {
    logError("Failed to open file: %s", path.c_str());
    return nullptr;
  }
  const int reason = errno;
  logStatus("Writing file: %s", path.c_str());
  errno = reason;  // the caller reports why the file could not be made
  // An AtomicFile whose stream did not open yields nullptr.
  if (!f->stream()) return nullptr;
  return f;
}

Load::~Load() {
  if (file) fclose(file);
}

// path is both in and out: when the name as given fails, ".ttr" is added and stays in path even if
// that open fails too.
bool Load::open(std::string& path) {
  if (file) fclose(file);
  file = openLogged(path, "rb");
  if (!file) {
    path += ".ttr";
    file = openLogged(path, "rb");
  }
  state = file ? ReadOk : ReadError;
  lineOpen = endSeen = cutShort = false;
  return state != ReadError;
}

// The stream becomes this Load's to close, in the destructor or at the next open or attach; a null
// stream gives ReadError.
bool Load::attach(FILE* stream) {
  if (file) fclose(file);
  file = stream;
  state = file ? ReadOk : ReadError;
  lineOpen = endSeen = cutShort = false;
  return state != ReadError;
}

bool Load::nextLine() {
  return readLine(false);
}

bool Load::nextLineOrEnd() {
  return readLine(true);
}

bool Load::readLine(bool endAllowed) {
  // A pushed-back line is replayed from the history rather than read again; current is its depth,
  // 0 being the newest line.
  if (pushed > 0) {
    --pushed;
    current = pushed;
  } else {
    newest = (newest + kHistory - 1) % kHistory;
    char* fresh = line(0);
    fresh[0] = '\0';
    current = 0;
    // A last line without "\n" is still a line; the end comes with the next read.
    if (!file || !fgets(fresh, kReadLimit, file)) {
      fresh[0] = '\0';
      // Only the first end decides cutShort: a missing final newline, or an end where a line was
      // required, marks it, so a file whose last line lacks "\n" counts as cut short even through
      // nextLineOrEnd.
      if (!endSeen && state != ReadError) cutShort = lineOpen || !endAllowed;
      endSeen = true;
      if (state != ReadError) state = ReadEnd;
    } else {
      const size_t n = strlen(fresh);
      lineOpen = n > 0 && fresh[n - 1] != '\n';
    }
  }
  // Only a state ordered above ReadEnd holds a line to split; it is tokenized and the state reset
  // to ReadOk.
  if (state > ReadEnd) {
    split(line(current));
    state = ReadOk;
  }
  return state > ReadEnd;
}

bool Load::pushBack() {
  if (state < ReadEnd) return false;
  if (pushed < kHistory - 1) ++pushed;  // deeper push-back never happens; refuse it
  state = ReadOk;
  return true;
}

void Load::split(const char* line) {
  tokens = 0;
  const char* p = line;
  auto isWhite = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
  };
  while (tokens < kMaxTokens) {
    while (*p && isWhite(*p)) ++p;
    if (!*p) break;
    const char* start = p;
    while (*p && !isWhite(*p)) ++p;
    size_t len = size_t(p - start);
    // Only a quote at a token's own start or end goes, so "My Stage" splits into My and Stage";
    // readString takes such values whole.
    if (len > 0 && start[0] == '"') {
      ++start;
      --len;
      if (len > 0 && start[len - 1] == '"') --len;
    }
    if (len >= kBufSize) len = kBufSize - 1;
    memcpy(tokenBuf[tokens], start, len);
    tokenBuf[tokens][len] = '\0';
    ++tokens;
  }
}

bool Load::isKey(const char* keyword) {
  if (state == ReadError) return false;
  bool match = tokens > 0 && strcmp(tokenBuf[0], keyword) == 0;
  // A mismatch is not an error: the caller may test the same line against another keyword.
  state = match ? ReadOk : ReadMismatch;
  return match;
}

bool Load::stringAt(int i, std::string& out) {
  if (state == ReadError) return false;
  // An index past the tokens sets ReadError, after which each accessor returns false at once.
  if (i < 0 || i >= tokens) {
    state = ReadError;
    return false;
  }
  out = tokenBuf[i];
  state = ReadOk;
  return true;
}

bool Load::intAt(int i, int& out) {
  if (state == ReadError) return false;
  if (i < 0 || i >= tokens) {
    state = ReadError;
    return false;
  }
  // As "%d" reads, but a number beyond int is held at its limit instead of overflowing.
  char* end = nullptr;
  errno = 0;
  long long v = strtoll(tokenBuf[i], &end, 10);
  // Trailing letters stop the number, so "12cm" gives 12; a token with no digits leaves out
  // unchanged and still returns true.
  if (end != tokenBuf[i]) {
    if (v > INT_MAX || v < INT_MIN || errno == ERANGE) {
      // "3000000000" is held at 2147483647, with a warning.
      int held = v > 0 ? INT_MAX : INT_MIN;
      logWarning("Number %s is out of range; %d is used", tokenBuf[i], held);
      v = held;
    }
    out = int(v);
  }
  state = ReadOk;
  return true;
}

bool Load::doubleAt(int i, double& out) {
  if (state == ReadError) return false;
  if (i < 0 || i >= tokens) {
    state = ReadError;
    return false;
  }
  double v = 0;
  if (sscanf(tokenBuf[i], "%lf", &v) == 1) {
    // Kept finite and small enough that "%lf" writes it back on a line the reader takes.
    double held = std::isnan(v) ? 0.0 : std::clamp(v, -kMaxMagnitude, kMaxMagnitude);
    if (held != v || std::isnan(v))
      logWarning("Number %s is out of range; %lf is used", tokenBuf[i], held);
    out = held;
  }
  state = ReadOk;
  return true;
}

}  // namespace lmv

namespace lmv {

bool readInt(Load& in, int& out) {
  return in.nextLine() && in.intAt(0, out);
}
bool readDouble(Load& in, double& out) {
  return in.nextLine() && in.doubleAt(0, out);
}
bool readString(Load& in, std::string& out) {
  if (!in.nextLine()) return false;
  // A quoted value is taken whole, blanks included, up to the last quote of the line: the
  // writer puts one string on a line and does not escape quotes inside it.
  const char* line = in.currentLine();
  while (*line == ' ' || *line == '\t') ++line;
  // A quoted line runs to its last quote, so "My Stage" gives My Stage with its blank, where
  // tokens would give My.
  const char* close = *line == '"' ? strrchr(line + 1, '"') : nullptr;
  if (close && in.tokenCount() > 0) {
    out.assign(line + 1, size_t(close - line - 1));
    in.state = ReadOk;
  } else if (!in.stringAt(0, out)) {
    return false;
  }
  // Over-long text keeps its first kMaxStringLength characters; the warning quotes its first 40.
  if (out.size() > kMaxStringLength) {
    logWarning("Text \"%.40s...\" is too long; its first %d characters are kept", out.c_str(),
               int(kMaxStringLength));
    out.resize(kMaxStringLength);
  }
  return true;
}
std::string fitText(const std::string& text) {
  if (text.size() <= kMaxStringLength) return text;
  logWarning("Text \"%.40s...\" is too long; its first %d characters are written", text.c_str(),
             int(kMaxStringLength));
  return text.substr(0, kMaxStringLength);
}

double fitNumber(double v) {
  const double held = std::isnan(v) ? 0.0 : std::clamp(v, -kMaxMagnitude, kMaxMagnitude);
  if (held != v || std::isnan(v)) logWarning("Number %g is out of range; %lf is written", v, held);
  return held;
}

bool writeReadableLines(FILE* out, const std::string& text, int* badLine) {
  size_t at = 0;
  int number = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    ++number;
    size_t start = at;
    // An over-long line loses only as many leading spaces as needed; if still too long without
    // any, its 1-based number goes to badLine and writing stops, earlier lines already written.
    if (end - start > kMaxLineLength) {
      start = text.find_first_not_of(' ', at);
      if (start > end) start = end;
      if (end - start > kMaxLineLength) {
        if (badLine) *badLine = number;
        return false;
      }
      // Only as much indentation as needed goes, so the line keeps its place by eye.
      start = end - kMaxLineLength;
    }
    if (fwrite(text.data() + start, 1, end - start, out) != end - start) return false;
    // A newline is written only where the text had one, so a trailing newline adds no empty line.
    if (end < text.size() && fputc('\n', out) == EOF) return false;
    at = end + 1;
  }
  return true;
}

void skipValueLine(Load& in) {
  // The line is consumed whatever it holds; an end or error stays in the Load's state.
  in.nextLine();
}

}  // namespace lmv
