#pragma once
// The theatre-file reader: a line-oriented, keyword-driven tokenizer with a short line
// history for push-back. Fixed buffers, nothing allocated per line; problems show in the
// state (ReadError is never left), never as exceptions.
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>

namespace lmv {

class AtomicFile;

enum ReadState : int { ReadError = -1, ReadEnd = 0, ReadMismatch = 1, ReadOk = 2 };

// Opens with a C mode string and logs "Writing file: %s" or "Reading file: %s".
FILE* openLogged(const std::string& path, const char* mode);
// The same for a whole-file write that only replaces the target when committed.
std::unique_ptr<AtomicFile> openLoggedAtomic(const std::string& path);

class Load {
 public:
  static constexpr int kHistory = 10;
  static constexpr int kMaxTokens = 50;
  static constexpr int kBufSize = 100;
  // fgets limit: at most 98 characters of a physical line per read, the "\n" included.
  static constexpr int kReadLimit = 99;

  Load() = default;
  ~Load();
  Load(const Load&) = delete;
  Load& operator=(const Load&) = delete;

  // Opens path for reading; on failure tries path + ".ttr", leaving that in path.
  bool open(std::string& path);
  // Reads from an already open stream (taken over, closed by the reader).
  bool attach(FILE* stream);

  // The next line, where the file must go on: a value line or the type line of a section.
  bool nextLine();
  // The next line, where the file may end: the next member of a section, or the top level.
  bool nextLineOrEnd();
  bool pushBack();
  bool isKey(const char* keyword);
  bool stringAt(int i, std::string& out);
  bool intAt(int i, int& out);
  bool doubleAt(int i, double& out);

  int state = ReadMismatch;
  int tokenCount() const { return tokens; }
  const char* token(int i) const { return i >= 0 && i < tokens ? tokenBuf[i] : ""; }
  // The physical line in use (after push-back, the line given back).
  const char* currentLine() const { return line(current); }
  // The file ended where a line was due, or inside its last line: as a file cut short does.
  bool endedInside() const { return cutShort; }

 private:
  bool readLine(bool endAllowed);
  void split(const char* line);
  // The line `back` reads before the newest (0: the newest).
  char* line(int back) { return history[(newest + back) % kHistory]; }
  const char* line(int back) const { return history[(newest + back) % kHistory]; }

  FILE* file = nullptr;
  int tokens = 0;
  int pushed = 0;
  int current = 0;
  bool lineOpen = false;  // the last line read had no line end yet
  bool endSeen = false;
  bool cutShort = false;
  // A ring: a new line takes the slot of the oldest, nothing is moved.
  int newest = 0;
  char history[kHistory][kBufSize] = {};
  char tokenBuf[kMaxTokens][kBufSize] = {};
};

}  // namespace lmv

namespace lmv {

// The section pattern every persisted class follows: the type line (unless typeWord is
// null), then key lines matched in the given order, each handled by onKey(index); the first
// unknown line ends the section and is given back to the enclosing one.
template <class OnKey>
void readSection(Load& in, const char* typeWord, std::initializer_list<const char*> keys,
                 OnKey&& onKey) {
  if (typeWord) {
    if (in.nextLine()) in.isKey(typeWord);
  }
  while (in.state == ReadOk) {
    if (!in.nextLineOrEnd()) break;
    int index = 0;
    bool matched = false;
    for (const char* key : keys) {
      if (in.isKey(key)) {
        matched = true;
        break;
      }
      ++index;
    }
    if (!matched) {
      in.state = ReadMismatch;
      break;
    }
    onKey(index);
  }
  if (in.state > ReadEnd) in.pushBack();
}

// Reals read from a file are held within this magnitude (non-finite ones become 0, with a
// warning), so that "%lf" writes every number back in at most 17 characters.
constexpr double kMaxMagnitude = 1e8;
// Longest text value kept: written between quotes it still fits on a line the reader takes.
constexpr size_t kMaxStringLength = 95;
// Longest line (without its "\n") that the reader takes whole.
constexpr size_t kMaxLineLength = Load::kReadLimit - 2;

// Scalar members: the value line after a key line. A string that opens with a quote runs to
// the last quote of the line, blanks included; other strings are the first word of the line.
bool readInt(Load& in, int& out);
bool readDouble(Load& in, double& out);
bool readString(Load& in, std::string& out);
// The text as it can be written: cut to kMaxStringLength, with a warning, when longer.
std::string fitText(const std::string& text);
// A real as it can be written: held within kMaxMagnitude (0 for no number), with a warning,
// as the reader would hold it; so no number keeps a file from being saved.
double fitNumber(double v);
// Copies a whole written file to out, taking indentation off any line too long for the reader
// (indentation means nothing to it). False, with the 1-based number of the first line that
// would still not fit in *badLine, when no such line can be written; out then holds only part.
bool writeReadableLines(FILE* out, const std::string& text, int* badLine);
// A retired member: its value line is skipped.
void skipValueLine(Load& in);

}  // namespace lmv
