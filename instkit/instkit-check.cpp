// instkit-check FUNCTION [$0] [$1]: runs one installer check from a shell script, the way the
// installer calls it, and prints the answer left in $0.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/cmdline.h"
#include "buildinfo.h"
#include "instkit.h"
#include "platform/paths.h"

namespace {

// The installer's long-string build: room for any path a script passes.
constexpr int kStringSize = 8192;
constexpr int kVariables = 25;

// The usage text with the list of checks, for --help (standard output) and errors.
std::string usageText() {
  std::string text =
      "usage: instkit-check FUNCTION [$0] [$1]\n"
      "       instkit-check --help | --version\n"
      "Runs one check of libinstkit.so (beside this program) the way the installer calls it,\n"
      "with $0 and $1 as its variables, and prints the answer it leaves in $0.\n"
      "functions:";
  for (const char* name : kInstkitFunctions) text += std::string(" ") + name;
  return text + "\n";
}

int usage() {
  fputs(usageText().c_str(), stderr);
  return 2;
}

bool known(const char* name) {
  for (const char* f : kInstkitFunctions)
    if (strcmp(f, name) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (int rc = lmv::answerHelpOrVersion(argc, argv, "instkit-check", usageText().c_str(),
                                        LMV_VERSION_TEXT);
      rc >= 0)
    return rc;
  if (argc >= 2 && argv[1][0] == '-') return lmv::unknownOption("instkit-check", argv[1]);
  // Only the ten checks may be looked up: any other symbol would be called with the wrong
  // signature.
  if (argc < 2 || argc > 4 || !known(argv[1])) return usage();
  std::vector<char> variables(size_t(kStringSize) * kVariables, '\0');
  for (int i = 2; i < argc; ++i) {
    size_t len = strlen(argv[i]);
    if (len >= size_t(kStringSize)) {
      fprintf(stderr, "instkit-check: argument %d is longer than %d characters\n", i - 1,
              kStringSize - 1);
      return 2;
    }
    memcpy(variables.data() + size_t(i - 2) * kStringSize, argv[i], len);
  }

  std::string library = lmv::programFolder() + "libinstkit.so";
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    fprintf(stderr, "instkit-check: cannot load %s: %s\n", library.c_str(), dlerror());
    return 1;
  }
  auto check = reinterpret_cast<InstkitFunction>(dlsym(handle, argv[1]));
  if (!check) {
    fprintf(stderr, "instkit-check: %s has no %s\n", library.c_str(), argv[1]);
    dlclose(handle);
    return 1;
  }
  check(nullptr, kStringSize, variables.data(), nullptr);
  printf("%.*s\n", int(strnlen(variables.data(), kStringSize)), variables.data());
  dlclose(handle);
  return 0;
}
