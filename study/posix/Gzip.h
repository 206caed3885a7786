#ifndef QUORVANE_STUDY_POSIX_GZIP_H_
#define QUORVANE_STUDY_POSIX_GZIP_H_

#include <zlib.h>

#include <cstddef>
#include <string>
#include <vector>

#include "posix/Status.h"

namespace study {

// The gzip format, by zlib: what `gzip` writes and reads, and what pandas
// and R read as a ".csv.gz". A file is known for gzip by its first two
// bytes, never by its name.

// Whether `start`, the first bytes of a file, begins as gzip does.
// REQUIRES: `start` holds two bytes, or all the file has.
bool StartsAsGzip(const std::string& start);

// Compresses text given in pieces into one gzip stream. Owns zlib's state;
// not copyable.
class GzipWriter {
 public:
  GzipWriter();
  GzipWriter(const GzipWriter&) = delete;
  GzipWriter& operator=(const GzipWriter&) = delete;
  ~GzipWriter();

  // Appends to `*out` the compressed form of `text`, as far as zlib has
  // made it. False only when zlib fails (out of memory).
  bool Add(const std::string& text, std::string* out);
  // Appends the rest of the stream and its trailer; nothing may be added
  // after. REQUIRES: not ended yet.
  bool End(std::string* out);

 private:
  bool Deflate(const char* text, std::size_t size, int flush, std::string* out);

  z_stream stream_{};
  bool ready_ = false;       // whether zlib's state was set up
  std::vector<char> chunk_;  // what deflate writes into, before it is appended
};

// Decompresses one gzip file given in pieces, members one after another
// as `cat a.gz b.gz` makes them, a bounded piece at a time, so that a small
// input that expands enormously costs no more memory than one piece. Owns
// zlib's state; not copyable.
class GzipReader {
 public:
  // The most one call of Take appends.
  static constexpr std::size_t kPiece = 1 << 16;

  GzipReader();
  GzipReader(const GzipReader&) = delete;
  GzipReader& operator=(const GzipReader&) = delete;
  ~GzipReader();

  // Holds `input`, the next bytes of the file, for Take.
  void Give(const std::string& input);
  // Appends to `*out` at most kPiece bytes decompressed from what was
  // given. Bad input, its message one phrase, for bytes that are not gzip's;
  // failed when zlib could not start.
  Status Take(std::string* out);
  // Whether Take has more to append from what was given.
  bool Holds() const { return !input_.empty() || full_; }
  // Whether the input given so far ends with a whole member.
  bool Whole() const { return whole_; }

 private:
  z_stream stream_{};
  bool ready_ = false;  // whether zlib's state was set up
  std::string input_;   // given and not yet decompressed
  bool full_ = false;   // the last Take filled its piece, so zlib may hold more
  bool whole_ = true;   // no member begun and not ended
};

}  // namespace study

#endif  // QUORVANE_STUDY_POSIX_GZIP_H_
