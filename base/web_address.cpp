#include "base/web_address.h"

#include <algorithm>
#include <optional>

#include "base/case_fold.h"

namespace {

struct Address {
  std::string scheme;  // lower case
  std::string authority;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsSchemeCharacter(char c) { return IsAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }
bool IsWebScheme(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

// What a browser drops before it reads a link: C0 controls and blanks at both ends, tabs
// and line breaks anywhere, so that "java\tscript:" is still "javascript:".
std::string Strip(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  std::string stripped;
  stripped.reserve(text.size());
  for (const char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') stripped += c;
  }
  return stripped;
}

// In an http or https address a backslash before the query or fragment is a slash.
void SlashBackslashes(std::string& text) {
  for (char& c : text) {
    if (c == '?' || c == '#') return;
    if (c == '\\') c = '/';
  }
}

// The scheme of |text| in lower case, and what follows its ':' in |rest|; none when it
// has none (an entity such as "&#58;" never ends a scheme).
std::optional<std::string> SchemeOf(std::string_view text, std::string_view& rest) {
  if (text.empty() || !IsAlpha(text[0])) return std::nullopt;
  std::size_t end = 1;
  while (end < text.size() && IsSchemeCharacter(text[end])) ++end;
  if (end == text.size() || text[end] != ':') return std::nullopt;
  rest = text.substr(end + 1);
  return FoldAscii(text.substr(0, end));
}

// Splits "path?query#fragment" into |address|.
void SplitPathQueryFragment(std::string_view text, Address& address) {
  const std::size_t hash = text.find('#');
  if (hash != std::string_view::npos) {
    address.fragment = std::string(text.substr(hash + 1));
    text = text.substr(0, hash);
  }
  const std::size_t question = text.find('?');
  if (question != std::string_view::npos) {
    address.query = std::string(text.substr(question + 1));
    text = text.substr(0, question);
  }
  address.path = std::string(text);
}

// "//host/path?query#fragment" (any number of slashes first); false without a host.
bool ParseAuthorityAndRest(std::string_view text, Address& address) {
  while (!text.empty() && text.front() == '/') text.remove_prefix(1);
  const std::size_t end = std::min(text.find_first_of("/?#"), text.size());
  address.authority = std::string(text.substr(0, end));
  if (address.authority.empty()) return false;
  SplitPathQueryFragment(text.substr(end), address);
  return true;
}

// The "." and ".." segments of an absolute path resolved (RFC 3986, 5.2.4); ".." never
// climbs above the root.
std::string RemoveDotSegments(std::string_view input) {
  std::string output;
  while (!input.empty()) {
    if (input.substr(0, 3) == "../") {
      input.remove_prefix(3);
    } else if (input.substr(0, 2) == "./") {
      input.remove_prefix(2);
    } else if (input.substr(0, 3) == "/./") {
      input.remove_prefix(2);
    } else if (input == "/.") {
      input = "/";
    } else if (input.substr(0, 4) == "/../" || input == "/..") {
      input = input.size() == 3 ? std::string_view("/") : input.substr(3);
      const std::size_t slash = output.rfind('/');
      output.erase(slash == std::string::npos ? 0 : slash);
    } else if (input == "." || input == "..") {
      input = {};
    } else {
      const std::size_t next = input.find('/', 1);
      const std::size_t length = next == std::string_view::npos ? input.size() : next;
      output.append(input.substr(0, length));
      input.remove_prefix(length);
    }
  }
  return output;
}

// The page's address, when it is an http or https address with a host.
std::optional<Address> ParseBase(std::string_view page_address) {
  std::string text = Strip(page_address);
  std::string_view rest;
  const std::optional<std::string> scheme = SchemeOf(text, rest);
  if (!scheme || !IsWebScheme(*scheme)) return std::nullopt;
  std::string tail(rest);
  SlashBackslashes(tail);
  Address base;
  base.scheme = *scheme;
  if (!ParseAuthorityAndRest(tail, base)) return std::nullopt;
  if (base.path.empty()) base.path.push_back('/');
  return base;
}

// |reference|, which has no scheme of its own, resolved against |base| (RFC 3986, 5.2.2).
Address Resolve(std::string_view reference, const Address& base) {
  Address target;
  target.scheme = base.scheme;
  if (reference.substr(0, 2) == "//") {
    if (!ParseAuthorityAndRest(reference, target)) target.authority.clear();
    target.path = RemoveDotSegments(target.path);
    return target;
  }
  target.authority = base.authority;
  Address parts;
  SplitPathQueryFragment(reference, parts);
  target.fragment = parts.fragment;
  if (parts.path.empty()) {
    target.path = base.path;
    target.query = parts.query ? parts.query : base.query;
  } else {
    target.query = parts.query;
    if (parts.path.front() == '/') {
      target.path = RemoveDotSegments(parts.path);
    } else {
      const std::size_t slash = base.path.rfind('/');
      target.path = RemoveDotSegments(base.path.substr(0, slash + 1) + parts.path);
    }
  }
  return target;
}

}  // namespace

bool IsWebAddress(std::string_view address) {
  return StartsWithFolded(address, "http://") || StartsWithFolded(address, "https://");
}

std::string ResolveAddress(std::string_view base_text, std::string_view reference_text) {
  const std::string reference = Strip(reference_text);
  std::string_view rest;
  const std::optional<std::string> scheme = SchemeOf(reference, rest);
  if (scheme && !IsWebScheme(*scheme)) return *scheme + ":" + std::string(rest);
  std::string tail(scheme ? rest : std::string_view(reference));
  SlashBackslashes(tail);
  const std::optional<Address> base = ParseBase(base_text);
  Address target;
  // "http:story" on an http page is relative, as browsers read it; with slashes, or on
  // a page of the other scheme, what follows the scheme names a host.
  if (scheme && !(base && base->scheme == *scheme && tail.substr(0, 2) != "//")) {
    target.scheme = *scheme;
    if (!ParseAuthorityAndRest(tail, target)) return {};
    target.path = RemoveDotSegments(target.path);
  } else {
    if (!base) return {};
    target = Resolve(tail, *base);
  }
  if (target.authority.empty()) return {};
  if (target.path.empty()) target.path.push_back('/');
  std::string address = target.scheme + "://" + target.authority + target.path;
  if (target.query) address.append("?").append(*target.query);
  if (target.fragment) address.append("#").append(*target.fragment);
  return address;
}

std::string ServerOf(std::string_view address) {
  std::string_view default_port;
  if (StartsWithFolded(address, "http://")) default_port = "80";
  if (StartsWithFolded(address, "https://")) default_port = "443";
  const std::size_t scheme_end = address.find("://");
  std::string_view authority = scheme_end == std::string_view::npos ? address : address.substr(scheme_end + 3);
  // WinInet takes a backslash for a slash.
  authority = authority.substr(0, authority.find_first_of("/?#\\"));
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);

  std::string_view host = authority;
  std::string_view port;
  // An IPv6 host is bracketed and holds colons of its own.
  const std::size_t host_end = !authority.empty() && authority.front() == '[' ? authority.find(']') : 0;
  const std::size_t colon = authority.find(':', host_end == std::string_view::npos ? authority.size() : host_end);
  if (colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
    while (port.size() > 1 && port.front() == '0') port.remove_prefix(1);
  }
  if (port.empty()) port = default_port;
  std::string server = FoldAscii(host);
  if (!port.empty()) server.append(":").append(port);
  return server;
}
