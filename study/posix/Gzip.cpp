#include "posix/Gzip.h"

namespace study {

namespace {

// zlib's window bits for a gzip stream alone, neither raw nor zlib's own.
constexpr int kGzipWindow = 15 + 16;
// zlib's fastest level: a per-run file becomes about 8 times smaller, and
// writing it costs at most a tenth more than writing it plain even where
// writing is all a command does (bench/gzip_cost.sh).
constexpr int kLevel = 1;
// What one call of deflate writes at most.
constexpr std::size_t kOutChunk = 1 << 16;

Bytef* Bytes(char* text) { return reinterpret_cast<Bytef*>(text); }

}  // namespace

bool StartsAsGzip(const std::string& start) {
  return start.size() >= 2 && start[0] == '\x1f' && start[1] == '\x8b';
}

GzipWriter::GzipWriter()
    : ready_(deflateInit2(&stream_, kLevel, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY) ==
             Z_OK),
      chunk_(kOutChunk) {}

GzipWriter::~GzipWriter() {
  if (ready_) {
    deflateEnd(&stream_);
  }
}

bool GzipWriter::Add(const std::string& text, std::string* out) {
  return Deflate(text.data(), text.size(), Z_NO_FLUSH, out);
}

bool GzipWriter::End(std::string* out) { return Deflate(nullptr, 0, Z_FINISH, out); }

// zlib reads `text` and never writes it, though its interface is not const.
bool GzipWriter::Deflate(const char* text, std::size_t size, int flush, std::string* out) {
  if (!ready_) {
    return false;
  }
  stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text));
  stream_.avail_in = static_cast<uInt>(size);
  int status = Z_OK;
  do {
    stream_.next_out = Bytes(chunk_.data());
    stream_.avail_out = static_cast<uInt>(chunk_.size());
    status = deflate(&stream_, flush);
    if (status == Z_STREAM_ERROR) {
      return false;
    }
    out->append(chunk_.data(), chunk_.size() - stream_.avail_out);
  } while (stream_.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
  return true;
}

GzipReader::GzipReader() : ready_(inflateInit2(&stream_, kGzipWindow) == Z_OK) {}

GzipReader::~GzipReader() {
  if (ready_) {
    inflateEnd(&stream_);
  }
}

void GzipReader::Give(const std::string& input) { input_ += input; }

Status GzipReader::Take(std::string* out) {
  if (!ready_) {
    return Status::Failed("zlib could not start decompressing");
  }
  const std::size_t before = out->size();
  out->resize(before + kPiece);
  stream_.next_in = Bytes(&input_[0]);
  stream_.avail_in = static_cast<uInt>(input_.size());
  stream_.next_out = Bytes(&(*out)[before]);
  stream_.avail_out = static_cast<uInt>(kPiece);
  Status taken = Status::Ok();
  while (stream_.avail_out > 0 && (stream_.avail_in > 0 || full_)) {
    full_ = false;
    if (stream_.avail_in > 0) {
      whole_ = false;
    }
    const int status = inflate(&stream_, Z_NO_FLUSH);
    if (status == Z_STREAM_END) {
      whole_ = true;
      inflateReset(&stream_);
    } else if (status == Z_BUF_ERROR) {
      break;
    } else if (status != Z_OK) {
      taken = Status::BadInput(std::string("the gzip stream is damaged: ") +
                               (stream_.msg != nullptr ? stream_.msg : "zlib failed"));
      break;
    }
  }
  full_ = taken.ok() && stream_.avail_out == 0;
  input_.erase(0, input_.size() - stream_.avail_in);
  out->resize(before + kPiece - stream_.avail_out);
  return taken;
}

}  // namespace study
