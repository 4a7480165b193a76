#!/usr/bin/env bash
# The Debian mirror this machine's own apt sources name (deb822 or one-line form), so that
# what the scripts build reaches packages the same way the machine does. Sourced by
# scripts/fresh_debian.sh and image.sh:
#   mirror=$(host_mirror '/debian/?$')
set -euo pipefail

host_mirror() {
  local pattern=$1
  {
    grep -h -E '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}' || true
    grep -h -E '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      sed -E 's/^deb (\[[^]]*\] )?//' | awk '{print $1}' || true
  } | grep -E "$pattern" | head -n 1 || true
}
