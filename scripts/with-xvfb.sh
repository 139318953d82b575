#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb (1024x768, white root), stopped afterwards.
# Usage: scripts/with-xvfb.sh COMMAND [ARG...]
set -euo pipefail
QF_SCRIPT=with-xvfb
source "$(dirname "$0")/lib/common.sh"
(($#)) || qf_die "usage: scripts/with-xvfb.sh COMMAND [ARG...]"
qf_start_xvfb
"$@"
