#include "GitCore/git/LooseObjectBackend.h"

#include "platform/FileDescriptor.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantry {

namespace {

// Deflate packs at most this many bytes into one, so a header claiming
// more than the file could inflate to is damage, refused before anything
// of that size is allocated.
constexpr std::uint64_t kMaximumInflation = 1032;
// "commit 18446744073709551615" and its NUL fit with room to spare.
constexpr std::size_t kMaximumHeaderSize = 64;
// Bytes read from the file at a time.
constexpr std::size_t kInputChunk = std::size_t(64) << 10;
// zlib counts in uInt: output is handed to it in pieces no larger.
constexpr std::size_t kOutputPiece = std::size_t(1) << 30;

constexpr std::string_view kBadHeader = "its header is not \"<type> <size>\"";
constexpr std::string_view kLonger = "it holds more data than its header says";
constexpr std::string_view kShorter = "it holds less data than its header says";

int failure(const std::string& message) {
  git_error_set_str(GIT_ERROR_ODB, message.c_str());
  return GIT_ERROR;
}

std::string hexOf(const git_oid& id) {
  std::array<char, GIT_OID_HEXSZ> hex{};
  git_oid_fmt(hex.data(), &id);
  return std::string(hex.data(), hex.size());
}

int damaged(const git_oid& id, std::string_view reason) {
  return failure("damaged loose object " + hexOf(id) + ": " + std::string(reason));
}

int notFound(const git_oid& id) {
  git_error_set_str(GIT_ERROR_ODB, ("no loose object " + hexOf(id)).c_str());
  return GIT_ENOTFOUND;
}

// libgit2 calls through C frames, which nothing may be thrown across.
template <class F>
int guarded(F&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    git_error_set_oom();
    return GIT_ERROR;
  }
}

using Descriptor = platform::FileDescriptor;

// The inflated bytes of one loose object file, taken in order. Each step
// of fill() consumes input or produces output, or stops with a problem, so
// no file, however damaged, makes it loop.
class InflatingReader {
 public:
  enum class Stop { filled, streamEnded };

  // A file of `fileSize` bytes fits its input buffer with one to spare, up
  // to a chunk, so that a small object is read at once.
  InflatingReader(int fd, std::uint64_t fileSize)
      : m_fd(fd), m_input(std::size_t(std::min<std::uint64_t>(fileSize + 1, kInputChunk))) {
    m_isReady = inflateInit(&m_stream) == Z_OK;
    if (!m_isReady) m_problem = "zlib cannot start inflating it";
  }
  ~InflatingReader() {
    if (m_isReady) inflateEnd(&m_stream);
  }
  InflatingReader(const InflatingReader&) = delete;
  InflatingReader& operator=(const InflatingReader&) = delete;

  // Inflates into out[0, capacity) until it is full or the stream ends;
  // `produced` tells how far it came. None, with problem() set, when the
  // stream is broken, the file ends first or cannot be read.
  std::optional<Stop> fill(unsigned char* out, std::size_t capacity, std::size_t& produced) {
    produced = 0;
    if (!m_isReady) return std::nullopt;
    while (!m_hasEnded) {
      if (produced == capacity) return Stop::filled;
      if (m_stream.avail_in == 0 && !refill()) return std::nullopt;
      const uInt room = uInt(std::min(capacity - produced, kOutputPiece));
      m_stream.next_out = out + produced;
      m_stream.avail_out = room;
      const uInt inputBefore = m_stream.avail_in;
      const int status = inflate(&m_stream, Z_NO_FLUSH);
      const std::size_t made = room - m_stream.avail_out;
      produced += made;
      if (status == Z_STREAM_END) {
        m_hasEnded = true;
      } else if (status != Z_OK && status != Z_BUF_ERROR) {
        m_problem = std::string("its zlib stream is broken (") +
                    (m_stream.msg != nullptr ? m_stream.msg : "status " + std::to_string(status)) + ")";
        return std::nullopt;
      } else if (made == 0 && m_stream.avail_in == inputBefore) {
        m_problem = "its zlib stream makes no progress";
        return std::nullopt;
      }
    }
    return Stop::streamEnded;
  }

  // After the stream's end: whether any byte follows it in the file; none,
  // with problem() set, when the file cannot be read.
  std::optional<bool> hasTrailingBytes() {
    if (m_stream.avail_in > 0) return true;
    const std::optional<std::size_t> got = readChunk();
    if (!got) return std::nullopt;
    return *got > 0;
  }

  const std::string& problem() const { return m_problem; }

 private:
  bool refill() {
    const std::optional<std::size_t> got = readChunk();
    if (!got) return false;
    if (*got == 0) {
      m_problem = "the file ends before its zlib stream does";
      return false;
    }
    m_stream.next_in = m_input.data();
    m_stream.avail_in = uInt(*got);
    return true;
  }

  std::optional<std::size_t> readChunk() {
    for (;;) {
      const ssize_t got = ::read(m_fd, m_input.data(), m_input.size());
      if (got >= 0) return std::size_t(got);
      if (errno != EINTR) {
        m_problem = std::string("it cannot be read (") + std::strerror(errno) + ")";
        return std::nullopt;
      }
    }
  }

  const int m_fd;
  std::vector<unsigned char> m_input;
  z_stream m_stream{};
  bool m_isReady = false;
  bool m_hasEnded = false;
  std::string m_problem;
};

struct Header {
  git_object_t type;
  std::size_t size;
};

git_object_t typeNamed(std::string_view name) {
  if (name == "commit") return GIT_OBJECT_COMMIT;
  if (name == "tree") return GIT_OBJECT_TREE;
  if (name == "blob") return GIT_OBJECT_BLOB;
  if (name == "tag") return GIT_OBJECT_TAG;
  return GIT_OBJECT_INVALID;
}

// "<type> <size>" without its NUL; the size in canonical decimal, as git
// writes it ("010" is none).
std::optional<Header> parseHeader(std::string_view text) {
  const std::size_t space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const git_object_t type = typeNamed(text.substr(0, space));
  const std::string_view digits = text.substr(space + 1);
  if (type == GIT_OBJECT_INVALID || digits.empty() || (digits[0] == '0' && digits.size() > 1))
    return std::nullopt;
  std::size_t size = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::size_t digit = std::size_t(c - '0');
    if (size > (std::numeric_limits<std::size_t>::max() - digit) / 10) return std::nullopt;
    size = size * 10 + digit;
  }
  return Header{type, size};
}

// Object bytes allocated for libgit2, freed unless handed over.
class ObjectData {
 public:
  ObjectData(git_odb_backend* backend, std::size_t size)
      : m_backend(backend), m_bytes(static_cast<unsigned char*>(git_odb_backend_data_alloc(backend, size))) {}
  ~ObjectData() {
    if (m_bytes != nullptr) git_odb_backend_data_free(m_backend, m_bytes);
  }
  ObjectData(const ObjectData&) = delete;
  ObjectData& operator=(const ObjectData&) = delete;
  unsigned char* get() const { return m_bytes; }
  void* release() { return std::exchange(m_bytes, nullptr); }

 private:
  git_odb_backend* m_backend;
  unsigned char* m_bytes;
};

// Reads the loose object `id` from `path`: its header alone when `data` is
// null, else all of it into a buffer for libgit2 (NUL-terminated, as
// libgit2's own buffers are).
int readObject(git_odb_backend* backend, const std::string& path, const git_oid& id, void** data,
               std::size_t* size, git_object_t* type) {
  // O_NONBLOCK: a named pipe opens at once instead of waiting for a writer.
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return notFound(id);
    return failure("cannot open loose object " + hexOf(id) + " (" + std::strerror(errno) + ")");
  }
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0)
    return failure("cannot read loose object " + hexOf(id) + " (" + std::strerror(errno) + ")");
  if (!S_ISREG(status.st_mode)) return damaged(id, "it is not a regular file");

  InflatingReader reader(fd.get(), std::uint64_t(status.st_size));
  std::array<unsigned char, kMaximumHeaderSize> head{};
  std::size_t headLength = 0;
  const std::optional<InflatingReader::Stop> headStop = reader.fill(head.data(), head.size(), headLength);
  // A file cut after its header still tells the header.
  const auto nul = std::find(head.begin(), head.begin() + std::ptrdiff_t(headLength), 0);
  if (nul == head.begin() + std::ptrdiff_t(headLength))
    return damaged(id, headStop ? kBadHeader : std::string_view(reader.problem()));
  const std::optional<Header> header = parseHeader(
      std::string_view(reinterpret_cast<const char*>(head.data()), std::size_t(nul - head.begin())));
  if (!header) return damaged(id, kBadHeader);
  if (header->size / kMaximumInflation > std::uint64_t(status.st_size) ||
      header->size == std::numeric_limits<std::size_t>::max())
    return damaged(id,
                   "its header claims " + std::to_string(header->size) + " bytes, more than the file holds");
  if (data == nullptr) {
    *size = header->size;
    *type = header->type;
    return 0;
  }
  if (!headStop) return damaged(id, reader.problem());

  const std::size_t early = std::size_t(head.begin() + std::ptrdiff_t(headLength) - (nul + 1));
  if (early > header->size) return damaged(id, kLonger);
  ObjectData bytes(backend, header->size + 1);
  if (bytes.get() == nullptr) {
    git_error_set_oom();
    return GIT_ERROR;
  }
  std::copy(nul + 1, nul + 1 + std::ptrdiff_t(early), bytes.get());
  std::size_t produced = 0;
  const std::optional<InflatingReader::Stop> bodyStop =
      reader.fill(bytes.get() + early, header->size - early, produced);
  if (!bodyStop) return damaged(id, reader.problem());
  if (*bodyStop == InflatingReader::Stop::streamEnded && early + produced < header->size)
    return damaged(id, kShorter);
  if (*bodyStop == InflatingReader::Stop::filled) {
    // Full as the header says: the stream must end here.
    unsigned char spare = 0;
    std::size_t beyond = 0;
    if (!reader.fill(&spare, 1, beyond)) return damaged(id, reader.problem());
    if (beyond > 0) return damaged(id, kLonger);
  }
  const std::optional<bool> trailing = reader.hasTrailingBytes();
  if (!trailing) return damaged(id, reader.problem());
  if (*trailing) return damaged(id, "bytes follow the end of its zlib stream");
  bytes.get()[header->size] = 0;
  *data = bytes.release();
  *size = header->size;
  *type = header->type;
  return 0;
}

class Folder {
 public:
  explicit Folder(DIR* folder) : m_folder(folder) {}
  ~Folder() {
    if (m_folder != nullptr) ::closedir(m_folder);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  DIR* get() const { return m_folder; }

 private:
  DIR* m_folder;
};

bool isLowerHex(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

LibGitHandle<git_odb_backend> LooseObjectBackend::make(std::string objectsFolder) {
  return LibGitHandle<git_odb_backend>(new LooseObjectBackend(std::move(objectsFolder)));
}

LooseObjectBackend::LooseObjectBackend(std::string objectsFolder)
    : git_odb_backend(), m_folder(std::move(objectsFolder)) {
  git_odb_init_backend(this, GIT_ODB_BACKEND_VERSION);
  git_odb_backend::read = &LooseObjectBackend::read;
  read_header = &LooseObjectBackend::readHeader;
  read_prefix = &LooseObjectBackend::readPrefix;
  free = &LooseObjectBackend::release;
}

std::string LooseObjectBackend::objectPath(const char* hex) const {
  std::string path;
  path.reserve(m_folder.size() + GIT_OID_HEXSZ + 2);
  path.append(m_folder).append(1, '/').append(hex, 2).append(1, '/').append(hex + 2, GIT_OID_HEXSZ - 2);
  return path;
}

int LooseObjectBackend::read(void** data, size_t* size, git_object_t* type, git_odb_backend* backend,
                             const git_oid* id) {
  return guarded([&]() -> int {
    const auto& self = *static_cast<const LooseObjectBackend*>(backend);
    return readObject(backend, self.objectPath(hexOf(*id).c_str()), *id, data, size, type);
  });
}

int LooseObjectBackend::readHeader(size_t* size, git_object_t* type, git_odb_backend* backend,
                                   const git_oid* id) {
  return guarded([&]() -> int {
    const auto& self = *static_cast<const LooseObjectBackend*>(backend);
    return readObject(backend, self.objectPath(hexOf(*id).c_str()), *id, nullptr, size, type);
  });
}

int LooseObjectBackend::readPrefix(git_oid* fullId, void** data, size_t* size, git_object_t* type,
                                   git_odb_backend* backend, const git_oid* shortId, size_t length) {
  return guarded([&]() -> int {
    const auto& self = *static_cast<const LooseObjectBackend*>(backend);
    const std::string hex = hexOf(*shortId);
    // libgit2 asks for at least GIT_OID_MINPREFIXLEN digits and reads whole
    // ids through read().
    const std::size_t digits = std::clamp<std::size_t>(length, 2, GIT_OID_HEXSZ);
    const std::string_view rest = std::string_view(hex).substr(2, digits - 2);
    const std::string folderPath = self.m_folder + '/' + hex.substr(0, 2);
    const Folder folder(::opendir(folderPath.c_str()));
    if (folder.get() == nullptr) {
      if (errno == ENOENT || errno == ENOTDIR) return notFound(*shortId);
      return failure("cannot list loose objects in " + folderPath + " (" + std::strerror(errno) + ")");
    }
    std::optional<std::string> found;
    while (const dirent* entry = ::readdir(folder.get())) {
      const std::string_view name(entry->d_name);
      if (name.size() != GIT_OID_HEXSZ - 2 || !name.starts_with(rest) || !isLowerHex(name)) continue;
      if (found) {
        git_error_set_str(GIT_ERROR_ODB,
                          ("the short id " + hex.substr(0, digits) + " names several loose objects").c_str());
        return GIT_EAMBIGUOUS;
      }
      found = hex.substr(0, 2) + std::string(name);
    }
    if (!found) return notFound(*shortId);
    if (git_oid_fromstrn(fullId, found->c_str(), found->size()) != 0) return GIT_ERROR;
    return readObject(backend, self.objectPath(found->c_str()), *fullId, data, size, type);
  });
}

void LooseObjectBackend::release(git_odb_backend* backend) {
  delete static_cast<LooseObjectBackend*>(backend);
}

}  // namespace vantry
