#!/bin/sh
# Fails when a test left an orvane mount in a test scratch folder; unmounts it lazily so the
# machine is clean for the next run.
left=$(awk '$0 ~ / - fuse\.orvane / && $5 ~ /\/orvane-test-/ { print $5 }' /proc/self/mountinfo)
[ -z "$left" ] && exit 0
echo "mounts left behind by the tests:" >&2
for point in $left; do
  echo "  $point" >&2
  fusermount3 -u -z "$point" || umount -l "$point"
done
exit 1
