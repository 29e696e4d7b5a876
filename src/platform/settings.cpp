/*
 * Implements the settings model twice: in memory, and as a regedit-form text file that holds the
 * same model. Every read first calls refresh(), then searches keyList, comparing names without
 * case. Every write calls refresh(true) through openKey or deleteValue, changes keyList, and then
 * persist() writes the whole list as text through AtomicFile. The file store compares the file's
 * stat identity with the one it last loaded, so it parses again only when another writer changed
 * the file. parse and serialize are inverses for any keys that openKey and write accept.
 */
#include "platform/settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/runlog.h"
#include "base/text.h"
#include "platform/files.h"

namespace lmv {

namespace {

// Every header is written under this root, and parse takes only headers under it (compared without
// case); values under any other root are skipped.
constexpr const char* kRoot = "HKEY_LOCAL_MACHINE\\";

// What tells a changed file from the one last read: a replacement is a new inode, and an
// edit in place changes the time or the size.
bool statFile(const std::string& path, int64_t (&id)[3]) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  // Modification time in nanoseconds, e.g. 5 s and 20 ns give 5000000020, so edits within one
  // second still differ.
  id[0] = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  id[1] = st.st_size;
  id[2] = int64_t(st.st_ino);
  return true;
}

// Only a backslash and a quote get a backslash before them, e.g. a"b becomes "a\"b", which unquote
// reads back exactly.
std::string quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + '"';
}

// Reads a quoted string at text[pos] (pos on the opening quote); pos ends after the closing one.
bool unquote(const std::string& text, size_t& pos, std::string& out) {
  if (pos >= text.size() || text[pos] != '"') return false;
  out.clear();
  for (size_t i = pos + 1; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      pos = i + 1;
      return true;
    }
    if (c == '\\') {
      if (++i >= text.size()) return false;
      c = text[i];
      if (c != '\\' && c != '"') return false;
    }
    out += c;
  }
  return false;
}

// A line reads "name"=dword:hex or "name"="text"; the name must be non-empty, and a string value
// must end the line, so trailing text makes the line unreadable.
bool parseValueLine(const std::string& line, MemorySettings::Value& v) {
  size_t pos = 0;
  if (!unquote(line, pos, v.name) || v.name.empty()) return false;
  if (pos >= line.size() || line[pos] != '=') return false;
  ++pos;
  if (line.compare(pos, 6, "dword:") == 0) {
    std::string digits = line.substr(pos + 6);
    // One to eight hex digits only, so the value always fits in 32 bits before the cast.
    if (digits.empty() || digits.size() > 8) return false;
    for (char c : digits)
      if (!isxdigit(static_cast<unsigned char>(c))) return false;
    v.isInt = true;
    // The bits are kept as they are: 0000002a gives 42, and ffffffff gives -1.
    v.number = static_cast<int32_t>(std::strtoul(digits.c_str(), nullptr, 16));
    return true;
  }
  v.isInt = false;
  return unquote(line, pos, v.text) && pos == line.size();
}

bool hasLineBreak(const std::string& s) {
  return s.find_first_of("\r\n") != std::string::npos;
}

}  // namespace

SettingsGroup::SettingsGroup(const SettingsStore& store, std::string key)
    : store(store), key(std::move(key)) {}

SettingsGroup& SettingsGroup::readInt(const std::string& name, int& value) {
  // Once a wrong type has set the message, the remaining reads of the group do nothing, so their
  // defaults stay.
  if (failed()) return *this;
  int32_t v;
  SettingStatus s = store.readInt(key, name, v);
  // A missing value leaves the default and does not end the group.
  if (s == SettingStatus::ok)
    value = v;
  else if (s == SettingStatus::wrongType)
    message = "Invalid data type for '" + name + "'";
  return *this;
}

SettingsGroup& SettingsGroup::readString(const std::string& name, std::string& value) {
  if (failed()) return *this;
  std::string v;
  SettingStatus s = store.readString(key, name, v);
  if (s == SettingStatus::ok)
    value = std::move(v);
  else if (s == SettingStatus::wrongType)
    message = "Invalid data type for '" + name + "'";
  return *this;
}

const MemorySettings::Value* MemorySettings::find(const std::string& key,
                                                  const std::string& name) const {
  refresh();
  // Stops at the first key whose path matches; openKey and parse merge equal paths, so there is
  // only one.
  for (const Key& k : keyList) {
    if (!equalsNoCase(k.path, key)) continue;
    for (const Value& v : k.values)
      if (equalsNoCase(v.name, name)) return &v;
    return nullptr;
  }
  return nullptr;
}

bool MemorySettings::keyExists(const std::string& key) const {
  refresh();
  for (const Key& k : keyList)
    if (equalsNoCase(k.path, key)) return true;
  return false;
}

SettingStatus MemorySettings::readInt(const std::string& key, const std::string& name,
                                      int32_t& out) const {
  const Value* v = find(key, name);
  if (!v) return SettingStatus::missing;
  if (!v->isInt) return SettingStatus::wrongType;
  out = v->number;
  return SettingStatus::ok;
}

SettingStatus MemorySettings::readString(const std::string& key, const std::string& name,
                                         std::string& out) const {
  const Value* v = find(key, name);
  if (!v) return SettingStatus::missing;
  if (v->isInt) return SettingStatus::wrongType;
  out = v->text;
  return SettingStatus::ok;
}

std::vector<std::string> MemorySettings::valueNames(const std::string& key) const {
  refresh();
  std::vector<std::string> names;
  for (const Key& k : keyList)
    if (equalsNoCase(k.path, key))
      for (const Value& v : k.values) names.push_back(v.name);
  return names;
}

MemorySettings::Key* MemorySettings::openKey(const std::string& key) {
  // Forced, so that another writer's change made within the same file-time tick is read before
  // this one is added and persisted.
  refresh(true);
  for (Key& k : keyList)
    if (equalsNoCase(k.path, key)) return &k;
  // A ']' would end the written header early, and a line break would split it, so such paths could
  // not be read back.
  if (key.empty() || hasLineBreak(key) || key.find(']') != std::string::npos) {
    logError("Invalid settings key %s", key.c_str());
    return nullptr;
  }
  keyList.push_back(Key{key, {}});
  return &keyList.back();
}

bool MemorySettings::createKey(const std::string& key) {
  size_t before = keyList.size();
  if (!openKey(key)) return false;
  // Only a key that was not there before makes the file be written.
  return keyList.size() == before || persist();
}

bool MemorySettings::write(const std::string& key, const Value& value) {
  // serialize writes each value on one line, so a line break in its name or text would not be read
  // back as the same value.
  if (value.name.empty() || hasLineBreak(value.name) || hasLineBreak(value.text)) {
    logError("Settings value %s cannot be stored", value.name.c_str());
    return false;
  }
  Key* k = openKey(key);
  if (!k) return false;
  for (Value& v : k->values) {
    if (equalsNoCase(v.name, value.name)) {
      // The stored spelling of the name survives the assignment, which would otherwise copy the
      // new spelling.
      std::string stored = std::move(v.name);
      v = value;
      v.name = std::move(stored);
      return persist();
    }
  }
  k->values.push_back(value);
  return persist();
}

bool MemorySettings::writeInt(const std::string& key, const std::string& name, int32_t value) {
  return write(key, Value{name, true, value, {}});
}

bool MemorySettings::writeString(const std::string& key, const std::string& name,
                                 const std::string& value) {
  return write(key, Value{name, false, 0, value});
}

bool MemorySettings::deleteValue(const std::string& key, const std::string& name) {
  // Nothing is persisted when no value matched; the result is then true, because the value is
  // absent.
  refresh(true);
  for (Key& k : keyList) {
    if (!equalsNoCase(k.path, key)) continue;
    for (auto it = k.values.begin(); it != k.values.end(); ++it) {
      if (equalsNoCase(it->name, name)) {
        k.values.erase(it);
        return persist();
      }
    }
  }
  return true;
}

FileSettings::FileSettings(std::string path) : filePath(std::move(path)) {}

std::string FileSettings::serialize(const std::vector<Key>& keys) {
  // Key "A" with value n = 42 gives the header [HKEY_LOCAL_MACHINE\A] and the line
  // "n"=dword:0000002a.
  std::string out = "REGEDIT4\n";
  for (const Key& k : keys) {
    out += "\n[";
    out += kRoot;
    out += k.path;
    out += "]\n";
    for (const Value& v : k.values) {
      out += quote(v.name);
      out += '=';
      out += v.isInt ? format("dword:%08x", static_cast<uint32_t>(v.number)) : quote(v.text);
      out += '\n';
    }
  }
  return out;
}

bool FileSettings::parse(const std::string& text, std::vector<Key>& keys) {
  keys.clear();
  bool clean = true;
  Key* current = nullptr;  // null before the first key and inside keys of other roots
  size_t start = 0;
  bool first = true;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // Trailing CR, spaces and tabs go, so files with CRLF line ends and padded lines parse the
    // same.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    // The first non-blank line may be one of the two regedit headers but does not have to be.
    if (first) {
      first = false;
      if (line == "REGEDIT4" || line == "Windows Registry Editor Version 5.00") continue;
    }
    if (line[0] == '[') {
      // Reset first, so the values after a header that is not accepted are skipped rather than put
      // under the previous key.
      current = nullptr;
      size_t rootLen = std::strlen(kRoot);
      if (line.back() == ']' && line.size() > rootLen + 2 &&
          equalsNoCase(line.substr(1, rootLen), kRoot)) {
        // With a 19-character root, "[HKEY_LOCAL_MACHINE\A\B]" has 24 characters, and substr(20,
        // 3) gives A\B; the size check keeps the path non-empty.
        std::string path = line.substr(1 + rootLen, line.size() - rootLen - 2);
        // A repeated header continues the key already read.
        for (Key& k : keys)
          if (equalsNoCase(k.path, path)) current = &k;
        if (!current) {
          keys.push_back(Key{path, {}});
          current = &keys.back();
        }
      } else {
        clean = false;
      }
      continue;
    }
    Value v;
    if (!current || !parseValueLine(line, v)) {
      clean = false;
      continue;
    }
    bool replaced = false;
    for (Value& old : current->values) {
      if (equalsNoCase(old.name, v.name)) {
        // A later line with the same name, in any case, replaces the whole value, including its
        // spelling.
        old = v;
        replaced = true;
      }
    }
    if (!replaced) current->values.push_back(std::move(v));
  }
  return clean;
}

void FileSettings::refresh(bool force) const {
  int64_t id[3];
  if (!statFile(filePath, id)) {
    // Gone (or never there): an empty store, but keep what this run wrote if the disk failed.
    if (loaded) keyList.clear();
    // Marks the store as not loaded, so the file is parsed in full once it appears again.
    loaded = false;
    unreadable.clear();
    return;
  }
  // File times are coarse: a writer always reads afresh so that it never drops another
  // writer's change made within the same tick.
  if (loaded && !force && std::equal(id, id + 3, loadedId)) return;
  FILE* f = std::fopen(filePath.c_str(), "rb");
  std::string text;
  int reason = f ? 0 : errno;
  if (f) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    // ferror does not always leave errno set, so EIO stands in as the reason.
    if (std::ferror(f)) reason = errno ? errno : EIO;
    std::fclose(f);
  }
  if (reason != 0) {
    // A file that is there but cannot be read is not ours to replace: what it holds would be
    // lost. The values last read stay in use and no write reaches the disk until it reads.
    if (unreadable.empty()) {
      unreadable = std::strerror(reason);
      logError("Could not read settings file %s: %s; it is kept and changes are not saved",
               filePath.c_str(), unreadable.c_str());
    }
    return;
  }
  unreadable.clear();
  loaded = true;
  std::copy(id, id + 3, loadedId);
  // Lines that were skipped are not kept, so the next persist writes the file without them.
  if (!parse(text, keyList))
    logWarning("Settings file %s: unreadable lines ignored", filePath.c_str());
}

bool FileSettings::persist() {
  // Refusing here keeps an unreadable file from being replaced by the older values in memory.
  if (!unreadable.empty()) return false;  // said once when the reading failed
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::path(filePath).parent_path();
  // Failure here is ignored; if the folder cannot be made, the write below fails and is reported.
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  AtomicFile out(filePath);
  std::string text = serialize(keyList);
  bool ok = out.stream() && std::fwrite(text.data(), 1, text.size(), out.stream()) == text.size();
  ok = ok && out.commit();
  if (!ok) {
    logError("Could not write settings file %s: %s", filePath.c_str(),
             std::strerror(errno ? errno : EIO));
    return false;
  }
  // Recording the identity of the file just written keeps the next read from parsing it again; if
  // stat fails, loaded is false and the next read reloads it.
  loaded = statFile(filePath, loadedId);
  return true;
}

std::string defaultSettingsPath() {
  // An empty variable counts as unset; without HOME the path is relative to the working directory.
  const char* reg = std::getenv("LMV_REGISTRY");
  if (reg && *reg) return reg;
  std::string base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg) {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : ".") + "/.config";
  }
  return base + "/Korvalis/registry.reg";
}

}  // namespace lmv
