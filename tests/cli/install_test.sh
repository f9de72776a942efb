#!/bin/sh
# "cmake --install" into a prefix of its own puts the command, its man page and its bash
# completion where man and bash-completion look, and the installed command runs.
#     install_test.sh CMAKE BUILD_DIR with-man|without-man
set -u
cmake=$1 build=$2 man=$3
prefix=$(mktemp -d) || exit 1
trap 'rm -rf "$prefix"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

out=$("$cmake" --install "$build" --prefix "$prefix" 2>&1) || { echo "$out"; fail "cmake --install"; exit 1; }

[ -x "$prefix/bin/tarvo" ] || fail "no bin/tarvo"
[ -f "$prefix/share/bash-completion/completions/tarvo" ] || fail "no share/bash-completion/completions/tarvo"
if [ "$man" = with-man ]; then
  [ -s "$prefix/share/man/man1/tarvo.1" ] || fail "no share/man/man1/tarvo.1"
  # man finds the page by name under the prefix.
  MANPATH="$prefix/share/man" man -w tarvo 2>/dev/null | grep -qx "$prefix/share/man/man1/tarvo.1" \
    || fail "man -w tarvo does not find the installed page"
fi

help=$(cd / && "$prefix/bin/tarvo" --help) || fail "the installed tarvo --help exits $?"
case $help in
  "usage: tarvo "*) ;;
  *) fail "the installed tarvo --help prints: $help" ;;
esac
# The completion loads in a plain bash and registers itself for tarvo.
bash --norc --noprofile -c '. "$0" && complete -p tarvo' "$prefix/share/bash-completion/completions/tarvo" \
  | grep -q -- '-F _tarvo tarvo' || fail "the installed completion does not register for tarvo"

[ "$failed" = 0 ] && echo ok
exit "$failed"
