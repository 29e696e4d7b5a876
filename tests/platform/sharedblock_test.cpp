// The POSIX shared block and its robust mutex, with names that carry the test's pid.
#include "platform/sharedblock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

using namespace lmv;

namespace {

class SharedBlockTest : public ::testing::Test {
 protected:
  SharedBlockTest()
      : names(SharedBlockNames::withSuffix("_t" + std::to_string(getpid()) + "_" +
                                           std::to_string(serial++))) {
    unlinkSharedBlock(names);
  }
  ~SharedBlockTest() override { unlinkSharedBlock(names); }
  SharedBlockNames names;
  static inline int serial = 0;
};

TEST_F(SharedBlockTest, ReaderCreatesTheMinimumBlockAndSeesTheWriter) {
  std::string error;
  auto reader = PosixSharedBlock::open(names, &error);
  ASSERT_TRUE(reader) << error;
  EXPECT_EQ(reader->view().size(), 8113u);
  EXPECT_EQ(reader->view()[0], 0);
  auto writer = SharedBlockWriter::open(names, 100, &error);
  ASSERT_TRUE(writer) << error;
  EXPECT_EQ(writer->bytes().size(), 8113u);  // never shrunk
  writer->bytes()[4008] = 42;
  EXPECT_EQ(reader->view()[4008], 42);
}

TEST_F(SharedBlockTest, ABlockTheWriterMadeLargerIsMappedWhole) {
  std::string error;
  auto writer = SharedBlockWriter::open(names, 20000, &error);
  ASSERT_TRUE(writer) << error;
  writer->bytes()[0] = 12;  // U = 12 wants 17 + 4000 + 6144
  auto reader = PosixSharedBlock::open(names, &error);
  ASSERT_TRUE(reader) << error;
  EXPECT_EQ(reader->view().size(), 20000u);
}

TEST_F(SharedBlockTest, TheReaderSizesTheBlockByItsHeader) {
  std::string error;
  auto writer = SharedBlockWriter::open(names, 8, &error);
  ASSERT_TRUE(writer) << error;
  writer->bytes()[0] = 12;
  auto reader = PosixSharedBlock::open(names, &error);
  ASSERT_TRUE(reader) << error;
  EXPECT_EQ(reader->view().size(), size_t(17 + 4000 + 512 * 12));
}

TEST_F(SharedBlockTest, TheMutexIsTriedNeverWaitedFor) {
  std::string error;
  auto reader = PosixSharedBlock::open(names, &error);
  auto writer = SharedBlockWriter::open(names, 8113, &error);
  ASSERT_TRUE(reader && writer) << error;
  ASSERT_EQ(writer->mutex().lock(1000), LockResult::taken);
  std::thread other([&] {
    // A robust mutex belongs to its thread: another thread finds it held.
    EXPECT_EQ(reader->tryLock(), LockResult::busy);
  });
  other.join();
  writer->mutex().unlock();
  EXPECT_EQ(reader->tryLock(), LockResult::taken);
  reader->unlock();
}

TEST_F(SharedBlockTest, AWriterKilledHoldingTheMutexLeavesItUsable) {
  std::string error;
  auto reader = PosixSharedBlock::open(names, &error);
  ASSERT_TRUE(reader) << error;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto w = SharedBlockWriter::open(names, 8113, nullptr);
    if (w && w->mutex().lock(1000) == LockResult::taken) {
      char c = 1;
      if (write(ready[1], &c, 1) != 1) _exit(2);
      pause();
    }
    _exit(1);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_EQ(reader->tryLock(), LockResult::busy);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(reader->tryLock(), LockResult::taken);
  reader->unlock();
  EXPECT_EQ(reader->tryLock(), LockResult::taken);  // consistent again, not just once
  reader->unlock();
}

TEST_F(SharedBlockTest, NamesThatCannotBeCreatedAreErrors) {
  SharedBlockNames bad;
  bad.block = "/no/such/dir";
  bad.mutex = "/no/such/mutex";
  std::string error;
  EXPECT_FALSE(PosixSharedBlock::open(bad, &error));
  EXPECT_NE(error.find("/no/such/dir"), std::string::npos);
  error.clear();
  EXPECT_FALSE(SharedBlockWriter::open(bad, 100, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
