#!/usr/bin/env python3
"""Checks that a statically linked ARM program runs on ARMv6 with VFPv2 outside its NEON kernels.

    armv6_baseline.py TOOL_PREFIX MAP... -- NEON_OBJECT_NAME...
    armv6_baseline.py TOOL_PREFIX --self-test

TOOL_PREFIX is the cross tools' prefix (arm-linux-gnueabi-: its gcc, objdump, objcopy,
readelf and ar). Each MAP is the linker's map of one program (-Wl,-Map): every object it
loaded, the startup objects, the compiler's run-time library and the archive members of the C
and C++ libraries included, is checked one by one, as the linker merges their build
attributes into the program's (which then say ARMv7 and NEON as a whole). An object whose file
name is one of the NEON_OBJECT_NAMEs is a NEON kernel file and is left out; every other one

- has build attributes of at most ARMv6 (ARMv6K and ARMv6KZ, as the ARM1176 has, included),
  no Thumb-2, floating point of at most VFPv2 and no Advanced SIMD;
- holds no instruction beyond ARMv6: its code reads the same when disassembled for ARMv6KZ as
  for the whole architecture (the attributes removed first, since the disassembler would
  otherwise follow them), and no VFP instruction of VFPv3 or later, nor a NEON one.

The unwinder of libgcc saves and restores d16 to d31 in functions of their own, which it calls
only for a frame whose unwind table says that the frame saved those registers, that is code
built for VFPv3-D32 or NEON, and so only on a processor that has them (UNWINDER_D16_TO_D31).

--self-test assembles small objects, each with or without one instruction or attribute that
the check must find, and runs the check on each.
"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from neon_confined import disassemble_at, is_neon  # noqa: E402

ARMV6_ARCHS = {"Pre-v4", "v4", "v4T", "v5T", "v5TE", "v5TEJ", "v6", "v6KZ", "v6K"}
VFPV2_FP = {"VFPv1", "VFPv2"}
UNWINDER_D16_TO_D31 = {
    ("libgcc_eh.a", "libunwind.o", "__gnu_Unwind_Restore_VFP_D_16_to_31"),
    ("libgcc_eh.a", "libunwind.o", "__gnu_Unwind_Save_VFP_D_16_to_31"),
}
MEMBER = re.compile(r"^(\S+\.a)\((.+)\)$")
LOAD = re.compile(r"^LOAD (\S+\.o)$")


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def linked_objects(map_path):
    """The program's objects: (archive or None, object path or member name)."""
    found = []
    with open(map_path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            member = MEMBER.match(line)
            load = LOAD.match(line)
            if member:
                found.append((member.group(1), member.group(2)))
            elif load:
                found.append((None, load.group(1)))
    return sorted(set(found), key=lambda o: (o[0] or "", o[1]))


def attribute_faults(tools, path):
    faults = []
    attributes = {}
    for line in run(tools + "readelf", "-A", path).splitlines():
        tag = re.match(r"^\s*(Tag_\w+): (.*)$", line)
        if tag:
            attributes[tag.group(1)] = tag.group(2).strip()
    arch = attributes.get("Tag_CPU_arch")
    if arch is not None and arch not in ARMV6_ARCHS:
        faults.append(f"built for {arch}")
    if attributes.get("Tag_THUMB_ISA_use") == "Thumb-2":
        faults.append("built for Thumb-2")
    fp = attributes.get("Tag_FP_arch")
    if fp is not None and fp not in VFPV2_FP:
        faults.append(f"floating point {fp}")
    if "Tag_Advanced_SIMD_arch" in attributes:
        faults.append(f"Advanced SIMD {attributes['Tag_Advanced_SIMD_arch']}")
    return faults


def instructions(tools, path, *options):
    """{(section, address): (function, mnemonic, operands)} of the object's code, comments
    left out."""
    return {(section, address): (function, mnemonic, operands.split("@")[0].strip())
            for section, address, function, mnemonic, operands
            in disassemble_at(tools + "objdump", path, *options)}


def beyond_vfpv2(mnemonic, operands):
    """A VFP instruction of VFPv3 or later: an immediate move, a fixed-point or half-precision
    conversion, a fused multiply-add."""
    name = mnemonic.split(".")[0]
    if name.startswith("vmov") and "#" in operands:
        return True
    if name.startswith("vcvt") and ("#" in operands or name.startswith(("vcvtb", "vcvtt"))):
        return True
    return name.startswith(("vfma", "vfms", "vfnma", "vfnms"))


def instruction_faults(tools, path, scratch, exempt):
    bare = os.path.join(scratch, "bare.o")
    run(tools + "objcopy", "--remove-section=.ARM.attributes", path, bare)
    whole = instructions(tools, bare)
    armv6 = instructions(tools, bare, "-m", "armv6kz")
    faults = []
    for place, (function, mnemonic, operands) in sorted(whole.items()):
        if mnemonic.startswith(".") or function in exempt:
            continue
        where = f"{function} ({place[0]}+{place[1]})"
        text = f"{mnemonic} {operands}".strip()
        if armv6.get(place) != (function, mnemonic, operands):
            faults.append(f"{where}: {text} is beyond ARMv6")
        elif is_neon(mnemonic, operands):
            faults.append(f"{where}: NEON instruction {text}")
        elif beyond_vfpv2(mnemonic, operands):
            faults.append(f"{where}: {text} is beyond VFPv2")
    return faults


def check_object(tools, path, scratch, exempt=frozenset()):
    return attribute_faults(tools, path) + instruction_faults(tools, path, scratch, exempt)[:5]


def check_maps(tools, maps, neon_names):
    faults = []
    checked = set()
    counts = {"own": 0, "system": 0}
    with tempfile.TemporaryDirectory() as scratch:
        for map_path in maps:
            for archive, name in linked_objects(map_path):
                if (archive, name) in checked:
                    continue
                checked.add((archive, name))
                if os.path.basename(name) in neon_names:
                    continue
                label = f"{archive}({name})" if archive else name
                path = name
                if archive:
                    members = os.path.join(scratch, "members")
                    os.makedirs(members, exist_ok=True)
                    subprocess.run([tools + "ar", "x", "--output", members, archive, name],
                                   check=True)
                    path = os.path.join(members, name)
                if not os.path.exists(path):
                    faults.append(f"{os.path.basename(map_path)}: {label}: named by the map, "
                                  "but not there (rebuild the program)")
                    continue
                # The system's: the toolchain's and the target's -dev packages' (target-dev/).
                own = not (label.startswith("/usr/") or "target-dev/" in label)
                counts["own" if own else "system"] += 1
                exempt = {f for a, m, f in UNWINDER_D16_TO_D31
                           if archive and os.path.basename(archive) == a and name == m}
                for fault in check_object(tools, path, scratch, exempt):
                    faults.append(f"{os.path.basename(map_path)}: {label}: {fault}")
                if archive:
                    os.remove(path)
    return faults, counts


# The self-test's objects: (what it holds, assembler text, whether the check must object).
CASES = [
    ("ARMv6 media and exclusive loads, VFPv2 arithmetic",
     ".arch armv6kz\n.fpu vfp\nuxtb r0, r1\nldrex r0, [r1]\nvadd.f64 d0, d1, d2\n", False),
    ("Thumb-1 code", ".arch armv6kz\n.thumb\nadds r0, r1, r2\n", False),
    ("movw (ARMv6T2) in an object that claims ARMv6", ".arch armv6kz\n.inst 0xe3010234\n", True),
    ("dmb (ARMv7) in an object that claims ARMv6", ".arch armv6kz\n.inst 0xf57ff05b\n", True),
    ("a NEON load in an object that claims ARMv6", ".arch armv6kz\n.inst 0xf460270d\n", True),
    ("an immediate VFP move (VFPv3)", ".arch armv6kz\n.fpu vfp\n.inst 0xeeb70a00\n", True),
    ("build attributes of ARMv7", ".arch armv7-a\nadd r0, r1, r2\n", True),
    ("build attributes of VFPv3", ".arch armv6kz\n.fpu vfpv3\nadd r0, r1, r2\n", True),
]


def self_test(tools):
    wrong = []
    with tempfile.TemporaryDirectory() as scratch:
        for what, text, bad in CASES:
            source = os.path.join(scratch, "case.s")
            obj = os.path.join(scratch, "case.o")
            with open(source, "w", encoding="utf-8") as f:
                f.write(".syntax unified\n.text\n" + text)
            run(tools + "gcc", "-c", "-o", obj, source)
            faults = check_object(tools, obj, scratch)
            if bool(faults) != bad:
                wrong.append(f"{what}: {'missed' if bad else 'refused: ' + '; '.join(faults)}")
    for line in wrong:
        print(line)
    if not wrong:
        print(f"the check tells all {len(CASES)} objects of the self-test right")
    return 1 if wrong else 0


def main():
    tools = sys.argv[1]
    if sys.argv[2:] == ["--self-test"]:
        return self_test(tools)
    rest = sys.argv[2:]
    split = rest.index("--") if "--" in rest else len(rest)
    maps, neon_names = rest[:split], set(rest[split + 1:])
    if not maps:
        print("no linker map to check")
        return 1
    faults, counts = check_maps(tools, maps, neon_names)
    for fault in faults:
        print(fault)
    if faults:
        return 1
    if counts["own"] == 0 or counts["system"] == 0:
        print("the maps name none of the program's own objects or none of the system's")
        return 1
    print(f"{counts['own']} objects of the programs and {counts['system']} of the system "
          f"(startup, libgcc, C and C++ libraries, the target's -dev packages) are ARMv6 with "
          "VFPv2 at most")
    return 0


if __name__ == "__main__":
    sys.exit(main())
