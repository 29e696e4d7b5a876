/*
 * Wraps libzip to read an archive from a file or from bytes in memory, and to build a new archive
 * in memory. Both openers pass the opened archive to checked, which refuses it when the entry
 * count or the summed declared sizes exceed the limits, and which records each entry's name by
 * index. find looks names up case-insensitively in that list, read streams one entry out while
 * holding the per-entry limit, and readNamed combines the two. buildZip writes entries into a
 * memory source that outlives closing, then copies the finished bytes out.
 */
#include "exchange/ziparchive.h"

#include <zip.h>

#include <cstring>

namespace lmv {

namespace {

// Gets libzip's message for a code through a temporary zip_error_t that is released before
// returning.
std::string zipErrorText(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  std::string text = zip_error_strerror(&e);
  zip_error_fini(&e);
  return text;
}

// Gives plain wording for the usual open failures; any other code falls back to libzip's own text.
std::string openErrorText(int code) {
  if (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS) return "not a zip archive";
  if (code == ZIP_ER_NOENT) return "no such file";
  if (code == ZIP_ER_OPEN || code == ZIP_ER_READ) return "cannot be read";
  return zipErrorText(code);
}

}  // namespace

ZipArchive::~ZipArchive() {
  if (za) zip_discard(za);
}

// The holder is built first, so every early return below discards za with it. A negative count is
// libzip's failure report and is refused like an oversized one.
std::unique_ptr<ZipArchive> ZipArchive::checked(zip* za, std::string& error, const ZipLimits& l) {
  std::unique_ptr<ZipArchive> a(new ZipArchive(za, l));
  zip_int64_t n = zip_get_num_entries(za, 0);
  if (n < 0 || n > l.maxEntries) {
    error = std::to_string(n) + " entries, more than " + std::to_string(l.maxEntries);
    return nullptr;
  }
  uint64_t total = 0;
  a->names_.reserve(size_t(n));
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0) {
      error = "entry " + std::to_string(i) + " is damaged";
      return nullptr;
    }
    // An entry without a name gets an empty string, so positions in names_ keep matching libzip's
    // indices.
    a->names_.push_back(st.valid & ZIP_STAT_NAME && st.name ? st.name : "");
    // An entry with no declared size adds nothing here; read still limits what it actually yields.
    if (st.valid & ZIP_STAT_SIZE) total += st.size;
    // The shift turns bytes into whole MB for the message, e.g. 536870912 becomes 512.
    if (total > l.maxTotalBytes) {
      error =
          "uncompressed size over " + std::to_string(l.maxTotalBytes >> 20) + " MB (a zip bomb?)";
      return nullptr;
    }
  }
  return a;
}

std::unique_ptr<ZipArchive> ZipArchive::openFile(const std::string& path, std::string& error,
                                                 const ZipLimits& limits) {
  int code = 0;
  zip* za = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!za) {
    error = openErrorText(code);
    return nullptr;
  }
  return checked(za, error, limits);  // a refused archive is discarded with its holder
}

std::unique_ptr<ZipArchive> ZipArchive::openBytes(const void* data, size_t size, std::string& error,
                                                  const ZipLimits& limits) {
  zip_error_t e;
  zip_error_init(&e);
  zip_source_t* src = zip_source_buffer_create(data, size, 0, &e);
  if (!src) {
    error = zip_error_strerror(&e);
    zip_error_fini(&e);
    return nullptr;
  }
  zip* za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &e);
  if (!za) {
    error = openErrorText(zip_error_code_zip(&e));
    zip_error_fini(&e);
    // A failed zip_open_from_source leaves the source with the caller, so it is freed here.
    zip_source_free(src);
    return nullptr;
  }
  zip_error_fini(&e);
  return checked(za, error, limits);
}

// Checking the lengths first makes strncasecmp over name.size() a full case-insensitive match; the
// first match wins.
int ZipArchive::find(const std::string& name) const {
  for (size_t i = 0; i < names_.size(); ++i)
    if (names_[i].size() == name.size() &&
        strncasecmp(names_[i].c_str(), name.c_str(), name.size()) == 0)
      return int(i);
  return -1;
}

bool ZipArchive::read(int index, std::string& out, std::string& error) const {
  out.clear();
  if (index < 0 || size_t(index) >= names_.size()) {
    error = "no such entry";
    return false;
  }
  zip_file_t* f = zip_fopen_index(za, zip_uint64_t(index), 0);
  if (!f) {
    error = names_[size_t(index)] + ": " + zip_strerror(za);
    return false;
  }
  // The declared size may lie: the limit holds for what actually comes out.
  char buf[65536];
  bool ok = true;
  for (;;) {
    zip_int64_t n = zip_fread(f, buf, sizeof buf);
    if (n < 0) {
      error = names_[size_t(index)] + ": " + zip_file_strerror(f);
      ok = false;
      break;
    }
    if (n == 0) break;
    if (out.size() + uint64_t(n) > limits.maxEntryBytes) {
      error = names_[size_t(index)] + ": uncompressed size over " +
              std::to_string(limits.maxEntryBytes >> 20) + " MB (a zip bomb?)";
      ok = false;
      break;
    }
    out.append(buf, size_t(n));
  }
  zip_fclose(f);
  // On any failure the output is emptied, so a caller never sees a partial entry.
  if (!ok) out.clear();
  return ok;
}

bool ZipArchive::readNamed(const std::string& name, std::string& out, std::string& error) const {
  int index = find(name);
  if (index < 0) {
    error = "no " + name + " in the archive";
    return false;
  }
  return read(index, out, error);
}

bool buildZip(const std::vector<std::pair<std::string, std::string>>& entries, std::string& out,
              std::string& error) {
  zip_error_t e;
  zip_error_init(&e);
  // An empty buffer source opened with ZIP_TRUNCATE starts a new, empty archive.
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &e);
  zip* za = src ? zip_open_from_source(src, ZIP_TRUNCATE, &e) : nullptr;
  if (!za) {
    error = zip_error_strerror(&e);
    zip_error_fini(&e);
    if (src) zip_source_free(src);
    return false;
  }
  zip_error_fini(&e);
  // Without this extra reference, zip_close would free src together with the archive.
  zip_source_keep(src);  // the archive's bytes stay in it after closing
  for (const auto& [name, bytes] : entries) {
    // With freep 0 the buffer only refers to the bytes, which are read at zip_close, so entries
    // must stay alive until then.
    zip_source_t* s = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
    // ZIP_FL_OVERWRITE lets a repeated name replace the earlier entry instead of failing.
    if (!s || zip_file_add(za, name.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
      error = name + ": " + zip_strerror(za);
      if (s) zip_source_free(s);
      zip_discard(za);
      zip_source_free(src);
      return false;
    }
  }
  if (zip_close(za) != 0) {
    error = zip_strerror(za);
    // A failed close leaves the archive open, so it is discarded; src is freed because of the kept
    // reference.
    zip_discard(za);
    zip_source_free(src);
    return false;
  }
  bool ok = false;
  zip_stat_t st;
  // The kept source now holds the finished archive; reopening it reads those bytes into out.
  if (zip_source_open(src) == 0) {
    if (zip_source_stat(src, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
      out.resize(size_t(st.size));
      ok = zip_source_read(src, out.data(), st.size) == zip_int64_t(st.size);
    }
    zip_source_close(src);
  }
  zip_source_free(src);
  if (!ok) {
    out.clear();
    error = "the archive could not be assembled";
  }
  return ok;
}

}  // namespace lmv
