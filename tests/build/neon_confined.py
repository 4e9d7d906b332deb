#!/usr/bin/env python3
"""Checks a 32-bit ARM build's objects: NEON instructions only in the NEON kernel files.

    neon_confined.py OBJDUMP READELF LIST NEON_OBJECT_NAME...

LIST names one object a line; those whose file name is one of the NEON_OBJECT_NAMEs are the
objects of the NEON kernel files, the others plain ones. The check is on the objects because the linker merges their build attributes: a
program that mixes the two kinds says NEON as a whole, whichever function holds it.

- A plain object has no NEON instruction, and its build attributes name none.
- A NEON object holds NEON instructions (so that the check is known to see them), but none
  in a function that the linker may take from it for everyone (a weak, shared definition of
  an inline function or a template), since the plain files' copies of those are dropped.

An instruction is NEON (Advanced SIMD) when it is not one of the VFP instructions that the
ARMv7 baseline, VFPv3-D16, has: a VFP instruction works on s registers or d0 to d15 with a
floating-point type (or none), a NEON one on q registers, d16 to d31, integer lanes, or is
one of NEON's own (vld1 .. vst4, vdup, vext, vtbl and the rest).
"""
import os
import re
import subprocess
import sys

VFP = {
    "vabs", "vadd", "vsub", "vmul", "vdiv", "vneg", "vsqrt", "vmla", "vmls", "vnmla", "vnmls",
    "vnmul", "vfma", "vfms", "vfnma", "vfnms", "vcmp", "vcmpe", "vcvt", "vcvtr", "vcvtb",
    "vcvtt", "vmov", "vmrs", "vmsr", "vldr", "vstr", "vldm", "vldmia", "vldmdb", "vstm",
    "vstmia", "vstmdb", "vpush", "vpop",
}
CONDITIONS = ("eq", "ne", "cs", "hs", "cc", "lo", "mi", "pl", "vs", "vc", "hi", "ls", "ge",
              "lt", "gt", "le", "al")
Q_REG = re.compile(r"\bq(1[0-5]|[0-9])\b")
HIGH_D_REG = re.compile(r"\bd(1[6-9]|2[0-9]|3[01])\b")
D_REG = re.compile(r"\bd(3[01]|[12]?[0-9])\b")
INT_TYPE = re.compile(r"^[isup](8|16|32|64)$")


def base_mnemonic(name):
    if name in VFP:
        return name
    for cond in CONDITIONS:
        if name.endswith(cond) and name[: -len(cond)] in VFP:
            return name[: -len(cond)]
    return name


def is_neon(mnemonic, operands):
    if not mnemonic.startswith("v"):
        return False
    if Q_REG.search(operands) or HIGH_D_REG.search(operands):
        return True
    name, *types = mnemonic.split(".")
    base = base_mnemonic(name)
    if base not in VFP:
        return True
    d_regs = len(D_REG.findall(operands))
    if base == "vcvt":
        # VFP converts between f32, f64 and 32-bit integers in s and d registers; NEON's
        # f32 <-> s32/u32 works on d registers only (vcvt.f32.s32 d0, d1).
        return "f64" not in types and d_regs > 0
    if base == "vmov":
        if types == []:  # core and s/d registers (VFP), or NEON's copy of a d register
            return re.fullmatch(r"d\d+, d\d+", operands) is not None
        if types == ["f64"]:
            return False
        if types == ["32"]:  # a 32-bit lane to or from a core register
            return False
        if types == ["f32"]:
            return d_regs > 0
        return True  # vmov.8, vmov.16, vmov.i8 .. vmov.i64: NEON's
    if any(INT_TYPE.match(t) for t in types):
        return True
    if types == ["f32"] and d_regs > 0:  # single precision on d registers: NEON's
        return True
    return False


def disassemble_at(objdump, path, *options):
    """(section, address, function, mnemonic, operands) of every instruction; options go to
    objdump."""
    out = subprocess.run([objdump, "-d", "--no-show-raw-insn", *options, path], check=True,
                         capture_output=True, text=True).stdout
    section = function = "?"
    for line in out.splitlines():
        head = re.match(r"^Disassembly of section (\S+):$", line)
        if head:
            section = head.group(1)
            continue
        head = re.match(r"^[0-9a-f]+ <(.*)>:$", line)
        if head:
            function = head.group(1)
            continue
        parts = line.split("\t")
        if len(parts) >= 2 and re.match(r"^\s*[0-9a-f]+:$", parts[0]):
            operands = parts[2].strip() if len(parts) > 2 else ""
            yield section, parts[0].strip().rstrip(":"), function, parts[1].strip(), operands


def disassemble(objdump, path):
    """(function, mnemonic, operands) of every instruction."""
    for _, _, function, mnemonic, operands in disassemble_at(objdump, path):
        yield function, mnemonic, operands


def weak_functions(readelf, path):
    out = subprocess.run([readelf, "-sW", path], check=True, capture_output=True,
                         text=True).stdout
    weak = set()
    for line in out.splitlines():
        fields = line.split()
        if len(fields) >= 8 and fields[3] == "FUNC" and fields[4] in ("WEAK", "UNIQUE"):
            weak.add(fields[7])
    return weak


def main():
    objdump, readelf, listing = sys.argv[1:4]
    neon_names = set(sys.argv[4:])
    faults = []
    plain_count = neon_count = 0
    with open(listing, encoding="utf-8") as f:
        paths = [line for line in f.read().splitlines() if line.strip()]
    for path in paths:
        found = [(fn, m, o) for fn, m, o in disassemble(objdump, path) if is_neon(m, o)]
        if os.path.basename(path) not in neon_names:
            plain_count += 1
            for fn, m, o in found[:5]:
                faults.append(f"{path}: {fn}: NEON instruction {m} {o}")
            attributes = subprocess.run([readelf, "-A", path], check=True, capture_output=True,
                                        text=True).stdout
            if "Tag_Advanced_SIMD_arch" in attributes:
                faults.append(f"{path}: its build attributes name NEON")
        else:
            neon_count += 1
            if not found:
                faults.append(f"{path}: a NEON kernel file with no NEON instruction seen")
            weak = weak_functions(readelf, path)
            for fn in sorted({fn for fn, _, _ in found if fn in weak}):
                faults.append(f"{path}: {fn}: NEON code in a shared (weak) definition")
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"NEON only in the {neon_count} NEON kernel objects; {plain_count} other objects "
          "have none")
    return 0


if __name__ == "__main__":
    sys.exit(main())
