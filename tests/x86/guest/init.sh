#!/bin/sh
# The emulated PC's first process: the file systems a Wine needs, the share
# of the host, then the script the host put there, and the machine's end.
PATH=/usr/bin:/bin:/usr/sbin:/sbin
export PATH
# The initrd hands over /sys and /dev already mounted.
mountpoint -q /proc || mount -t proc proc /proc
mountpoint -q /sys || mount -t sysfs sysfs /sys
mountpoint -q /dev || mount -t devtmpfs devtmpfs /dev
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
mount -t tmpfs tmpfs /dev/shm
mount -t tmpfs tmpfs /run
mount -t tmpfs tmpfs /tmp
mount -o remount,rw /
busybox ip link set lo up
modprobe 9pnet_virtio
modprobe 9p
mkdir -p /share
if mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000,cache=mmap share /share; then
    echo "guest: share mounted, running its script"
    sh /share/guest.sh >/share/guest.log 2>&1
    echo "guest: the script ended with $?"
else
    echo "guest: the share could not be mounted"
fi
sync
echo b >/proc/sysrq-trigger
