# The emulated PC of tests/x86/stage.sh (sourced by it): its guest root, kernel,
# initrd and a disk image whose two Wine prefixes are booted, kept in PC_DIR
# between runs and made again when what built them changed.
#
#   PC_DIR/root/         the guest root (debootstrap, amd64, the packages of
#                        guest/packages.txt), PC_DIR/root.key what made it
#   PC_DIR/vmlinuz, PC_DIR/initrd.img
#   PC_DIR/disk.img      the root as an ext4 image with /root/win64 and
#                        /root/win32 booted, PC_DIR/disk.key what made it
#
# Each run boots the image with -snapshot: what a run writes never reaches it.
# Expects say, fail and timed from the stage, and X86 (tests/x86).
PC_DIR=${PND_X86_PC:-/var/cache/pindora/x86-pc}
PC_MIRROR=http://deb.debian.org/debian

pc_key() {  # FILE...: the sum of what the files hold
    cat "$@" | sha256sum | cut -d' ' -f1
}
PC_ROOT_KEY=$(pc_key "$X86/guest/packages.txt" "$X86/pc.sh")
PC_DISK_KEY=$(printf '%s\n' "$PC_ROOT_KEY" | cat - "$X86/guest/init.sh" "$X86/guest/prepare.sh" \
    "$X86/prefix.reg" | sha256sum | cut -d' ' -f1)

pc_unmount_below() {
    local target
    for target in $(findmnt -rn -o TARGET | sort -r); do
        case $target in "$1" | "$1"/*) umount -l "$target" 2>/dev/null ;; esac
    done
}

pc_make_root() {
    local part=$PC_DIR/root.part log=$PC_DIR/root.log
    pc_unmount_below "$part"
    rm -rf --one-file-system "$part" "$PC_DIR/root" "$PC_DIR/root.key" "$PC_DIR/disk.key"
    debootstrap --variant=minbase bookworm "$part" $PC_MIRROR >"$log" 2>&1 ||
        { tail -n 20 "$log"; fail "debootstrap of the guest root failed (log: $log)"; }
    timed "guest root: debootstrap"
    # Nothing the packages bring is started on the host.
    printf '#!/bin/sh\nexit 101\n' >"$part/usr/sbin/policy-rc.d" && chmod +x "$part/usr/sbin/policy-rc.d"
    cp /etc/resolv.conf "$part/etc/resolv.conf" 2>/dev/null
    mount -t proc proc "$part/proc" && mount -t sysfs sysfs "$part/sys" &&
        mount --bind /dev "$part/dev" || { pc_unmount_below "$part"; fail "cannot mount into $part"; }
    # The i386 packages install without running any 32-bit code.
    chroot "$part" /usr/bin/env -i PATH=/usr/bin:/bin:/usr/sbin:/sbin DEBIAN_FRONTEND=noninteractive \
        sh -c "dpkg --add-architecture i386 && apt-get update -q &&
               apt-get install -y -q --no-install-recommends $(tr '\n' ' ' <"$X86/guest/packages.txt")" \
        >>"$log" 2>&1
    local status=$?
    pc_unmount_below "$part"
    [ $status -eq 0 ] || { tail -n 20 "$log"; fail "the guest's packages did not install (log: $log)"; }
    rm -f "$part/usr/sbin/policy-rc.d"
    chroot "$part" dpkg-query -W >"$PC_DIR/root-packages.txt"
    mv "$part" "$PC_DIR/root" && echo "$PC_ROOT_KEY" >"$PC_DIR/root.key" ||
        fail "cannot move the guest root into place"
    timed "guest root: packages"
}

# pc_boot DISK SHARE CONSOLE SECONDS [QEMU_OPTION...]: boots the PC on DISK
# with SHARE as its share and its console in CONSOLE; the guest runs
# SHARE/guest.sh and ends the machine. Judged by what the guest writes into
# SHARE, never by qemu's status alone: a stuck guest shows nothing.
pc_boot() {
    local disk=$1 share=$2 console=$3 seconds=$4
    shift 4
    timeout -k 10 "$seconds" qemu-system-x86_64 -accel tcg,thread=multi,tb-size=1024 \
        -cpu max,smap=off -smp 2 -m 4096 -nographic -no-reboot -nic none \
        -kernel "$PC_DIR/vmlinuz" -initrd "$PC_DIR/initrd.img" \
        -append "console=ttyS0 root=/dev/vda rw init=/pnd-init quiet" \
        -drive file="$disk",if=virtio,format=raw,cache=unsafe \
        -virtfs local,path="$share",mount_tag=share,security_model=none "$@" \
        </dev/null >"$console" 2>&1
}

pc_make_disk() {
    local part=$PC_DIR/disk.img.part share=$PC_DIR/prepare
    rm -f "$PC_DIR/disk.img" "$PC_DIR/disk.key" "$part"
    cp "$X86/guest/init.sh" "$PC_DIR/root/pnd-init" && chmod 755 "$PC_DIR/root/pnd-init" ||
        fail "cannot put the guest's init into its root"
    cp "$(ls "$PC_DIR"/root/boot/vmlinuz-* | tail -n 1)" "$PC_DIR/vmlinuz" &&
        cp "$(ls "$PC_DIR"/root/boot/initrd.img-* | tail -n 1)" "$PC_DIR/initrd.img" ||
        fail "the guest root has no kernel or initrd"
    mke2fs -q -t ext4 -d "$PC_DIR/root" "$part" 8G || fail "mke2fs could not make the disk image"
    timed "disk image: mke2fs"
    rm -rf "$share" && mkdir -p "$share" &&
        cp "$X86/guest/prepare.sh" "$share/guest.sh" && cp "$X86/prefix.reg" "$share/" ||
        fail "cannot lay out $share"
    pc_boot "$part" "$share" "$PC_DIR/prepare-console.log" 1800
    local status=$?
    cp "$share/guest.log" "$PC_DIR/prepare.log" 2>/dev/null
    if [ ! -f "$share/booted-win64" ] || [ ! -f "$share/booted-win32" ]; then
        tail -n 30 "$PC_DIR/prepare-console.log" "$PC_DIR/prepare.log" 2>/dev/null
        fail "the prefixes of the disk image were not booted (qemu: $status; logs: $PC_DIR/prepare*.log)"
    fi
    say "prefixes booted: win64 $(cat "$share/booted-win64") s, win32 $(cat "$share/booted-win32") s"
    mv "$part" "$PC_DIR/disk.img" && echo "$PC_DISK_KEY" >"$PC_DIR/disk.key" ||
        fail "cannot move the disk image into place"
    timed "disk image: prefixes booted"
}

# Makes what is missing or stale; PC_BUILT tells what was made.
pc_ensure() {
    PC_BUILT=""
    mkdir -p "$PC_DIR" || fail "cannot make $PC_DIR"
    if [ "$(cat "$PC_DIR/root.key" 2>/dev/null)" != "$PC_ROOT_KEY" ] || [ ! -d "$PC_DIR/root" ]; then
        say "making the guest root in $PC_DIR (a few minutes)"
        pc_make_root
        PC_BUILT="root"
    fi
    if [ "$(cat "$PC_DIR/disk.key" 2>/dev/null)" != "$PC_DISK_KEY" ] || [ ! -f "$PC_DIR/disk.img" ]; then
        say "making the disk image and booting its prefixes (a few minutes)"
        pc_make_disk
        PC_BUILT="${PC_BUILT:+$PC_BUILT, }disk image"
    fi
}
