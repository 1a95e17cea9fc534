/*
 * Runs the file access layer against a real file, covering which modes open, how openers share,
 * how positions move and what reads and writes return. Before each test the fixture writes a fresh
 * 1000-byte file in a temporary folder, and the test opens it through one helper with the mode it
 * needs. Failures are checked as return values: INVALID_HANDLE_VALUE, INVALID_SET_FILE_POINTER or
 * a count of 0. Handles are closed within a test because one left open still counts in the sharing
 * checks of the next open.
 */
#include "support/FileAccess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/TempDir.h"

namespace pellorin {
namespace {

using test::Bytes;
using test::TempDir;

class FileAccess : public ::testing::Test {
protected:
  void SetUp() override {
    path = dir / "file.bin";
    Bytes bytes(1000);
    // Each byte is its offset modulo 256, so a byte read back shows where it came from: offset 8
    // holds 8 and offset 997 holds 229.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
    test::WriteFile(path, bytes);
  }
  FileHandle Open(std::uint32_t mode, std::uint32_t flags = FILE_ATTRIBUTE_NORMAL) {
    return FileOpenRW(path.c_str(), mode, flags);
  }
  TempDir dir;
  std::string path;
};

TEST_F(FileAccess, MissingFileIsNotCreated) {
  std::string missing = dir / "missing.rpq";
  EXPECT_EQ(FileOpenRW(missing.c_str(), 0x42, FILE_FLAG_WRITE_THROUGH | FILE_ATTRIBUTE_NORMAL), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(test::FileExists(missing));
}

TEST_F(FileAccess, FoldersDoNotOpen) { EXPECT_EQ(FileOpenRW(dir.path().c_str(), 0x00, 0), INVALID_HANDLE_VALUE); }

TEST_F(FileAccess, InvalidModesAreRefused) {
  // The low two bits choose the access, where 3 is invalid, and bits 4 to 7 the sharing, where 5
  // and 15 are invalid. So 0x4E and 0x142 below both act as 0x42.
  for (std::uint32_t mode : {0x03u, 0x43u, 0x50u, 0x52u, 0xF2u}) EXPECT_EQ(Open(mode), INVALID_HANDLE_VALUE) << mode;
  for (std::uint32_t mode : {0x00u, 0x10u, 0x20u, 0x31u, 0x42u, 0x4Eu, 0x142u}) {  // bits 2-3 and above 7 ignored
    FileHandle h = Open(mode);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << mode;
    EXPECT_NE(h, 0);
    // Closed before the next mode is tried, since 0x00 and 0x10 share nothing and would make the
    // next open fail.
    FileCloseHandle(h);
  }
}

TEST_F(FileAccess, SharingModesAmongOpeners) {
  FileHandle shared = Open(0x42, FILE_FLAG_WRITE_THROUGH | FILE_ATTRIBUTE_NORMAL);
  ASSERT_NE(shared, INVALID_HANDLE_VALUE);
  FileHandle second = Open(0x42);
  EXPECT_NE(second, INVALID_HANDLE_VALUE);      // both let others read and write
  EXPECT_EQ(Open(0x00), INVALID_HANDLE_VALUE);  // an opener that shares nothing is refused
  FileCloseHandle(second);
  FileCloseHandle(shared);

  FileHandle exclusive = Open(0x10);  // same as 0x00: read, no sharing
  ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
  // Refusal works in both directions: this opener would share, but the handle already open does
  // not.
  EXPECT_EQ(Open(0x42), INVALID_HANDLE_VALUE);
  FileCloseHandle(exclusive);
  FileHandle again = Open(0x42);
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  FileCloseHandle(again);
}

TEST_F(FileAccess, AccessFollowsTheMode) {
  std::uint8_t byte = 1;
  // Access 0 reads, 1 writes and 2 does both. A transfer that the access does not cover returns 0.
  FileHandle readOnly = Open(0x40);
  EXPECT_EQ(FileWriteCount(readOnly, &byte, 1), 0u);
  EXPECT_EQ(FileReadCount(readOnly, &byte, 1), 1u);
  FileCloseHandle(readOnly);
  FileHandle writeOnly = Open(0x41);
  EXPECT_EQ(FileReadCount(writeOnly, &byte, 1), 0u);
  EXPECT_EQ(FileWriteCount(writeOnly, &byte, 1), 1u);
  FileCloseHandle(writeOnly);
}

TEST_F(FileAccess, ReadsSeeksAndLength) {
  FileHandle h = Open(0x42, FILE_FLAG_WRITE_THROUGH | FILE_ATTRIBUTE_NORMAL);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(FileSeekTo(h, 8, FILE_BEGIN), 8u);
  std::uint8_t buffer[16] = {};
  EXPECT_EQ(FileReadCount(h, buffer, 4), 4u);
  EXPECT_EQ(buffer[0], 8);
  EXPECT_EQ(FileTell(h), 12u);

  EXPECT_EQ(FileSeekTo(h, 100, FILE_BEGIN), 100u);
  // Taking the length must leave the position at 100, as the next line checks.
  EXPECT_EQ(FileLength(h), 1000u);
  EXPECT_EQ(FileTell(h), 100u);

  EXPECT_EQ(FileSeekTo(h, -4, FILE_END), 996u);
  EXPECT_EQ(FileReadCount(h, buffer, 16), 4u);  // reaches the end: the shorter count
  EXPECT_EQ(FileReadCount(h, buffer, 16), 0u);  // at the end
  // The short read ended at 1000, so ten back is 990.
  EXPECT_EQ(FileSeekTo(h, -10, FILE_CURRENT), 990u);
  EXPECT_EQ(FileCloseHandle(h), 1);
}

TEST_F(FileAccess, PositionsNeverReachTwoGiB) {
  FileHandle h = Open(0x42);
  EXPECT_EQ(FileSeekTo(h, -1, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(FileSeekTo(h, 0x7FFFFFFF, FILE_BEGIN), 0x7FFFFFFFu);
  EXPECT_EQ(FileSeekTo(h, 1, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(FileTell(h), 0x7FFFFFFFu);  // a failed move leaves the position
  std::uint8_t byte = 0;
  EXPECT_EQ(FileWriteCount(h, &byte, 1), 0u);  // would carry the position to 2 GiB
  EXPECT_EQ(FileSeekTo(h, 0x7FFFFFFE, FILE_BEGIN), 0x7FFFFFFEu);
  std::uint8_t two[2] = {1, 2};
  // From 0x7FFFFFFE two bytes would end at 0x80000000, so only one is written and the file ends at
  // 0x7FFFFFFF.
  EXPECT_EQ(FileWriteCount(h, two, 2), 1u);  // cut short at the last valid position
  EXPECT_EQ(FileLength(h), 0x7FFFFFFFu);
  FileCloseHandle(h);
  // The layer's own writes stop short of this size, so it is set from outside. A length of 2 GiB
  // is no valid position and is reported as a failure.
  std::filesystem::resize_file(path, 0x80000000u);
  h = Open(0x42);
  EXPECT_EQ(FileLength(h), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(FileSeekTo(h, 0, FILE_END), INVALID_SET_FILE_POINTER);
  FileCloseHandle(h);
}

TEST_F(FileAccess, WritesReachTheFile) {
  FileHandle h = Open(0x42, FILE_FLAG_WRITE_THROUGH | FILE_ATTRIBUTE_NORMAL);
  const std::uint8_t data[3] = {0xAA, 0xBB, 0xCC};
  // Starts two bytes before the end: the write replaces 998 and 999 and adds 1000, making 1001
  // bytes.
  FileSeekTo(h, 998, FILE_BEGIN);
  EXPECT_EQ(FileWriteCount(h, data, 3), 3u);
  EXPECT_EQ(FileLength(h), 1001u);
  FileCloseHandle(h);
  Bytes after = test::ReadFile(path);
  ASSERT_EQ(after.size(), 1001u);
  EXPECT_EQ(after[997], 997 % 256);
  EXPECT_EQ(after[998], 0xAA);
  EXPECT_EQ(after[1000], 0xCC);
}

TEST_F(FileAccess, BadHandlesFailQuietly) {
  std::uint8_t byte = 0;
  for (FileHandle bad : {FileHandle{0}, INVALID_HANDLE_VALUE}) {
    EXPECT_EQ(FileReadCount(bad, &byte, 1), 0u);
    EXPECT_EQ(FileWriteCount(bad, &byte, 1), 0u);
    EXPECT_EQ(FileSeekTo(bad, 0, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(FileLength(bad), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(FileCloseHandle(bad), 0);
  }
}

}  // namespace
}  // namespace pellorin
