#pragma once
// Zip archives of the exchange formats (GDTF, MVR) through libzip: reading with limits, so that
// a hostile archive (a zip bomb, millions of entries) is refused instead of filling memory,
// and building one in memory for writing. Errors are results with a reason, never exceptions.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct zip;

namespace lmv {

struct ZipLimits {
  int64_t maxEntries = 20000;
  uint64_t maxEntryBytes = 64u << 20;  // one entry read into memory
  uint64_t maxTotalBytes = 1u << 30;   // all entries together, as declared
};

class ZipArchive {
 public:
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // Null with the reason in error ("not a zip archive", "N entries, more than ...").
  static std::unique_ptr<ZipArchive> openFile(const std::string& path, std::string& error,
                                              const ZipLimits& limits = {});
  // The bytes must outlive the archive.
  static std::unique_ptr<ZipArchive> openBytes(const void* data, size_t size, std::string& error,
                                               const ZipLimits& limits = {});

  const std::vector<std::string>& names() const { return names_; }
  // Index of the entry named name (without case, as archives from other systems vary); -1.
  int find(const std::string& name) const;
  // The whole entry; false with the reason when it cannot be read or is over the limit.
  bool read(int index, std::string& out, std::string& error) const;
  // The entry named name; false with "no <name> in the archive" or the reading's reason.
  bool readNamed(const std::string& name, std::string& out, std::string& error) const;

 private:
  ZipArchive(zip* archive, ZipLimits limits) : za(archive), limits(limits) {}
  static std::unique_ptr<ZipArchive> checked(zip* za, std::string& error, const ZipLimits& l);
  zip* za;
  ZipLimits limits;
  std::vector<std::string> names_;
};

// An archive built in memory: entries in order, stored deflated. False with the reason.
bool buildZip(const std::vector<std::pair<std::string, std::string>>& entries, std::string& out,
              std::string& error);

}  // namespace lmv
