#!/bin/bash
# The oldest macOS each Mach-O object states, read from its load commands: LC_BUILD_VERSION's
# "minos" (what linkers write for 10.14 and later) or LC_VERSION_MIN_MACOSX's "version" (below
# 10.14; that command's "version" line is two below its "cmd" line, and LC_BUILD_VERSION's own
# "version" lines are the tools', not the system's). Written for the bash 3.2 macOS ships; the one
# reader of this field for the dependency script and the linkage check.
#
#   minimum-system.sh FILE...
#
# FILE is a program, a dynamic library or a static archive. Prints one line per object,
# "VERSION OBJECT" (OBJECT as otool names it: "lib.a(member.o)" for an archive's member), with
# "none" for an object that states no system. OTOOL names the tool (default: otool). Exits 1 when
# the tool cannot read a FILE.
set -u

if [ "$#" -eq 0 ]; then
  echo "usage: $0 FILE..." >&2
  exit 2
fi
otool=${OTOOL:-otool}
status=0
for file in "$@"; do
  if ! listing=$("$otool" -l "$file"); then
    echo "$otool -l could not read $file" >&2
    status=1
    continue
  fi
  # An object's listing starts with a line of its own that ends in ":" ("file:", "lib.a(x.o):",
  # "file (architecture x86_64):"); every load command's lines are indented.
  printf '%s\n' "$listing" | awk '
    function flush() { if (object != "") print (stated == "" ? "none" : stated), object }
    /^[^ \t].*:$/ { flush(); object = substr($0, 1, length($0) - 1); stated = ""; command = ""; next }
    $1 == "cmd" { command = $2; next }
    command == "LC_BUILD_VERSION" && $1 == "minos" && stated == "" { stated = $2 }
    command == "LC_VERSION_MIN_MACOSX" && $1 == "version" && stated == "" { stated = $2 }
    END { flush() }'
done
exit $status
