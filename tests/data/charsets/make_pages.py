#!/usr/bin/env python3
"""Writes the pages of the charset differential test: NAME.html, a small page in one
charset that names it in a <meta> (or starts with a byte-order mark), and NAME.utf8,
the page as the web's encoding standard decodes it, in UTF-8. Each page is made of
pieces, each its bytes and the text the standard gives for them: ordinary text encoded
with Python's codec, and the bytes where converters are known to part ways, given by
hand.

Run it from anywhere; it writes beside itself. The files are committed, so the tests
never need Python's codecs."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
REPLACEMENT = "\ufffd"


def text(value, codec):
    return value.encode(codec), value


def page(label, pieces, mark=b""):
    """A page whose <meta> names |label|; with |mark| it starts with that mark instead."""
    head = "" if mark else f'<meta charset="{label}">\n'
    out, want = bytearray(mark + head.encode("ascii")), head
    for raw, decoded in pieces:
        out += raw
        want += decoded
    return bytes(out), want


PAGES = {
    "windows-1251": page("windows-1251", [
        text("<li>Новости дня — №5, 20 €</li>\n", "cp1251"),
        (b"<li>\x98</li>\n", "<li>\u0098</li>\n"),  # undefined by Windows, a C1 control by the standard
    ]),
    "iso-8859-2": page("iso-8859-2", [text("<li>Zażółć gęślą jaźń; Příliš žluťoučký kůň</li>\n", "iso8859_2")]),
    "koi8-r": page("koi8-r", [text("<li>Привет, мир</li>\n", "koi8_r")]),
    "shift_jis": page("shift_jis", [
        text("<li>日本語のニュース ｶﾀｶﾅ ①Ⅶ</li>\n", "cp932"),
        (b"<li>\x81\x60</li>\n", "<li>\u301c</li>\n"),     # the wave dash: the standard's, not Windows' tilde
        (b"<li>\x81\x20|\xa0|\x93</li>\n", f"<li>{REPLACEMENT} |{REPLACEMENT}|{REPLACEMENT}</li>\n"),
        (b"\x93", REPLACEMENT),                                # a lead byte cut by the end of the page
    ]),
    "euc-jp": page("euc-jp", [
        text("<li>日本語のニュース ｶﾀｶﾅ</li>\n", "euc_jp"),
        (b"<li>\x8f\xb0\xa1</li>\n", "<li>\u4e02</li>\n"),  # JIS X 0212, three bytes
        (b"<li>\xa1\xc1</li>\n", "<li>\u301c</li>\n"),
    ]),
    "iso-2022-jp": page("iso-2022-jp", [text("<li>日本語のニュース</li>\n", "iso2022_jp")]),
    "gbk": page("gbk", [
        text("<li>中文新闻，今日头条</li>\n", "gbk"),
        (b"<li>\x80|\xa2\xe3</li>\n", "<li>\u20ac|\u20ac</li>\n"),        # the euro sign, one byte and two
        (b"<li>\x81\x30\x81\x30</li>\n", "<li>\u0080</li>\n"),            # four bytes, as GB18030 has them
    ]),
    "gb18030": page("gb18030", [
        text("<li>中文新闻</li>\n", "gb18030"),
        (b"<li>\x95\x32\x82\x36</li>\n", "<li>\U00020000</li>\n"),        # past the Basic Multilingual Plane
    ]),
    "big5": page("big5", [
        text("<li>中文新聞，今日頭條</li>\n", "big5"),
        (b"<li>\x87\x40|\x88\x62</li>\n", "<li>\u43f0|\u00ca\u0304</li>\n"),  # Hong Kong additions
    ]),
    "euc-kr": page("euc-kr", [
        text("<li>한국어 뉴스</li>\n", "euc_kr"),
        (b"<li>\x81\x41</li>\n", "<li>\uac02</li>\n"),  # beyond KS X 1001: Windows' own additions
    ]),
    "windows-1252": page("windows-1252", [
        text("<li>Café — “quotes” €</li>\n", "cp1252"),
        (b"<li>\x81\x8d\x8f\x90\x9d</li>\n", "<li>\u0081\u008d\u008f\u0090\u009d</li>\n"),
    ]),
    "utf-16le": page("utf-16le", [text("<li>Новости — 日本 🚀 \U0001f600</li>\n", "utf-16-le")], mark=b"\xff\xfe"),
    "utf-16be": page("utf-16be", [text("<li>Ελληνικά — 中文</li>\n", "utf-16-be"),
                                  (b"\xd8\x00\x00x", REPLACEMENT + "x")], mark=b"\xfe\xff"),
    "utf-8": page("utf-8", [text("<li>Ünïcödé — 東京 🚀</li>\n", "utf-8"), (b"<li>\xff</li>\n", "<li>\xff</li>\n")]),
}

if __name__ == "__main__":
    for name, (raw, decoded) in PAGES.items():
        with open(os.path.join(HERE, name + ".html"), "wb") as f:
            f.write(raw)
        # A page in UTF-8 passes byte for byte, even a byte that is not UTF-8.
        want = decoded.encode("utf-8", "surrogateescape") if name != "utf-8" else raw
        with open(os.path.join(HERE, name + ".utf8"), "wb") as f:
            f.write(want)
