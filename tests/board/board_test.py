#!/usr/bin/env python3
"""The show on an emulated Debian board, as its owner installs and boots it.

A Debian armhf root file system is made with mmdebstrap (--variant=extract, from apt's
configured sources) and finished on a first maintenance boot inside the emulated board:
users and groups from base-passwd's master files, then the extracted packages installed
and configured by the board's own dpkg. The fbdemo package is then installed on the board
with dpkg -i, and the board boots with systemd as PID 1 (qemu-system-arm, virt machine,
Debian's armmp kernel, a busybox initramfs that mounts the root disk):

  - a 1280 x 800 panel and a 1680 x 1050 panel (virtio-gpu): the unit starts at boot, the
    display shows, pixel for pixel, the frame presented before each of the two pauses and
    the show's last frame, as the same armhf program presents them at the panel's size
    (run under qemu-arm into a FIFO); the unit ends successfully and tty1 shows its login
    prompt again;
  - FBDEMO_ARGS set in /etc/default/fbdemo: the show plays at the size it names; then, on
    the same boot, shows that fail under the unit (no Tiles_1.bmp, a Tiles_1.bmp too large
    for the unit's memory limit) fail with status 1 and the show's reason in the journal, and
    the unit stopped mid-show (systemctl stop) leaves no process of the show, ends cleanly
    with the launcher's 143, gives tty1 back to its login prompt and names the stop in the
    journal;
  - no display at all: after its bounded wait the unit skips the show with one line in the
    journal and ends successfully, and tty1 still gets its login prompt;
  - qemu's cirrus device, whose frame buffer is RGB565 (at 1024 x 768 and 800 x 600) or 24
    bits per pixel: the launcher chooses the presenter by itself, and /dev/fb0, read back
    inside the board onto a spare disk whenever it holds still, holds the frames before the
    pauses and the last one converted by the documented rounding rule, byte for byte;
  - fbdemo.enable=0 on the kernel's command line: the show is skipped with one journal line;
  - through KMS: on the virtio-gpu panels the launcher chooses the KMS card by itself (fbdev
    emulation on, the boots above), and with drm_kms_helper.fbdev_emulation=0 (no /dev/fb0 at
    all) the show plays through the card, every picture the display showed during the show,
    the fire's among them, one the program presented (no torn frame); paced at 640 x 480, the
    journal's last line gives frames per second within 3 % of the mode's refresh, the show
    takes at least frames / refresh seconds, and the same board draws the show faster than
    that unpaced; qemu's cirrus device through KMS takes the frames' own 32 bits, unconverted
    (the cirrus boots above are told FBDEMO_OUTPUT=fbdev in /etc/default/fbdemo).

The test never logs in before the show is over: it watches the display through the QEMU
monitor's screendump and the serial console, then logs in on the serial console as root
to read the unit's state, the journal and the text on tty1, and powers the board off.

Everything the board runs comes from Debian's packages and from the package under test.
Between runs on one machine the downloads, the finished root file system and the reference
frames are kept under the cache directory, each keyed by what it is made from (apt's
package lists, the kernel, the programs), so a stale one is never used.

  board_test.py --build BUILD_DIR --work WORK_DIR [--cache DIR] [--emulator 'qemu-arm|...']
"""

import argparse
import glob
import hashlib
import io
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tarfile
import tempfile
import threading
import time

SYSROOT = "/usr/arm-linux-gnueabihf"
HERE = os.path.dirname(os.path.abspath(__file__))
# What the root file system is made of besides the essential set; the package's own
# dependencies are added to it.
ROOT_PACKAGES = ["systemd", "systemd-sysv", "udev", "kmod", "dbus", "login", "util-linux",
                 "init-system-helpers", "procps"]
# The initramfs loads the root disk's drivers; the display's driver is loaded by udev on
# the booted board. Their dependencies come from modules.dep; ext4 finds its checksum
# (crc32c) only when it is loaded beforehand.
INITRAMFS_MODULES = ["virtio_mmio", "virtio_blk", "crc32c_generic", "ext4"]
ROOT_IMAGE_MIB = 2048
# A frame after which the program waits this long or longer is a pause frame.
PAUSE_GAP = 1.2
ASSETS = ["Welcome.bmp", "Ending.bmp", "Tiles_1.bmp", "Prologue.txt"]
PROMPT = b"root@fbdemo-board:~# "
# Seconds between two screendumps: the pauses last 2 s, and the show's last frame stays on
# the display until the login prompt takes tty1 back.
DUMP_GAP = 0.1
# The display is taken to have shown all it will once it has not changed for this long.
IDLE = 60
# The boots: name, panel (None: no display), the size the show plays at, FBDEMO_ARGS for
# /etc/default/fbdemo (None: left as it is) and the kernel's extra arguments. Each chain boots one board, one boot after
# the other; the chains (these and PANEL_CHAINS) run side by side, each on its own copy of the
# installed board, as many at once as the machine has pairs of cores for.
NO_FBDEV = "drm_kms_helper.fbdev_emulation=0"
CHAINS = [
    [("panel-1280x800", (1280, 800), (1280, 800), None, ""),
     ("panel-1680x1050", (1680, 1050), (1680, 1050), None, "")],
    [("no-display", None, None, None, ""),
     ("args-1280x600", (1280, 800), (1280, 600), "-D 1280 600", "")],
    [("kms-no-fbdev-1024x768", (1024, 768), (1024, 768), None, NO_FBDEV)],
]
# The boot whose pacing is measured runs when the others are over, alone on the machine and
# without screendumps (each holds the emulator's main loop): the emulated board must draw
# faster than the refresh for the rate to be the display's.
ALONE = [("paced-640x480", (640, 480), (640, 480), None, "")]
# The boots whose pictures during the show must each be a presented frame, and the frames of
# the fire (with the balls and the burning out), by index: after the welcome picture's 1 + 14 +
# 8 frames, 80 + 650 + 200 of them.
TEAR_FREE = {"kms-no-fbdev-1024x768"}
FIRE_FRAMES = range(23, 23 + 930)
# The boot whose pacing is measured, and how near the mode's refresh its rate must be.
PACED = {"paced-640x480"}
PACE_TOLERANCE = 0.03


class BoardFailure(Exception):
    pass


# The boots that --boots names (None: all of them).
ONLY = None


def wanted(name):
    return ONLY is None or name in ONLY


# The emulators this run started, stopped when it ends whatever way it ends.
CHILDREN = []


def start(cmd, **kw):
    proc = subprocess.Popen(cmd, **kw)
    CHILDREN.append(proc)
    return proc


def stop_children():
    for proc in CHILDREN:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def log(msg):
    print(f"[board {time.strftime('%H:%M:%S')}] {msg}", flush=True)


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, **kw)


def sha256(*parts):
    h = hashlib.sha256()
    for p in parts:
        h.update(p if isinstance(p, bytes) else str(p).encode())
        h.update(b"\0")
    return h.hexdigest()


def file_digest(path):
    with open(path, "rb") as f:
        return hashlib.file_digest(f, "sha256").hexdigest()


# ---------------------------------------------------------------------------------------------
# What apt knows


def apt_sources():
    """The source files apt reads, in the order it reads them."""
    main_list = "/etc/apt/sources.list"
    files = [main_list] if os.path.exists(main_list) and os.path.getsize(main_list) else []
    files += sorted(glob.glob("/etc/apt/sources.list.d/*.list") +
                    glob.glob("/etc/apt/sources.list.d/*.sources"))
    if not files:
        raise BoardFailure("apt has no configured sources")
    return files


def codename():
    """The release this machine runs, which its apt sources name: the board runs it too."""
    with open("/etc/os-release") as f:
        m = re.search(r"(?m)^VERSION_CODENAME=\"?([a-z]+)", f.read())
    if not m:
        raise BoardFailure("/etc/os-release names no release (VERSION_CODENAME)")
    return m.group(1)


def apt_state():
    """A digest of the package lists apt has: it changes whenever apt-get update brings
    other lists, and with it whatever is made from them."""
    parts = []
    for path in sorted(glob.glob("/var/lib/apt/lists/*Release")):
        with open(path, "rb") as f:
            parts.append(os.path.basename(path).encode() + b"\n" + f.read())
    for path in apt_sources():
        with open(path, "rb") as f:
            parts.append(f.read())
    return sha256(*parts)


def fetch_packages(cache):
    """Debian's armhf kernel and busybox-static, fetched with apt-get download."""
    debs_dir = os.path.join(cache, "debs")
    os.makedirs(debs_dir, exist_ok=True)
    out = subprocess.run(["apt-cache", "depends", "linux-image-armmp:armhf"],
                         capture_output=True, text=True)
    kernel_pkg = None
    for line in out.stdout.splitlines():
        line = line.strip()
        if line.startswith("Depends:") and "linux-image-" in line:
            kernel_pkg = line.split()[1]
            break
    if kernel_pkg is None:
        raise BoardFailure("apt does not know linux-image-armmp:armhf; run "
                           "'dpkg --add-architecture armhf && apt-get update' first")
    debs = []
    for pkg in [kernel_pkg, "busybox-static:armhf"]:
        name = pkg.split(":")[0]
        version = subprocess.run(["apt-cache", "policy", pkg], capture_output=True,
                                 text=True).stdout
        m = re.search(r"Candidate: (\S+)", version)
        if not m or m.group(1) == "(none)":
            raise BoardFailure(f"apt has no candidate for {pkg}")
        # apt-get download names the file after the version, its colon escaped.
        deb = os.path.join(debs_dir, f"{name}_{m.group(1).replace(':', '%3a')}_armhf.deb")
        if not os.path.exists(deb):
            log(f"fetching {pkg}")
            run(["apt-get", "download", f"{pkg}={m.group(1)}"], cwd=debs_dir,
                stdout=subprocess.DEVNULL)
        debs.append(deb)
    return debs


def unpack(debs, cache):
    tree = os.path.join(cache, "unpacked")
    stamp = os.path.join(tree, ".debs")
    key = "\n".join(os.path.basename(d) for d in debs)
    if not (os.path.exists(stamp) and open(stamp).read() == key):
        shutil.rmtree(tree, ignore_errors=True)
        os.makedirs(tree)
        for deb in debs:
            run(["dpkg-deb", "-x", deb, tree])
        for kver in os.listdir(os.path.join(tree, "lib", "modules")):
            depmod = shutil.which("depmod") or "/sbin/depmod"
            run([depmod, "-b", tree, kver])
        with open(stamp, "w") as f:
            f.write(key)
    kver = sorted(os.listdir(os.path.join(tree, "lib", "modules")))[-1]
    return tree, kver


def module_order(tree, kver, names):
    """Module files, each after the ones it depends on (modules.dep)."""
    moddir = os.path.join(tree, "lib", "modules", kver)
    deps = {}
    with open(os.path.join(moddir, "modules.dep")) as f:
        for line in f:
            path, _, rest = line.partition(":")
            deps[path] = rest.split()
    by_name = {os.path.basename(p)[:-len(".ko")].replace("-", "_"): p for p in deps
               if p.endswith(".ko")}
    order = []

    def visit(path):
        if path in order:
            return
        for d in reversed(deps[path]):
            visit(d)
        order.append(path)

    for name in names:
        if name not in by_name:
            raise BoardFailure(f"the kernel has no module {name} (compressed modules?)")
        visit(by_name[name])
    return [os.path.join(moddir, p) for p in order]


# ---------------------------------------------------------------------------------------------
# Archives the board unpacks over its root at a maintenance boot


class Archive:
    """A tar archive whose members belong to root, whoever makes it."""

    def __init__(self, path):
        self.path = path
        self.tar = tarfile.open(path, "w", format=tarfile.GNU_FORMAT)

    def add_bytes(self, name, data, mode=0o644):
        info = tarfile.TarInfo(name)
        info.size, info.mode, info.mtime = len(data), mode, int(time.time())
        self.tar.addfile(info, io.BytesIO(data))

    def add_tree(self, source, name):
        def as_root(info):
            info.uid = info.gid = 0
            info.uname = info.gname = "root"
            return info
        self.tar.add(source, arcname=name, filter=as_root)

    def close(self):
        self.tar.close()
        return self.path


def make_initramfs(work, tree, kver):
    root = os.path.join(work, "initramfs")
    shutil.rmtree(root, ignore_errors=True)
    for d in ["bin", "modules"]:
        os.makedirs(os.path.join(root, d))
    shutil.copy(os.path.join(tree, "bin", "busybox"), os.path.join(root, "bin", "busybox"))
    names = []
    for path in module_order(tree, kver, INITRAMFS_MODULES):
        names.append(os.path.basename(path))
        shutil.copy(path, os.path.join(root, "modules", names[-1]))
    with open(os.path.join(root, "modules", "order"), "w") as f:
        f.write("\n".join(names) + "\n")
    shutil.copy(os.path.join(HERE, "initramfs-init.sh"), os.path.join(root, "init"))
    os.chmod(os.path.join(root, "init"), 0o755)
    image = os.path.join(work, "initramfs.cpio")
    files = subprocess.run(["find", "."], cwd=root, capture_output=True, check=True).stdout
    with open(image, "wb") as out:
        subprocess.run(["cpio", "--quiet", "-o", "-H", "newc", "-R", "0:0"], cwd=root,
                       input=files, stdout=out, check=True)
    return image


# ---------------------------------------------------------------------------------------------
# The emulated board


class Board:
    """One boot of the board: qemu-system-arm with the root disk, optional extra disks
    (tar archives for a maintenance boot) and a virtio-gpu panel of the given size (none
    for a board without a display). The serial console is a socket that the test reads
    and writes; the monitor answers screendump."""

    def __init__(self, work, kernel, initramfs, disk, panel=None, extra_disks=(), name="boot",
                 append="", machine="virt", devices=(), spare_disks=()):
        self.work = work
        self.panel = panel
        self.serial_log = os.path.join(work, f"serial-{name}.log")
        self.mon_path = os.path.join(work, "monitor.sock")
        self.ser_path = os.path.join(work, "serial.sock")
        for p in (self.mon_path, self.ser_path):
            if os.path.exists(p):
                os.unlink(p)
        # The initramfs tells the disks apart by their serial numbers.
        drives = []
        for i, path in enumerate([disk] + list(extra_disks)):
            drives += ["-drive", f"file={path},format=raw,if=none,id=d{i},cache=unsafe"
                       + ("" if i == 0 else ",readonly=on"),
                       "-device", f"virtio-blk-device,drive=d{i},serial=" +
                       (f"archive-{i}" if i else "root")]
        # Writable disks that the initramfs leaves alone, named by their serial numbers.
        for j, (path, serial) in enumerate(spare_disks):
            drives += ["-drive", f"file={path},format=raw,if=none,id=s{j},cache=unsafe",
                       "-device", f"virtio-blk-device,drive=s{j},serial={serial}"]
        gpu = ["-device", f"virtio-gpu-device,xres={panel[0]},yres={panel[1]}"] if panel \
            else []
        cmd = ["qemu-system-arm", "-M", machine, "-cpu", "cortex-a15", "-smp", "2", "-m", "1024",
               "-kernel", kernel, "-initrd", initramfs,
               "-append", f"console=ttyAMA0 quiet loglevel=3 panic=-1 {append}".strip(),
               "-global", "virtio-mmio.force-legacy=false", *drives, *gpu, *devices,
               "-display", "none", "-nic", "none", "-no-reboot",
               "-chardev", f"socket,id=ser,path={self.ser_path},server=on,wait=on",
               "-serial", "chardev:ser",
               "-monitor", f"unix:{self.mon_path},server,nowait"]
        self.t0 = time.monotonic()
        self.proc = start(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT)
        self.ser = self._connect(self.ser_path)
        self.mon = self._connect(self.mon_path)
        self._until_prompt()
        self.output = bytearray()
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self._read_serial, daemon=True)
        self.reader.start()
        self.dumps = 0
        self.seen = []  # (seconds since start, digest) of each distinct panel picture
        self.watching = False

    def _connect(self, path):
        deadline = time.monotonic() + 30
        while True:
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                s.connect(path)
                return s
            except OSError:
                s.close()
                if self.proc.poll() is not None or time.monotonic() > deadline:
                    self.proc.kill()
                    raise BoardFailure("qemu-system-arm did not start: " +
                                       self.proc.communicate()[0].decode(errors="replace"))
                time.sleep(0.05)

    def elapsed(self):
        return time.monotonic() - self.t0

    def _read_serial(self):
        with open(self.serial_log, "wb") as logf:
            while True:
                try:
                    b = self.ser.recv(65536)
                except OSError:
                    b = b""
                if not b:
                    return
                logf.write(b)
                logf.flush()
                with self.lock:
                    self.output += b

    def console(self):
        with self.lock:
            return bytes(self.output)

    def wait_console(self, pattern, timeout, start=0):
        """The console's text from start to the end of the first match of pattern."""
        deadline = time.monotonic() + timeout
        while True:
            text = self.console()
            m = re.search(pattern, text[start:])
            if m:
                return start + m.end(), m
            if self.proc.poll() is not None:
                raise BoardFailure(f"the board stopped before {pattern!r} on its serial "
                                   f"console ({self.serial_log})")
            if time.monotonic() > deadline:
                raise BoardFailure(f"no {pattern!r} on the serial console within {timeout} s "
                                   f"({self.serial_log})")
            time.sleep(0.1)

    def type(self, line):
        self.ser.sendall(line.encode() + b"\r")

    def _until_prompt(self):
        buf = b""
        self.mon.settimeout(60)
        while not buf.endswith(b"(qemu) "):
            b = self.mon.recv(4096)
            if not b:
                raise BoardFailure("the qemu monitor closed")
            buf += b
        return buf

    def screendump(self, path):
        if os.path.exists(path):
            os.unlink(path)
        self.mon.sendall(f"screendump {path}\n".encode())
        self._until_prompt()
        self.dumps += 1
        return read_ppm(path) if os.path.exists(path) else None

    def watch(self, dump_path, rows):
        """Keeps the distinct pictures of the panel's top rows, in order, until unwatch()."""
        self.watching = True
        size = self.panel[0] * rows * 3

        def loop():
            while self.watching and self.proc.poll() is None:
                try:
                    picture = self.screendump(dump_path)
                except (OSError, BoardFailure):
                    return
                # Until the display's driver is up the dump is the emulator's own picture.
                if picture is not None and (picture[0], picture[1]) == self.panel:
                    digest = hashlib.sha256(picture[2][:size]).digest()
                    if not self.seen or self.seen[-1][1] != digest:
                        self.seen.append((self.elapsed(), digest))
                # A screendump holds the emulator's main loop: back to back they would
                # starve the board's devices.
                time.sleep(DUMP_GAP)

        self.watcher = threading.Thread(target=loop, daemon=True)
        self.watcher.start()

    def unwatch(self):
        self.watching = False
        self.watcher.join()

    def wait_exit(self, timeout):
        try:
            self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise BoardFailure(f"the board did not power off within {timeout} s "
                               f"({self.serial_log})")
        self.reader.join(timeout=5)

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def maintenance_boot(work, kernel, initramfs, disk, archives, name, timeout):
    """Boots the board's initramfs, which unpacks the archives over the root and runs the
    /board-stage script that one of them brings, chrooted; then the board powers off."""
    board = Board(work, kernel, initramfs, disk, extra_disks=archives, name=name)
    try:
        board.wait_exit(timeout)
    finally:
        board.kill()
    text = board.console()
    m = re.search(rb"BOARD: stage end rc=(\d+)", text)
    if not m or m.group(1) != b"0":
        tail = text[-3000:].decode(errors="replace")
        raise BoardFailure(f"the {name} boot failed ({board.serial_log}):\n{tail}")
    return board.elapsed()


# ---------------------------------------------------------------------------------------------
# The root file system

# Run chrooted in the freshly unpacked root on the board, by its own shell and dpkg: what
# the maintainer scripts that --variant=extract skipped would have done.
SETUP_STAGE = r"""
export PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
cp /usr/share/base-passwd/passwd.master /etc/passwd
cp /usr/share/base-passwd/group.master /etc/group
# Nothing is started while the board is being made.
printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d
chmod 755 /usr/sbin/policy-rc.d
t0=$(date +%s)
echo "BOARD: installing $(ls /var/cache/apt/archives/*.deb | wc -l) packages"
# The files are on the disk already; --force-unsafe-io spares dpkg a sync for each of them.
dpkg --install --force-depends --force-unsafe-io /var/cache/apt/archives/*.deb \
    >/var/log/board-setup.log 2>&1 || { tail -40 /var/log/board-setup.log; exit 1; }
echo "BOARD: installed in $(($(date +%s) - t0)) s"
dpkg --configure -a
dpkg --audit
echo "BOARD: configured in $(($(date +%s) - t0)) s"
rm -f /usr/sbin/policy-rc.d /var/cache/apt/archives/*.deb
echo fbdemo-board >/etc/hostname
# The serial console takes root without a password: the test reads the board through it.
passwd -d root
"""


def base_image(cache, work, kernel, initramfs, tree, kver, depends, timeout):
    """The finished Debian root without the package under test, made once for what it is
    made from."""
    packages = sorted(set(ROOT_PACKAGES + depends))
    with open(os.path.join(HERE, "initramfs-init.sh"), "rb") as f:
        init = f.read()
    suite = codename()
    key = sha256(apt_state(), suite, " ".join(packages), kver, SETUP_STAGE, init,
                 ROOT_IMAGE_MIB,
                 subprocess.run(["mmdebstrap", "--version"], capture_output=True).stdout)[:16]
    image = os.path.join(cache, f"root-{key}.img")
    if os.path.exists(image):
        log(f"root file system: cached ({os.path.basename(image)})")
        return image
    for old in glob.glob(os.path.join(cache, "root-*.img")):
        os.unlink(old)
    t0 = time.monotonic()
    tmp = tempfile.mkdtemp(prefix="root-", dir=work)
    try:
        rootfs = os.path.join(tmp, "root.tar")
        log(f"mmdebstrap: the essential set and {' '.join(packages)}")
        run(["mmdebstrap", "--quiet", "--variant=extract", "--architectures=armhf",
             "--include=?essential", "--include=" + ",".join(packages),
             "--skip=cleanup/apt/cache", suite, rootfs, *apt_sources()],
            stdin=subprocess.DEVNULL)
        log(f"mmdebstrap: {os.path.getsize(rootfs) >> 20} MiB in "
            f"{time.monotonic() - t0:.0f} s")
        extra = Archive(os.path.join(tmp, "extra.tar"))
        # The kernel's modules, for udev to load the display's driver on the booted board.
        extra.add_tree(os.path.join(tree, "lib", "modules", kver), f"lib/modules/{kver}")
        extra.add_bytes("board-stage", SETUP_STAGE.encode(), 0o755)
        extra.close()
        disk = os.path.join(tmp, "root.img")
        run(["mke2fs", "-q", "-t", "ext4", "-L", "root", "-F", disk, f"{ROOT_IMAGE_MIB}M"],
            stdout=subprocess.DEVNULL)
        seconds = maintenance_boot(work, kernel, initramfs, disk, [rootfs, extra.path],
                                   "setup", timeout)
        log(f"root file system: installed and configured on the board in {seconds:.0f} s")
        os.rename(disk, image)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    return image


INSTALL_STAGE = r"""
export PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
dpkg -i /var/tmp/{deb}
rm /var/tmp/{deb}
systemctl is-enabled fbdemo.service
"""

# Typed on the serial console after the show: the state of the unit, its journal, the
# text on tty1 and the boot's times.
PROBE = r"""#!/bin/sh
export SYSTEMD_COLORS=0 SYSTEMD_PAGER=
systemctl is-system-running --wait >/dev/null
while [ "$(systemctl show -P ActiveState fbdemo.service)" = active ] ||
    [ "$(systemctl show -P ActiveState fbdemo.service)" = activating ]; do sleep 1; done
echo "BOARD-PROBE-BEGIN"
systemctl show fbdemo.service -p Result -p ExecMainStatus -p ActiveState \
    -p ExecMainStartTimestampMonotonic -p ExecMainExitTimestampMonotonic
echo "getty=$(systemctl is-active getty@tty1.service)"
echo "fbzero=$(test -e /dev/fb0 && echo present || echo absent)"
echo "journal:"
journalctl -b -o cat --no-pager -u fbdemo.service
echo "tty1:"
tr -s ' ' </dev/vcs1 | fold -w 200
echo
echo "times: $(systemd-analyze time 2>&1 | head -1)"
echo "BOARD-PROBE-END"
# The journal of the units that share tty1 stays in the serial console's log.
journalctl -b -o short-monotonic --no-pager -u fbdemo.service -u getty@tty1.service \
    -u systemd-logind.service
"""


def install_package(work, cache_image, kernel, initramfs, deb, timeout):
    disk = os.path.join(work, "board.img")
    run(["cp", "--sparse=always", cache_image, disk])
    archive = Archive(os.path.join(work, "install.tar"))
    with open(deb, "rb") as f:
        archive.add_bytes(f"var/tmp/{os.path.basename(deb)}", f.read())
    archive.add_bytes("usr/local/sbin/board-probe", PROBE.encode(), 0o755)
    archive.add_bytes("board-stage",
                      INSTALL_STAGE.replace("{deb}", os.path.basename(deb)).encode(), 0o755)
    archive.close()
    seconds = maintenance_boot(work, kernel, initramfs, disk, [archive.path], "install",
                               timeout)
    log(f"dpkg -i {os.path.basename(deb)} on the board: done in {seconds:.0f} s")
    return disk


def set_default(disk, name, value):
    """Edits /etc/default/fbdemo on the powered-off board's disk, as its owner would: the
    setting `name` given `value`, or commented out again for None."""
    out = subprocess.run(["debugfs", "-R", "cat /etc/default/fbdemo", disk],
                         capture_output=True, check=True)
    text = out.stdout.decode()
    if name not in text:
        raise BoardFailure(f"/etc/default/fbdemo does not mention {name}:\n" + text)
    line = f'#{name}=' if value is None else f'{name}="{value}"'
    text = re.sub(rf"(?m)^#?\s*{name}=.*$", line, text, count=1)
    with tempfile.NamedTemporaryFile("w", delete=False) as f:
        f.write(text)
    try:
        cmds = f"rm /etc/default/fbdemo\nwrite {f.name} /etc/default/fbdemo\n" \
               "sif /etc/default/fbdemo uid 0\nsif /etc/default/fbdemo gid 0\n" \
               "sif /etc/default/fbdemo mode 0100644\n"
        run(["debugfs", "-w", "-f", "-", disk], input=cmds.encode(),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    finally:
        os.unlink(f.name)


# ---------------------------------------------------------------------------------------------
# The reference: the same program under qemu-arm, its frames read from a FIFO


def reference(build, work, cache, source, emulator, size, args):
    """The frames the program presents at that size: the frame before each pause and the
    last one, as RGB bytes; kept in the cache for the same programs and pictures. Only
    these stay on the display long enough to be caught: the pauses last 2 s, and the last
    frame (black, as the fade-out ends) stays until the login prompt takes tty1 back."""
    program = os.path.join(build, "fbdemo")
    inputs = [file_digest(program)] + [file_digest(os.path.join(source, "assets", a))
                                       for a in ASSETS]
    key = sha256(*inputs, size, args, " ".join(emulator), "digests")[:16]
    where = os.path.join(cache, f"reference-{key}")
    meta_path = os.path.join(where, "frames.json")
    if not os.path.exists(meta_path):
        shutil.rmtree(where, ignore_errors=True)
        tmp = where + ".tmp"
        shutil.rmtree(tmp, ignore_errors=True)
        os.makedirs(tmp)
        run_dir = os.path.join(tmp, "run")
        os.makedirs(run_dir)
        for name in ASSETS:
            shutil.copy(os.path.join(source, "assets", name), run_dir)
        fifo = os.path.join(run_dir, "fb.fifo")
        os.mkfifo(fifo)
        env = dict(os.environ, FRAMEBUFFER=fifo, FBDEMO_CONSOLE=os.path.join(run_dir, "tty"))
        env.pop("FBDEMO_NO_SIMD", None)
        t0 = time.monotonic()
        proc = start(emulator + [program] + args, cwd=run_dir, env=env,
                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        frame_bytes = size[0] * size[1] * 4
        frames, pauses, prev, prev_time, digests = 0, [], None, None, []
        with open(fifo, "rb", buffering=0) as f:
            while True:
                frame = read_exactly(f, frame_bytes)
                now = time.monotonic()
                if frame is None:
                    break
                digests.append(hashlib.sha256(bgra_to_rgb(frame)).hexdigest())
                if prev is not None and now - prev_time >= PAUSE_GAP:
                    pauses.append(frames - 1)
                    with open(os.path.join(tmp, f"frame-{frames - 1}.rgb"), "wb") as out:
                        out.write(bgra_to_rgb(prev))
                prev, prev_time = frame, now
                frames += 1
        err = proc.communicate()[1]
        if proc.returncode != 0 or err:
            raise BoardFailure(f"the reference run failed (status {proc.returncode}): "
                               f"{err.decode(errors='replace')}")
        if prev is None:
            raise BoardFailure("the reference run presented no frames")
        with open(os.path.join(tmp, f"frame-{frames - 1}.rgb"), "wb") as out:
            out.write(bgra_to_rgb(prev))
        with open(os.path.join(tmp, "frames.json"), "w") as out:
            json.dump({"size": size, "frames": frames, "pauses": pauses,
                       "seconds": round(time.monotonic() - t0, 1), "digests": digests}, out)
        shutil.rmtree(run_dir)
        os.rename(tmp, where)
    with open(meta_path) as f:
        meta = json.load(f)
    wanted = meta["pauses"] + [meta["frames"] - 1]
    frames = []
    for index in wanted:
        with open(os.path.join(where, f"frame-{index}.rgb"), "rb") as f:
            frames.append((index, f.read()))
    meta["where"] = where
    return meta, frames


def read_exactly(f, n):
    chunks, got = [], 0
    while got < n:
        b = f.read(n - got)
        if not b:
            if got:
                raise BoardFailure(f"a partial frame of {got} bytes")
            return None
        chunks.append(b)
        got += len(b)
    return b"".join(chunks)


def bgra_to_rgb(frame):
    rgb = bytearray(len(frame) // 4 * 3)
    rgb[0::3] = frame[2::4]
    rgb[1::3] = frame[1::4]
    rgb[2::3] = frame[0::4]
    return bytes(rgb)


def write_ppm(path, width, height, rgb):
    with open(path, "wb") as f:
        f.write(f"P6\n{width} {height}\n255\n".encode() + rgb)


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:  # magic, width, height, maxval; '#' comments are not written
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while pos < len(data) and not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    pos += 1
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise BoardFailure(f"{path}: not an 8-bit P6 picture")
    return int(fields[1]), int(fields[2]), data[pos:]


class Reference:
    """A reference run on a thread of its own, while the board boots."""

    def __init__(self, *args):
        self.result, self.error = None, None
        self.thread = threading.Thread(target=self._run, args=args, daemon=True)
        self.thread.start()

    def _run(self, *args):
        try:
            self.result = reference(*args)
        except Exception as e:
            self.error = e

    def get(self):
        self.thread.join()
        if self.error:
            raise BoardFailure(f"the reference run: {self.error}")
        return self.result


# ---------------------------------------------------------------------------------------------
# The boots


def show_boot(name, work, kernel, initramfs, disk, panel, expected, rows, timeout, after=None,
              **board):
    """Boots the installed board with systemd, watches its display until it has shown the
    expected pictures (or nothing new for a while), then logs in on the serial console and
    probes the board; after(board, pos), if given, runs more on the logged-in board before
    it is powered off at the end. Further keywords go to Board."""
    board = Board(work, kernel, initramfs, disk, panel=panel, name=name, **board)
    shm = "/dev/shm" if os.path.isdir("/dev/shm") else tempfile.gettempdir()
    dump = os.path.join(shm, f"fbdemo-board-{os.getpid()}-{name}.ppm")
    watched = bool(panel and expected)
    try:
        if watched:
            board.watch(dump, rows)
        pos, _ = board.wait_console(rb"fbdemo-board login: ", 300)
        login_at = board.elapsed()
        deadline = time.monotonic() + timeout
        while watched:
            if board.proc.poll() is not None:
                raise BoardFailure(f"the board stopped during the show ({board.serial_log})")
            seen = [d for _, d in board.seen]
            if shown_in_order(expected, seen) == len(expected):
                break
            last = board.seen[-1][0] if board.seen else login_at
            if board.elapsed() - last > IDLE or time.monotonic() > deadline:
                break  # what the display missed is reported below
            time.sleep(0.5)
        show_over = board.elapsed()
        board.type("root")
        pos, _ = board.wait_console(re.escape(PROMPT), 120, pos)
        board.type("board-probe")
        start, _ = board.wait_console(rb"BOARD-PROBE-BEGIN\r\n", timeout, pos)
        end, m = board.wait_console(rb"BOARD-PROBE-END", 120, start)
        probe = board.console()[start:end - len(m.group(0))].decode(errors="replace")
        pos, _ = board.wait_console(re.escape(PROMPT), 120, end)
        extra = after(board, pos, timeout) if after else None
        if watched:
            board.unwatch()
        board.type("systemctl poweroff")
        board.wait_exit(180)
    finally:
        board.kill()
        if os.path.exists(dump):
            os.unlink(dump)
    return {"login": login_at, "over": show_over, "probe": probe.replace("\r\n", "\n"),
            "after": extra,
            "seen": [d for _, d in board.seen], "dumps": board.dumps, "total": board.elapsed(),
            "serial": board.serial_log}


def shown_in_order(expected, seen):
    """How many of the expected pictures the display showed, in order."""
    pos = 0
    for n, digest in enumerate(expected):
        try:
            pos = seen.index(digest, pos) + 1
        except ValueError:
            return n
    return len(expected)


def parse_probe(probe):
    fields, sections, current = {}, {}, None
    for line in probe.splitlines():
        m = re.fullmatch(r"(journal|tty1|times):(.*)", line)
        if m:
            current = m.group(1)
            sections[current] = m.group(2).strip()
            continue
        k, sep, v = line.partition("=")
        if current is None and sep and re.fullmatch(r"[A-Za-z]+", k):
            fields[k] = v
        elif current:
            sections[current] += ("\n" if sections[current] else "") + line
    return fields, sections


def report_boot(name, result):
    fields, sections = parse_probe(result["probe"])
    start = int(fields.get("ExecMainStartTimestampMonotonic") or 0) / 1e6
    end = int(fields.get("ExecMainExitTimestampMonotonic") or 0) / 1e6
    log(f"{name}: login prompt on the serial console {result['login']:.1f} s after power-on; "
        f"the unit's program started {start:.1f} s after the kernel and ran {end - start:.1f} s"
        f"; {result['dumps']} screendumps; the boot took {result['total']:.0f} s in all")
    log(f"{name}: {sections.get('times', '?')}")
    log(f"{name}: the unit's journal:\n      " +
        sections.get("journal", "").replace("\n", "\n      "))
    return fields, sections


def check_login(name, fields, sections, failures):
    if fields.get("getty") != "active":
        failures.append(f"{name}: getty@tty1 is {fields.get('getty')}, not active")
    elif "login:" not in sections.get("tty1", ""):
        failures.append(f"{name}: tty1 shows no login prompt: {sections.get('tty1')!r}")
    else:
        log(f"{name}: tty1 shows its login prompt again")


def check_show(name, result, ref, failures):
    meta, frames = ref
    fields, sections = report_boot(name, result)
    if fields.get("Result") != "success" or fields.get("ExecMainStatus") != "0":
        failures.append(f"{name}: the unit did not end successfully: Result="
                        f"{fields.get('Result')} ExecMainStatus={fields.get('ExecMainStatus')}")
    check_login(name, fields, sections, failures)
    width, height = meta["size"]
    pos = 0
    for index, rgb in frames:
        what = "the last frame" if index == meta["frames"] - 1 else f"frame {index} (a pause)"
        try:
            pos = result["seen"].index(hashlib.sha256(rgb).digest(), pos) + 1
            log(f"{name}: the display showed {what}, pixel for pixel")
        except ValueError:
            path = os.path.join(os.path.dirname(result["serial"]), f"expected-{name}-{index}.ppm")
            write_ppm(path, width, height, rgb)
            failures.append(f"{name}: the display never showed {what} ({path})")


def check_no_display(name, result, failures):
    """A board without a display skips the show with one line, and the unit ends cleanly."""
    fields, sections = report_boot(name, result)
    check_skipped(name, fields, sections, "the show is skipped: no display (/dev/fb0 did not "
                  "appear within 30 seconds, and no KMS card has a display connected)", failures)


def check_kms(name, result, size, mode, failures):
    """The launcher chose the KMS card by itself and the show named its output: the card's
    connector in the mode, the frames' own layout. Returns the mode's refresh in Hz."""
    fields, sections = parse_probe(result["probe"])
    journal = sections.get("journal", "")
    started = (f"starting: FBDEMO_OUTPUT=kms:/dev/dri/card0:{mode[2]} FBDEMO_PACE=display "
               f"fbdemo -D {size[0]} {size[1]}")
    m = re.search(rf"^Output: KMS on /dev/dri/card0, connector {mode[2]}, mode "
                  rf"{mode[0]}x{mode[1]} at ([0-9.]+) Hz, layout XRGB8888 \(the frames' own\) "
                  r"\[PASS\]$", journal, re.M)
    if started not in journal:
        failures.append(f"{name}: the launcher did not say \"{started}\"")
    if not m:
        failures.append(f"{name}: the show did not say it plays through KMS on {mode[2]} at "
                        f"{mode[0]}x{mode[1]}, XRGB8888")
        return None
    log(f"{name}: the launcher chose KMS by itself; {m.group(0)}")
    return float(m.group(1))


def check_tear_free(name, result, meta, failures):
    """Every picture the display showed between the show's first and last caught frames is
    one that the program presented, whole: none torn, none half of one and half of another."""
    index = {bytes.fromhex(d): i for i, d in enumerate(meta["digests"])}
    seen = result["seen"]
    known = [n for n, d in enumerate(seen) if d in index]
    if not known:
        failures.append(f"{name}: the display showed none of the presented frames")
        return
    during = seen[known[0]:known[-1] + 1]
    torn = [d for d in during if d not in index]
    fire = sorted({index[d] for d in during if d in index and index[d] in FIRE_FRAMES})
    log(f"{name}: {len(during)} distinct pictures on the display during the show, "
        f"{len(during) - len(torn)} of them presented frames ({len(fire)} of the fire: frames "
        f"{fire[:3]}...{fire[-3:]})")
    if torn:
        failures.append(f"{name}: {len(torn)} of {len(during)} pictures the display showed "
                        "during the show are no presented frame")
    if not fire:
        failures.append(f"{name}: no screendump during the fire equals a presented frame")


FRAMES_LINE = re.compile(r"^Frames: (\d+) shown in ([0-9.]+) seconds, ([0-9.]+) frames per second "
                         r"\(the pauses not counted\)$", re.M)


def check_paced(name, result, refresh, frames, failures):
    """Paced to the display: the rate of the journal's last line within PACE_TOLERANCE of the
    mode's refresh, the show no shorter than its frames at that refresh, and the board able
    to draw faster than that (the show unpaced, into a file, after the boot)."""
    fields, sections = parse_probe(result["probe"])
    journal = sections.get("journal", "")
    # The show's last line (systemd's own lines about the unit follow it).
    found = FRAMES_LINE.findall(journal)
    m = list(FRAMES_LINE.finditer(journal))[-1] if found else None
    if not m or refresh is None:
        failures.append(f"{name}: the show ended without its frames per second")
        return
    shown, seconds, fps = int(m.group(1)), float(m.group(2)), float(m.group(3))
    log(f"{name}: {m.group(0)} (the mode's refresh {refresh} Hz)")
    if shown != frames:
        failures.append(f"{name}: {shown} frames shown, not {frames}")
    if abs(fps - refresh) > PACE_TOLERANCE * refresh:
        failures.append(f"{name}: {fps} frames per second, not within 3 % of {refresh}")
    if seconds + 0.01 < frames / refresh:
        failures.append(f"{name}: the show took {seconds} s, less than {frames} / {refresh}")
    free = FRAMES_LINE.search(result["after"] or "")
    if not free:
        failures.append(f"{name}: the unpaced show on the board gave no frames per second")
        return
    log(f"{name}: unpaced on the same board: {free.group(0)}")
    if float(free.group(3)) <= refresh:
        failures.append(f"{name}: the board draws {free.group(3)} frames per second unpaced, "
                        f"not faster than the refresh")


# Typed on the serial console after a paced boot: the show unpaced (1000 frames per second is
# more than the board draws) into a file, for how fast the board draws it.
UNPACED = ("cd /usr/share/fbdemo && FRAMEBUFFER=/run/fb.raw FBDEMO_CONSOLE=/run/tty.txt "
           "FBDEMO_PACE=1000 fbdemo -D {w} {h} | tail -n 1; echo BOARD-UNPACED-END; cd")


def run_unpaced(size):
    def after(board, pos, timeout):
        board.type(UNPACED.format(w=size[0], h=size[1]))
        end, m = board.wait_console(rb"\r\nBOARD-UNPACED-END", timeout, pos)
        text = board.console()[pos:end - len(m.group(0))].decode(errors="replace")
        board.wait_console(re.escape(PROMPT), 120, end)
        # The shell's own escape sequences (bracketed paste) and a carriage return stand
        # before the line.
        return re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "", text.replace("\r", ""))
    return after


def check_skipped(name, fields, sections, line, failures):
    if fields.get("Result") != "success" or fields.get("ExecMainStatus") != "0" or \
            fields.get("ActiveState") != "inactive":
        failures.append(f"{name}: the skipped unit did not end cleanly: Result="
                        f"{fields.get('Result')} ExecMainStatus={fields.get('ExecMainStatus')} "
                        f"ActiveState={fields.get('ActiveState')}")
    journal = [l for l in sections.get("journal", "").splitlines() if l.startswith("fbdemo-launch")]
    if journal != ["fbdemo-launch: " + line]:
        failures.append(f"{name}: the launcher's journal is not the one line \"{line}\": "
                        f"{journal}")
    else:
        log(f"{name}: the unit ended cleanly; its one journal line: {journal[0]}")
    check_login(name, fields, sections, failures)


# ---------------------------------------------------------------------------------------------
# Shows that fail under the unit, run on a board that has played the show: each a directory of
# pictures of its own (FBDEMO_DATADIR), the unit started again by hand, and its journal read
# for the reason. The boot they follow, and what the journal of each must say.

AFTER_SHOW = {"args-1280x600"}
# A picture of 8192 x 4096 is 134217728 bytes of pixels, the whole of the unit's MemoryMax=128M:
# the show refuses it under the unit's own limit (the board's MemAvailable would grant it, and
# the OOM killer would end the show as it filled the pixels). Its file holds enough of the
# pixels (13 MB of 100 MB) not to be refused for being far shorter than its header says.
OVERSIZED = (8192, 4096, 13_000_000)
FAILURE_CASES = [
    ("no-tiles", "/srv/fbdemo-no-tiles",
     ["Tiles_1.bmp: cannot open it in /srv/fbdemo-no-tiles: No such file or directory",
      "Loading graphics [ FAILED ]",
      "fbdemo-launch: the show failed with status 1 (its last lines above say why)"]),
    ("oversized-tiles", "/srv/fbdemo-oversized",
     [f"bmp.width:   {OVERSIZED[0]}", f"buffer size:     {OVERSIZED[0] * OVERSIZED[1] * 4}",
      "buffer allocation failed", "Loading graphics [ FAILED ]",
      "fbdemo-launch: the show failed with status 1 (its last lines above say why)"]),
]

# Typed on the serial console for each case: the unit started with the case's directory, and
# when it is over (and the login prompt back on tty1) its result and the journal of that run.
CASE_SCRIPT = r"""#!/bin/sh
export SYSTEMD_COLORS=0 SYSTEMD_PAGER=
echo "FBDEMO_DATADIR=$1" >>/etc/default/fbdemo
systemctl start fbdemo.service 2>/dev/null
while [ "$(systemctl show -P ActiveState fbdemo.service)" = active ] ||
    [ "$(systemctl show -P ActiveState fbdemo.service)" = activating ]; do sleep 1; done
n=0
while [ "$(systemctl is-active getty@tty1.service)" != active ] && [ "$n" -lt 60 ]; do
    sleep 1
    n=$((n + 1))
done
journalctl --sync
echo "BOARD-CASE-BEGIN"
systemctl show fbdemo.service -p Result -p ExecMainStatus -p ActiveState
echo "getty=$(systemctl is-active getty@tty1.service)"
echo "journal:"
journalctl -o cat --no-pager _SYSTEMD_INVOCATION_ID="$(systemctl show -P InvocationID fbdemo.service)"
echo "BOARD-CASE-END"
"""


# Typed on the serial console after the failure cases: the unit started again with the
# package's own pictures, stopped while the show plays (systemctl stop, as an owner would),
# then the processes of the show that are left, the unit's result, tty1 and the journal of
# that run. The show plays for a minute or more on this board: a stop 5 s after the launcher
# started it lands mid-show.
STOP_SCRIPT = r"""#!/bin/sh
export SYSTEMD_COLORS=0 SYSTEMD_PAGER=
shows() { grep -lx -e fbdemo -e fbdemo-launch /proc/[0-9]*/comm 2>/dev/null | wc -l; }
sed -i '/^FBDEMO_DATADIR=/d' /etc/default/fbdemo
systemctl start fbdemo.service 2>/dev/null
id=$(systemctl show -P InvocationID fbdemo.service)
n=0
until journalctl -o cat --no-pager _SYSTEMD_INVOCATION_ID="$id" | grep -q '^fbdemo-launch: starting:' ||
    [ "$n" -ge 120 ]; do
    sleep 1
    n=$((n + 1))
done
sleep 5
playing=$(shows)
systemctl stop fbdemo.service
n=0
while [ "$(systemctl is-active getty@tty1.service)" != active ] && [ "$n" -lt 60 ]; do
    sleep 1
    n=$((n + 1))
done
sleep 2
journalctl --sync
echo "BOARD-CASE-BEGIN"
systemctl show fbdemo.service -p Result -p ExecMainStatus -p ActiveState
echo "getty=$(systemctl is-active getty@tty1.service)"
echo "playing=$playing"
echo "left=$(shows)"
echo "tty1:"
tr -s ' ' </dev/vcs1 | fold -w 200
echo
echo "journal:"
journalctl -o cat --no-pager _SYSTEMD_INVOCATION_ID="$id"
echo "BOARD-CASE-END"
"""
STOPPED_LINE = "fbdemo-launch: stopped by signal 15 (SIGTERM): the show was ended before its end"


def bmp_header(width, height, pixel_bytes):
    row = (width * 3 + 3) // 4 * 4
    return (b"BM" + (54 + pixel_bytes).to_bytes(4, "little") + bytes(4) +
            (54).to_bytes(4, "little") + (40).to_bytes(4, "little") +
            width.to_bytes(4, "little", signed=True) + height.to_bytes(4, "little", signed=True) +
            (1).to_bytes(2, "little") + (24).to_bytes(2, "little") + bytes(4) +
            (row * height).to_bytes(4, "little") + bytes(16))


def prepare_failure_cases(disk):
    """Puts the cases' directories and the script that runs one on the powered-off board."""
    with tempfile.TemporaryDirectory() as tmp:
        tiles = os.path.join(tmp, "tiles.bmp")
        width, height, pixel_bytes = OVERSIZED
        with open(tiles, "wb") as f:
            f.write(bmp_header(width, height, pixel_bytes))
            f.truncate(54 + pixel_bytes)
        script = os.path.join(tmp, "case")
        with open(script, "w") as f:
            f.write(CASE_SCRIPT)
        cmds = []

        def put(local, path, mode):
            cmds.extend([f"write {local} {path}", f"sif {path} uid 0", f"sif {path} gid 0",
                         f"sif {path} mode {mode}"])

        for _, where, _ in FAILURE_CASES:
            cmds.extend([f"mkdir {where}", f"sif {where} mode 040755"])
        put(tiles, "/srv/fbdemo-oversized/Tiles_1.bmp", "0100644")
        put(script, "/usr/local/sbin/board-case", "0100755")
        stop = os.path.join(tmp, "stop")
        with open(stop, "w") as f:
            f.write(STOP_SCRIPT)
        put(stop, "/usr/local/sbin/board-stop", "0100755")
        run(["debugfs", "-w", "-f", "-", disk], input="\n".join(cmds).encode() + b"\n",
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def run_failure_cases(board, pos, timeout):
    """Runs each case on the logged-in board, then the stop; returns (name, fields, sections)
    of each."""
    results = []
    for name, where in [(name, where) for name, where, _ in FAILURE_CASES] + [("stop", "")]:
        board.type(f"board-case {where}" if where else "board-stop")
        start, _ = board.wait_console(rb"BOARD-CASE-BEGIN\r\n", timeout, pos)
        end, m = board.wait_console(rb"BOARD-CASE-END", 120, start)
        text = board.console()[start:end - len(m.group(0))].decode(errors="replace")
        pos, _ = board.wait_console(re.escape(PROMPT), 120, end)
        fields, sections = parse_probe(text.replace("\r\n", "\n"))
        results.append((name, fields, sections))
    return results


def check_failure_cases(boot, results, failures):
    results = results or []
    stop = results[len(FAILURE_CASES):]
    if stop:
        check_stop(boot, *stop[0], failures)
    else:
        failures.append(f"{boot}: the stop mid-show did not run")
    results = results[:len(FAILURE_CASES)]
    for (name, fields, sections), (_, _, says) in zip(results, FAILURE_CASES):
        journal = sections.get("journal", "")
        log(f"{boot}/{name}: Result={fields.get('Result')} "
            f"ExecMainStatus={fields.get('ExecMainStatus')}; the journal of the run:\n      " +
            journal.replace("\n", "\n      "))
        if fields.get("Result") != "exit-code" or fields.get("ExecMainStatus") != "1":
            failures.append(f"{boot}/{name}: the unit did not fail with status 1: Result="
                            f"{fields.get('Result')} ExecMainStatus={fields.get('ExecMainStatus')}")
        lines = journal.splitlines()
        for line in says:
            if line not in lines:
                failures.append(f"{boot}/{name}: the journal does not say {line!r}")
        if fields.get("getty") != "active":
            failures.append(f"{boot}/{name}: getty@tty1 is {fields.get('getty')}, not active")
    if len(results) != len(FAILURE_CASES):
        failures.append(f"{boot}: {len(results)} of {len(FAILURE_CASES)} failure cases ran")


def check_stop(boot, name, fields, sections, failures):
    """systemctl stop mid-show: the show and the launcher are gone, the unit ended cleanly
    with the launcher's 128 + 15, the login prompt is back on tty1, and the journal names the
    stop."""
    journal = sections.get("journal", "")
    log(f"{boot}/{name}: {fields.get('playing')} of the show's processes while it played, "
        f"{fields.get('left')} after the stop; Result={fields.get('Result')} "
        f"ExecMainStatus={fields.get('ExecMainStatus')}; the journal of the run:\n      " +
        journal.replace("\n", "\n      "))
    if fields.get("playing") != "2":
        failures.append(f"{boot}/{name}: {fields.get('playing')} processes of the show played, "
                        "not the launcher and the show: the stop did not come mid-show")
    if fields.get("left") != "0":
        failures.append(f"{boot}/{name}: {fields.get('left')} processes of the show were left")
    if fields.get("Result") != "success" or fields.get("ExecMainStatus") != "143" or \
            fields.get("ActiveState") != "inactive":
        failures.append(f"{boot}/{name}: the stopped unit did not end cleanly with 143: Result="
                        f"{fields.get('Result')} ExecMainStatus={fields.get('ExecMainStatus')} "
                        f"ActiveState={fields.get('ActiveState')}")
    if STOPPED_LINE not in journal.splitlines():
        failures.append(f"{boot}/{name}: the journal does not say {STOPPED_LINE!r}")
    check_login(f"{boot}/{name}", fields, sections, failures)


# Panels that are not the frames' own: qemu's cirrus device, whose DRM driver's frame-buffer
# emulation is 16 bits per pixel (RGB565) by default and 24 with video=VGA-1:WxH-24. The
# monitor's screendump does not see it on the virt machine, so the board reads its own
# /dev/fb0 back onto a spare disk whenever the picture holds still (the pauses, the end);
# the test compares what it read with the reference frames converted by the documented rule.
# Beside them, the show turned off from the kernel's command line.

CIRRUS = {"machine": "virt,highmem=off", "devices": ["-device", "cirrus-vga,romfile="]}
# name, the kernel's extra arguments, the size the show plays at and the panel's layout
# (bits per pixel; red, green, blue as (offset, length)), or None for the show turned off.
# "kms" for the layout: the show through KMS, which the plane offers in 32 bits.
PANEL_CHAINS = [
    [("cirrus-16bpp-1024x768", "", (1024, 768), (16, (11, 5), (5, 6), (0, 5))),
     ("cirrus-24bpp-1024x768", "video=VGA-1:1024x768-24", (1024, 768),
      (24, (16, 8), (8, 8), (0, 8)))],
    [("cirrus-16bpp-800x600", "video=VGA-1:800x600-16", (800, 600),
      (16, (11, 5), (5, 6), (0, 5))),
     ("show-turned-off", "fbdemo.enable=0", None, None),
     ("cirrus-kms-1024x768", "", (1024, 768), "kms")],
]
# Slots of the readback disk: the first holds the header, each other one picture.
READBACK_SLOTS = 160
READBACK_MOST = 1024 * 768 * 4

READBACK = r"""#!/bin/sh
# The frame buffer read back whenever it has held still for two looks, onto the disk with the
# serial number "readback": picture n in slot n (slots of the visible lines' bytes), the header
# "frames=N stride=S rows=R" at the start.
set -u
disk=
while [ -z "$disk" ] || [ ! -c /dev/fb0 ]; do
    sleep 0.2
    for b in /sys/block/vd*; do
        [ "$(cat "$b/serial" 2>/dev/null)" = readback ] && disk=/dev/${b##*/}
    done
done
stride=$(cat /sys/class/graphics/fb0/stride)
size=$(cat /sys/class/graphics/fb0/virtual_size)
rows=${size#*,}
bytes=$((stride * rows))
n=0
stored=1
: >/run/readback-prev
while [ "$n" -lt $((SLOTS - 1)) ]; do
    dd if=/dev/fb0 of=/run/readback-cur bs="$bytes" count=1 2>/dev/null
    if cmp -s /run/readback-cur /run/readback-prev; then
        if [ "$stored" = 0 ]; then
            n=$((n + 1))
            dd if=/run/readback-cur of="$disk" bs="$bytes" seek="$n" conv=notrunc,fsync 2>/dev/null
            printf 'frames=%d stride=%d rows=%d
' "$n" "$stride" "$rows" |
                dd of="$disk" conv=notrunc,fsync 2>/dev/null
            stored=1
        fi
    else
        mv /run/readback-cur /run/readback-prev
        stored=0
    fi
    # Often enough that a pause of 2 s gives two equal looks however the board is slowed.
    sleep 0.05
done
""".replace("SLOTS", str(READBACK_SLOTS))

READBACK_UNIT = """[Unit]
Description=Board test: the frame buffer read back onto the readback disk
ConditionKernelCommandLine=board.readback
DefaultDependencies=no

[Service]
ExecStart=/usr/local/sbin/board-readback
"""


def add_readback(disk):
    """Puts the readback script and its unit on the powered-off board's disk, started early
    on the boots whose kernel command line asks for it."""
    with tempfile.TemporaryDirectory() as tmp:
        script, unit = os.path.join(tmp, "script"), os.path.join(tmp, "unit")
        with open(script, "w") as f:
            f.write(READBACK)
        with open(unit, "w") as f:
            f.write(READBACK_UNIT)
        unit_path = "/etc/systemd/system/board-readback.service"
        cmds = f"write {script} /usr/local/sbin/board-readback\n" \
               "sif /usr/local/sbin/board-readback mode 0100755\n" \
               f"write {unit} {unit_path}\nsif {unit_path} mode 0100644\n" \
               f"symlink /etc/systemd/system/sysinit.target.wants/board-readback.service {unit_path}\n"
        run(["debugfs", "-w", "-f", "-", disk], input=cmds.encode(),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def read_back(path):
    """The pictures the board read back: (stride, rows, [bytes of each])."""
    with open(path, "rb") as f:
        header = f.read(256).split(b"\n")[0].decode(errors="replace")
        m = re.fullmatch(r"frames=(\d+) stride=(\d+) rows=(\d+)", header)
        if not m:
            return 0, 0, []
        n, stride, rows = (int(g) for g in m.groups())
        pictures = []
        for i in range(1, n + 1):
            f.seek(i * stride * rows)
            pictures.append(f.read(stride * rows))
    return stride, rows, pictures


def panel_rule(v, length):
    """The documented rounding rule: the nearest value of a channel of `length` bits."""
    return (v * ((1 << length) - 1) + 127) // 255


def converted(rgb, layout):
    """A reference frame (RGB bytes) as the panel's pixels, little-endian."""
    bpp, *channels = layout
    tables = [[panel_rule(v, length) << offset for v in range(256)] for offset, length in channels]
    red, green, blue = tables
    values = [red[r] | green[g] | blue[b] for r, g, b in zip(rgb[0::3], rgb[1::3], rgb[2::3])]
    return b"".join(v.to_bytes(bpp // 8, "little") for v in values)


def check_panel(name, result, ref, layout, readback, failures):
    meta, frames = ref
    fields, sections = report_boot(name, result)
    width, height = meta["size"]
    if fields.get("Result") != "success" or fields.get("ExecMainStatus") != "0":
        failures.append(f"{name}: the unit did not end successfully: Result="
                        f"{fields.get('Result')} ExecMainStatus={fields.get('ExecMainStatus')}")
    journal = sections.get("journal", "")
    bpp, red, green, blue = layout
    mode = (f"{width} x {height}, {bpp} bits per pixel, line length {width * bpp // 8} bytes, "
            f"red at bit {red[0]}, green at bit {green[0]}, blue at bit {blue[0]}")
    if mode not in journal:
        failures.append(f"{name}: the journal does not report the mode \"{mode}\"")
    started = f"starting: FBDEMO_PANEL=device fbdemo -D {width} {height}"
    if started not in journal:
        failures.append(f"{name}: the launcher did not say \"{started}\"")
    check_login(name, fields, sections, failures)
    stride, rows, pictures = read_back(readback)
    log(f"{name}: the board read {len(pictures)} still pictures back from /dev/fb0 "
        f"(lines of {stride} bytes)")
    row = width * bpp // 8
    seen = [b"".join(p[y * stride:y * stride + row] for y in range(height)) for p in pictures]
    pos = 0
    for index, rgb in frames:
        what = "the last frame" if index == meta["frames"] - 1 else f"frame {index} (a pause)"
        want = converted(rgb, layout)
        try:
            pos = seen.index(want, pos) + 1
            log(f"{name}: /dev/fb0 held {what} converted by the rule, byte for byte "
                f"(read-back picture {pos} of {len(seen)})")
        except ValueError:
            failures.append(f"{name}: /dev/fb0 never held {what} as the rule converts it "
                            f"({readback})")


def check_cirrus_kms(name, result, size, failures):
    """Through KMS the cirrus plane takes the frames' own 32 bits: copied, not converted,
    even where its frame buffer is 16 bits per pixel."""
    fields, sections = report_boot(name, result)
    if fields.get("Result") != "success" or fields.get("ExecMainStatus") != "0":
        failures.append(f"{name}: the unit did not end successfully: Result="
                        f"{fields.get('Result')} ExecMainStatus={fields.get('ExecMainStatus')}")
    check_kms(name, result, size, (size[0], size[1], "VGA-1"), failures)
    journal = sections.get("journal", "")
    if "Panel:" in journal:
        failures.append(f"{name}: the frames went through the converting presenter")
    frames = FRAMES_LINE.search(journal)
    if frames:
        log(f"{name}: {frames.group(0)}")
    check_login(name, fields, sections, failures)


def check_turned_off(name, result, failures):
    fields, sections = report_boot(name, result)
    check_skipped(name, fields, sections,
                  "the show is skipped: fbdemo.enable=0 is on the kernel's command line", failures)


def panel_chain(number, chain, work, kernel, initramfs, disk, refs, timeout, failures):
    where = os.path.join(work, f"board-{number}")
    os.makedirs(where, exist_ok=True)
    chain_disk = os.path.join(where, "board.img")
    run(["cp", "--sparse=always", disk, chain_disk])
    add_readback(chain_disk)
    # The frame buffer's own presenter is what these boots read back.
    set_default(chain_disk, "FBDEMO_OUTPUT", "fbdev")
    for name, append, size, layout in chain:
        if not wanted(name):
            continue
        if layout == "kms":
            set_default(chain_disk, "FBDEMO_OUTPUT", None)
            log(f"{name}: booting with a cirrus panel, FBDEMO_OUTPUT as it comes; the show at "
                f"{size[0]} x {size[1]} through KMS")
            result = show_boot(name, where, kernel, initramfs, chain_disk, None, [], 0, timeout,
                               append=append, **CIRRUS)
            check_cirrus_kms(name, result, size, failures)
            continue
        if size is None:
            log(f"{name}: booting with a 1280 x 800 panel and \"{append}\"")
            result = show_boot(name, where, kernel, initramfs, chain_disk, (1280, 800), [], 0,
                               timeout, append=append)
            check_turned_off(name, result, failures)
            continue
        readback = os.path.join(where, f"readback-{name}.img")
        with open(readback, "wb") as f:
            f.truncate(READBACK_SLOTS * READBACK_MOST)
        log(f"{name}: booting with a cirrus panel, \"{append}\"; the show at "
            f"{size[0]} x {size[1]}, {layout[0]} bits per pixel")
        result = show_boot(name, where, kernel, initramfs, chain_disk, None, [], 0, timeout,
                           append=f"board.readback {append}".strip(),
                           spare_disks=[(readback, "readback")], **CIRRUS)
        before = len(failures)
        check_panel(name, result, refs[size].get(), layout, readback, failures)
        if len(failures) == before:
            os.unlink(readback)  # kept when it does not hold what it should, to be looked at


def package_depends(deb):
    """The names of the packages the package depends on (the first of alternatives)."""
    out = subprocess.run(["dpkg-deb", "-f", deb, "Depends", "Pre-Depends"],
                         capture_output=True, text=True, check=True).stdout
    names = []
    for field in re.findall(r"(?m)^[\w-]+: (.*)$", out) or [out]:
        for dep in field.split(","):
            name = dep.split("|")[0].split("(")[0].split(":")[0].strip()
            if name:
                names.append(name)
    return names


def find_deb(build):
    debs = sorted(glob.glob(os.path.join(build, "fbdemo_*_armhf.deb")), key=os.path.getmtime)
    if not debs:
        raise BoardFailure(f"no fbdemo_*_armhf.deb in {build}: build the package first")
    return debs[-1]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--source", default=os.path.join(HERE, "..", ".."))
    ap.add_argument("--work", required=True)
    ap.add_argument("--cache")
    ap.add_argument("--deb", help="the package to install (default: the newest "
                    "fbdemo_*_armhf.deb in the build tree)")
    ap.add_argument("--emulator", default="qemu-arm|-cpu|cortex-a9|-L|" + SYSROOT)
    ap.add_argument("--timeout", type=float, default=900, help="seconds for each boot")
    ap.add_argument("--boots", help="only the boots so named, separated by commas (default: "
                    "every boot)")
    args = ap.parse_args()
    global ONLY
    ONLY = set(args.boots.split(",")) if args.boots else None
    build = os.path.abspath(args.build)
    work = os.path.abspath(args.work)
    source = os.path.abspath(args.source)
    cache = os.path.abspath(args.cache or os.path.join(work, "cache"))
    emulator = [w for w in args.emulator.split("|") if w]
    os.makedirs(work, exist_ok=True)
    os.makedirs(cache, exist_ok=True)
    for old in glob.glob(os.path.join(work, "board-*")):
        shutil.rmtree(old)
    for old in glob.glob(os.path.join(work, "*.log")):
        os.unlink(old)
    t0 = time.monotonic()
    deb = os.path.abspath(args.deb) if args.deb else find_deb(build)

    sizes = sorted({boot[2] for chain in CHAINS + [ALONE] for boot in chain
                    if boot[2] and wanted(boot[0])} |
                   {boot[2] for chain in PANEL_CHAINS for boot in chain
                    if boot[2] and boot[3] != "kms" and wanted(boot[0])})
    refs = {size: Reference(build, work, cache, source, emulator, list(size),
                            ["-D", str(size[0]), str(size[1])]) for size in sizes}

    tree, kver = unpack(fetch_packages(cache), cache)
    kernel = os.path.join(tree, "boot", f"vmlinuz-{kver}")
    initramfs = make_initramfs(work, tree, kver)
    log(f"kernel {kver}, initramfs {os.path.getsize(initramfs) >> 10} KiB")
    base = base_image(cache, work, kernel, initramfs, tree, kver, package_depends(deb),
                      args.timeout)
    disk = install_package(work, base, kernel, initramfs, deb, args.timeout)

    failures = []

    def boot_chain(number, chain):
        where = os.path.join(work, f"board-{number}")
        os.makedirs(where, exist_ok=True)
        chain_disk = os.path.join(where, "board.img")
        run(["cp", "--sparse=always", disk, chain_disk])
        for name, panel, size, default_args, append in chain:
            if not wanted(name):
                continue
            if default_args is not None:
                set_default(chain_disk, "FBDEMO_ARGS", default_args)
                log(f"{name}: /etc/default/fbdemo now says FBDEMO_ARGS=\"{default_args}\"")
            expected, rows = [], 0
            if size and name not in PACED:
                meta, frames = refs[size].get()
                log(f"reference at {size[0]} x {size[1]}: {meta['frames']} frames, pauses "
                    f"after frames {meta['pauses']} ({meta['seconds']} s under qemu-arm)")
                # Through KMS the console comes back as the show ends: the last frame is on
                # the display for a refresh only, the pauses' frames for 2 s.
                expected = [hashlib.sha256(rgb).digest() for index, rgb in frames
                            if index in meta["pauses"]]
                rows = size[1]
            log(f"{name}: booting" + (f" with a {panel[0]} x {panel[1]} panel" if panel else
                                      " without a display"))
            after = None
            if name in AFTER_SHOW:
                prepare_failure_cases(chain_disk)
                after = run_failure_cases
            elif name in PACED:
                after = run_unpaced(size)
            result = show_boot(name, where, kernel, initramfs, chain_disk, panel, expected,
                               rows, args.timeout, after, append=append)
            if size:
                meta, frames = refs[size].get()
                watched = [] if name in PACED else [f for f in frames if f[0] in meta["pauses"]]
                check_show(name, result, (meta, watched), failures)
                refresh = check_kms(name, result, size, (*panel, "Virtual-1"), failures)
                fields, _ = parse_probe(result["probe"])
                log(f"{name}: /dev/fb0 is {fields.get('fbzero')}")
                if append == NO_FBDEV and fields.get("fbzero") != "absent":
                    failures.append(f"{name}: /dev/fb0 is there without fbdev emulation")
                if name in TEAR_FREE:
                    check_tear_free(name, result, meta, failures)
                if name in PACED:
                    check_paced(name, result, refresh, meta["frames"], failures)
            else:
                check_no_display(name, result, failures)
            if name in AFTER_SHOW:
                check_failure_cases(name, result["after"], failures)

    errors = []
    # Each board runs two processors: as many boards at once as the machine has pairs of
    # cores for (at least two), so that a small machine does not starve them all.
    boards = threading.Semaphore(max(2, (os.cpu_count() or 2) // 2))

    def guarded(number, chain):
        try:
            with boards:
                boot_chain(number, chain)
        except Exception as e:
            errors.append(e)

    def guarded_panels(number, chain):
        try:
            with boards:
                panel_chain(number, chain, work, kernel, initramfs, disk, refs, args.timeout,
                            failures)
        except Exception as e:
            errors.append(e)

    threads = [threading.Thread(target=guarded, args=(n + 1, chain))
               for n, chain in enumerate(CHAINS)]
    threads += [threading.Thread(target=guarded_panels, args=(len(CHAINS) + n + 1, chain))
                for n, chain in enumerate(PANEL_CHAINS)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if any(wanted(boot[0]) for boot in ALONE):
        guarded(len(threads) + 1, ALONE)
    failures += [str(e) for e in errors]
    os.unlink(disk)
    # References of other programs are of no further use.
    kept = {ref.result[0]["where"] for ref in refs.values() if ref.result}
    for old in glob.glob(os.path.join(cache, "reference-*")):
        if old not in kept:
            shutil.rmtree(old)

    log(f"board test took {time.monotonic() - t0:.0f} s")
    if failures:
        for f in failures:
            print("FAIL: " + f)
        return 1
    print("PASS: the package boots the show on the emulated board at the panel's size")
    return 0


def terminated(signum, frame):
    raise SystemExit(f"terminated by signal {signum}")


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, terminated)
    try:
        sys.exit(main())
    except BoardFailure as e:
        print(f"FAIL: {e}")
        sys.exit(1)
    finally:
        stop_children()
