#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// One HTTP GET over the platform's client (WinInet on Windows, libcurl elsewhere). Both
// send the same request: GET with kAgentText, "Accept: */*", "Cache-Control: no-cache",
// "Pragma: no-cache", the compressions the client decodes in Accept-Encoding and the
// validators of Request, with 60-second connect and receive time-outs, never from a
// cache. A compressed body is read decoded. Open
// follows at most kMaxRedirects redirects (301, 302, 303, 307, 308 with a Location) to http
// or https addresses; one more, or any other scheme, fails the open. The redirects are
// followed here, one request at a time, and never by the client: Wine's WinInet follows a
// redirect loop for ever inside one call, out of reach of a cancel.
//
// Used by one thread at a time, except Interrupt. Every object is closed by its destructor.
// The internet session behind the requests is shared and opened on first use; HttpSessionUse
// closes it when the last use goes away.
class HttpTransport {
 public:
  static constexpr const char* kAgentText = "Tarvo Brindlewick Downloader/1.0 (tarvo.example)";
  static constexpr int kMaxRedirects = 10;
  static constexpr std::uint32_t kTimeoutMilliseconds = 60000;
  // An answer whose head is larger ends the open: no page needs one, and Wine's WinInet
  // takes time growing with the square of the header lines.
  static constexpr std::uint64_t kMaxHeaderBytes = std::uint64_t{1} << 20;

  enum class ReadResult { Data, End, Failed };
  // Why an Open or a Read failed, as far as the client tells.
  enum class Failure { None, CannotResolve, Refused, TimedOut, TooManyRedirects, HeadersTooLarge, Undecodable, Other };

  // What a request asks besides the headers every request sends. Values go out as given:
  // the caller keeps line breaks out of them.
  struct Request {
    std::string IfNoneMatch;      // sent when not empty
    std::string IfModifiedSince;  // sent when not empty
  };
  // The answer's headers that the fetch looks at.
  enum class AnswerHeader { ETag, LastModified, RetryAfter, ContentEncoding, ContentType };

  using Deadline = std::chrono::steady_clock::time_point;

  // |cancel| is polled while a call waits; it must outlive the transport. A wait ends
  // as a failure at |deadline| or at a cancel. Under WinInet, whose calls nothing can end
  // sooner, the call is then left to a thread of the transport's own, which closes the
  // handles once it returns.
  HttpTransport(const std::atomic<bool>& cancel, Deadline deadline);
  ~HttpTransport();
  HttpTransport(const HttpTransport&) = delete;
  HttpTransport& operator=(const HttpTransport&) = delete;

  // Sends the request and waits for the answer's head, following redirects. False when the
  // address cannot be opened: a bad address, no connection, a time-out, too many
  // redirects, a cancel.
  bool Open(const std::string& url, const Request& request = {});
  // The address the answer came from: Open's |url| after the redirects it followed.
  const std::string& Url() const;
  // The status code of the answer after redirects (200, 404, ...). After a successful Open.
  long Status() const;
  // The Content-Length of the answer, when the server sent one. After a successful Open.
  std::optional<std::uint64_t> ContentLength() const;
  // The first header of that name in the answer, without the blanks around it; empty
  // without one. After a successful Open.
  std::string Header(AnswerHeader header) const;
  // How many bytes of the body have come as the server sent them, before any decoding
  // (what Content-Length counts); none where the client decodes them out of sight.
  std::optional<std::uint64_t> BodyBytesAsSent() const;
  // Waits for the next piece of the body and puts it in |piece|. End when the body has
  // ended (a body cut short may also end this way: compare with ContentLength), Failed on
  // an error, a time-out or a cancel. May throw std::bad_alloc.
  ReadResult Read(std::string& piece);
  // Why the last Open or Read failed; None after a success.
  Failure LastFailure() const;

  // From any thread while another one is inside Open or Read: makes a wait that polls
  // |cancel| look at it now.
  void Interrupt();

  // How many sessions have been opened in this process; for tests.
  static std::uint64_t SessionsOpened();
  // Closes the shared session, if open; the next Open opens a new one. Called by
  // HttpSessionUse with no request running.
  static void CloseSession();

 private:
  struct Impl;

  // The platform's part. OpenOnce sends one request (with request_) without following a
  // redirect and is true once the answer's head has come; it refuses any scheme but http
  // and https.
  bool OpenOnce(const std::string& url);
  // The Location of the answer OpenOnce received, as sent; empty without one.
  std::string Location() const;
  // |location| resolved against |base| as the client resolves a Location.
  static bool ResolveLocation(const std::string& base, const std::string& location, std::string& resolved);
  // Why the client's last call failed; None after a success.
  Failure ClientFailure() const;

  const std::atomic<bool>& cancel_;
  bool too_many_redirects_ = false;
  Request request_;  // of the running Open, for every request it sends
  std::string url_;  // of the last request sent
  std::unique_ptr<Impl> impl_;
};

// True for the answers both transports follow when they carry a Location.
constexpr bool IsFollowedRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}
