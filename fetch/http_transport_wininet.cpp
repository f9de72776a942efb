#include "fetch/http_transport.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/unique_handle.h"
#include "fetch/content_length.h"

namespace {

// ERROR_INTERNET_DECODING_FAILED, which MinGW's header lacks: a compressed body that
// does not decode.
constexpr DWORD kDecodingFailed = 12175;

struct InternetHandleTraits {
  using Handle = HINTERNET;
  static Handle Invalid() noexcept { return nullptr; }
  static void Close(Handle handle) noexcept { InternetCloseHandle(handle); }
};
using InternetHandle = UniqueHandle<InternetHandleTraits>;

void SetTimeouts(HINTERNET handle, DWORD value = HttpTransport::kTimeoutMilliseconds) {
  for (DWORD option : {INTERNET_OPTION_CONTROL_RECEIVE_TIMEOUT, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT,
                       INTERNET_OPTION_CONTROL_SEND_TIMEOUT, INTERNET_OPTION_DATA_SEND_TIMEOUT,
                       INTERNET_OPTION_CONNECT_TIMEOUT}) {
    InternetSetOptionA(handle, option, &value, sizeof value);
  }
}

// Never destroyed: site objects may outlive static destruction.
struct Session {
  std::mutex mutex;
  HINTERNET handle = nullptr;
  std::uint64_t opened = 0;
};

Session& TheSession() {
  static Session* const session = new Session;
  return *session;
}

// Opens the session on first use. A failed open is tried again by the next request.
HINTERNET SessionHandle() {
  Session& session = TheSession();
  std::lock_guard lock(session.mutex);
  if (session.handle == nullptr) {
    session.handle = InternetOpenA(HttpTransport::kAgentText, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (session.handle != nullptr) {
      ++session.opened;
      // HTTP/2 where Windows has it; Wine's WinInet has no such option and refuses it.
      DWORD protocols = HTTP_PROTOCOL_FLAG_HTTP2;
      InternetSetOptionA(session.handle, INTERNET_OPTION_ENABLE_HTTP_PROTOCOL, &protocols, sizeof protocols);
    }
  }
  if (session.handle != nullptr) SetTimeouts(session.handle);
  return session.handle;
}

std::string QueryText(HINTERNET request, DWORD query) {
  std::vector<char> buffer(256);
  for (;;) {
    DWORD size = static_cast<DWORD>(buffer.size());
    if (HttpQueryInfoA(request, query, buffer.data(), &size, nullptr)) return std::string(buffer.data(), size);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size <= buffer.size()) return {};
    buffer.resize(size + 1);
  }
}

// The handles of one transport and what their calls found. Every WinInet call of a
// transport runs on a thread of its own that holds this, so that a call still running at
// the deadline or at a cancel can be left to finish there while the check ends: under
// Wine, closing a handle from another thread ends neither a connect, nor a read, nor
// HttpSendRequestA (which takes minutes over 200,000 header lines). That thread closes
// the handles once the call has returned.
struct Owner {
  std::mutex mutex;
  std::condition_variable changed;
  std::function<void(Owner&)> job;  // waiting for the thread
  bool job_done = false;
  bool given_up = false;  // no more jobs: the thread closes the handles and ends

  // Written by the thread inside a job, read by the transport once it is done.
  InternetHandle connection;
  InternetHandle request;  // declared after connection: closed first
  DWORD error = 0;         // of the call that failed, or 0
  bool answered = false;   // the last open received a head
  bool headers_too_large = false;
  DWORD status = 0;
  std::string location;        // as sent; empty without one
  bool has_length = false;
  std::string content_length;  // as sent
  std::string etag, last_modified, retry_after, content_encoding, content_type;  // as sent; empty without one
  std::uint64_t body_bytes = 0;  // read so far, decoded
  HttpTransport::ReadResult read_result = HttpTransport::ReadResult::Failed;
  std::string piece;
  bool out_of_memory = false;
};

void Serve(const std::shared_ptr<Owner> owner) {
  std::unique_lock lock(owner->mutex);
  for (;;) {
    owner->changed.wait(lock, [&] { return owner->job != nullptr || owner->given_up; });
    if (owner->given_up) break;
    const std::function<void(Owner&)> job = std::exchange(owner->job, nullptr);
    lock.unlock();
    job(*owner);
    lock.lock();
    owner->job_done = true;
    owner->changed.notify_all();
  }
  lock.unlock();
  owner->request.Reset();
  owner->connection.Reset();
}

// One request without following redirects; the answer's head has arrived when true.
bool SendOne(Owner& owner, HINTERNET session, const std::string& url, const HttpTransport::Request& asked,
             HttpTransport::Deadline deadline) {
  owner.request.Reset();
  owner.connection.Reset();

  // Null buffers with non-zero lengths: the parts are pointed to inside |url|, as typed.
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = 1;
  parts.dwHostNameLength = 1;
  parts.dwUserNameLength = 1;
  parts.dwPasswordLength = 1;
  parts.dwUrlPathLength = 1;
  parts.dwExtraInfoLength = 1;
  if (!InternetCrackUrlA(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) return false;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return false;
  auto part = [](const char* text, DWORD length) {
    return text != nullptr ? std::string(text, length) : std::string();
  };
  const std::string host = part(parts.lpszHostName, parts.dwHostNameLength);
  const std::string user = part(parts.lpszUserName, parts.dwUserNameLength);
  const std::string password = part(parts.lpszPassword, parts.dwPasswordLength);
  std::string object = part(parts.lpszUrlPath, parts.dwUrlPathLength);
  if (object.empty()) object = "/";
  // The query goes to the server, a "#" fragment does not (Wine would send it).
  const std::string extra = part(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  object += extra.substr(0, extra.find('#'));
  if (host.empty()) return false;

  owner.connection = InternetHandle(InternetConnectA(session, host.c_str(), parts.nPort,
                                                     user.empty() ? nullptr : user.c_str(),
                                                     password.empty() ? nullptr : password.c_str(),
                                                     INTERNET_SERVICE_HTTP, 0, 0));
  if (!owner.connection) return false;

  static const char* accept_types[] = {"*/*", nullptr};
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_AUTO_REDIRECT;
  if (parts.nScheme == INTERNET_SCHEME_HTTPS) flags |= INTERNET_FLAG_SECURE;
  owner.request = InternetHandle(
      HttpOpenRequestA(owner.connection.Get(), "GET", object.c_str(), nullptr, nullptr, accept_types, flags, 0));
  if (!owner.request) return false;
  // Wine honours receive time-outs only when they are set here, before the request is
  // sent; a download that is near its deadline waits no longer than that.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) {
    SetLastError(ERROR_INTERNET_TIMEOUT);
    return false;
  }
  SetTimeouts(owner.request.Get(),
              static_cast<DWORD>(std::min<std::int64_t>(left.count(), HttpTransport::kTimeoutMilliseconds)));
  // WinInet decodes what it was asked to, and asks for no more than it decodes.
  BOOL decoding = TRUE;
  InternetSetOptionA(owner.request.Get(), INTERNET_OPTION_HTTP_DECODING, &decoding, sizeof decoding);
  std::string headers = "Cache-Control: no-cache\r\nPragma: no-cache\r\nAccept-Encoding: gzip, deflate\r\n";
  if (!asked.IfNoneMatch.empty()) headers += "If-None-Match: " + asked.IfNoneMatch + "\r\n";
  if (!asked.IfModifiedSince.empty()) headers += "If-Modified-Since: " + asked.IfModifiedSince + "\r\n";
  return HttpSendRequestA(owner.request.Get(), headers.c_str(), static_cast<DWORD>(headers.size()), nullptr, 0) !=
         FALSE;
}

void Send(Owner& owner, const std::string& url, const HttpTransport::Request& asked, HttpTransport::Deadline deadline) {
  owner.error = 0;
  owner.answered = false;
  owner.headers_too_large = false;
  owner.status = 0;
  owner.location.clear();
  owner.has_length = false;
  owner.content_length.clear();
  for (std::string* value : {&owner.etag, &owner.last_modified, &owner.retry_after, &owner.content_encoding,
                              &owner.content_type}) {
    value->clear();
  }
  owner.body_bytes = 0;
  HINTERNET session = SessionHandle();
  if (session == nullptr || !SendOne(owner, session, url, asked, deadline)) {
    owner.error = GetLastError();
    return;
  }
  HINTERNET request = owner.request.Get();
  // The headers as WinInet keeps them: asking with no buffer gives their size.
  DWORD header_bytes = 0;
  if (!HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, nullptr, &header_bytes, nullptr) &&
      GetLastError() == ERROR_INSUFFICIENT_BUFFER && header_bytes > HttpTransport::kMaxHeaderBytes) {
    owner.headers_too_large = true;
    return;
  }
  DWORD size = sizeof owner.status;
  if (!HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &owner.status, &size, nullptr)) {
    owner.status = 0;
  }
  try {
    owner.location = QueryText(request, HTTP_QUERY_LOCATION);
    // As text: the query for a number reads it in 32 bits, and fails on a larger one.
    DWORD length_size = 0;
    owner.has_length = HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH, nullptr, &length_size, nullptr) ||
                       GetLastError() == ERROR_INSUFFICIENT_BUFFER;
    if (owner.has_length) owner.content_length = QueryText(request, HTTP_QUERY_CONTENT_LENGTH);
    owner.etag = QueryText(request, HTTP_QUERY_ETAG);
    owner.last_modified = QueryText(request, HTTP_QUERY_LAST_MODIFIED);
    owner.retry_after = QueryText(request, HTTP_QUERY_RETRY_AFTER);
    owner.content_encoding = QueryText(request, HTTP_QUERY_CONTENT_ENCODING);
    owner.content_type = QueryText(request, HTTP_QUERY_CONTENT_TYPE);
  } catch (const std::bad_alloc&) {
    owner.error = ERROR_NOT_ENOUGH_MEMORY;
    return;
  }
  owner.answered = true;
}

void ReadPiece(Owner& owner) {
  owner.error = 0;
  owner.out_of_memory = false;
  owner.read_result = HttpTransport::ReadResult::Failed;
  owner.piece.clear();
  if (!owner.request) return;
  HINTERNET request = owner.request.Get();
  // A read sized from what is available never waits to fill a larger buffer.
  DWORD available = 0;
  if (!InternetQueryDataAvailable(request, &available, 0, 0)) {
    owner.error = GetLastError();
    return;
  }
  if (available == 0) {
    owner.read_result = HttpTransport::ReadResult::End;
    return;
  }
  try {
    owner.piece.resize(available);
  } catch (const std::bad_alloc&) {
    owner.out_of_memory = true;
    return;
  }
  DWORD read = 0;
  if (!InternetReadFile(request, owner.piece.data(), available, &read)) {
    owner.error = GetLastError();
    owner.piece.clear();
    return;
  }
  owner.piece.resize(read);
  owner.body_bytes += read;
  owner.read_result = read == 0 ? HttpTransport::ReadResult::End : HttpTransport::ReadResult::Data;
}

}  // namespace

struct HttpTransport::Impl {
  Impl(const std::atomic<bool>& cancel_flag, Deadline end)
      : cancel(cancel_flag), deadline(end), owner(std::make_shared<Owner>()) {}
  ~Impl() {
    if (!thread.joinable()) return;
    {
      std::lock_guard lock(owner->mutex);
      owner->given_up = true;
      owner->changed.notify_all();
    }
    thread.join();
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // Runs |job| on the owner's thread and waits for it until the deadline or a cancel.
  // False when it did not finish by then: the call is left to that thread, which closes
  // the handles when it returns, and every later call fails at once.
  bool Run(std::function<void(Owner&)> job);

  const std::atomic<bool>& cancel;
  const Deadline deadline;
  const std::shared_ptr<Owner> owner;
  std::thread thread;  // started by the first Run
  bool left = false;   // a call was left to the thread
  DWORD last_error = 0;
  bool headers_too_large = false;
};

bool HttpTransport::Impl::Run(std::function<void(Owner&)> job) {
  if (left) return false;
  if (!thread.joinable()) {
    try {
      thread = std::thread(Serve, owner);
    } catch (const std::system_error&) {
      last_error = ERROR_NOT_ENOUGH_MEMORY;
      return false;
    }
  }
  std::unique_lock lock(owner->mutex);
  owner->job = std::move(job);
  owner->job_done = false;
  owner->changed.notify_all();
  owner->changed.wait_until(lock, deadline, [&] { return owner->job_done || cancel; });
  if (owner->job_done) return true;
  owner->given_up = true;
  owner->changed.notify_all();
  lock.unlock();
  thread.detach();
  left = true;
  last_error = cancel ? ERROR_INTERNET_OPERATION_CANCELLED : ERROR_INTERNET_TIMEOUT;
  return false;
}

HttpTransport::HttpTransport(const std::atomic<bool>& cancel, Deadline deadline)
    : cancel_(cancel), impl_(std::make_unique<Impl>(cancel, deadline)) {}

HttpTransport::~HttpTransport() = default;

bool HttpTransport::OpenOnce(const std::string& url) {
  impl_->headers_too_large = false;
  const Deadline deadline = impl_->deadline;
  const Request asked = request_;
  if (!impl_->Run([url, asked, deadline](Owner& owner) { Send(owner, url, asked, deadline); })) return false;
  const Owner& owner = *impl_->owner;
  impl_->last_error = owner.error;
  impl_->headers_too_large = owner.headers_too_large;
  return owner.answered;
}

std::string HttpTransport::Location() const { return impl_->left ? std::string() : impl_->owner->location; }

bool HttpTransport::ResolveLocation(const std::string& base, const std::string& location, std::string& resolved) {
  std::vector<char> buffer(base.size() + location.size() + 64);
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD size = static_cast<DWORD>(buffer.size());
    if (InternetCombineUrlA(base.c_str(), location.c_str(), buffer.data(), &size, 0)) {
      resolved.assign(buffer.data(), size);
      return true;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
    buffer.resize(std::max<std::size_t>(buffer.size() * 2, size + 1));
  }
  return false;
}

long HttpTransport::Status() const { return impl_->left ? 0 : static_cast<long>(impl_->owner->status); }

std::optional<std::uint64_t> HttpTransport::ContentLength() const {
  const Owner& owner = *impl_->owner;
  if (impl_->left || !owner.has_length) return std::nullopt;
  return ParseContentLength(owner.content_length);
}

std::string HttpTransport::Header(AnswerHeader header) const {
  if (impl_->left) return {};
  const Owner& owner = *impl_->owner;
  switch (header) {
    case AnswerHeader::ETag: return owner.etag;
    case AnswerHeader::LastModified: return owner.last_modified;
    case AnswerHeader::RetryAfter: return owner.retry_after;
    case AnswerHeader::ContentEncoding: return owner.content_encoding;
    case AnswerHeader::ContentType: return owner.content_type;
  }
  return {};
}

// WinInet hands out a compressed body decoded and never says how much of it came.
std::optional<std::uint64_t> HttpTransport::BodyBytesAsSent() const {
  if (impl_->left || !impl_->owner->content_encoding.empty()) return std::nullopt;
  return impl_->owner->body_bytes;
}

HttpTransport::ReadResult HttpTransport::Read(std::string& piece) {
  piece.clear();
  if (!impl_->Run(ReadPiece)) return ReadResult::Failed;
  Owner& owner = *impl_->owner;
  if (owner.out_of_memory) throw std::bad_alloc();
  impl_->last_error = owner.error;
  piece = std::move(owner.piece);
  return owner.read_result;
}

HttpTransport::Failure HttpTransport::ClientFailure() const {
  if (impl_->headers_too_large) return Failure::HeadersTooLarge;
  switch (impl_->last_error) {
    case 0: return Failure::None;
    case ERROR_INTERNET_NAME_NOT_RESOLVED: return Failure::CannotResolve;
    case ERROR_INTERNET_CANNOT_CONNECT: return Failure::Refused;
    case ERROR_INTERNET_TIMEOUT: return Failure::TimedOut;
    case kDecodingFailed: return Failure::Undecodable;
    default: return Failure::Other;
  }
}

// Wakes a wait in Run, which then leaves the running call to its thread.
void HttpTransport::Interrupt() {
  std::lock_guard lock(impl_->owner->mutex);
  impl_->owner->changed.notify_all();
}

std::uint64_t HttpTransport::SessionsOpened() {
  Session& session = TheSession();
  std::lock_guard lock(session.mutex);
  return session.opened;
}

void HttpTransport::CloseSession() {
  Session& session = TheSession();
  std::lock_guard lock(session.mutex);
  if (session.handle != nullptr) InternetCloseHandle(std::exchange(session.handle, nullptr));
}
