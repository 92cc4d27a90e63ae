#!/bin/sh
# Test stub for a program the launcher starts (the update program, the web helper, the temporary copy of
# the update program): records how it was started into "<its own path>.started", one "cwd=" line and one
# "arg=" line per argument. Written under another name and renamed, so a test polling for the file never
# reads it half written.
out="$0.started"
printf 'cwd=%s\n' "$(pwd -P)" > "$out.partial"
for arg in "$@"; do
    printf 'arg=%s\n' "$arg" >> "$out.partial"
done
mv "$out.partial" "$out"
