#include "templates/address_reference.h"

#include <algorithm>
#include <optional>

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
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// What a browser's address parser drops first: C0 controls and blanks at both ends, tabs
// and line breaks anywhere. Backslashes before the query are slashes in http addresses.
std::string Clean(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  std::string clean;
  bool in_query = false;
  for (const char c : text) {
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (c == '?' || c == '#') in_query = true;
    clean += c == '\\' && !in_query ? '/' : c;
  }
  return clean;
}

// The scheme of |text| in lower case, and what follows its ':'; none when it has none.
std::optional<std::string> SchemeOf(std::string_view text, std::string_view& rest) {
  if (text.empty() || !IsAlpha(text[0])) return std::nullopt;
  std::size_t end = 1;
  while (end < text.size() && IsSchemeCharacter(text[end])) ++end;
  if (end == text.size() || text[end] != ':') return std::nullopt;
  std::string scheme;
  for (std::size_t i = 0; i < end; ++i) scheme += Lower(text[i]);
  rest = text.substr(end + 1);
  return scheme;
}

bool IsWebScheme(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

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

// "//host/path?query#fragment" (any number of slashes first) after the scheme; false
// without a host.
bool ParseAuthorityAndRest(std::string_view text, Address& address) {
  while (!text.empty() && text.front() == '/') text.remove_prefix(1);
  const std::size_t end = std::min(text.find_first_of("/?#"), text.size());
  address.authority = std::string(text.substr(0, end));
  if (address.authority.empty()) return false;
  SplitPathQueryFragment(text.substr(end), address);
  return true;
}

// The "." and ".." segments of an absolute path resolved (RFC 3986, 5.2.4).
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

std::optional<Address> ParseBase(std::string_view page_address) {
  const std::string clean = Clean(page_address);
  std::string_view rest;
  const std::optional<std::string> scheme = SchemeOf(clean, rest);
  if (!scheme || !IsWebScheme(*scheme)) return std::nullopt;
  Address base;
  base.scheme = *scheme;
  if (!ParseAuthorityAndRest(rest, base)) return std::nullopt;
  if (base.path.empty()) base.path.push_back('/');
  return base;
}

// |reference| resolved against |base| (RFC 3986, 5.2.2), the reference having no scheme.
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

// Percent-encodes what could end an attribute, quoted or not, or reach a terminal.
std::string ForAttribute(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  const auto escape = [&](unsigned char c) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool c1 = c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9f &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80;
    if (c1) {
      escape(c);
      escape(static_cast<unsigned char>(text[++i]));
    } else if (c <= 0x20 || c == 0x7f || c == '"' || c == '\'' || c == '<' || c == '>' || c == '`') {
      escape(c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

std::string AddressForAttribute(std::string_view field, std::string_view page_address) {
  const std::string reference = Clean(field);
  const std::optional<Address> base = ParseBase(page_address);
  std::string_view rest;
  const std::optional<std::string> scheme = SchemeOf(reference, rest);
  Address target;
  if (scheme) {
    if (!IsWebScheme(*scheme)) return {};
    if (base && base->scheme == *scheme && rest.substr(0, 2) != "//") {
      // "http:story" on an http page is relative, as browsers read it.
      target = Resolve(rest, *base);
    } else {
      target.scheme = *scheme;
      if (!ParseAuthorityAndRest(rest, target)) return {};
    }
  } else {
    if (!base) return {};
    target = Resolve(reference, *base);
  }
  if (target.authority.empty()) return {};
  std::string address = target.scheme + "://" + target.authority + target.path;
  if (target.query) address += "?" + *target.query;
  if (target.fragment) address += "#" + *target.fragment;
  return ForAttribute(address);
}
