// Private to base/: the single-instance rule. A named mutex is a lock file in the user's
// runtime folder; the process that takes the lock first also listens on a local socket
// beside it and answers two small requests of the user's other processes: "is there a
// window of this class?" and "bring the window of this class to the front".
#pragma once

#include <cstdint>
#include <string>

namespace base {

// The user's runtime folder ($XDG_RUNTIME_DIR, else /tmp/starglade-<uid>, created 0700),
// or empty when it is missing, not the user's own, or open to others (a line on stderr
// says why). Read afresh on each call.
std::string RuntimeDir();

// The listener's socket for a lock "<stemPath>.lock": "<stemPath>.sock" when that fits a
// local address, else a name derived from it in /tmp/starglade-<uid> (created 0700).
// Empty when that folder is not usable (a line on stderr says why).
std::string SocketPath(const std::string& stemPath);

// The file name stem for a mutex name in the runtime folder ("starglade-<name>").
std::string InstanceStem(const char* mutexName);

// How many "bring to front" requests this process has served for one of its windows (for
// tests: the raise itself is carried out by the window thread).
uint64_t InstanceRaisesServed();

// The request a second instance sends; the answer is one byte, 1 or 0.
struct InstanceRequest {
  char magic[8];       // kInstanceMagic
  uint32_t op;         // kOpFind or kOpRaise
  char className[256];  // CP932, NUL-terminated
};
static_assert(sizeof(InstanceRequest) == 268, "InstanceRequest");
constexpr char kInstanceMagic[8] = {'S', 'G', 'I', 'N', 'S', 'T', '1', '\0'};
constexpr uint32_t kOpFind = 1;
constexpr uint32_t kOpRaise = 2;

}  // namespace base
