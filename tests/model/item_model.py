"""A model of what tarvo writes: the settings and item file format, the order and style
resolution the collections get after loading and importing, and the output documents.

Written from the format's tables and the document writer's rules alone, so that the
outside tests compare two independent readings of the same rules. Items are plain
dicts of bytes; nothing here runs the program."""
import os
import struct

HEADER = b"TVO\0" + struct.pack("<i", 1)
SITES, OUTPUT_FILES, TEMPLATES = 1, 2, 3
ITEM, END = b"\x04", b"\x00"
STRING = 0xFF

SECTION_KEYS = ["heading", "site_heading", "new_headline", "old_headline", "site_closing", "closing"]


# --- items with their defaults --------------------------------------------------------

def new_site(**fields):
    site = {"name": b"New Site", "data_url": b"http://", "link_url": b"", "template": b"",
            "last_checked": b"", "headline_template": b"", "headlines": [], "news": b"",
            "internal_news_template": b"", "page_address": b"", "charset": b"",
            "example_texts": b""}
    site.update(NO_HEALTH)
    site.update(fields)
    return site


# How a site's checks went, keyed as the JSON names it: times in seconds since 1970 (None
# for none), history entries oldest first with bytes for the outcome word and reason.
NO_HEALTH = {"last_ok": None, "failing_since": None, "streak": 0, "history": []}
HEALTH_KEYS = list(NO_HEALTH)


def new_entry(when, outcome, reason=b"", headlines=0, new=0):
    return {"time": when, "outcome": outcome, "reason": reason, "headlines": headlines, "new": new}


def without_health(site):
    """A site as an item file carries it: export leaves the health behind."""
    copied = copy_item(site)
    copied.update(NO_HEALTH)
    copied["history"] = []
    return copied


def new_headline(text=b"", is_new=False, is_read=False, seen=0):
    return {"text": text, "is_new": bool(is_new), "is_read": bool(is_read), "seen": seen}


def new_output_file(**fields):
    output = {"name": b"New Output File", "file": b"news.html", "style_index": 0}
    output.update(fields)
    return output


def new_template(**fields):
    template = {"name": b"New Document Template"}
    for key in SECTION_KEYS:
        template[key] = b""
    template.update(fields)
    return template


# --- the writer -------------------------------------------------------------------
# The fields added to the format (a site's page address and charset, when a headline was
# first seen) stand in the settings file only, after the original ones, each only when it
# is set; an item file holds the original fields alone.

def string_field(tag, value):
    assert b"\0" not in value, "strings never hold a zero byte"
    return bytes([STRING, tag]) + value + b"\0"


def headline_record(headline, added=True):
    seen = bytes([8, 40]) + struct.pack("<q", headline["seen"]) if added and headline["seen"] else b""
    return (string_field(15, headline["text"])
            + bytes([1, 17, 1 if headline["is_new"] else 0])
            + bytes([1, 18, 1 if headline["is_read"] else 0])
            + seen + END)


def history_text(history):
    """A line per entry, "WHEN OUTCOME HEADLINES NEW REASON", control bytes of the reason
    made blanks."""
    return b"".join(b"%d %s %d %d " % (e["time"], e["outcome"], e["headlines"], e["new"])
                    + bytes(b if b >= 0x20 else 0x20 for b in e["reason"]) + b"\n" for e in history)


def health_fields(site):
    """Written after the site's other fields, and only when there is any health."""
    if not (site["history"] or site["last_ok"] or site["failing_since"] or site["streak"]):
        return b""
    return (string_field(50, history_text(site["history"]))
            + bytes([8, 51]) + struct.pack("<q", site["last_ok"] or 0)
            + bytes([8, 52]) + struct.pack("<q", site["failing_since"] or 0)
            + bytes([4, 53]) + struct.pack("<i", site["streak"]))


def polite_fields(site):
    """The polite fetching fields, each only when the site has it: the validators of the
    last complete answer with the key of what they were read with, the user's "always
    download", and when its server asked to be asked again."""
    out = b""
    if site.get("etag") or site.get("last_modified"):
        if site.get("etag"):
            out += string_field(60, site["etag"])
        if site.get("last_modified"):
            out += string_field(61, site["last_modified"])
        out += bytes([8, 62]) + struct.pack("<Q", site.get("validators_key", 0))
    if site.get("always_download"):
        out += bytes([1, 63, 1])
    if site.get("not_before", 0) != 0:
        out += bytes([8, 64]) + struct.pack("<q", site["not_before"])
    return out


def site_record(site, added=True):
    headlines = b"".join(ITEM + headline_record(h, added) for h in site["headlines"]) + END
    extra = b""
    if added:
        extra = b"".join(string_field(tag, site[key]) for tag, key in ((40, "page_address"), (41, "charset"))
                         if site[key])
        extra += polite_fields(site)
        # written only where a check found headlines
        if site["example_texts"]:
            extra += string_field(70, site["example_texts"])
        extra += health_fields(site)
    return (string_field(10, site["name"])
            + string_field(12, site["data_url"])
            + string_field(13, site["link_url"])
            + string_field(11, site["template"])
            + string_field(18, site["last_checked"])
            + string_field(21, site["headline_template"])
            + bytes([STRING, 14]) + headlines
            + string_field(19, site["news"])
            + string_field(20, site["internal_news_template"])
            + extra + END)


def output_file_record(output, added=True):
    return (string_field(30, output["name"])
            + string_field(31, output["file"])
            + bytes([4, 32]) + struct.pack("<i", output["style_index"])
            + END)


def template_record(template, added=True):
    return (string_field(20, template["name"])
            + b"".join(string_field(21 + n, template[key]) for n, key in enumerate(SECTION_KEYS))
            + END)


RECORD_WRITERS = {SITES: site_record, OUTPUT_FILES: output_file_record, TEMPLATES: template_record}


def item_bytes(kind, item, added=True):
    """One item as it stands in a section: the marker byte and its record."""
    return ITEM + RECORD_WRITERS[kind](item, added)


def section(kind, items, added=True):
    return bytes([kind]) + b"".join(item_bytes(kind, item, added) for item in items) + END


def settings_file(collections):
    return (HEADER + section(SITES, collections["sites"])
            + section(OUTPUT_FILES, collections["output_files"])
            + section(TEMPLATES, collections["templates"]))


def item_file(kind, items):
    return HEADER + section(kind, items, added=False)


# --- collections after loading and importing -----------------------------------------

def fold(name):
    """The case-folded comparison key: only A to Z folded, bytes compared unsigned, a
    prefix first (which is how Python compares bytes)."""
    return bytes(b + 32 if 0x41 <= b <= 0x5A else b for b in name)


def sort_sites(sites):
    # Sites whose names fold equal have no defined order; callers compare those groups
    # as multisets (see site_groups).
    return sorted(sites, key=lambda s: fold(s["name"]))


def site_groups(sorted_sites):
    """Runs of neighbouring sites whose names compare equal."""
    groups = []
    for site in sorted_sites:
        if groups and fold(groups[-1][0]["name"]) == fold(site["name"]):
            groups[-1].append(site)
        else:
            groups.append([site])
    return groups


def resolve_styles(output_files, template_count):
    """After loading or importing: an index inside the collection selects that template;
    anything else becomes 0 (the first template, or no style without templates). Returns
    the style of each output file as a template position or None."""
    styles = []
    for output in output_files:
        if 0 <= output["style_index"] < template_count:
            styles.append(output["style_index"])
        else:
            output["style_index"] = 0
            styles.append(0 if template_count else None)
    return styles


class Collections:
    """The three collections as the program holds them between commands."""

    def __init__(self):
        self.sites, self.output_files, self.templates = [], [], []

    def as_dict(self):
        return {"sites": self.sites, "output_files": self.output_files, "templates": self.templates}

    def append_file(self, sections):
        """Reading a file only appends, in file order; sections is a list of (kind, items)."""
        for kind, items in sections:
            target = {SITES: self.sites, OUTPUT_FILES: self.output_files, TEMPLATES: self.templates}[kind]
            target.extend(copy_item(item) for item in items)

    def settle(self):
        """What loading and importing do after reading: resolve styles, sort sites."""
        styles = resolve_styles(self.output_files, len(self.templates))
        self.sites = sort_sites(self.sites)
        return styles


def copy_item(item):
    copied = dict(item)
    if "headlines" in copied:
        copied["headlines"] = [dict(h) for h in copied["headlines"]]
    if "history" in copied:
        copied["history"] = [dict(e) for e in copied["history"]]
    return copied


# --- output documents -------------------------------------------------------------

def expand(section_text, values):
    """Copies a section, filling "%t", "%u", "%l", "%h" from values; a placeholder without
    a value in its section gives nothing. Any other pair after a percent sign stays as it
    is, and a last lone percent sign stays."""
    out = bytearray()
    i = 0
    while i < len(section_text):
        c = section_text[i]
        if c != 0x25:
            out.append(c)
            i += 1
            continue
        if i + 1 == len(section_text):
            out.append(c)
            i += 1
            continue
        letter = chr(section_text[i + 1])
        if letter in "tulh":
            out += values.get(letter, b"")
        else:
            out += section_text[i:i + 2]
        i += 2
    return bytes(out)


def site_values(site):
    return {"t": site["name"], "u": site["last_checked"], "l": site["link_url"]}


def site_part(template, site):
    """What one site contributes to a document."""
    values = site_values(site)
    out = expand(template["site_heading"], values)
    for headline in site["headlines"]:
        if not headline["text"]:
            continue
        key = "old_headline" if headline["is_read"] else "new_headline"
        out += expand(template[key], dict(values, h=headline["text"]))
    return out + expand(template["site_closing"], values)


def document_parts(template, sorted_sites):
    """The document as heading, one list of per-site parts for each group of sites whose
    order is not defined, and closing."""
    groups = [[site_part(template, s) for s in group] for group in site_groups(sorted_sites)]
    return expand(template["heading"], {}), groups, expand(template["closing"], {})


def document(template, sorted_sites):
    heading, groups, closing = document_parts(template, sorted_sites)
    return heading + b"".join(b"".join(g) for g in groups) + closing


def documents(collections, styles, folder):
    """Every document the writer leaves on disk, by normalised absolute path; an output
    file later in the collection wins a shared path. Without templates nothing is written.
    Returns {path: (output file position, template position)}."""
    written = {}
    if not collections.templates:
        return written
    for n, output in enumerate(collections.output_files):
        style = styles[n]
        path = os.path.normpath(os.path.join(os.fsencode(folder), output["file"]))
        written[path] = (n, style)
    return written


# --- comparing where the order of equal sites is open -------------------------------

def matches(actual, prefix, groups, suffix):
    """True when actual is prefix, then each group's chunks in some order, then suffix."""
    if not actual.startswith(prefix):
        return False

    def from_group(at, g):
        if g == len(groups):
            return actual[at:] == suffix
        return permuted(at, g, list(groups[g]))

    def permuted(at, g, remaining):
        if not remaining:
            return from_group(at, g + 1)
        seen = set()
        for i, chunk in enumerate(remaining):
            if chunk in seen:
                continue
            seen.add(chunk)
            if actual.startswith(chunk, at) and permuted(at + len(chunk), g, remaining[:i] + remaining[i + 1:]):
                return True
        return False

    return from_group(len(prefix), 0)


def site_section_parts(sorted_sites, added=True):
    """The sites section as prefix and groups of item bytes, for matches()."""
    return bytes([SITES]), [[item_bytes(SITES, s, added) for s in group] for group in site_groups(sorted_sites)]


def settings_matches(actual, collections):
    head, groups = site_section_parts(collections.sites)
    rest = (END + section(OUTPUT_FILES, collections.output_files) + section(TEMPLATES, collections.templates))
    return matches(actual, HEADER + head, groups, rest)


def sites_item_file_matches(actual, sorted_sites):
    head, groups = site_section_parts(sorted_sites, added=False)
    return matches(actual, HEADER + head, groups, END)
