#!/usr/bin/env bash
# tools/check_package.sh DEB: lintian on the Debian package, as Debian checks its own: any
# error or warning fails, and so does a program built without the hardening flags (lintian's
# hardening-* notes). The one tag let through is no-copyright-file: a copyright file needs a
# licence, which the project has not stated yet (docs/install.md).
set -euo pipefail
deb=${1:?usage: check_package.sh DEB}
[ -f "$deb" ] || { echo "check_package: no package '$deb'" >&2; exit 1; }
command -v lintian >/dev/null || { echo "check_package: lintian is not installed" >&2; exit 1; }
status=0
# lintian says as root that it would rather not run as root; that is no finding.
said=$(lintian --display-info --suppress-tags no-copyright-file --fail-on error,warning "$deb" 2>&1) || status=$?
said=$(grep -v "running with root privileges is not recommended" <<<"$said" || true)
[ -n "$said" ] && echo "$said"
if grep -q "^I: [^ ]*: hardening-" <<<"$said"; then
    echo "check_package: a program lacks a hardening flag" >&2
    status=1
fi
if [ "$status" -ne 0 ]; then
    echo "check_package: lintian finds fault with $deb" >&2
    exit 1
fi
echo "check_package: lintian passes $deb"
