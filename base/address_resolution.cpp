#include "base/address_resolution.h"

#include "base/case_fold.h"

namespace {

// Views into the text given to Split, which must outlive them. The flags tell an empty component
// from an absent one: "x?" has a query of no characters and keeps its "?" when joined again, "x"
// has none.
struct Parts {
  std::string_view scheme;  // without ':'
  bool has_authority = false;
  std::string_view authority;
  std::string_view path;
  bool has_query = false;
  std::string_view query;
  bool has_fragment = false;
  std::string_view fragment;
};

bool IsSchemeChar(char c, bool first) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) return letter;
  return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Cuts from the outside in, each step shortening |text| until the path is left. A colon ends a
// scheme only when valid scheme characters alone stand before it, so "1a:b" and "a/b:c" are paths.
Parts Split(std::string_view text) {
  Parts parts;
  const std::size_t colon = text.find(':');
  if (colon != std::string_view::npos && colon > 0) {
    bool scheme = true;
    for (std::size_t i = 0; i < colon && scheme; ++i) scheme = IsSchemeChar(text[i], i == 0);
    const std::size_t delimiter = text.find_first_of("/?#");
    if (scheme && (delimiter == std::string_view::npos || colon < delimiter)) {
      parts.scheme = text.substr(0, colon);
      text.remove_prefix(colon + 1);
    }
  }
  // The fragment goes before the query is looked for, because a "?" after "#" belongs to the
  // fragment: "x#a?b" has the fragment "a?b" and no query.
  if (const std::size_t hash = text.find('#'); hash != std::string_view::npos) {
    parts.has_fragment = true;
    parts.fragment = text.substr(hash + 1);
    text = text.substr(0, hash);
  }
  if (const std::size_t question = text.find('?'); question != std::string_view::npos) {
    parts.has_query = true;
    parts.query = text.substr(question + 1);
    text = text.substr(0, question);
  }
  if (text.substr(0, 2) == "//") {
    parts.has_authority = true;
    const std::size_t slash = text.find('/', 2);
    // For "//host/x" the slash is at 6, so the authority is the 4 characters from 2 on and the
    // path is "/x"; "//host" leaves the path empty.
    parts.authority = text.substr(2, slash == std::string_view::npos ? std::string_view::npos : slash - 2);
    text = slash == std::string_view::npos ? std::string_view() : text.substr(slash);
  }
  parts.path = text;
  return parts;
}

// Removes "." and ".." segments, step by step as the standard for addresses gives it.
std::string RemoveDotSegments(std::string input) {
  std::string out;
  const auto starts = [&](std::string_view prefix) { return input.compare(0, prefix.size(), prefix) == 0; };
  while (!input.empty()) {
    if (starts("../")) {
      input.erase(0, 3);
    } else if (starts("./")) {
      input.erase(0, 2);
    } else if (starts("/./")) {
      input.erase(0, 2);
    } else if (input == "/.") {
      input = "/";
    } else if (starts("/../") || input == "/..") {
      // "/a/b/../c" reaches this point with "/a/b" in |out| and "/../c" in |input|; they become
      // "/a" and "/c", together "/a/c". A final "/.." leaves "/", so the result ends in a slash.
      input.erase(0, 3);
      if (input.empty()) input = "/";
      const std::size_t last = out.rfind('/');
      // With no segment left to drop |out| just stays empty, so "/../x" gives "/x".
      out.erase(last == std::string::npos ? 0 : last);
    } else if (input == "." || input == "..") {
      input.clear();
    } else {
      // The search starts at 1 so that a leading slash moves along with its segment; at least one
      // character is taken, which keeps the loop advancing.
      const std::size_t next = input.find('/', 1);
      const std::size_t length = next == std::string::npos ? input.size() : next;
      out.append(input, 0, length);
      input.erase(0, length);
    }
  }
  return out;
}

// Replaces what follows the last slash of the base path: "/a/b" with "c" gives "/a/c". A base with
// a host but no path counts as the root, so that the result does not run into the host.
std::string Merge(const Parts& base, std::string_view path) {
  if (base.has_authority && base.path.empty()) return "/" + std::string(path);
  const std::size_t slash = base.path.rfind('/');
  if (slash == std::string_view::npos) return std::string(path);
  return std::string(base.path.substr(0, slash + 1)) + std::string(path);
}

std::string_view TrimSpaces(std::string_view text) {
  // The cast matters where char is signed: bytes from 0x80 up would be negative there and be
  // trimmed as blanks.
  const auto space = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string ResolveAddress(std::string_view base_text, std::string_view reference_text) {
  const Parts reference = Split(TrimSpaces(reference_text));
  const Parts base = Split(TrimSpaces(base_text));
  Parts target;
  std::string path;
  if (!reference.scheme.empty()) {
    target = reference;
    path = RemoveDotSegments(std::string(reference.path));
  } else {
    if (base.scheme.empty()) return {};
    target.scheme = base.scheme;
    if (reference.has_authority) {
      target.has_authority = true;
      target.authority = reference.authority;
      path = RemoveDotSegments(std::string(reference.path));
      target.has_query = reference.has_query;
      target.query = reference.query;
    } else {
      target.has_authority = base.has_authority;
      target.authority = base.authority;
      if (reference.path.empty()) {
        path = std::string(base.path);
        target.has_query = reference.has_query || base.has_query;
        target.query = reference.has_query ? reference.query : base.query;
      } else {
        path = RemoveDotSegments(reference.path.front() == '/' ? std::string(reference.path)
                                                               : Merge(base, reference.path));
        target.has_query = reference.has_query;
        target.query = reference.query;
      }
    }
    // The fragment comes from the link alone; one on the base is dropped.
    target.has_fragment = reference.has_fragment;
    target.fragment = reference.fragment;
  }
  std::string out(target.scheme);
  out.push_back(':');
  if (target.has_authority) {
    out.append("//");
    out.append(target.authority);
    if (!path.empty() && path.front() != '/') out.push_back('/');
  }
  out.append(path);
  if (target.has_query) out.append("?").append(target.query);
  if (target.has_fragment) out.append("#").append(target.fragment);
  return out;
}

bool HasWebScheme(std::string_view address) {
  const std::size_t colon = address.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view scheme = address.substr(0, colon);
  return CaseFoldCompare(scheme, "http") == 0 || CaseFoldCompare(scheme, "https") == 0;
}
