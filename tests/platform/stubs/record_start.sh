#!/bin/sh
# Test stub: records how it was started into the file named by its first argument:
#   "argv0=<how it was called>", "cwd=<working directory>", "arg=<argument>" for each further argument,
#   then "fds:" and `ls -l /proc/self/fd` (a child inherits exactly the descriptors this script holds,
#   plus the one ls opens on its own /proc folder).
out=$1
shift
printf 'argv0=%s\n' "$0" > "$out"
printf 'cwd=%s\n' "$(pwd -P)" >> "$out"
for arg in "$@"; do
    printf 'arg=%s\n' "$arg" >> "$out"
done
echo "fds:" >> "$out"
ls -l /proc/self/fd >> "$out"
