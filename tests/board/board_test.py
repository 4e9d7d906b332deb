#!/usr/bin/env python3
"""The show on an emulated board.

Boots Debian's armhf kernel in qemu-system-arm (virt machine, virtio-gpu at 1680 x 1050) with
a busybox initramfs that loads the graphics drivers, installs the board package into it and
plays the show on the real /dev/fb0 and /dev/tty1, as a user would on a board. Meanwhile the
same armhf program runs under qemu-arm into a FIFO, which gives the frames the show presents.

Checked:
  - fbdemo-fbmode reads the guest's frame-buffer mode and prints "fbdemo -D 1680 1050";
  - the status lines on the serial console are those of the reference run, byte for byte;
  - during each 2-second pause the display shows, pixel for pixel, the frame presented
    before the pause (the console's cursor is off: a blinking cursor would spoil it);
  - after the end the display shows the show's last frame, pixel for pixel.

Everything comes from Debian's packages: the kernel (linux-image-armmp) and busybox-static
for armhf are fetched with apt-get download into a cache directory (the armhf architecture
must be known to apt: dpkg --add-architecture armhf && apt-get update).

  board_test.py --build BUILD_DIR --work WORK_DIR [--cache DIR] [--emulator 'qemu-arm|-cpu|...']
"""

import argparse
import glob
import hashlib
import os
import shutil
import socket
import subprocess
import sys
import threading
import time

WIDTH, HEIGHT = 1680, 1050
FRAME_BYTES = WIDTH * HEIGHT * 4
SYSROOT = "/usr/arm-linux-gnueabihf"
# The armhf runtime the programs need, under their sonames.
RUNTIME = ["ld-linux-armhf.so.3", "libc.so.6", "libm.so.6", "libstdc++.so.6", "libgcc_s.so.1"]
# The virtio transport and the GPU driver; their dependencies come from modules.dep.
MODULES = ["virtio_mmio", "virtio-gpu"]
# A frame after which the program waits this long or longer is a pause frame.
PAUSE_GAP = 1.2
ASSETS = ["Welcome.bmp", "Ending.bmp", "Tiles_1.bmp", "Prologue.txt"]


class BoardFailure(Exception):
    pass


def log(msg):
    print(f"[board {time.strftime('%H:%M:%S')}] {msg}", flush=True)


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, **kw)


# ---------------------------------------------------------------------------------------------
# Debian's armhf packages


def fetch_packages(cache):
    os.makedirs(cache, exist_ok=True)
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
    wanted = [kernel_pkg, "busybox-static:armhf"]
    for pkg in wanted:
        name = pkg.split(":")[0]
        if not glob.glob(os.path.join(cache, f"{name}_*_armhf.deb")):
            log(f"fetching {pkg}")
            run(["apt-get", "download", pkg], cwd=cache, stdout=subprocess.DEVNULL)
    debs = []
    for pkg in wanted:
        name = pkg.split(":")[0]
        found = sorted(glob.glob(os.path.join(cache, f"{name}_*_armhf.deb")))
        debs.append(found[-1])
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
        kvers = os.listdir(os.path.join(tree, "lib", "modules"))
        for kver in kvers:
            depmod = shutil.which("depmod") or "/sbin/depmod"
            run([depmod, "-b", tree, kver])
        with open(stamp, "w") as f:
            f.write(key)
    kver = sorted(os.listdir(os.path.join(tree, "lib", "modules")))[-1]
    return tree, kver


def module_order(tree, kver):
    """Module files, each after the ones it depends on (modules.dep)."""
    moddir = os.path.join(tree, "lib", "modules", kver)
    deps = {}
    with open(os.path.join(moddir, "modules.dep")) as f:
        for line in f:
            path, _, rest = line.partition(":")
            deps[path] = rest.split()
    by_name = {os.path.basename(p)[:-len(".ko")]: p for p in deps if p.endswith(".ko")}
    order = []

    def visit(path):
        if path in order:
            return
        for d in reversed(deps[path]):
            visit(d)
        order.append(path)

    for name in MODULES:
        if name not in by_name:
            raise BoardFailure(f"the kernel has no module {name} (compressed modules?)")
        visit(by_name[name])
    return [os.path.join(moddir, p) for p in order]


# ---------------------------------------------------------------------------------------------
# The initramfs

INIT = r"""#!/bin/busybox sh
/bin/busybox --install -s /bin
mkdir -p /proc /sys /dev /tmp
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for m in $(cat /modules/order); do
    insmod /modules/$m || echo "BOARD: insmod $m failed"
done
n=0
while [ ! -e /dev/fb0 ] && [ $n -lt 100 ]; do sleep 0.2; n=$((n+1)); done
[ -e /dev/fb0 ] || echo "BOARD: no /dev/fb0"
echo "BOARD: fbmode begin"
/usr/bin/fbdemo-fbmode
echo "BOARD: fbmode end rc=$?"
cd /usr/share/fbdemo
echo "BOARD: show begin"
/usr/bin/fbdemo
echo "BOARD: show end rc=$?"
while true; do sleep 60; done
"""


def make_initramfs(build, work, tree, kver):
    root = os.path.join(work, "root")
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    env = dict(os.environ, DESTDIR=root)
    run(["cmake", "--install", build, "--prefix", "/usr"], env=env, stdout=subprocess.DEVNULL)
    for d in ["bin", "lib", "modules", "proc", "sys", "dev", "tmp"]:
        os.makedirs(os.path.join(root, d), exist_ok=True)
    shutil.copy(os.path.join(tree, "bin", "busybox"), os.path.join(root, "bin", "busybox"))
    for lib in RUNTIME:
        shutil.copy(os.path.join(SYSROOT, "lib", lib), os.path.join(root, "lib", lib))
    names = []
    for path in module_order(tree, kver):
        name = os.path.basename(path)
        shutil.copy(path, os.path.join(root, "modules", name))
        names.append(name)
    with open(os.path.join(root, "modules", "order"), "w") as f:
        f.write("\n".join(names) + "\n")
    init = os.path.join(root, "init")
    with open(init, "w") as f:
        f.write(INIT)
    os.chmod(init, 0o755)
    image = os.path.join(work, "initramfs.cpio")
    files = subprocess.run(["find", "."], cwd=root, capture_output=True, check=True).stdout
    with open(image, "wb") as out:
        subprocess.run(["cpio", "--quiet", "-o", "-H", "newc"], cwd=root, input=files,
                       stdout=out, check=True)
    log(f"initramfs: modules {' '.join(names)}; {os.path.getsize(image) // 1024} KiB")
    return image


# ---------------------------------------------------------------------------------------------
# The reference: the same program under qemu-arm, its frames read from a FIFO


class Reference:
    def __init__(self, build, work, source, emulator):
        self.dir = os.path.join(work, "reference")
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(self.dir)
        for name in ASSETS:
            shutil.copy(os.path.join(source, "assets", name), self.dir)
        self.fifo = os.path.join(self.dir, "fb.fifo")
        os.mkfifo(self.fifo)
        env = dict(os.environ, FRAMEBUFFER=self.fifo,
                   FBDEMO_CONSOLE=os.path.join(self.dir, "console"))
        env.pop("FBDEMO_NO_SIMD", None)
        self.proc = subprocess.Popen(emulator + [os.path.join(build, "fbdemo")], cwd=self.dir,
                                     env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.frames = 0
        self.pauses = []  # (frame index, RGB bytes) of each frame followed by a pause
        self.last = None  # RGB bytes of the last frame
        self.error = None
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        try:
            with open(self.fifo, "rb", buffering=0) as f:
                prev, prev_time = None, None
                while True:
                    frame = read_exactly(f, FRAME_BYTES)
                    now = time.monotonic()
                    if frame is None:
                        break
                    if prev is not None and now - prev_time >= PAUSE_GAP:
                        self.pauses.append((self.frames - 1, bgra_to_rgb(prev)))
                    prev, prev_time = frame, now
                    self.frames += 1
                if prev is not None:
                    self.last = bgra_to_rgb(prev)
        except Exception as e:  # reported by wait()
            self.error = e

    def wait(self, timeout):
        try:
            out, err = self.proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise BoardFailure(f"the reference run did not end within {timeout:.0f} s")
        self.thread.join()
        if self.error:
            raise BoardFailure(f"reading the reference frames: {self.error}")
        if self.proc.returncode != 0 or err:
            raise BoardFailure(f"the reference run failed (status {self.proc.returncode}): "
                               f"{err.decode(errors='replace')}")
        self.stdout = out
        log(f"reference: {self.frames} frames, pauses after frames "
            f"{[i for i, _ in self.pauses]}")


    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        # A reader still waiting for the FIFO's writer is let go by opening the other end.
        if self.thread.is_alive():
            try:
                os.close(os.open(self.fifo, os.O_WRONLY | os.O_NONBLOCK))
            except OSError:
                pass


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
    rgb = bytearray(WIDTH * HEIGHT * 3)
    rgb[0::3] = frame[2::4]
    rgb[1::3] = frame[1::4]
    rgb[2::3] = frame[0::4]
    return bytes(rgb)


def write_ppm(path, rgb):
    with open(path, "wb") as f:
        f.write(f"P6\n{WIDTH} {HEIGHT}\n255\n".encode() + rgb)


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:  # magic, width, height, maxval; '#' comments are not written
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    pos += 1
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise BoardFailure(f"{path}: not an 8-bit P6 picture")
    return int(fields[1]), int(fields[2]), data[pos:]


# ---------------------------------------------------------------------------------------------
# The emulated board


class Board:
    def __init__(self, work, kernel, initramfs):
        self.work = work
        self.serial = os.path.join(work, "serial.log")
        self.sock_path = os.path.join(work, "monitor.sock")
        for p in (self.serial, self.sock_path):
            if os.path.exists(p):
                os.unlink(p)
        cmd = ["qemu-system-arm", "-M", "virt", "-cpu", "cortex-a15", "-m", "512",
               "-kernel", kernel, "-initrd", initramfs,
               "-append", "console=ttyAMA0 quiet loglevel=1 panic=-1",
               "-global", "virtio-mmio.force-legacy=false",
               "-device", f"virtio-gpu-device,xres={WIDTH},yres={HEIGHT}",
               "-display", "none", "-nic", "none", "-no-reboot",
               "-serial", f"file:{self.serial}",
               "-monitor", f"unix:{self.sock_path},server,nowait"]
        self.proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT)
        self.mon = None
        deadline = time.monotonic() + 30
        while self.mon is None:
            try:
                s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                s.connect(self.sock_path)
                self.mon = s
            except OSError:
                s.close()
                if self.proc.poll() is not None or time.monotonic() > deadline:
                    self.proc.kill()
                    raise BoardFailure("qemu-system-arm did not start: " +
                                       self.proc.communicate()[0].decode(errors="replace"))
                time.sleep(0.1)
        self._until_prompt()
        self.dumps = 0

    def _until_prompt(self):
        buf = b""
        self.mon.settimeout(60)
        while not buf.endswith(b"(qemu) "):
            b = self.mon.recv(4096)
            if not b:
                raise BoardFailure("the qemu monitor closed")
            buf += b
        return buf

    def command(self, line):
        self.mon.sendall(line.encode() + b"\n")
        return self._until_prompt()

    def screendump(self):
        path = os.path.join(self.work, "screen.ppm")
        if os.path.exists(path):
            os.unlink(path)
        reply = self.command(f"screendump {path}")
        if not os.path.exists(path):
            raise BoardFailure(f"screendump failed: {reply.decode(errors='replace')}")
        self.dumps += 1
        w, h, rgb = read_ppm(path)
        if (w, h) != (WIDTH, HEIGHT):
            raise BoardFailure(f"the display is {w} x {h}, not {WIDTH} x {HEIGHT}")
        return rgb

    def console(self):
        with open(self.serial, "rb") as f:
            return f.read()

    def wait_console(self, marker, timeout):
        deadline = time.monotonic() + timeout
        while marker not in self.console():
            if self.proc.poll() is not None:
                raise BoardFailure(f"the board stopped before {marker!r}")
            if time.monotonic() > deadline:
                raise BoardFailure(f"no {marker!r} on the serial console within {timeout} s")
            time.sleep(0.2)

    def stop(self):
        if self.proc.poll() is None:
            try:
                self.mon.sendall(b"quit\n")
                self.proc.wait(timeout=10)
            except Exception:
                self.proc.kill()
                self.proc.wait()


def between(text, begin, end):
    start = text.index(begin) + len(begin)
    return text[start:text.index(end, start)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--source", default=os.path.join(os.path.dirname(__file__), "..", ".."))
    ap.add_argument("--work", required=True)
    ap.add_argument("--cache")
    ap.add_argument("--emulator", default="qemu-arm|-cpu|cortex-a9|-L|" + SYSROOT)
    ap.add_argument("--timeout", type=float, default=900, help="seconds for the whole show")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    work = os.path.abspath(args.work)
    cache = os.path.abspath(args.cache or os.path.join(work, "cache"))
    emulator = [w for w in args.emulator.split("|") if w]
    os.makedirs(work, exist_ok=True)
    t0 = time.monotonic()

    debs = fetch_packages(cache)
    tree, kver = unpack(debs, cache)
    kernel = os.path.join(tree, "boot", f"vmlinuz-{kver}")
    initramfs = make_initramfs(build, work, tree, kver)

    reference = Reference(build, work, os.path.abspath(args.source), emulator)
    try:
        board = Board(work, kernel, initramfs)
    except BaseException:
        reference.kill()
        raise
    log(f"booting {kver}")
    try:
        board.wait_console(b"BOARD: show begin", 180)
        log(f"the show begins ({time.monotonic() - t0:.0f} s)")
        # Every distinct picture the display shows while the show plays, in order.
        seen = []
        deadline = time.monotonic() + args.timeout
        while b"BOARD: show end" not in board.console():
            if time.monotonic() > deadline:
                raise BoardFailure(f"the show did not end within {args.timeout} s")
            if board.proc.poll() is not None:
                raise BoardFailure("the board stopped during the show")
            digest = hashlib.sha256(board.screendump()).digest()
            if not seen or seen[-1] != digest:
                seen.append(digest)
            time.sleep(0.3)
        log(f"the show is over ({time.monotonic() - t0:.0f} s, {board.dumps} screendumps)")
        time.sleep(1.5)  # the driver flushes the last write on a worker
        final = board.screendump()
        console = board.console()
    except BaseException:
        reference.kill()
        raise
    finally:
        board.stop()
        shutil.copy(board.serial, os.path.join(work, "serial-kept.log"))
    reference.wait(args.timeout)

    failures = []
    fbmode = between(console, b"BOARD: fbmode begin\r\n", b"BOARD: fbmode end")
    log("fbdemo-fbmode: " + fbmode.decode(errors="replace").strip().replace("\r\n", " | "))
    if f"fbdemo -D {WIDTH} {HEIGHT}\r\n".encode() not in fbmode or b"rc=0" not in \
            console[console.index(b"BOARD: fbmode end"):][:40]:
        failures.append("fbdemo-fbmode did not find the 1680 x 1050 mode usable")

    status = between(console, b"BOARD: show begin\r\n", b"BOARD: show end")
    expected = reference.stdout.replace(b"\n", b"\r\n")
    if status != expected:
        failures.append(f"the status lines differ from the reference run:\n  board:     "
                        f"{status!r}\n  reference: {expected!r}")
    if b"BOARD: show end rc=0" not in console:
        failures.append("fbdemo did not end with status 0")

    # The pause frames, in order, among the pictures the display showed.
    pos = 0
    for index, rgb in reference.pauses:
        digest = hashlib.sha256(rgb).digest()
        try:
            pos = seen.index(digest, pos) + 1
            log(f"the display showed frame {index} during its pause, pixel for pixel")
        except ValueError:
            write_ppm(os.path.join(work, f"expected-pause-{index}.ppm"), rgb)
            failures.append(f"the display never showed frame {index} during its pause")
    if reference.last is not None:
        if final == reference.last:
            log(f"after the end the display shows the last frame ({reference.frames - 1})")
        else:
            write_ppm(os.path.join(work, "expected-final.ppm"), reference.last)
            write_ppm(os.path.join(work, "board-final.ppm"), final)
            diff = sum(1 for i in range(0, len(final), 3) if final[i:i + 3] !=
                       reference.last[i:i + 3])
            failures.append(f"after the end the display differs from the last frame in {diff} "
                            f"pixels (board-final.ppm, expected-final.ppm)")
    else:
        log("the show presented no frames: nothing to compare on the display")

    log(f"board test took {time.monotonic() - t0:.0f} s")
    if failures:
        for f in failures:
            print("FAIL: " + f)
        print(f"serial console: {os.path.join(work, 'serial-kept.log')}")
        return 1
    print("PASS: the show on the emulated board matches the reference frames")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except BoardFailure as e:
        print(f"FAIL: {e}")
        sys.exit(1)
