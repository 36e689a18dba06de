// Files the game opens: code-page-932 paths (plat::HostPath) and Windows text mode.
//
// Text mode (a mode without 'b'): reading turns each CR LF pair into LF and leaves a lone
// CR as it is; writing turns LF into CR LF. The file position that ftell gives and fseek
// takes is the offset in the file itself, as on Windows. The stream is a stdio FILE made
// with fopencookie and left unbuffered at the stdio level, so every stdio call works on
// it and ftell never has to account for translated bytes held in a stdio buffer; the
// cookie keeps its own block buffer. Ctrl-Z has no meaning. Binary mode is a plain file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "crt.h"
#include "plat.h"

namespace {

struct TextFile {
  int fd = -1;
  char buf[16384];
  off64_t bufStart = 0;  // file offset of buf[0]; the descriptor is at bufStart + bufLen
  size_t bufPos = 0;
  size_t bufLen = 0;

  off64_t Position() const { return bufStart + off64_t(bufPos); }

  // Makes at least `want` unread bytes available: 1 when they are there, 0 at the end of
  // the file (fewer may be there), -1 on a read error (errno set).
  int Fill(size_t want) {
    if (bufLen - bufPos >= want) return 1;
    if (bufPos > 0) {
      memmove(buf, buf + bufPos, bufLen - bufPos);
      bufStart += off64_t(bufPos);
      bufLen -= bufPos;
      bufPos = 0;
    }
    while (bufLen < want) {
      ssize_t n = ::read(fd, buf + bufLen, sizeof buf - bufLen);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return -1;
      if (n == 0) return 0;
      bufLen += size_t(n);
    }
    return 1;
  }

  // Drops the read-ahead and puts the descriptor where the reader is.
  bool Sync() {
    if (bufLen == 0) return true;
    off64_t pos = Position();
    if (lseek64(fd, pos, SEEK_SET) < 0) return false;
    bufStart = pos;
    bufPos = bufLen = 0;
    return true;
  }
};

ssize_t TextRead(void* cookie, char* out, size_t size) {
  TextFile* f = static_cast<TextFile*>(cookie);
  size_t n = 0;
  while (n < size) {
    int r = f->Fill(1);
    if (r <= 0) {
      if (r < 0 && n == 0) return -1;
      break;
    }
    char c = f->buf[f->bufPos];
    if (c == '\r') {
      // A CR at the end of the block: look at the next byte before deciding.
      f->Fill(2);
      if (f->bufLen - f->bufPos >= 2 && f->buf[f->bufPos + 1] == '\n') {
        f->bufPos += 2;
        out[n++] = '\n';
        continue;
      }
    }
    ++f->bufPos;
    out[n++] = c;
  }
  return ssize_t(n);
}

ssize_t TextWrite(void* cookie, const char* in, size_t size) {
  TextFile* f = static_cast<TextFile*>(cookie);
  if (!f->Sync()) return -1;
  std::string out;
  out.reserve(size + size / 8);
  for (size_t i = 0; i < size; ++i) {
    if (in[i] == '\n') out += '\r';
    out += in[i];
  }
  size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::write(f->fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    done += size_t(n);
  }
  off64_t pos = lseek64(f->fd, 0, SEEK_CUR);
  if (pos >= 0) f->bufStart = pos;
  return ssize_t(size);
}

int TextSeek(void* cookie, off64_t* offset, int whence) {
  TextFile* f = static_cast<TextFile*>(cookie);
  off64_t target;
  if (whence == SEEK_SET) {
    target = *offset;
  } else if (whence == SEEK_CUR) {
    target = f->Position() + *offset;
  } else if (whence == SEEK_END) {
    struct stat st;
    if (fstat(f->fd, &st) != 0) return -1;
    target = st.st_size + *offset;
  } else {
    errno = EINVAL;
    return -1;
  }
  if (target < 0) {
    errno = EINVAL;
    return -1;
  }
  if (lseek64(f->fd, target, SEEK_SET) < 0) return -1;
  f->bufStart = target;
  f->bufPos = f->bufLen = 0;
  *offset = target;
  return 0;
}

int TextClose(void* cookie) {
  TextFile* f = static_cast<TextFile*>(cookie);
  int r = ::close(f->fd);
  delete f;
  return r;
}

struct Mode {
  int flags = 0;
  bool text = true;
  std::string stdioMode;  // the mode for fopencookie / fdopen
};

// The Windows fopen mode: "r", "w" or "a", then any of '+', 'b', 't', 'x' (with "w").
bool ParseMode(const char* mode, Mode* out) {
  if (mode == nullptr) return false;
  char base = mode[0];
  if (base != 'r' && base != 'w' && base != 'a') return false;
  bool plus = false, binary = false, textFlag = false, excl = false;
  for (const char* p = mode + 1; *p; ++p) {
    switch (*p) {
      case '+': plus = true; break;
      case 'b': binary = true; break;
      case 't': textFlag = true; break;
      case 'x': excl = true; break;
      default: return false;
    }
  }
  if ((binary && textFlag) || (excl && base != 'w')) return false;
  int access = plus ? O_RDWR : (base == 'r' ? O_RDONLY : O_WRONLY);
  out->flags = access | O_CLOEXEC;
  if (base == 'w') out->flags |= O_CREAT | O_TRUNC;
  if (base == 'a') out->flags |= O_CREAT | O_APPEND;
  if (excl) out->flags |= O_EXCL;
  out->text = !binary;
  out->stdioMode = std::string(1, base) + (plus ? "+" : "");
  return true;
}

}  // namespace

namespace plat {

FILE* OpenGameFile(const char* gamePath, const char* mode) {
  Mode m;
  if (gamePath == nullptr || !ParseMode(mode, &m)) {
    errno = EINVAL;
    LogFailure("fopen", "bad arguments (mode \"%s\")", mode ? mode : "(null)");
    return nullptr;
  }
  std::string host = HostPath(gamePath);
  int fd = ::open(host.c_str(), m.flags, 0666);
  if (fd < 0) {
    int err = errno;
    LogFailure("fopen", "%s (%s): %s", host.c_str(), mode, strerror(err));
    errno = err;
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    LogFailure("fopen", "%s: is a folder", host.c_str());
    errno = EACCES;
    return nullptr;
  }
  FILE* file;
  if (!m.text) {
    file = fdopen(fd, m.stdioMode.c_str());
  } else {
    TextFile* cookie = new TextFile;
    cookie->fd = fd;
    if (m.flags & O_APPEND) cookie->bufStart = lseek64(fd, 0, SEEK_END);
    cookie_io_functions_t io{TextRead, TextWrite, TextSeek, TextClose};
    file = fopencookie(cookie, m.stdioMode.c_str(), io);
    if (file) {
      setvbuf(file, nullptr, _IONBF, 0);
    } else {
      delete cookie;
    }
  }
  if (!file) {
    int err = errno;
    ::close(fd);
    LogFailure("fopen", "%s: %s", host.c_str(), strerror(err));
    errno = err;
  }
  return file;
}

}  // namespace plat

extern "C" FILE* __wrap_fopen(const char* path, const char* mode) {
  return plat::OpenGameFile(path, mode);
}
