#!/bin/busybox sh
# The emulated board's initramfs: loads the drivers of the root disk, mounts it and hands
# over to systemd. When the board has further disks, each is a tar archive that is unpacked
# over the root first; an archive that brings /board-stage makes this a maintenance boot:
# the script runs chrooted in the root (the root's own armhf dpkg, shell and tools) and the
# board powers off afterwards instead of starting systemd.
/bin/busybox --install -s /bin
mkdir -p /proc /sys /dev /newroot
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for m in $(cat /modules/order); do
    insmod "/modules/$m" || echo "BOARD: insmod $m failed"
done
# The disks are told apart by their serial numbers: "root", then "archive-1", "archive-2"...
# in the order in which they are unpacked.
disk() {
    for b in /sys/block/vd*; do
        [ "$(cat "$b/serial" 2>/dev/null)" = "$1" ] && echo "/dev/${b##*/}" && return 0
    done
    return 1
}
n=0
while ! root=$(disk root) && [ $n -lt 100 ]; do sleep 0.1; n=$((n + 1)); done
if ! mount -t ext4 -o rw "$root" /newroot; then
    echo "BOARD: cannot mount the root disk"
    dmesg | tail -5
    poweroff -f
fi
i=1
while archive=$(disk "archive-$i"); do
    tar -x -f "$archive" -C /newroot || echo "BOARD: unpacking archive $i failed"
    i=$((i + 1))
done
if [ -e /newroot/board-stage ]; then
    for fs in proc sys dev; do mount --bind "/$fs" "/newroot/$fs"; done
    mount -t tmpfs tmpfs /newroot/run
    mount -t tmpfs tmpfs /newroot/tmp
    echo "BOARD: stage begin"
    chroot /newroot /bin/sh -e /board-stage
    echo "BOARD: stage end rc=$?"
    rm -f /newroot/board-stage
    for fs in tmp run dev sys proc; do umount "/newroot/$fs"; done
    umount /newroot
    sync
    poweroff -f
fi
umount /sys /proc
mount --move /dev /newroot/dev
exec switch_root /newroot /sbin/init
