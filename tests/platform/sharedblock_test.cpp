// The POSIX shared block and its robust mutex, with names that carry the test's pid.
#include "platform/sharedblock.h"

#include "../sharedobjects.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

using namespace lmv;

namespace {

class SharedBlockTest : public ::testing::Test {
 protected:
  static void resize(const std::string& name, off_t size) { test::resizeSharedObject(name, size); }
  static int byteAt(SharedBlock& b, int64_t offset) {
    uint8_t v = 0;
    return b.read(offset, {&v, 1}) ? v : -1;
  }
  test::SharedObjects objects{"t"};
  const SharedBlockNames& names = objects.names;
};

TEST_F(SharedBlockTest, ReaderCreatesTheMinimumBlockAndSeesTheWriter) {
  std::string error;
  auto reader = PosixSharedBlock::open(names, &error);
  ASSERT_TRUE(reader) << error;
  EXPECT_EQ(reader->size(), 8113);
  EXPECT_EQ(byteAt(*reader, 0), 0);
  auto writer = SharedBlockWriter::open(names, 100, &error);
  ASSERT_TRUE(writer) << error;
  EXPECT_EQ(writer->bytes().size(), 8113u);  // never shrunk
  writer->bytes()[4008] = 42;
  EXPECT_EQ(byteAt(*reader, 4008), 42);
}

TEST_F(SharedBlockTest, ABlockTheWriterMadeLargerIsMappedWhole) {
  std::string error;
  auto writer = SharedBlockWriter::open(names, 20000, &error);
  ASSERT_TRUE(writer) << error;
  writer->bytes()[0] = 12;  // U = 12 wants 17 + 4000 + 6144
  auto reader = PosixSharedBlock::open(names, &error);
  ASSERT_TRUE(reader) << error;
  EXPECT_EQ(reader->size(), 20000);
}

TEST_F(SharedBlockTest, TheReaderSizesTheBlockByItsHeader) {
  std::string error;
  auto writer = SharedBlockWriter::open(names, 8, &error);
  ASSERT_TRUE(writer) << error;
  writer->bytes()[0] = 12;
  auto reader = PosixSharedBlock::open(names, &error);
  ASSERT_TRUE(reader) << error;
  EXPECT_EQ(reader->size(), 17 + 4000 + 512 * 12);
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

// The writer owns the objects and may shrink them at any moment: the reader never faults.
TEST_F(SharedBlockTest, ObjectsShrunkUnderTheReaderAreNeverReadPastTheirEnd) {
  std::string error;
  auto writer = SharedBlockWriter::open(names, 20000, &error);
  auto reader = PosixSharedBlock::open(names, &error);
  ASSERT_TRUE(writer && reader) << error;
  writer->bytes()[7] = 9;
  for (off_t size : {4096, 8, 0}) {
    SCOPED_TRACE(size);
    resize(names.block, size);
    EXPECT_EQ(reader->size(), size);
    EXPECT_EQ(byteAt(*reader, 7), size >= 8 ? 9 : -1);
    EXPECT_EQ(byteAt(*reader, 4095), size >= 4096 ? 0 : -1);
    EXPECT_EQ(byteAt(*reader, 19999), -1);
  }
  // Grown again, beyond what the reader first found: all of it is read.
  resize(names.block, 30000);
  EXPECT_EQ(byteAt(*reader, 29999), 0);

  // The mutex object: too small to hold the mutex, then zero-filled (no ready word).
  for (off_t size : {0, 8}) {
    resize(names.mutex, size);
    EXPECT_EQ(reader->tryLock(), LockResult::busy);
    EXPECT_NE(reader->lockProblem().find(" is " + std::to_string(size) + " bytes; it needs 48"),
              std::string::npos)
        << reader->lockProblem();
  }
  resize(names.mutex, 48);
  EXPECT_EQ(reader->tryLock(), LockResult::busy);
  EXPECT_NE(reader->lockProblem().find("has no ready word"), std::string::npos);

  // Shrunk while the reader holds it: released without touching it.
  unlinkSharedBlock(names);
  auto fresh = PosixSharedBlock::open(names, &error);
  ASSERT_TRUE(fresh) << error;
  ASSERT_EQ(fresh->tryLock(), LockResult::taken);
  EXPECT_EQ(fresh->lockProblem(), "");
  resize(names.mutex, 0);
  fresh->unlock();
  EXPECT_EQ(fresh->tryLock(), LockResult::busy);
}

// Shrunk at any instant, also between the reader's size check and its access to the mutex.
// In a child process, so that a fault fails the test rather than ending it.
TEST_F(SharedBlockTest, AMutexObjectShrinkingAtAnyMomentNeverKillsTheReader) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto reader = PosixSharedBlock::open(names, nullptr);
    int fd = shm_open(names.mutex.c_str(), O_RDWR, 0);
    void* p = mmap(nullptr, 48, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (!reader || p == MAP_FAILED) _exit(3);
    std::atomic<bool> done{false};
    std::thread console([&] {
      // Gone, back, and set up again (a zero-filled mutex is a valid unlocked one).
      while (!done.load()) {
        if (ftruncate(fd, 0) != 0 || ftruncate(fd, 48) != 0) _exit(4);
        static_cast<std::atomic<uint32_t>*>(p)->store(kSharedMutexReady);
      }
    });
    int taken = 0;
    for (int i = 0; i < 2000000 && taken < 5000; ++i)
      if (reader->tryLock() == LockResult::taken) {
        ++taken;
        reader->unlock();
      }
    done = true;
    console.join();
    _exit(taken > 0 ? 0 : 5);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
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
