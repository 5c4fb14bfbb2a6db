#!/usr/bin/env python3
"""The shared library's face: installed, it exports exactly the functions
and variables its installed headers declare and the library defines.

    check_exports.py BUILD_DIR CXX

The build's libzem_internal is the same code with every symbol kept: what
it defines, the headers declare and the installed library does not
export is missing from the face.  Whether the headers declare a symbol
is asked of the compiler: a probe that includes every installed header
names each symbol with its exact parameter types, and a line it refuses
is a symbol no header declares."""
import glob
import os
import re
import subprocess
import sys
import tempfile

build, cxx = sys.argv[1:3]
scratch = tempfile.TemporaryDirectory(prefix="zem-exports.")
prefix = os.path.join(scratch.name, "prefix")
subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True, capture_output=True)
library = [f for f in glob.glob(os.path.join(prefix, "lib*", "libzem.so*")) if not os.path.islink(f)][0]
internal = os.path.join(build, "libzem_internal.so")
include_dir = os.path.join(prefix, "include", "zem")

# What the linker and the sanitizers add to every shared object.
LINKER_OWN = {"_init", "_fini", "_edata", "_end", "__bss_start"}
SANITIZER_OWN = re.compile(r"^__odr_asan[._]")


def symbols(path, dynamic):
    """Global symbols a file defines: mangled name -> demangled name."""
    args = ["nm", "--defined-only", "-g"] + (["-D"] if dynamic else []) + [path]
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] not in "Uw":
            names.add(parts[2].split("@")[0])
    names = sorted(n for n in names if n not in LINKER_OWN and not SANITIZER_OWN.match(n))
    plain = subprocess.run(["c++filt"], input="\n".join(names), check=True, capture_output=True,
                           text=True).stdout.splitlines()
    return dict(zip(names, plain))


exported = symbols(library, True)
defined = symbols(internal, True)
every = {**defined, **exported}

# The installed headers declare plain functions and variables at file
# scope: a demangled name with a scope, a template argument list or a
# note of the compiler's ("vtable for", "[clone") is none of theirs.
FUNCTION = re.compile(r"^([A-Za-z_]\w*)\((.*)\)$")
VARIABLE = re.compile(r"^[A-Za-z_]\w*$")

headers = sorted(h for h in os.listdir(include_dir) if h.endswith(".h"))
probe = [
    # Xlib first: a few window-device calls on Xlib's own records are
    # declared where a program includes Xlib itself.
    "#include <X11/Xlib.h>",
    "#include <X11/Xutil.h>",
    "#include <cstdarg>",
] + [f'#include "{h}"' for h in headers] + [
    "template <class... A> struct exact {",
    "    template <class R> static constexpr int take(R (*)(A...)) { return 0; }",
    "    template <class R> static constexpr int take_v(R (*)(A..., ...)) { return 0; }",
    "};",
]
line_of = {}
for mangled, plain in sorted(every.items()):
    name_part = plain.split("(")[0]
    if "::" in name_part or "<" in name_part or " " in name_part:
        continue
    text = None
    m = FUNCTION.match(plain)
    if m:
        name, params = m.groups()
        # a va_list parameter demangles as the compiler's own record
        params = params.replace("__va_list_tag*", "std::va_list")
        if params == "...":
            text = f"(void)exact<>::take_v(&{name});"
        elif params.endswith(", ..."):
            text = f"(void)exact<{params[:-5]}>::take_v(&{name});"
        else:
            text = f"(void)exact<{params}>::take(&{name});"
    elif VARIABLE.match(plain):
        text = f"(void)&{plain};"
    if text:
        # a function of its own each: the compiler names an undeclared
        # name once per function, so an overload's second probe in a shared
        # one would pass for declared
        probe.append(f"void probe_{len(probe)}() {{ {text} }}")
        line_of[len(probe)] = mangled

src = os.path.join(scratch.name, "probe.cpp")
with open(src, "w") as f:
    f.write("\n".join(probe) + "\n")
run = subprocess.run([cxx, "-std=c++20", "-fsyntax-only", "-fmax-errors=0", "-w", "-I", include_dir, src],
                     capture_output=True, text=True)
refused = {int(n) for n in re.findall(r"probe\.cpp:(\d+):\d+: error", run.stderr)}
unknown = refused - set(line_of)
if unknown:
    sys.exit("check_exports: the probe itself does not compile:\n" + run.stderr[:4000])
declared = {mangled for line, mangled in line_of.items() if line not in refused}

hidden_public = sorted(set(defined) & declared - set(exported))
stray = sorted(set(exported) - declared)
for what, names in (("exported, but no installed header declares it", stray),
                    ("declared in an installed header, defined, but not exported", hidden_public)):
    for n in names:
        print(f"{what}: {every[n]}  [{n}]")
print(f"check_exports: {len(exported)} exported, {len(declared & set(defined))} declared and defined")
sys.exit(1 if stray or hidden_public else 0)
