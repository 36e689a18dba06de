// Named mutexes and the single-instance rule: CreateMutexA with a name, FindWindowA and
// SetForegroundWindow across the user's processes.
//
// A named mutex takes an exclusive lock (flock) on "<runtime>/starglade-<name>.lock"; the
// lock is the name's existence across processes. The creator that gets the lock listens on
// "<runtime>/starglade-<name>.sock" (0600, in a 0700 folder; a runtime folder whose name
// leaves no room for that in a local address gets a socket named after it in
// /tmp/starglade-<uid>) and answers, for peers of the same user only (SO_PEERCRED), one
// fixed-size request per connection: whether it has a window of a class, or to bring that
// window to the front. Anything else, or a request not complete within a second, closes
// the connection unanswered. A later creator finds the lock taken: it gets a handle and
// ERROR_ALREADY_EXISTS. Ownership (bInitialOwner, waits, ReleaseMutex) is kept within the
// process. Without a usable runtime folder the mutex is this process's alone, after one
// line on stderr, and the game still starts.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "handles.h"
#include "instance.h"
#include "plat.h"
#include "windows.h"

#ifndef ERROR_INVALID_WINDOW_HANDLE
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#endif

namespace {

std::atomic<uint64_t> g_raisesServed{0};

void SetTimeouts(int fd, int seconds) {
  timeval tv{seconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool PeerIsUs(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == geteuid();
}

bool ReadAll(int fd, void* out, size_t size) {
  char* p = static_cast<char*>(out);
  while (size > 0) {
    ssize_t n = recv(fd, p, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
  }
  return true;
}

bool WriteAll(int fd, const void* in, size_t size) {
  const char* p = static_cast<const char*>(in);
  while (size > 0) {
    ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
  }
  return true;
}

bool ValidRequest(const base::InstanceRequest& r) {
  return memcmp(r.magic, base::kInstanceMagic, sizeof r.magic) == 0 &&
         (r.op == base::kOpFind || r.op == base::kOpRaise) &&
         memchr(r.className, '\0', sizeof r.className) != nullptr;
}

// Answers a complete request; the connection is closed after it either way.
void Answer(int fd, const base::InstanceRequest& req) {
  if (!ValidRequest(req)) return;
  HWND__* hwnd = plat::FindLocalWindowByClass(req.className);
  if (hwnd && req.op == base::kOpRaise) {
    plat::RaiseLocalWindow(hwnd);  // handed to the window thread when called from here
    ++g_raisesServed;
  }
  char answer = hwnd ? 1 : 0;
  // A fresh socket's buffer takes one byte at once; a peer that went away is no matter.
  if (send(fd, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EPIPE &&
      errno != ECONNRESET)
    plat::LogFailure("CreateMutexA", "answer to another instance: %s", strerror(errno));
}

uint64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

// The first instance's listener: a thread that serves all its connections at once, none
// blocking: each has one second from its accept to deliver its request, and at most
// kMaxPending wait at a time (a new one pushes out the oldest), so neither a connection
// that trickles its bytes nor a crowd of idle ones keeps a second copy from being answered.
class Listener {
 public:
  static constexpr size_t kMaxPending = 32;
  static constexpr uint64_t kDeadlineMs = 1000;

  static std::unique_ptr<Listener> Start(const std::string& path) {
    std::unique_ptr<Listener> l(new Listener);
    l->path_ = path;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path) {
      plat::LogFailure("CreateMutexA", "no socket for the other instances: %s",
                       path.empty() ? "no folder for it" : path.c_str());
      return nullptr;
    }
    if (pipe2(l->wake_, O_CLOEXEC) != 0 ||
        (l->fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) < 0) {
      plat::LogFailure("CreateMutexA", "no listener: %s", strerror(errno));
      return nullptr;
    }
    memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    unlink(path.c_str());  // a stale socket of an instance that ended (we hold the lock)
    if (bind(l->fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        chmod(path.c_str(), 0600) != 0 || listen(l->fd_, 64) != 0) {
      plat::LogFailure("CreateMutexA", "cannot listen on %s: %s", path.c_str(), strerror(errno));
      unlink(path.c_str());
      return nullptr;
    }
    l->bound_ = true;
    l->thread_ = std::thread([raw = l.get()] { raw->Run(); });
    return l;
  }

  ~Listener() {
    if (thread_.joinable()) {
      char c = 0;
      if (write(wake_[1], &c, 1) < 0) perror("instance listener");
      thread_.join();
    }
    if (bound_) unlink(path_.c_str());
    for (int fd : {fd_, wake_[0], wake_[1]})
      if (fd >= 0) close(fd);
  }

  const std::string& path() const { return path_; }

 private:
  struct Pending {
    int fd;
    uint64_t deadline;
    size_t got;
    base::InstanceRequest req;
  };

  Listener() = default;

  void AcceptAll(std::vector<Pending>* pending) {
    for (;;) {
      int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (c < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;  // EAGAIN: none left (or out of descriptors: the rest wait in the queue)
      }
      if (!PeerIsUs(c)) {
        close(c);
        continue;
      }
      if (pending->size() >= kMaxPending) {
        close(pending->front().fd);
        pending->erase(pending->begin());
      }
      pending->push_back(Pending{c, NowMs() + kDeadlineMs, 0, {}});
    }
  }

  // Reads what has come; false when the connection is done with (answered or dropped).
  static bool ReadSome(Pending* p) {
    char* into = reinterpret_cast<char*>(&p->req);
    for (;;) {
      ssize_t n = recv(p->fd, into + p->got, sizeof p->req - p->got, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      if (n <= 0) return false;  // closed before a whole request, or an error
      p->got += size_t(n);
      if (p->got == sizeof p->req) {
        Answer(p->fd, p->req);
        return false;
      }
    }
  }

  void Run() {
    std::vector<Pending> pending;
    std::vector<pollfd> fds;
    for (;;) {
      const uint64_t now = NowMs();
      std::erase_if(pending, [&](const Pending& p) {
        if (p.deadline > now) return false;
        close(p.fd);  // too slow: closed unanswered
        return true;
      });
      int timeout = -1;  // nothing pending: wait for a connection or the end
      for (const Pending& p : pending) {
        const int left = int(p.deadline - now);
        timeout = timeout < 0 ? left : std::min(timeout, left);
      }
      fds.assign({{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}});
      for (const Pending& p : pending) fds.push_back({p.fd, POLLIN, 0});
      if (poll(fds.data(), fds.size(), timeout) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (fds[1].revents) break;
      // The pending connections first (accepting may push some out of the list).
      std::vector<Pending> still;
      for (size_t i = 0; i < pending.size(); ++i) {
        if (fds[i + 2].revents == 0 || ReadSome(&pending[i])) {
          still.push_back(pending[i]);
          continue;
        }
        close(pending[i].fd);
      }
      pending.swap(still);
      if (fds[0].revents & POLLIN) AcceptAll(&pending);
    }
    for (const Pending& p : pending) close(p.fd);
  }

  std::string path_;
  int fd_ = -1;
  int wake_[2] = {-1, -1};
  bool bound_ = false;
  std::thread thread_;
};

struct NamedMutex : base::Object {
  NamedMutex() : base::Object(base::Kind::Mutex) {}
  ~NamedMutex() override {
    listener.reset();  // the socket goes before the lock, so a next first instance can bind
    if (lockFd >= 0) close(lockFd);
  }
  std::string name;
  int lockFd = -1;
  std::unique_ptr<Listener> listener;
};

// Named mutexes of this process by name (the objects live while a handle or wait holds them).
std::mutex g_namesLock;
std::map<std::string, std::weak_ptr<NamedMutex>>& Names() {
  static auto* names = new std::map<std::string, std::weak_ptr<NamedMutex>>;
  return *names;
}

// Takes the name's lock across processes. True: this process is the first holder (or the
// runtime folder is unusable and the name is this process's alone).
bool TakeName(NamedMutex* m) {
  std::string dir = base::RuntimeDir();
  if (dir.empty()) return true;
  std::string stem = dir + "/" + base::InstanceStem(m->name.c_str());
  int fd = open((stem + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
    plat::LogFailure("CreateMutexA", "cannot use %s.lock: %s; the mutex is this process's only",
                     stem.c_str(), fd < 0 ? strerror(errno) : "not a file of this user");
    if (fd >= 0) close(fd);
    return true;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    close(fd);
    if (err == EWOULDBLOCK) return false;
    plat::LogFailure("CreateMutexA", "cannot lock %s.lock: %s", stem.c_str(), strerror(err));
    return true;
  }
  m->lockFd = fd;
  m->listener = Listener::Start(base::SocketPath(stem));
  return true;
}

// ---------------------------------------------------------------- the other instance's window
// A window of another process, found through its listener. The HWND is the address of the
// handle member; these records live until the process ends (one per socket and class).
struct RemoteWindow {
  HWND__ handle{};
  std::string socketPath;
  std::string className;
};
// The records go with the table at exit.
struct RemoteTable : std::vector<RemoteWindow*> {
  ~RemoteTable() {
    for (RemoteWindow* r : *this) delete r;
  }
};
std::mutex g_remoteLock;
RemoteTable g_remotes;

RemoteWindow* FindRemote(HWND hwnd) {
  std::lock_guard<std::mutex> g(g_remoteLock);
  for (RemoteWindow* r : g_remotes)
    if (&r->handle == hwnd) return r;
  return nullptr;
}

// Sends one request; -1 when nobody answers, else the answer (0 or 1).
int Ask(const std::string& socketPath, uint32_t op, const std::string& className) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (socketPath.size() >= sizeof addr.sun_path || className.size() >= 256) return -1;
  memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  SetTimeouts(fd, 2);
  int result = -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && PeerIsUs(fd)) {
    base::InstanceRequest req{};
    memcpy(req.magic, base::kInstanceMagic, sizeof req.magic);
    req.op = op;
    memcpy(req.className, className.c_str(), className.size() + 1);
    char answer = 0;
    if (WriteAll(fd, &req, sizeof req) && ReadAll(fd, &answer, 1)) result = answer == 1 ? 1 : 0;
  }
  close(fd);
  return result;
}

// The sockets of the user's other instances: one beside each lock in the runtime folder
// (or, for a long folder name, the socket that lock's name gives in /tmp).
std::vector<std::string> OtherListeners() {
  std::vector<std::string> out;
  std::string dir = base::RuntimeDir();
  if (dir.empty()) return out;
  std::vector<std::string> own;
  {
    std::lock_guard<std::mutex> g(g_namesLock);
    for (auto& [name, weak] : Names())
      if (auto m = weak.lock())
        if (m->listener) own.push_back(m->listener->path());
  }
  DIR* d = opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n.rfind("starglade-", 0) != 0 || n.size() < 5 || n.compare(n.size() - 5, 5, ".lock") != 0)
      continue;
    std::string path = base::SocketPath(dir + "/" + n.substr(0, n.size() - 5));
    if (path.empty()) continue;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != geteuid()) continue;
    bool mine = false;
    for (const std::string& o : own) mine = mine || o == path;
    if (!mine) out.push_back(path);
  }
  closedir(d);
  return out;
}

}  // namespace

namespace base {
uint64_t InstanceRaisesServed() { return g_raisesServed.load(); }
}  // namespace base

WIN_EXTERN_C_BEGIN

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCSTR lpName) {
  const DWORD tid = base::CurrentThreadId();
  if (lpName == nullptr || *lpName == '\0') {
    auto m = std::make_shared<base::Object>(base::Kind::Mutex);
    if (bInitialOwner) {
      m->owner = tid;
      m->recursion = 1;
    }
    HANDLE h = base::Insert(m);
    if (!h) plat::LogFailure("CreateMutexA", "handle table full");
    SetLastError(h ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY);
    return h;
  }

  std::shared_ptr<NamedMutex> m;
  bool existed = false;
  {
    std::lock_guard<std::mutex> g(g_namesLock);
    auto it = Names().find(lpName);
    if (it != Names().end()) m = it->second.lock();
    if (m) {
      existed = true;  // bInitialOwner is ignored for a mutex that exists
    } else {
      m = std::make_shared<NamedMutex>();
      m->name = lpName;
      existed = !TakeName(m.get());
      if (!existed && bInitialOwner) {
        m->owner = tid;
        m->recursion = 1;
      }
      Names()[lpName] = m;
    }
  }
  HANDLE h = base::Insert(m);
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    plat::LogFailure("CreateMutexA", "handle table full");
    return nullptr;
  }
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName) {
  if (lpClassName == nullptr || lpWindowName != nullptr) {
    // Only the lookup by class name alone is provided.
    plat::LogFailure("FindWindowA", "only a class name without a window name is supported");
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (HWND local = plat::FindLocalWindowByClass(lpClassName)) return local;
  for (const std::string& path : OtherListeners()) {
    if (Ask(path, base::kOpFind, lpClassName) != 1) continue;
    std::lock_guard<std::mutex> g(g_remoteLock);
    for (RemoteWindow* r : g_remotes)
      if (r->socketPath == path && r->className == lpClassName) return &r->handle;
    g_remotes.push_back(new RemoteWindow{{}, path, lpClassName});
    return &g_remotes.back()->handle;
  }
  SetLastError(ERROR_SUCCESS);  // not found is no error
  return nullptr;
}

BOOL WINAPI SetForegroundWindow(HWND hWnd) {
  if (RemoteWindow* r = FindRemote(hWnd)) {
    if (Ask(r->socketPath, base::kOpRaise, r->className) == 1) return TRUE;
    plat::LogFailure("SetForegroundWindow", "the other instance did not bring its window up");
    return FALSE;
  }
  if (hWnd == nullptr || plat::SdlWindow(hWnd) == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    plat::LogFailure("SetForegroundWindow", "not a window (%p)", static_cast<void*>(hWnd));
    return FALSE;
  }
  plat::RaiseLocalWindow(hWnd);
  return TRUE;
}

WIN_EXTERN_C_END
