#!/usr/bin/env python3
"""Writes the settings file a new data folder starts with: the starter kit's output files
and document templates, no sites, as importing both item files into an empty folder
leaves it. An item file is the settings file's header and one section, so the settings
file is that header, an empty sites section, then the two item files' sections.

    starter_settings.py OUTPUT_FILES.tvo DOCUMENT_TEMPLATES.tvo OUT_FILE"""
import sys

HEADER = b"TVO\0\x01\0\0\0"
SITES, OUTPUT_FILES, TEMPLATES = 1, 2, 3


def section(path, kind):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != HEADER or len(data) < 10 or data[8] != kind or data[-1] != 0:
        sys.exit(f"starter_settings: {path} is not an item file of section kind {kind}")
    return data[8:]


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    settings = HEADER + bytes([SITES, 0]) + section(sys.argv[1], OUTPUT_FILES) + section(sys.argv[2], TEMPLATES)
    with open(sys.argv[3], "wb") as f:
        f.write(settings)


main()
