/*
 * Tells http and https addresses from others, and reduces an address to the server it names.
 * ServerOf cuts the text down step by step, first the scheme, then the path, the user info and the
 * port, and each cut relies on the ones before it.
 */
#include "fetch/web_address.h"

#include "base/case_fold.h"

bool IsWebAddress(std::string_view address) {
  return StartsWithFolded(address, "http://") || StartsWithFolded(address, "https://");
}

std::string ServerOf(std::string_view address) {
  std::string_view default_port;
  if (StartsWithFolded(address, "http://")) default_port = "80";
  if (StartsWithFolded(address, "https://")) default_port = "443";
  const std::size_t scheme_end = address.find("://");
  std::string_view authority = scheme_end == std::string_view::npos ? address : address.substr(scheme_end + 3);
  // WinInet takes a backslash for a slash.
  authority = authority.substr(0, authority.find_first_of("/?#\\"));
  // The path is gone by now, so an '@' in it cannot be taken for the end of the user info.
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
