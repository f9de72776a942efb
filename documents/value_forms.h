#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

// The forms a document template can ask a value in ("%{title:xml}"). Each appends
// |text| to |out| so that it cannot change the markup around it.

// For HTML text and attributes: & < > " ' as references.
void AppendHtmlForm(std::string& out, std::string_view text);
// The same for XML, and every character XML 1.0 forbids dropped (bytes that are not
// UTF-8 become U+FFFD), so the document stays well-formed whatever the value holds.
void AppendXmlForm(std::string& out, std::string_view text);
// Percent-encoded for a query: every byte but A-Z, a-z, 0-9, '-', '_', '.' and '~'.
void AppendUrlForm(std::string& out, std::string_view text);
// The body of a JSON string: quotes, backslashes and controls escaped, U+2028 and U+2029
// too (they end a line in a script), bytes that are not UTF-8 as U+FFFD.
void AppendJsonForm(std::string& out, std::string_view text);

// A moment, written in the local time of the machine with its offset from UTC.
// RFC 822 as RSS has it: "Fri, 25 Dec 2026 16:07:53 +0100".
void AppendRfc822Form(std::string& out, std::time_t moment);
// ISO 8601 as Atom has it: "2026-12-25T16:07:53+01:00".
void AppendIso8601Form(std::string& out, std::time_t moment);
// As Last Checked is written: "12/25/2026 4:07:53 PM".
void AppendStampForm(std::string& out, std::time_t moment);

// The moment a Last Checked stamp names (engine/last_checked_order.h), in the machine's
// local time; none for a text that is not such a stamp.
std::optional<std::time_t> ParseStamp(std::string_view stamp);
