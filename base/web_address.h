#pragma once

#include <string>
#include <string_view>

// The rules of a web address: which addresses are fetched or handed on, how a link on a
// page is read, and which server an address names.

// True when |address| starts with "http://" or "https://", in any case: the only
// addresses that are fetched, opened by the shell or handed to a reader as links. What
// the user typed is taken as it stands (" http://x" and "http:/x" are not web
// addresses), since it goes to WinInet, libcurl or the shell unchanged.
bool IsWebAddress(std::string_view address);

// |reference|, a link as a page writes it, made absolute against |base|, the address
// the page was read from, the way a browser reads a link on a page:
// - C0 controls and blanks at either end are dropped, and tabs and line breaks anywhere;
// - the scheme is put in lower case;
// - in an http or https address a backslash before the query is a slash, any number of
//   slashes may come before the host, "." and ".." segments are resolved and an empty
//   path is "/";
// - "http:story" on an http page is relative to it, "http:host/x" on an https page
//   names a host.
// An address of another scheme ("mailto:", "javascript:") is given as written, but for
// the case of its scheme; whoever hands it on refuses it (IsWebAddress). The result is
// empty when a relative reference meets a |base| that is no http or https address, or
// when an http or https address names no host. Nothing is percent-encoded.
std::string ResolveAddress(std::string_view base, std::string_view reference);

// The server |address| names, as "host:port": the host A-Z folded, without the scheme
// and the user info, the port always explicit (80 for http, 443 for https when none is
// given; leading zeros dropped). Two addresses reach the same server exactly when they
// give the same text; the parallel checks count a server's downloads by it, and the
// transfers of one server share its connections. An address of another scheme, or of none, keeps a port
// only when it names one.
std::string ServerOf(std::string_view address);
