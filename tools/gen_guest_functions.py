#!/usr/bin/env python3
"""Generates the declarations, default entries, function table and registration of the guest
functions of a guest library, and the lists of what is not written yet and of the hooks.

  gen_guest_functions.py --sources LIST --out DIR [--functions FILE] [--root DIR] [--chunks N]
                         --code-base A --code-size N --image-base A --image-size N

LIST is a file with one source path per line. FILE is the list of the library's guest functions
(sections "[key] title", then one sub_XXXXXXXX per line). With FILE, every function in it is
declared and registered, whatever the sources name, so the header changes only with FILE, and a
source that names a function missing from FILE is an error. Without FILE, the functions the
sources name form the list (small test libraries).

Writes, only where the content changes:
  skarvel_pch.h                 declarations of sub_G, __imp__sub_G and the replacement slot of G
  skarvel_functions_K.cpp       K = 0..N-1: replacement slots, weak default entries, and weak
                                bodies that fault until a source writes __imp__sub_G
  skarvel_register.cpp          PPCFuncMappings, PPCImageConfig, skarvel_RegisterFunctions
  unwritten_functions.txt       by section: functions with neither a body nor a hook
  hooks.txt                     every hook: address, source file and line, reason
and prints one summary line. Errors name the file and line and end with exit status 1.

A hook is defined as PPC_HOOK(sub_G) with its reason in a comment right above it:
  // hook: <why the port takes the place of this function>
"""
import argparse
import bisect
import os
import re
import sys

# sub_G, __imp__sub_G, __override__sub_G. The patterns start with plain text, which keeps a scan
# of ~10,000 functions' sources fast.
NAME = re.compile(r"(?<![0-9A-Za-z])sub_([0-9A-F]{8})\b")
BODY = re.compile(r"PPC_FUNC_IMPL\(\s*__imp__sub_([0-9A-F]{8})\s*\)")
HOOK = re.compile(r"PPC_HOOK\(\s*sub_([0-9A-F]{8})\s*\)")
# A strong sub_G written as a plain host function would skip the replacement check.
PLAIN = re.compile(r"PPC_FUNC\(\s*sub_([0-9A-F]{8})\s*\)")
SECTION = re.compile(r"\[([^\]]+)\]\s*(.*)")
ENTRY = re.compile(r"sub_([0-9A-F]{8})")
COMMENT = re.compile(r"\s*//\s?(.*)")
REASON = re.compile(r"hook:\s*(.*)")


class Failure(Exception):
    pass


def name(a):
    return f"sub_{a:08X}"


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


def read_text(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError as e:
        raise Failure(f"cannot read {path}: {e.strerror}")


def read_list(path, shown):
    """The sections of a function list: [(heading, [address, ...]), ...]."""
    sections, where = [], {}
    for number, raw in enumerate(read_text(path).splitlines(), 1):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        at = f"{shown}:{number}"
        if line.startswith("["):
            m = SECTION.fullmatch(line)
            if not m or not m.group(1).strip() or not m.group(2):
                raise Failure(f"{at}: a section line reads \"[key] title\", not \"{line}\"")
            sections.append((line, []))
            continue
        m = ENTRY.fullmatch(line)
        if not m:
            raise Failure(f"{at}: \"{line}\" is not a function name (sub_ and eight upper-case "
                          "hex digits)")
        if not sections:
            raise Failure(f"{at}: {line} comes before the first section line")
        a = int(m.group(1), 16)
        if a % 4:
            raise Failure(f"{at}: {line} is not at a word-aligned address")
        if a in where:
            raise Failure(f"{at}: {line} is listed a second time (first at line {where[a]})")
        entries = sections[-1][1]
        if entries and entries[-1] > a:
            raise Failure(f"{at}: {line} is out of address order in its section (after "
                          f"{name(entries[-1])})")
        where[a] = number
        entries.append(a)
    return sections


class Lines:
    """Line numbers of offsets into a text."""

    def __init__(self, text):
        self.starts = [0] + [m.end() for m in re.finditer("\n", text)]

    def of(self, offset):
        return bisect.bisect_right(self.starts, offset)


def hook_reason(lines, line):
    """The reason in the comment block right above line `line` (1-based), or None."""
    block = []
    i = line - 2
    while i >= 0:
        m = COMMENT.fullmatch(lines[i])
        if not m:
            break
        block.insert(0, m.group(1).strip())
        i -= 1
    for k, text in enumerate(block):
        m = REASON.fullmatch(text)
        if m and m.group(1):
            # A reason that the formatter wrapped continues on the following comment lines.
            return " ".join([m.group(1)] + block[k + 1:]).strip()
    return None


def scan(sources, shown):
    """What the sources name, write and hook."""
    named = {}  # address -> the first source that names it
    bodies, hooks, errors = set(), {}, []
    for src in sources:
        text = read_text(src)
        for h in set(NAME.findall(text)):
            named.setdefault(int(h, 16), src)
        bodies.update(int(h, 16) for h in BODY.findall(text))
        if "PPC_HOOK" not in text and "PPC_FUNC(" not in text:
            continue
        where, line_of, lines = shown(src), Lines(text).of, text.splitlines()
        for m in PLAIN.finditer(text):
            errors.append(f"{where}:{line_of(m.start())}: PPC_FUNC(sub_{m.group(1)}) would "
                          "skip the dispatcher's replacement; write a hook with "
                          f"PPC_HOOK(sub_{m.group(1)}) or a body with "
                          f"PPC_FUNC_IMPL(__imp__sub_{m.group(1)})")
        for m in HOOK.finditer(text):
            a, line = int(m.group(1), 16), line_of(m.start())
            reason = hook_reason(lines, line)
            if reason is None:
                errors.append(f"{where}:{line}: the hook {name(a)} has no reason; put "
                              f"\"// hook: <why>\" on the line above PPC_HOOK({name(a)})")
            elif a in hooks:
                errors.append(f"{where}:{line}: {name(a)} is hooked a second time (first at "
                              f"{hooks[a][0]})")
            else:
                hooks[a] = (f"{where}:{line}", reason)
    return named, bodies, hooks, errors


def first_mention(src, a, shown):
    """file:line of the first place in `src` that names the function at `a`."""
    text = read_text(src)
    m = re.search(rf"(?<![0-9A-Za-z]){name(a)}\b", text)
    return f"{shown(src)}:{Lines(text).of(m.start())}"


def header(sections, origin):
    out = [f"// Generated from {origin}: declarations of every guest function. Do not edit.",
           "#ifndef SKARVEL_PCH_H", "#define SKARVEL_PCH_H", "",
           "#include \"rex/ppc/call.h\"", "#include \"rex/ppc/context.h\"", ""]
    for heading, addrs in sections:
        out.append(f"// {heading}")
        for a in addrs:
            n = name(a)
            out.append(f"PPC_EXTERN_FUNC({n}); PPC_EXTERN_FUNC(__imp__{n}); PPC_EXTERN_OVERRIDE({n});")
    out += ["", "#endif  // SKARVEL_PCH_H", ""]
    return "\n".join(out)


ENTRY_MACRO = [
    "#define GUEST_FUNCTION(name, address)",
    "  PPCFunc* __override__##name = nullptr;",
    "  extern \"C\" __attribute__((weak)) void name(PPCContext& ctx, uint8_t* base) {",
    "    if (PPCFunc* replacement = __override__##name) [[unlikely]] {",
    "      replacement(ctx, base);",
    "      return;",
    "    }",
    "    __imp__##name(ctx, base);",
    "  }",
    "  extern \"C\" __attribute__((weak)) void __imp__##name(PPCContext&, uint8_t*) {",
    "    rex::runtime::UnwrittenFunction(#name, address);",
    "  }",
]


def functions_chunk(chunk, origin):
    width = max(len(line) for line in ENTRY_MACRO) + 1
    out = [f"// Generated from {origin}: replacement slots, default entries and bodies that fault",
           "// until a source writes __imp__sub_G. Both are weak: a written body and a hook's sub_G",
           "// take their place. Do not edit.",
           "#include \"rex/runtime/function_dispatcher.h\"",
           "#include \"skarvel_pch.h\"",
           ""]
    out += [line.ljust(width) + "\\" for line in ENTRY_MACRO[:-1]] + [ENTRY_MACRO[-1], ""]
    heading = None
    for h, a in chunk:
        if h != heading:
            out.append(f"// {h}")
            heading = h
        out.append(f"GUEST_FUNCTION({name(a)}, 0x{a:08X})")
    out.append("")
    return "\n".join(out)


def register(addrs, args, origin):
    out = [f"// Generated from {origin}: the function table, the image description and the",
           "// registration of every guest function. Do not edit.",
           "#include \"rex/runtime/image_info.h\"", "#include \"skarvel_pch.h\"", "",
           "extern \"C\" {",
           "extern const rex::PPCFuncMapping PPCFuncMappings[];",
           "const rex::PPCFuncMapping PPCFuncMappings[] = {"]
    out += [f"    {{0x{a:08X}ull, &{name(a)}}}," for a in addrs]
    out += ["    {0, nullptr},", "};",
            "extern const rex::PPCImageInfo PPCImageConfig;",
            "const rex::PPCImageInfo PPCImageConfig = {",
            f"    0x{args.code_base:08X}, 0x{args.code_size:X}, 0x{args.image_base:08X}, "
            f"0x{args.image_size:X},",
            "    PPCFuncMappings, 0, {}, nullptr, {},", "};", "}", "",
            "namespace {", "const rex::runtime::OverrideSlot kOverrideSlots[] = {"]
    out += [f"    {{0x{a:08X}, \"{name(a)}\", &__override__{name(a)}}}," for a in addrs]
    out += ["    {0, nullptr, nullptr},", "};",
            "const bool kSlotsRegistered = [] {",
            f"  rex::runtime::RegisterOverrideSlots(kOverrideSlots, {len(addrs)});",
            "  return true;", "}();", "}  // namespace", "",
            "void skarvel_RegisterFunctions(rex::runtime::IModuleRegistrar* registrar) {",
            "  for (const rex::PPCFuncMapping* m = PPCFuncMappings; m->host; ++m) {",
            "    registrar->RegisterFunction(static_cast<uint32_t>(m->guest), m->host);",
            "  }", "}", ""]
    return "\n".join(out)


def run(args):
    root = os.path.abspath(args.root) if args.root else None

    def shown(path):
        path = os.path.abspath(path)
        if root and os.path.commonpath([root, path]) == root:
            return os.path.relpath(path, root)
        return path

    sources = [line.strip() for line in read_text(args.sources).splitlines() if line.strip()]
    named, bodies, hooks, errors = scan(sources, shown)

    if args.functions:
        origin = shown(args.functions)
        sections = read_list(args.functions, origin)
        listed = {a for _, addrs in sections for a in addrs}
        for a in sorted(set(named) - listed):
            errors.append(f"{name(a)} is named in {first_mention(named[a], a, shown)} but not in "
                          f"{origin}")
    else:
        origin = "the functions its sources name"
        sections = [("[sources] Functions the sources name", sorted(named))]
        listed = set(named)
    if errors:
        raise Failure("\n".join(errors))

    addrs = sorted(listed)
    written = bodies & listed
    unwritten = listed - written - set(hooks)

    ordered = [(h, a) for h, section in sections for a in section]
    size = -(-len(ordered) // args.chunks) if ordered else 0
    os.makedirs(args.out, exist_ok=True)
    write_if_changed(os.path.join(args.out, "skarvel_pch.h"), header(sections, origin))
    for k in range(args.chunks):
        write_if_changed(os.path.join(args.out, f"skarvel_functions_{k}.cpp"),
                         functions_chunk(ordered[k * size:(k + 1) * size], origin))
    write_if_changed(os.path.join(args.out, "skarvel_register.cpp"), register(addrs, args, origin))

    report = [f"# Guest functions with neither a body nor a hook, by section ({len(unwritten)} of "
              f"{len(listed)})."]
    for heading, section in sections:
        left = [a for a in section if a in unwritten]
        if left:
            report.append("")
            report.append(f"{heading} ({len(left)} of {len(section)} not written yet)")
            report += [name(a) for a in left]
    unwritten_path = os.path.join(args.out, "unwritten_functions.txt")
    write_if_changed(unwritten_path, "\n".join(report) + "\n")

    hook_lines = ["# Hooks: address, source file and line, reason."]
    hook_lines += [f"0x{a:08X}\t{where}\t{reason}" for a, (where, reason) in sorted(hooks.items())]
    write_if_changed(os.path.join(args.out, "hooks.txt"), "\n".join(hook_lines) + "\n")

    print(f"guest functions: {len(listed)} {'listed' if args.functions else 'named'}, "
          f"{len(written)} written, {len(hooks)} hooked, {len(unwritten)} not written yet "
          f"(list: {unwritten_path})")


def main():
    number = lambda s: int(s, 0)
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--sources", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--functions")
    ap.add_argument("--root")
    ap.add_argument("--chunks", type=int, default=1)
    ap.add_argument("--code-base", type=number, required=True)
    ap.add_argument("--code-size", type=number, required=True)
    ap.add_argument("--image-base", type=number, required=True)
    ap.add_argument("--image-size", type=number, required=True)
    args = ap.parse_args()
    if args.chunks < 1:
        ap.error("--chunks must be at least 1")
    try:
        run(args)
    except Failure as e:
        for line in str(e).splitlines():
            print(f"gen_guest_functions: {line}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
