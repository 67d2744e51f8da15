#!/usr/bin/env python3
"""Generates the declarations, default entries, function table and registration of every guest
function named in the game program's sources.

  gen_guest_functions.py --sources LIST --out DIR --code-base A --code-size N
                         --image-base A --image-size N

LIST is a file with one source path per line. Writes, only where the content changes:
  skarvel_pch.h            declarations of sub_G, __imp__sub_G and the replacement slot of every G
  skarvel_functions.cpp    replacement slots, weak default entries, faulting bodies of unwritten G
  skarvel_register.cpp     PPCFuncMappings, PPCImageConfig, skarvel_RegisterFunctions
  unwritten_functions.txt  one line per guest function that is named but has no body or hook
and prints one summary line.
"""
import argparse
import os
import re
import sys

NAME = re.compile(r"\b(?:__imp__|__override__)?sub_([0-9A-F]{8})\b")
BODY = re.compile(r"PPC_FUNC_IMPL\(\s*__imp__sub_([0-9A-F]{8})\s*\)")
HOOK = re.compile(r"PPC_(?:HOOK|FUNC)\(\s*sub_([0-9A-F]{8})\s*\)")


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--sources", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--code-base", type=lambda s: int(s, 0), required=True)
    ap.add_argument("--code-size", type=lambda s: int(s, 0), required=True)
    ap.add_argument("--image-base", type=lambda s: int(s, 0), required=True)
    ap.add_argument("--image-size", type=lambda s: int(s, 0), required=True)
    args = ap.parse_args()

    named, bodies, hooks = set(), set(), set()
    with open(args.sources, encoding="utf-8") as f:
        sources = [line.strip() for line in f if line.strip()]
    for src in sources:
        try:
            with open(src, encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError as e:
            print(f"gen_guest_functions: cannot read {src}: {e}", file=sys.stderr)
            return 1
        named.update(int(m, 16) for m in NAME.findall(text))
        bodies.update(int(m, 16) for m in BODY.findall(text))
        hooks.update(int(m, 16) for m in HOOK.findall(text))

    addrs = sorted(named)
    unwritten = [a for a in addrs if a not in bodies and a not in hooks]
    n = lambda a: f"sub_{a:08X}"

    pch = ["// Generated from the sources: declarations of every guest function. Do not edit.",
           "#pragma once", "", "#include \"rex/ppc/context.h\"", ""]
    for a in addrs:
        pch.append(f"PPC_EXTERN_FUNC({n(a)}); PPC_EXTERN_FUNC(__imp__{n(a)}); PPC_EXTERN_OVERRIDE({n(a)});")
    pch.append("")

    fn = ["// Generated from the sources: replacement slots, default entries and the bodies of guest",
          "// functions that are not written yet. Do not edit.",
          "#include \"skarvel_pch.h\"", "#include \"rex/runtime/function_dispatcher.h\"", ""]
    for a in addrs:
        fn.append(f"PPCFunc* __override__{n(a)} = nullptr;")
    fn.append("")
    for a in addrs:
        fn.append(f"extern \"C\" __attribute__((weak)) void {n(a)}(PPCContext& ctx, uint8_t* base) {{")
        fn.append(f"  if (PPCFunc* replacement = __override__{n(a)}) [[unlikely]] {{ replacement(ctx, base); return; }}")
        fn.append(f"  __imp__{n(a)}(ctx, base);")
        fn.append("}")
    fn.append("")
    for a in addrs:
        if a not in bodies:
            fn.append(f"PPC_FUNC_IMPL(__imp__{n(a)}) {{ rex::runtime::UnwrittenFunction(\"{n(a)}\", 0x{a:08X}); }}")
    fn.append("")

    reg = ["// Generated from the sources: the function table, the image description and the",
           "// registration of every guest function. Do not edit.",
           "#include \"skarvel_pch.h\"", "#include \"rex/runtime/image_info.h\"", ""]
    reg.append("extern \"C\" {")
    reg.append("extern const rex::PPCFuncMapping PPCFuncMappings[];")
    reg.append("const rex::PPCFuncMapping PPCFuncMappings[] = {")
    for a in addrs:
        reg.append(f"    {{0x{a:08X}ull, &{n(a)}}},")
    reg.append("    {0, nullptr},")
    reg.append("};")
    reg.append("extern const rex::PPCImageInfo PPCImageConfig;")
    reg.append("const rex::PPCImageInfo PPCImageConfig = {")
    reg.append(f"    0x{args.code_base:08X}, 0x{args.code_size:X}, 0x{args.image_base:08X}, 0x{args.image_size:X},")
    reg.append("    PPCFuncMappings, 0, {}, nullptr, {},")
    reg.append("};")
    reg.append("}")
    reg.append("")
    reg.append("namespace {")
    reg.append("const rex::runtime::OverrideSlot kOverrideSlots[] = {")
    for a in addrs:
        reg.append(f"    {{0x{a:08X}, \"{n(a)}\", &__override__{n(a)}}},")
    reg.append("    {0, nullptr, nullptr},")
    reg.append("};")
    reg.append("const bool kSlotsRegistered = [] {")
    reg.append(f"  rex::runtime::RegisterOverrideSlots(kOverrideSlots, {len(addrs)});")
    reg.append("  return true;")
    reg.append("}();")
    reg.append("}  // namespace")
    reg.append("")
    reg.append("void skarvel_RegisterFunctions(rex::runtime::IModuleRegistrar* registrar) {")
    reg.append("  for (const rex::PPCFuncMapping* m = PPCFuncMappings; m->host; ++m) {")
    reg.append("    registrar->RegisterFunction(static_cast<uint32_t>(m->guest), m->host);")
    reg.append("  }")
    reg.append("}")
    reg.append("")

    os.makedirs(args.out, exist_ok=True)
    write_if_changed(os.path.join(args.out, "skarvel_pch.h"), "\n".join(pch))
    write_if_changed(os.path.join(args.out, "skarvel_functions.cpp"), "\n".join(fn))
    write_if_changed(os.path.join(args.out, "skarvel_register.cpp"), "\n".join(reg))
    write_if_changed(os.path.join(args.out, "unwritten_functions.txt"),
                     "".join(f"{n(a)}\n" for a in unwritten))
    print(f"guest functions: {len(addrs)} named, {len(bodies)} written, {len(hooks)} hooked, "
          f"{len(unwritten)} not written yet (list: {os.path.join(args.out, 'unwritten_functions.txt')})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
