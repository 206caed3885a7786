#include "posix/Gzip.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "posix/Descriptors.h"
#include "posix/LineReader.h"

namespace study {
namespace {

// Made apart from the program, by Python's gzip.compress with mtime=0: the
// members of "seed,generation\n1,0\n" and of "2,0\n".
const std::string kFirstMember(
    "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\x2b\x4e\x4d\x4d\xd1\x49\x4f\xcd\x4b\x2d\x4a\x2c"
    "\xc9\xcc\xcf\xe3\x32\xd4\x31\xe0\x02\x00\x6e\x95\xbf\xa5\x14\x00\x00\x00",
    40);
const std::string kSecondMember(
    "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\x33\xd2\x31\xe0\x02\x00\x5f\x8f\xa2\x75\x04\x00"
    "\x00\x00",
    24);

// Every line LineReader reads from a file of `contents`, and how it ended.
struct ReadLines {
  std::vector<std::string> lines;
  LineReader::Result end;
  std::string fault;
  bool compressed;
};

ReadLines ReadAllLines(const std::string& contents) {
  const int fd = ScratchFile();
  EXPECT_TRUE(WriteAll(fd, contents));
  EXPECT_EQ(lseek(fd, 0, SEEK_SET), 0);
  LineReader reader(fd);
  ReadLines read;
  std::string line;
  while ((read.end = reader.Next(100, &line)) == LineReader::Result::kLine) {
    read.lines.push_back(line);
  }
  read.fault = reader.Fault();
  read.compressed = reader.Compressed();
  close(fd);
  return read;
}

TEST(GzipTest, AFileIsKnownByItsFirstTwoBytes) {
  EXPECT_TRUE(StartsAsGzip(kFirstMember));
  EXPECT_TRUE(StartsAsGzip("\x1f\x8b"));
  EXPECT_FALSE(StartsAsGzip("\x1f"));
  EXPECT_FALSE(StartsAsGzip("seed,generation\n"));
  EXPECT_FALSE(StartsAsGzip(""));
}

// Members one after another are one file, as `cat a.gz b.gz` makes it.
TEST(GzipTest, TheLineReaderReadsCompressedInputAsItsTextAndPlainInputAsItIs) {
  for (const std::string& contents :
       {kFirstMember + kSecondMember, std::string("seed,generation\n1,0\n2,0\n")}) {
    const ReadLines read = ReadAllLines(contents);
    EXPECT_EQ(read.lines, (std::vector<std::string>{"seed,generation", "1,0", "2,0"}));
    EXPECT_EQ(read.end, LineReader::Result::kEnd) << read.fault;
    EXPECT_EQ(read.compressed, StartsAsGzip(contents));
  }
  const ReadLines one_byte = ReadAllLines("\x1f");
  EXPECT_EQ(one_byte.end, LineReader::Result::kCut);
  EXPECT_FALSE(one_byte.compressed);
}

TEST(GzipTest, CompressedInputCutShortOrChangedIsDamaged) {
  std::string changed = kFirstMember;
  changed[changed.size() - 6] ^= 1;  // the CRC-32 of the text
  const struct {
    std::string contents;
    std::string fault;
  } cases[] = {
      {kFirstMember.substr(0, kFirstMember.size() - 3), "the gzip stream is cut short"},
      {kFirstMember + kSecondMember.substr(0, 12), "the gzip stream is cut short"},
      {changed, "the gzip stream is damaged: incorrect data check"},
      {kFirstMember + "x\n", "the gzip stream is damaged: incorrect header check"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    const ReadLines read = ReadAllLines(c.contents);
    EXPECT_EQ(read.end, LineReader::Result::kDamaged);
    EXPECT_EQ(read.fault, c.fault);
  }
}

// 16 MiB of text that compresses to some 70 KiB comes back a bounded piece
// at a time, so a small file cannot make the reader hold it all.
TEST(GzipTest, WhatTheWriterMakesInPiecesReadsBackABoundedPieceAtATime) {
  GzipWriter writer;
  std::string compressed;
  const std::string piece(1 << 20, '7');
  for (int i = 0; i < 16; ++i) {
    ASSERT_TRUE(writer.Add(piece, &compressed));
  }
  ASSERT_TRUE(writer.End(&compressed));
  EXPECT_TRUE(StartsAsGzip(compressed));
  EXPECT_LT(compressed.size(), std::size_t{1} << 17);
  GzipReader reader;
  reader.Give(compressed);
  std::size_t total = 0;
  std::string out;
  while (reader.Holds()) {
    out.clear();
    const Status taken = reader.Take(&out);
    ASSERT_TRUE(taken.ok()) << taken.Message();
    ASSERT_LE(out.size(), GzipReader::kPiece);
    ASSERT_EQ(out.find_first_not_of('7'), std::string::npos);
    total += out.size();
  }
  EXPECT_EQ(total, std::size_t{16} << 20);
  EXPECT_TRUE(reader.Whole());
}

// Text that hardly compresses, from a fixed linear congruential sequence:
// letters and ends of line, so it is a table's kind of text.
std::string Scrambled(std::size_t size) {
  std::string text(size, ' ');
  std::uint32_t state = 12345;
  for (char& c : text) {
    state = state * 1103515245U + 12345U;
    const std::uint32_t draw = (state >> 16) % 27;
    c = draw == 26 ? '\n' : static_cast<char>('a' + draw);
  }
  return text;
}

// One piece whose compressed form is many times what one call of deflate
// writes comes out whole: the writer goes on while zlib has more to give.
TEST(GzipTest, OnePieceWhoseCompressedFormPassesOneChunkComesBackWhole) {
  const std::string text = Scrambled(std::size_t{1} << 20);
  GzipWriter writer;
  std::string compressed;
  ASSERT_TRUE(writer.Add(text, &compressed));
  ASSERT_TRUE(writer.End(&compressed));
  EXPECT_GT(compressed.size(), std::size_t{4} << 16);
  GzipReader reader;
  reader.Give(compressed);
  std::string out;
  while (reader.Holds()) {
    const Status taken = reader.Take(&out);
    ASSERT_TRUE(taken.ok()) << taken.Message();
  }
  EXPECT_TRUE(reader.Whole());
  EXPECT_EQ(out.size(), text.size());
  EXPECT_TRUE(out == text);
}

// The writer compresses at zlib's fastest level, which the header's extra
// flags byte (XFL) records as 4; it writes no name and no time, and says
// Unix made it.
TEST(GzipTest, TheWriterCompressesAtTheFastestLevel) {
  GzipWriter writer;
  std::string compressed;
  ASSERT_TRUE(writer.Add("seed,generation\n1,0\n", &compressed));
  ASSERT_TRUE(writer.End(&compressed));
  ASSERT_GE(compressed.size(), 10U);
  EXPECT_EQ(compressed.substr(0, 10), std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x04\x03", 10));
}

}  // namespace
}  // namespace study
