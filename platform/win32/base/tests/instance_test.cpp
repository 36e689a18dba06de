// The single-instance rule across two processes, and named mutexes within one.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "../../../crt/tests/temp_dir.h"
#include "instance.h"
#include "windows.h"

extern char** environ;

namespace {

// Points this process and its children at a runtime folder of the test's own.
struct RuntimeFolder {
  TempDir dir;
  RuntimeFolder() { setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1); }
  ~RuntimeFolder() { unsetenv("XDG_RUNTIME_DIR"); }
};

struct Child {
  pid_t pid = -1;
  FILE* out = nullptr;  // its stdout
};

Child Spawn(const char* mode, const char* className) {
  Child c;
  int fds[2];
  if (pipe(fds) != 0) return c;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  char* argv[] = {const_cast<char*>(INSTANCE_HELPER), const_cast<char*>(mode),
                  const_cast<char*>(className), nullptr};
  if (posix_spawn(&c.pid, INSTANCE_HELPER, &fa, nullptr, argv, environ) != 0) c.pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  c.out = fdopen(fds[0], "r");
  return c;
}

std::string Line(FILE* f) {
  char buf[64] = "";
  if (!fgets(buf, sizeof buf, f)) return "<eof>";
  std::string s = buf;
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

int Wait(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Sends raw bytes to the first instance's socket; returns the answer byte or -1.
int Poke(const std::string& path, const std::string& bytes) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  int answer = -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    if (write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size())) {
      shutdown(fd, SHUT_WR);
      char c;
      if (read(fd, &c, 1) == 1) answer = c;
    }
  }
  close(fd);
  return answer;
}

TEST(SingleInstance, SecondCopyBringsTheFirstForwardAndExitsZero) {
  RuntimeFolder runtime;
  Child first = Spawn("first", "StargladeTest");
  ASSERT_GT(first.pid, 0);
  ASSERT_EQ(Line(first.out), "ready");

  const std::string stem = runtime.dir / base::InstanceStem("Multiplex_Starting_Prevention");
  struct stat st;
  ASSERT_EQ(stat((stem + ".sock").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((stem + ".lock").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Nothing but a well-formed request gets an answer; the first instance carries on.
  EXPECT_EQ(Poke(stem + ".sock", "hello"), -1);
  base::InstanceRequest bad{};
  memcpy(bad.magic, base::kInstanceMagic, 8);
  bad.op = 99;
  strcpy(bad.className, "StargladeTest");
  EXPECT_EQ(Poke(stem + ".sock", std::string(reinterpret_cast<char*>(&bad), sizeof bad)), -1);
  memset(bad.className, 'x', sizeof bad.className);  // no NUL
  bad.op = base::kOpRaise;
  EXPECT_EQ(Poke(stem + ".sock", std::string(reinterpret_cast<char*>(&bad), sizeof bad)), -1);

  Child second = Spawn("second", "StargladeTest");
  ASSERT_GT(second.pid, 0);
  EXPECT_EQ(Wait(second.pid), 0);
  fclose(second.out);

  EXPECT_EQ(Line(first.out), "raised");
  EXPECT_EQ(Wait(first.pid), 0);
  fclose(first.out);

  // The first instance is gone: the name is free again, and its socket with it.
  EXPECT_NE(stat((stem + ".sock").c_str(), &st), 0);
  HANDLE m = CreateMutexA(nullptr, TRUE, "Multiplex_Starting_Prevention");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(CloseHandle(m));
}

// A connection to the first instance's socket, made within `waitMs`; -1 when none.
int Connect(const std::string& path, int waitMs) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  timeval tv{0, waitMs * 1000};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// What the first instance may meet before a second copy asks it to come forward.
enum class Before { Nothing, TricklingConnection, IdleCrowd };

TEST(SingleInstance, TheFirstCopyComesForwardWhateverHoldsItsSocket) {
  struct Case {
    const char* name;
    Before before;
    size_t runtimeLength;  // 0: the test's own folder as it is; else a folder path this long
  } cases[] = {
      {"a connection that sends a byte every 0.9 s", Before::TricklingConnection, 0},
      {"200 connections that send nothing", Before::IdleCrowd, 0},
      // A runtime folder whose name leaves no room for the socket's in a local address.
      {"a 106-byte runtime folder", Before::Nothing, 106},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RuntimeFolder runtime;
    std::string dir = runtime.dir.path();
    if (c.runtimeLength) {
      ASSERT_LT(dir.size() + 1, c.runtimeLength);
      dir += "/" + std::string(c.runtimeLength - dir.size() - 1, 'r');
      ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
      setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
    const std::string socketPath =
        base::SocketPath(dir + "/" + base::InstanceStem("Multiplex_Starting_Prevention"));
    ASSERT_FALSE(socketPath.empty());

    Child first = Spawn("first", "StargladeTest");
    ASSERT_GT(first.pid, 0);
    ASSERT_EQ(Line(first.out), "ready");
    struct stat st;
    ASSERT_EQ(stat(socketPath.c_str(), &st), 0) << socketPath;
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    if (c.runtimeLength) {
      // Elsewhere, then: in a folder of this user's that nobody else may enter.
      ASSERT_NE(socketPath.rfind(dir, 0), 0u);
      const std::string folder = socketPath.substr(0, socketPath.rfind('/'));
      ASSERT_EQ(stat(folder.c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, geteuid());
      EXPECT_EQ(st.st_mode & 077, 0u);
    }

    std::vector<int> held;
    std::atomic<bool> stop{false};
    std::thread trickle;
    if (c.before == Before::TricklingConnection) {
      int fd = Connect(socketPath, 1000);
      ASSERT_GE(fd, 0);
      held.push_back(fd);
      trickle = std::thread([fd, &stop] {
        for (int i = 0; i < 40 && !stop; ++i) {
          if (send(fd, "S", 1, MSG_NOSIGNAL) != 1) return;  // closed on its deadline
          for (int t = 0; t < 9 && !stop; ++t) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    } else if (c.before == Before::IdleCrowd) {
      for (int i = 0; i < 200; ++i) {
        int fd = Connect(socketPath, 100);
        if (fd >= 0) held.push_back(fd);
      }
    }

    Child second = Spawn("second", "StargladeTest");
    ASSERT_GT(second.pid, 0);
    EXPECT_EQ(Wait(second.pid), 0);  // 13: no window found, 14: not brought forward
    fclose(second.out);
    EXPECT_EQ(Line(first.out), "raised");
    EXPECT_EQ(Wait(first.pid), 0);
    fclose(first.out);

    stop = true;
    if (trickle.joinable()) trickle.join();
    for (int fd : held) close(fd);
    EXPECT_NE(stat(socketPath.c_str(), &st), 0) << "the socket goes with the first copy";
  }
}

TEST(SingleInstance, NoOtherInstanceMeansNoWindow) {
  RuntimeFolder runtime;
  EXPECT_EQ(FindWindowA("StargladeTest", nullptr), nullptr);
  EXPECT_FALSE(SetForegroundWindow(nullptr));
}

TEST(NamedMutex, OwnershipAndASecondCreatorInTheSameProcess) {
  RuntimeFolder runtime;
  HANDLE a = CreateMutexA(nullptr, TRUE, "Local_Test");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
  HANDLE b = CreateMutexA(nullptr, FALSE, "Local_Test");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));

  // Owned by this thread: it may take it again; another thread must wait for the release.
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
  DWORD otherWait = 0;
  std::thread([&] { otherWait = WaitForSingleObject(a, 0); }).join();
  EXPECT_EQ(otherWait, WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(a));
  EXPECT_TRUE(ReleaseMutex(a));
  EXPECT_FALSE(ReleaseMutex(a));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_OWNER));
  std::thread([&] {
    otherWait = WaitForSingleObject(a, 0);
    ReleaseMutex(a);
  }).join();
  EXPECT_EQ(otherWait, WAIT_OBJECT_0);
  CloseHandle(a);
  CloseHandle(b);
}

TEST(NamedMutex, UnusableRuntimeFolderLeavesAWorkingMutex) {
  // Open to others: refused. Not writable (for a user other than root): no lock file.
  for (mode_t mode : {mode_t(0755), mode_t(0500)}) {
    SCOPED_TRACE(mode);
    if (mode == 0500 && geteuid() == 0) continue;  // root writes anyway
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), mode), 0);
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    HANDLE m = CreateMutexA(nullptr, TRUE, "Loose_Test");
    DWORD error = GetLastError();
    unsetenv("XDG_RUNTIME_DIR");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(error, DWORD(ERROR_SUCCESS));
    struct stat st;
    EXPECT_NE(stat((dir / base::InstanceStem("Loose_Test") + ".lock").c_str(), &st), 0);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(CloseHandle(m));
    chmod(dir.path().c_str(), 0700);
  }
}

TEST(NamedMutex, NamesBecomeSafeFileNames) {
  EXPECT_EQ(base::InstanceStem("Multiplex_Starting_Prevention"),
            "starglade-Multiplex_Starting_Prevention");
  EXPECT_EQ(base::InstanceStem("../a b"), "starglade-%2E.%2Fa%20b");
  EXPECT_LE(base::InstanceStem(std::string(300, 'n').c_str()).size(), 60u);
}

}  // namespace
