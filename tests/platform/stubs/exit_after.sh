#!/bin/sh
# Test stub: sleeps for $1 seconds, then exits with status $2.
sleep "$1"
exit "$2"
