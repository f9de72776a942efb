#!/bin/sh
# The man page formats without a single warning from man or groff.
#     man_page_test.sh tarvo.1
set -u
page=$1
[ -s "$page" ] || { echo "FAIL: no man page at $page"; exit 1; }
warnings=$( { LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >/dev/null; } 2>&1
            groff -man -ww -z -K utf8 "$page" 2>&1 )
if [ -n "$warnings" ]; then
  echo "FAIL: warnings formatting $page:"
  echo "$warnings"
  exit 1
fi
echo ok
