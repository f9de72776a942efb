#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

// What the server does for one request, step by step. Bytes go out exactly as given, so a
// script can send a malformed or a lying answer. After the last step the server closes
// the connection.
class HttpScript {
 public:
  using Headers = std::vector<std::pair<std::string, std::string>>;

  struct Step {
    enum class Kind { Send, Pause, Stall, Close };
    Kind kind = Kind::Send;
    std::string bytes;                     // Send
    std::chrono::milliseconds pause{0};    // Pause
  };

  // The status line ("HTTP/1.1 200 OK"), the headers and the blank line.
  HttpScript& Head(int status, std::string_view reason, const Headers& headers = {});
  HttpScript& Send(std::string bytes);
  // One chunk of a chunked body; LastChunk ends the body.
  HttpScript& Chunk(std::string_view bytes);
  HttpScript& LastChunk();
  HttpScript& Pause(std::chrono::milliseconds duration);
  // Waits until ReleaseStalls, ReleaseOneStall or Stop.
  HttpScript& Stall();
  // Closes the connection here; the steps after it are not played.
  HttpScript& Close();

  // A whole answer: status line, Content-Length, "Connection: close", the body.
  static HttpScript Page(std::string body, int status = 200);

  const std::vector<Step>& Steps() const { return steps_; }

 private:
  std::vector<Step> steps_;
};

class ScriptedHttpServer;

// Lets every stall of |server| go on when it goes out of scope, so that a test failing
// while a download waits in a stall does not leave that download waiting. Declare it
// after whatever waits for the download (a future, a queue): it must end first.
class StallsReleasedAtExit {
 public:
  explicit StallsReleasedAtExit(ScriptedHttpServer& server) : server_(server) {}
  ~StallsReleasedAtExit();
  StallsReleasedAtExit(const StallsReleasedAtExit&) = delete;
  StallsReleasedAtExit& operator=(const StallsReleasedAtExit&) = delete;

 private:
  ScriptedHttpServer& server_;
};

// One request as the server received it.
struct RecordedRequest {
  std::string method;
  std::string target;   // as in the request line: path and query
  std::string version;  // "HTTP/1.1"
  HttpScript::Headers headers;  // in order, names as sent, values without surrounding blanks
  std::chrono::steady_clock::time_point received;  // when its head had come

  // The value of the first header with this name (case-insensitive), if any.
  std::optional<std::string> Header(std::string_view name) const;
};

// An HTTP server on 127.0.0.1 at a free port that answers each request with the script
// registered for its target (404 with a short body for any other), one thread per
// connection. Everything may be called from any thread. Stop (also run by the destructor)
// ends stalls and pauses, closes every connection and joins every thread.
class ScriptedHttpServer {
 public:
  ScriptedHttpServer();
  ~ScriptedHttpServer();
  ScriptedHttpServer(const ScriptedHttpServer&) = delete;
  ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

  // False when the listening socket could not be set up; tests should fail then.
  bool Listening() const { return port_ != 0; }
  std::uint16_t Port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by |target|.
  std::string Url(std::string_view target) const;

  // Answers requests for |target| ("/page?x=1") with |script| from now on.
  void Serve(const std::string& target, HttpScript script);
  // Lets every stall go on, now and later.
  void ReleaseStalls();
  // Lets one stall go on: one held now, or else the next one reached. A test that lets
  // the rest of a body go only after the client has reported the first piece knows the
  // pieces arrive apart, where a pause would only make it likely.
  void ReleaseOneStall();
  // Waits until a connection is held in a stall; false after |bound|.
  bool WaitForStall(std::chrono::milliseconds bound = std::chrono::seconds(30));
  // Waits until |count| requests have arrived; false after |bound|.
  bool WaitForRequests(std::size_t count, std::chrono::milliseconds bound = std::chrono::seconds(30));
  std::vector<RecordedRequest> Requests() const;
  // The most requests whose answers were being played at one time.
  std::size_t MostAtOnce() const;

  void Stop();

 private:
  struct Connection;
  using Socket = std::uintptr_t;

  void AcceptLoop();
  void ServeConnection(Connection& connection);
  bool Play(Socket socket, const HttpScript& script);
  void ReapFinished();
  bool WaitUntilReady(Socket socket, bool writing);
  long Receive(Socket socket, char* buffer, std::size_t size);
  bool SendAll(Socket socket, std::string_view bytes);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<bool> stopping_{false};  // also read by socket waits without the lock
  bool stalls_released_ = false;
  int stall_passes_ = 0;  // from ReleaseOneStall, not yet used
  int stalled_ = 0;
  std::size_t playing_ = 0;
  std::size_t most_at_once_ = 0;
  std::map<std::string, std::shared_ptr<const HttpScript>> scripts_;
  std::vector<RecordedRequest> requests_;
  std::list<std::unique_ptr<Connection>> connections_;

  Socket listener_;
  std::uint16_t port_ = 0;
  std::thread acceptor_;
  bool stopped_ = false;
};
