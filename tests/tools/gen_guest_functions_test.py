"""The guest-function generator: what it writes from a function list and the sources, and the
clear errors it stops the build with."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

GENERATOR = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "gen_guest_functions.py")

LIST = """\
# Test list.
[2 second] Second section
sub_82000100
sub_82000200

[1 first] First section
sub_82000010
sub_82000020
sub_82000030
"""


class Tree:
    """A temporary repository with a function list and guest sources."""

    def __init__(self, test, function_list=LIST, **sources):
        self.root = tempfile.mkdtemp()
        test.addCleanup(shutil.rmtree, self.root)
        self.out = os.path.join(self.root, "out")
        self.functions = self.put("game/guest_functions.txt", function_list) if function_list else None
        self.sources = [self.put(name.replace("__", "/") + ".cpp", text) for name, text in sources.items()]

    def put(self, relative, text):
        path = os.path.join(self.root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(textwrap.dedent(text))
        return path

    def run(self, chunks=1):
        listing = self.put("sources.txt", "".join(s + "\n" for s in self.sources))
        cmd = [sys.executable, GENERATOR, "--sources", listing, "--out", self.out, "--root", self.root,
               "--chunks", str(chunks), "--code-base", "0x82000000", "--code-size", "0x100000",
               "--image-base", "0x82000000", "--image-size", "0x200000"]
        if self.functions:
            cmd += ["--functions", self.functions]
        return subprocess.run(cmd, capture_output=True, text=True)

    def output(self, name):
        with open(os.path.join(self.out, name), encoding="utf-8") as f:
            return f.read()


class GeneratesFromTheList(unittest.TestCase):
    def test_header_and_table_follow_the_list_whatever_the_sources_name(self):
        tree = Tree(self, a="PPC_FUNC_IMPL(__imp__sub_82000010) { sub_82000020(ctx, base); }\n")
        self.assertEqual(tree.run().returncode, 0)
        header = tree.output("skarvel_pch.h")
        stamp = os.stat(os.path.join(tree.out, "skarvel_pch.h")).st_mtime_ns
        table = re.findall(r"\{0x([0-9A-F]{8})ull, &sub_", tree.output("skarvel_register.cpp"))
        self.assertEqual(table, ["82000010", "82000020", "82000030", "82000100", "82000200"])
        for a in table:
            self.assertIn(f"PPC_EXTERN_FUNC(sub_{a});", header)

        # A source starts calling another listed function: the header stays as it was, untouched.
        tree.put("a.cpp", "PPC_FUNC_IMPL(__imp__sub_82000010) { sub_82000200(ctx, base); }\n")
        self.assertEqual(tree.run().returncode, 0)
        self.assertEqual(tree.output("skarvel_pch.h"), header)
        self.assertEqual(os.stat(os.path.join(tree.out, "skarvel_pch.h")).st_mtime_ns, stamp)

    def test_every_listed_function_has_one_default_entry_across_the_chunks(self):
        tree = Tree(self, a="")
        self.assertEqual(tree.run(chunks=3).returncode, 0)
        entries = []
        for k in range(3):
            entries += re.findall(r"^GUEST_FUNCTION\((sub_\w+), 0x(\w+)\)$",
                                  tree.output(f"skarvel_functions_{k}.cpp"), re.M)
        self.assertEqual(sorted(entries), [(f"sub_{a}", a) for a in
                                           ["82000010", "82000020", "82000030", "82000100", "82000200"]])

    def test_unwritten_list_by_section_and_hook_list_with_reasons(self):
        tree = Tree(
            self,
            game__bodies="""\
                PPC_FUNC_IMPL(__imp__sub_82000010) {}
                PPC_FUNC_IMPL(__imp__sub_82000100) {}
                """,
            app__hooks__video="""\
                // Keeps the picture 16:9.
                // hook: the game's aspect ratio is fixed; this one
                // follows the window
                PPC_HOOK(sub_82000020) { __imp__sub_82000020(ctx, base); }
                """)
        result = tree.run()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("guest functions: 5 listed, 2 written, 1 hooked, 2 not written yet", result.stdout)
        lines = [l for l in tree.output("unwritten_functions.txt").splitlines()
                 if l and not l.startswith("#")]
        self.assertEqual(lines, ["[2 second] Second section (1 of 2 not written yet)", "sub_82000200",
                                 "[1 first] First section (1 of 3 not written yet)", "sub_82000030"])
        self.assertIn("0x82000020\tapp/hooks/video.cpp:4\tthe game's aspect ratio is fixed; this one "
                      "follows the window\n", tree.output("hooks.txt"))

    def test_without_a_list_the_names_in_the_sources_are_the_functions(self):
        tree = Tree(self, function_list=None,
                    a="PPC_FUNC_IMPL(__imp__sub_82000040) { sub_82000044(ctx, base); }\n")
        result = tree.run()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("guest functions: 2 named, 1 written, 0 hooked, 1 not written yet", result.stdout)
        self.assertIn("PPC_EXTERN_FUNC(sub_82000044);", tree.output("skarvel_pch.h"))


class StopsWithAClearError(unittest.TestCase):
    CASES = [
        ("a source names a function the list lacks",
         LIST, "PPC_FUNC_IMPL(__imp__sub_82000010) {\n  sub_82000014(ctx, base);\n}\n",
         "sub_82000014 is named in src.cpp:2 but not in game/guest_functions.txt"),
        ("a hook without a reason",
         LIST, "// Wraps the body.\nPPC_HOOK(sub_82000010) {}\n",
         "src.cpp:2: the hook sub_82000010 has no reason"),
        ("a reason that is not right above the hook",
         LIST, "// hook: too far away\n\nPPC_HOOK(sub_82000010) {}\n",
         "src.cpp:3: the hook sub_82000010 has no reason"),
        ("the same function hooked twice",
         LIST, "// hook: one\nPPC_HOOK(sub_82000010) {}\n// hook: two\nPPC_HOOK(sub_82000010) {}\n",
         "src.cpp:4: sub_82000010 is hooked a second time (first at src.cpp:2)"),
        ("a plain host function in place of the default entry",
         LIST, "PPC_FUNC(sub_82000010) {}\n",
         "src.cpp:1: PPC_FUNC(sub_82000010) would skip the dispatcher's replacement"),
        ("a function before the first section",
         "sub_82000010\n[1 a] A\n", "",
         "game/guest_functions.txt:1: sub_82000010 comes before the first section line"),
        ("a line that is no function name",
         "[1 a] A\nsub_8200001\n", "",
         "game/guest_functions.txt:2: \"sub_8200001\" is not a function name"),
        ("a section line without a title",
         "[1 a]\nsub_82000010\n", "",
         "game/guest_functions.txt:1: a section line reads \"[key] title\""),
        ("a function listed twice",
         "[1 a] A\nsub_82000010\n[2 b] B\nsub_82000010\n", "",
         "game/guest_functions.txt:4: sub_82000010 is listed a second time (first at line 2)"),
        ("a section out of address order",
         "[1 a] A\nsub_82000020\nsub_82000010\n", "",
         "game/guest_functions.txt:3: sub_82000010 is out of address order in its section"),
        ("an address that is not word-aligned",
         "[1 a] A\nsub_82000012\n", "",
         "game/guest_functions.txt:2: sub_82000012 is not at a word-aligned address"),
    ]

    def test_errors(self):
        for how, function_list, source, message in self.CASES:
            with self.subTest(how):
                tree = Tree(self, function_list, src=source)
                result = tree.run()
                self.assertEqual(result.returncode, 1)
                self.assertIn(f"gen_guest_functions: {message}", result.stderr)
                self.assertNotIn("Traceback", result.stderr)
                self.assertFalse(os.path.exists(os.path.join(tree.out, "skarvel_pch.h")))

    def test_a_missing_source_is_reported_by_name(self):
        tree = Tree(self)
        tree.sources.append(os.path.join(tree.root, "gone.cpp"))
        result = tree.run()
        self.assertEqual(result.returncode, 1)
        self.assertIn("cannot read", result.stderr)
        self.assertIn("gone.cpp", result.stderr)
        self.assertNotIn("Traceback", result.stderr)


if __name__ == "__main__":
    unittest.main()
