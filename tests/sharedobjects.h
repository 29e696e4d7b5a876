#pragma once
// The shared block's POSIX objects for tests: names of the test's own (pid and a serial number
// added), removed before and after, and the resize a misbehaving console would do to them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "platform/sharedblock.h"

namespace lmv::test {

struct SharedObjects {
  explicit SharedObjects(const std::string& tag)
      : names(SharedBlockNames::withSuffix("_" + tag + std::to_string(getpid()) + "_" +
                                           std::to_string(serial++))) {
    unlinkSharedBlock(names);
  }
  ~SharedObjects() { unlinkSharedBlock(names); }
  SharedObjects(const SharedObjects&) = delete;
  SharedObjects& operator=(const SharedObjects&) = delete;

  SharedBlockNames names;
  static inline int serial = 0;
};

// What another process may do to an object at any moment: resize it.
inline void resizeSharedObject(const std::string& name, off_t size) {
  int fd = shm_open(name.c_str(), O_RDWR, 0);
  ASSERT_GE(fd, 0) << name;
  EXPECT_EQ(ftruncate(fd, size), 0);
  close(fd);
}

}  // namespace lmv::test
