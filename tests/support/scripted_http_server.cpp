/*
 * Plays canned HTTP answers to a client under test over loopback sockets and records each request
 * whose head arrives whole. One thread accepts connections and gives each its own thread, which
 * reads a single head, looks up the script for its target, plays the steps and then drains the
 * connection. Those threads and the test share their state under one mutex, and one condition
 * variable wakes both tests waiting for progress and scripts held in a pause or a stall. Socket
 * waits poll the stop flag, so Stop can join the threads before it closes their sockets.
 */
#include "tests/support/scripted_http_server.h"

#include "tests/support/test_sockets.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifndef _WIN32
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#endif

namespace {

using test_sockets::CloseSocket;
using test_sockets::FromNative;
using test_sockets::kNoSocket;
using test_sockets::Native;
using test_sockets::Socket;

#ifdef _WIN32
void ShutDown(Socket socket, bool both) { shutdown(Native(socket), both ? SD_BOTH : SD_SEND); }
void SetNonBlocking(Socket socket) {
  u_long on = 1;
  ioctlsocket(Native(socket), FIONBIO, &on);
}
// An interrupted call counts as one that would block, so Receive and SendAll try again instead of
// giving the connection up.
bool WouldBlock() { return WSAGetLastError() == WSAEWOULDBLOCK || WSAGetLastError() == WSAEINTR; }
int PollOne(Socket socket, short events, int milliseconds) {
  WSAPOLLFD entry{Native(socket), events, 0};
  return WSAPoll(&entry, 1, milliseconds);
}
constexpr int kSendFlags = 0;
#else
void ShutDown(Socket socket, bool both) { shutdown(Native(socket), both ? SHUT_RDWR : SHUT_WR); }
// The old flags are read first because F_SETFL replaces the whole set.
void SetNonBlocking(Socket socket) { fcntl(Native(socket), F_SETFL, fcntl(Native(socket), F_GETFL) | O_NONBLOCK); }
bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }
int PollOne(Socket socket, short events, int milliseconds) {
  pollfd entry{Native(socket), events, 0};
  return poll(&entry, 1, milliseconds);
}
constexpr int kSendFlags = MSG_NOSIGNAL;  // a client that went away must not kill the tests
#endif

// Sends each Send step at once: a piece of a script must not wait for the next one.
void SendAtOnce(Socket socket) {
  // With Nagle's algorithm on, a small piece could be held back until the client has acknowledged
  // the one before.
  int on = 1;
  setsockopt(Native(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

// Text of blanks alone becomes empty; other control characters stay, so a test can see them.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Folds A to Z only, whatever the locale, which is enough for header names.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Eats |head| from the front, line by line. A request line without two separate spaces leaves
// method, target and version empty, and the headers are still read.
RecordedRequest ParseHead(std::string_view head) {
  RecordedRequest request;
  auto next_line = [&head] {
    const std::size_t end = head.find("\r\n");
    std::string_view line = head.substr(0, end);
    // A last line without a line break takes all that is left, so the header loop ends.
    head.remove_prefix(end == std::string_view::npos ? head.size() : end + 2);
    return line;
  };
  std::string_view line = next_line();
  const std::size_t first = line.find(' ');
  // Splitting at the first and the last space keeps a target with spaces whole: "GET /a b
  // HTTP/1.1" gives "/a b".
  const std::size_t last = line.rfind(' ');
  if (first != std::string_view::npos && last > first) {
    request.method = line.substr(0, first);
    request.target = line.substr(first + 1, last - first - 1);
    request.version = line.substr(last + 1);
  }
  while (!head.empty()) {
    line = next_line();
    if (line.empty()) break;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(Trim(line.substr(colon + 1))));
  }
  return request;
}

}  // namespace

// Adds no header of its own: a length or a "Connection" line is there only if the caller passes
// it.
HttpScript& HttpScript::Head(int status, std::string_view reason, const Headers& headers) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
  for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
  head += "\r\n";
  return Send(std::move(head));
}

HttpScript& HttpScript::Send(std::string bytes) {
  steps_.push_back(Step{Step::Kind::Send, std::move(bytes), {}});
  return *this;
}

HttpScript& HttpScript::Chunk(std::string_view bytes) {
  char size[32];
  // The size is hexadecimal: 26 bytes give "1a". An empty piece would come out as "0" and a blank
  // line, the same bytes as LastChunk, and so end the body.
  std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
  return Send(size + std::string(bytes) + "\r\n");
}

HttpScript& HttpScript::LastChunk() { return Send("0\r\n\r\n"); }

HttpScript& HttpScript::Pause(std::chrono::milliseconds duration) {
  steps_.push_back(Step{Step::Kind::Pause, {}, duration});
  return *this;
}

HttpScript& HttpScript::Stall() {
  steps_.push_back(Step{Step::Kind::Stall, {}, {}});
  return *this;
}

HttpScript& HttpScript::Close() {
  steps_.push_back(Step{Step::Kind::Close, {}, {}});
  return *this;
}

HttpScript HttpScript::Page(std::string body, int status) {
  const char* reason = status == 200 ? "OK" : status == 404 ? "Not Found" : "Status";
  HttpScript script;
  // The length has to be taken before the body is moved into the next step.
  script.Head(status, reason, {{"Content-Length", std::to_string(body.size())}, {"Connection", "close"}});
  script.Send(std::move(body));
  return script;
}

std::optional<std::string> RecordedRequest::Header(std::string_view name) const {
  for (const auto& [header, value] : headers) {
    if (EqualsIgnoringCase(header, name)) return value;
  }
  return std::nullopt;
}

// Held through a pointer, so the reference its thread works with stays valid while the list
// changes. The socket is closed by whoever joins the thread, so its number cannot be reused while
// the thread still works with it.
struct ScriptedHttpServer::Connection {
  Socket socket = kNoSocket;
  bool finished = false;  // under the server's mutex
  std::thread thread;
};

ScriptedHttpServer::ScriptedHttpServer() : listener_(kNoSocket) {
  test_sockets::StartSockets();
  const Socket listener = FromNative(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (listener == kNoSocket) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free one; getsockname then tells which. On failure port_ stays 0
  // and no thread is started.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (bind(Native(listener), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(Native(listener), 64) != 0 ||
      getsockname(Native(listener), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    CloseSocket(listener);
    return;
  }
  // A client may give up between the poll and the accept; a blocking accept would then hang and
  // miss a stop.
  SetNonBlocking(listener);
  listener_ = listener;
  port_ = ntohs(address.sin_port);
  // Started last, because the thread reads listener_ at once.
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

ScriptedHttpServer::~ScriptedHttpServer() { Stop(); }

std::string ScriptedHttpServer::Url(std::string_view target) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(target);
}

void ScriptedHttpServer::Serve(const std::string& target, HttpScript script) {
  // Shared ownership lets a connection finish the script it is playing when another one is
  // registered for the same target.
  auto shared = std::make_shared<const HttpScript>(std::move(script));
  std::lock_guard lock(mutex_);
  scripts_[target] = std::move(shared);
}

void ScriptedHttpServer::ReleaseStalls() {
  std::lock_guard lock(mutex_);
  stalls_released_ = true;
  changed_.notify_all();
}

StallsReleasedAtExit::~StallsReleasedAtExit() { server_.ReleaseStalls(); }

void ScriptedHttpServer::ReleaseOneStall() {
  std::lock_guard lock(mutex_);
  // Passes are counted, so one given before a stall is reached is not lost.
  ++stall_passes_;
  changed_.notify_all();
}

bool ScriptedHttpServer::WaitForStall(std::chrono::milliseconds bound) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, bound, [this] { return stalled_ > 0; });
}

bool ScriptedHttpServer::WaitForRequests(std::size_t count, std::chrono::milliseconds bound) {
  std::unique_lock lock(mutex_);
  // Counts all requests since the start, those without a script included, and not only those after
  // the call.
  return changed_.wait_for(lock, bound, [&] { return requests_.size() >= count; });
}

std::vector<RecordedRequest> ScriptedHttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// The acceptor is joined first: it polls the listener, and once it has ended no connection can be
// added after the list is taken. A second call returns at once.
void ScriptedHttpServer::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    stopped_ = true;
    // Set under the mutex, so a script that has just checked the flag and is about to sleep cannot
    // miss the wake-up.
    stopping_ = true;
    changed_.notify_all();
  }
  if (acceptor_.joinable()) acceptor_.join();
  if (listener_ != kNoSocket) CloseSocket(std::exchange(listener_, kNoSocket));
  std::list<std::unique_ptr<Connection>> connections;
  {
    std::lock_guard lock(mutex_);
    // The list is taken out and joined without the lock, since each thread needs the mutex to mark
    // itself finished; joining under it would deadlock.
    connections.swap(connections_);
  }
  for (auto& connection : connections) {
    if (connection->thread.joinable()) connection->thread.join();
    CloseSocket(connection->socket);
  }
}

// Every wait on a socket is cut into short polls that look at stopping_: Wine does not
// wake a blocked call when another thread shuts the socket down.
bool ScriptedHttpServer::WaitUntilReady(Socket socket, bool writing) {
  while (!stopping_) {
    const int ready = PollOne(socket, writing ? POLLOUT : POLLIN, 50);
    if (ready != 0) return ready > 0 || !WouldBlock();
  }
  return false;
}

// The number of bytes received, 0 when the peer has closed, -1 on an error or a stop.
long ScriptedHttpServer::Receive(Socket socket, char* buffer, std::size_t size) {
  for (;;) {
    // Readiness may be gone again by the time of the call; the loop then goes back to waiting.
    if (!WaitUntilReady(socket, false)) return -1;
    const auto count = recv(Native(socket), buffer, static_cast<int>(size), 0);
    if (count >= 0) return static_cast<long>(count);
    if (!WouldBlock()) return -1;
  }
}

bool ScriptedHttpServer::SendAll(Socket socket, std::string_view bytes) {
  while (!bytes.empty()) {
    if (!WaitUntilReady(socket, true)) return false;
    // The length fits the int that Winsock takes. A send may accept less than offered, so only
    // what was sent is removed: of 100000 bytes, a first full piece of 65536 leaves 34464.
    const int piece = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 16));
    const auto sent = send(Native(socket), bytes.data(), piece, kSendFlags);
    if (sent < 0 && WouldBlock()) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

void ScriptedHttpServer::AcceptLoop() {
  while (WaitUntilReady(listener_, false)) {
    // Done at each new arrival, so ended threads and their sockets do not pile up during a long
    // run.
    ReapFinished();
    const Socket accepted = FromNative(accept(Native(listener_), nullptr, nullptr));
    if (accepted == kNoSocket) continue;
    SetNonBlocking(accepted);
    SendAtOnce(accepted);
    // Held until the thread is stored: the new thread needs this lock to mark itself finished, so
    // a finished connection has a thread to join.
    std::lock_guard lock(mutex_);
    auto connection = std::make_unique<Connection>();
    connection->socket = accepted;
    Connection& added = *connection;
    connections_.push_back(std::move(connection));
    added.thread = std::thread([this, &added] { ServeConnection(added); });
  }
}

void ScriptedHttpServer::ReapFinished() {
  std::list<std::unique_ptr<Connection>> finished;
  {
    std::lock_guard lock(mutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
      // Taken before the splice, after which the iterator walks the other list.
      auto next = std::next(it);
      if ((*it)->finished) finished.splice(finished.end(), connections_, it);
      it = next;
    }
  }
  for (auto& connection : finished) {
    connection->thread.join();
    CloseSocket(connection->socket);
  }
}

void ScriptedHttpServer::ServeConnection(Connection& connection) {
  const Socket socket = connection.socket;
  std::string received;
  std::size_t head_end = std::string::npos;
  char buffer[4096];
  // A client that leaves early, or sends 65536 bytes without a blank line, gets no answer and is
  // not recorded.
  while (head_end == std::string::npos && received.size() < (1 << 16)) {
    const long count = Receive(socket, buffer, sizeof buffer);
    if (count <= 0) break;
    received.append(buffer, static_cast<std::size_t>(count));
    // Searches everything received so far, because the blank line may be split between two reads.
    head_end = received.find("\r\n\r\n");
  }

  if (head_end != std::string::npos) {
    // Keeps the line break of the last header and leaves out the blank line and anything after it.
    RecordedRequest request = ParseHead(std::string_view(received).substr(0, head_end + 2));
    std::shared_ptr<const HttpScript> script;
    {
      std::lock_guard lock(mutex_);
      if (auto found = scripts_.find(request.target); found != scripts_.end()) script = found->second;
      // Stamped under the lock, so times in requests_ follow its order. The request is recorded
      // before any answer goes out: a client that has seen a byte finds it there.
      request.received = std::chrono::steady_clock::now();
      requests_.push_back(std::move(request));
      most_at_once_ = std::max(most_at_once_, ++playing_);
      changed_.notify_all();
    }
    static const HttpScript not_found = HttpScript::Page("no script for this address", 404);
    const bool played = Play(socket, script ? *script : not_found);
    {
      std::lock_guard lock(mutex_);
      --playing_;
    }
    if (played) {
      // Half-close and let the client read to the end; closing at once could reset the
      // connection before the client has read the answer. A request sent on this
      // connection again is not answered: the client sees the close and reconnects.
      ShutDown(socket, false);
      while (Receive(socket, buffer, sizeof buffer) > 0) {
      }
    }
  }
  // Only shuts down; the descriptor stays open until the thread has been joined.
  ShutDown(socket, true);
  std::lock_guard lock(mutex_);
  connection.finished = true;
}

// False when the client cannot be reached or the server is stopping; the caller then skips the
// draining.
bool ScriptedHttpServer::Play(Socket socket, const HttpScript& script) {
  for (const HttpScript::Step& step : script.Steps()) {
    switch (step.kind) {
      case HttpScript::Step::Kind::Send:
        if (!SendAll(socket, step.bytes)) return false;
        break;
      case HttpScript::Step::Kind::Pause: {
        std::unique_lock lock(mutex_);
        // True only when a stop cut the pause short; other notifications do not shorten it.
        if (changed_.wait_for(lock, step.pause, [this] { return stopping_.load(); })) return false;
        break;
      }
      case HttpScript::Step::Kind::Stall: {
        std::unique_lock lock(mutex_);
        ++stalled_;
        // Wakes WaitForStall, which looks at the count just raised.
        changed_.notify_all();
        changed_.wait(lock, [this] { return stopping_.load() || stalls_released_ || stall_passes_ > 0; });
        --stalled_;
        if (stopping_) return false;
        // A pass frees one connection: with two held and one pass, both wake, the first takes it
        // from 1 to 0 and the second sleeps on. After ReleaseStalls no passes are used up.
        if (!stalls_released_) --stall_passes_;
        break;
      }
      case HttpScript::Step::Kind::Close:
        // Counts as played, so the client still gets the half-close and can read to the end.
        return true;
    }
  }
  return true;
}

// A high-water mark: two overlapping answers make it 2, and later single ones leave it there.
std::size_t ScriptedHttpServer::MostAtOnce() const {
  std::lock_guard lock(mutex_);
  return most_at_once_;
}
