#pragma once

#include <string>
#include <string_view>

// The rules of a web address that the fetch, the parallel checks, the connection hubs and
// the shell's "open" share.

// True when |address| starts with "http://" or "https://", in any case: the only
// addresses that are fetched or handed to the shell as links.
bool IsWebAddress(std::string_view address);

// The server |address| names, as "host:port": the host A-Z folded, without the scheme
// and the user info, the port always explicit (80 for http, 443 for https when none is
// given; leading zeros dropped). Two addresses reach the same server exactly when they
// give the same text; the parallel checks count a server's downloads by it, and the
// transfers of one server share its connections. An address of another scheme, or of none, keeps a port
// only when it names one.
std::string ServerOf(std::string_view address);
