#!/bin/sh
# Test stub: becomes `sleep $1`, so a signal sent to its pid ends the whole stub.
exec sleep "$1"
