#pragma once
// The machine-wide settings store: keys by path below the local-machine root, values by name,
// each a 32-bit integer or a string. Key paths and value names compare without case. Reads
// report a missing key or value and a value of the wrong type as results; writes report
// failure as false and a log line. Nothing here throws.
#include <cstdint>
#include <string>
#include <vector>

namespace lmv {

inline constexpr const char* kPositionsKey = "SOFTWARE\\Korvalis\\Lumivor\\Positions";
inline constexpr const char* kPreferencesKey = "SOFTWARE\\Korvalis\\Lumivor\\Preferences";
inline constexpr const char* kSettingsKey = "SOFTWARE\\Korvalis\\Lumivor\\Settings";
inline constexpr const char* kSimulatorKey = "SOFTWARE\\Korvalis\\Lumivor\\DMXSimulator";
inline constexpr const char* kWizardKey = "SOFTWARE\\Korvalis\\Preferences";

enum class SettingStatus { ok, missing, wrongType };  // missing: the key or the value is absent

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual bool keyExists(const std::string& key) const = 0;
  // `out` is untouched unless the result is ok.
  virtual SettingStatus readInt(const std::string& key, const std::string& name,
                                int32_t& out) const = 0;
  virtual SettingStatus readString(const std::string& key, const std::string& name,
                                   std::string& out) const = 0;
  // Names as stored, in the order they were first written; empty for a missing key.
  virtual std::vector<std::string> valueNames(const std::string& key) const = 0;
  // Writes create the key as needed. A value written under a name that differs only in case
  // from a stored one replaces it and keeps the stored spelling.
  virtual bool createKey(const std::string& key) = 0;
  virtual bool writeInt(const std::string& key, const std::string& name, int32_t value) = 0;
  virtual bool writeString(const std::string& key, const std::string& name,
                           const std::string& value) = 0;
  // True when the value is gone afterwards (also when it never existed).
  virtual bool deleteValue(const std::string& key, const std::string& name) = 0;
};

// One guarded group of reads: a value of the wrong type ends the group, so later reads leave
// their defaults, and error() holds the message the caller reports as an exception would be.
class SettingsGroup {
 public:
  SettingsGroup(const SettingsStore& store, std::string key);
  bool keyExists() const { return store.keyExists(key); }
  SettingsGroup& readInt(const std::string& name, int& value);
  SettingsGroup& readString(const std::string& name, std::string& value);
  bool failed() const { return !message.empty(); }
  const std::string& error() const { return message; }

 private:
  const SettingsStore& store;
  std::string key;
  std::string message;
};

// The model shared by both stores; MemorySettings is it alone, for tests.
class MemorySettings : public SettingsStore {
 public:
  struct Value {
    std::string name;
    bool isInt = false;
    int32_t number = 0;
    std::string text;
  };
  struct Key {
    std::string path;
    std::vector<Value> values;
  };

  bool keyExists(const std::string& key) const override;
  SettingStatus readInt(const std::string& key, const std::string& name,
                        int32_t& out) const override;
  SettingStatus readString(const std::string& key, const std::string& name,
                           std::string& out) const override;
  std::vector<std::string> valueNames(const std::string& key) const override;
  bool createKey(const std::string& key) override;
  bool writeInt(const std::string& key, const std::string& name, int32_t value) override;
  bool writeString(const std::string& key, const std::string& name,
                   const std::string& value) override;
  bool deleteValue(const std::string& key, const std::string& name) override;

  const std::vector<Key>& keys() const { return keyList; }

 protected:
  // Called before every read (force: before every write) and after every write; the file
  // store keeps the disk in step.
  virtual void refresh(bool force = false) const { (void)force; }
  virtual bool persist() { return true; }

  mutable std::vector<Key> keyList;

 private:
  const Value* find(const std::string& key, const std::string& name) const;
  Key* openKey(const std::string& key);  // creates it in memory
  bool write(const std::string& key, const Value& value);
};

// The store kept as a text file in the regedit export form ("REGEDIT4", key headers
// "[HKEY_LOCAL_MACHINE\...]", "Name"=dword:0000002a and "Name"="text" with \\ and \" escaped). It
// is read again whenever the file changed on disk, and every write reads, changes and replaces the
// file atomically, so two writers one after the other both keep their values. Lines it cannot
// read are skipped with one warning per reading; a missing file is an empty store. A file that
// is there but cannot be read (its mode, an I/O error) is never written: the values last read
// stay in use, writes fail, and one error names the file and the reason.
class FileSettings : public MemorySettings {
 public:
  explicit FileSettings(std::string path);
  const std::string& path() const { return filePath; }

  // The file text of a set of keys, and its reading (false when lines were skipped).
  static std::string serialize(const std::vector<Key>& keys);
  static bool parse(const std::string& text, std::vector<Key>& keys);

 protected:
  void refresh(bool force = false) const override;
  bool persist() override;

 private:
  std::string filePath;
  mutable bool loaded = false;
  mutable int64_t loadedId[3] = {};
  mutable std::string unreadable;  // why the file that is there cannot be read; empty if it can
};

// $LMV_REGISTRY when set, else ${XDG_CONFIG_HOME:-$HOME/.config}/Korvalis/registry.reg.
std::string defaultSettingsPath();

}  // namespace lmv
