#!/usr/bin/env bash
# man_page_options.sh PROGRAM MANPAGE
#
# The manual page names the same options as the program's --help: every
# option on an option line of --help (a line whose first word starts with
# "-") is the heading of an entry under OPTIONS, and every option in those
# headings is in --help. The page also formats without a warning.
set -euo pipefail
program=$1
page=$2

# Option names (-x, --long-name) in the given lines.
options_in() { grep -oE '(^|[[:space:],[|])--?[A-Za-z][A-Za-z0-9-]*' | sed -E 's/^[[:space:],[|]//' | sort -u; }

help_options=$("$program" --help | grep -E '^[[:space:]]+-' | options_in)
# The heading line after each .TP of the OPTIONS section, with the roff
# escapes for fonts and hyphens taken out.
page_options=$(awk '/^\.SH /{ in_options = ($2 == "OPTIONS") } in_options && heading { print; heading = 0 } in_options && /^\.TP/ { heading = 1 }' "$page" |
  sed -E 's/\\f[BIRP]//g; s/\\-/-/g; s/^\.[A-Z]+ //; s/"//g' | options_in)

status=0
missing=$(comm -23 <(printf '%s\n' "$help_options") <(printf '%s\n' "$page_options"))
extra=$(comm -13 <(printf '%s\n' "$help_options") <(printf '%s\n' "$page_options"))
if [ -n "$missing" ]; then
  echo "$page lacks an entry for these options of $(basename "$program") --help:" $missing
  status=1
fi
if [ -n "$extra" ]; then
  echo "$page has entries for options that $(basename "$program") --help does not name:" $extra
  status=1
fi

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null || true)
if [ -n "$warnings" ]; then
  echo "$page formats with warnings:"
  echo "$warnings"
  status=1
fi
[ $status -eq 0 ] && echo "$(basename "$page"): the options of --help:" $help_options
exit $status
