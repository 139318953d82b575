"""The package tools of a Debian machine, played against a folder (QF_FAKE_WORLD) instead of the
system: dpkg-query, dpkg, apt-get, sudo, mount and tee, as scripts/install-deps.sh calls them.

The world's folder holds:
  installed        one line per installed package: NAME VERSION (NAME:i386 for the 32-bit ones)
  foreign-archs    the architectures added with dpkg --add-architecture
  events           what was done, one line each, in order (the test reads it)
  apt-fails        when present, apt-get install fails as it does when a download breaks
  root/            the machine's files (QF_DEPS_ROOT points here)
  bin/             the commands the installed packages brought
"""
import os
import shutil
import subprocess
import sys
from pathlib import Path



def use(world):
    """Plays the machine whose state is in the folder WORLD."""
    global WORLD, ROOT, BIN, BINFMT
    WORLD = Path(world)
    ROOT = WORLD / "root"
    BIN = WORLD / "bin"
    BINFMT = ROOT / "proc" / "sys" / "fs" / "binfmt_misc"


BACKPORTS_QEMU = "1:10.0.2+ds-2~bpo12+1"
BOOKWORM_QEMU = "1:7.2+dfsg-7+deb12u7"
RUNTIME_DIR = "/usr/lib/llvm-14/lib/clang/14.0.6/lib/linux"

# What each package leaves on the machine: a command on PATH ("name") or a file ("/path").
PROVIDES = {
    "cmake": ["cmake"],
    "g++": ["g++"],
    "g++-mingw-w64-x86-64": ["x86_64-w64-mingw32-gcc-posix", "x86_64-w64-mingw32-g++-posix"],
    "g++-mingw-w64-i686": ["i686-w64-mingw32-gcc-posix", "i686-w64-mingw32-g++-posix"],
    "libgtest-dev": ["/usr/include/gtest/gtest.h", "/usr/lib/x86_64-linux-gnu/cmake/GTest/GTestConfig.cmake"],
    "clang": ["clang", "clang++"],
    "clang-format-14": ["clang-format-14"],
    "libclang-rt-14-dev": [f"{RUNTIME_DIR}/libclang_rt.asan-x86_64.a",
                           f"{RUNTIME_DIR}/libclang_rt.ubsan_standalone-x86_64.a"],
    "wine64": ["/usr/lib/wine/wine64", "/usr/lib/wine/wineserver64"],
    "wine32:i386": ["/usr/lib/wine/wine"],
    "xvfb": ["Xvfb"],
    "xauth": ["xauth"],
    "xdotool": ["xdotool"],
    "liblnk-utils": ["lnkinfo"],
    "zip": ["zip"],
    "unzip": ["unzip"],
    "p7zip-full": ["7z"],
    "libarchive-tools": ["bsdtar"],
    "python3": ["python3"],
    "nsis": ["makensis"],
    "osslsigncode": ["osslsigncode"],
    "openssl": ["openssl"],
    "qemu-user": ["qemu-i386"],
}


def event(text):
    with open(WORLD / "events", "a") as f:
        f.write(text + "\n")


def lines(name):
    path = WORLD / name
    return path.read_text().split("\n")[:-1] if path.exists() else []


def installed():
    return dict(line.split(" ", 1) for line in lines("installed"))


def provide(package, version):
    """Puts what PACKAGE brings on the machine, as its install would."""
    for item in PROVIDES.get(package, []):
        if item.startswith("/"):
            path = ROOT / item.lstrip("/")
            path.parent.mkdir(parents=True, exist_ok=True)
            path.touch()
            continue
        script = BIN / item
        BIN.mkdir(exist_ok=True)
        if item == "qemu-i386":
            upstream = version.split(":")[-1].split("+")[0]
            body = f'echo "qemu-i386 version {upstream} (Debian {version})"'
        elif item == "clang":
            # As clang does: the full path of a runtime file it has, the bare name of one it has not.
            body = (f'case "$1" in -print-file-name=*) f="{ROOT}{RUNTIME_DIR}/${{1#-print-file-name=}}";'
                    ' if [ -e "$f" ]; then echo "$f"; else echo "${1#-print-file-name=}"; fi ;; esac')
        else:
            body = "exit 0"
        script.write_text(f"#!/bin/sh\n{body}\n")
        script.chmod(0o755)


def dpkg_query(args):
    fmt, names = None, []
    for arg in args:
        if arg.startswith("-f="):
            fmt = arg[3:]
        elif arg != "-W":
            names.append(arg)
    have, code = installed(), 0
    for name in names:
        if name not in have:
            print(f"dpkg-query: no packages found matching {name}", file=sys.stderr)
            code = 1
            continue
        text = (fmt or "${binary:Package}\t${Version}\n").replace("\\n", "\n")
        text = text.replace("${binary:Package}", name).replace("${Status}", "install ok installed")
        sys.stdout.write(text.replace("${Version}", have[name]))
    return code


def dpkg(args):
    if args == ["--print-foreign-architectures"]:
        for arch in lines("foreign-archs"):
            print(arch)
        return 0
    if args[:1] == ["--add-architecture"]:
        with open(WORLD / "foreign-archs", "a") as f:
            f.write(args[1] + "\n")
        event(f"dpkg --add-architecture {args[1]}")
        return 0
    if args[:1] == ["--compare-versions"]:
        return subprocess.run(["/usr/bin/dpkg", *args]).returncode
    print(f"fake dpkg: unexpected {args}", file=sys.stderr)
    return 2


def refreshed_since_change():
    """apt knows a new suite or architecture only after an update that follows it."""
    seen = True
    for line in lines("events"):
        if line.startswith(("dpkg --add-architecture", "sources ")):
            seen = False
        elif line == "apt-get update":
            seen = True
    return seen


def apt_get(args):
    words, suite, rest = [], None, list(args)
    while rest:
        arg = rest.pop(0)
        if arg == "-o":
            rest.pop(0)
        elif arg == "-t":
            suite = rest.pop(0)
        elif not arg.startswith("-"):
            words.append(arg)
    if words == ["update"]:
        event("apt-get update")
        return 0
    if not words or words[0] != "install":
        print(f"fake apt-get: unexpected {args}", file=sys.stderr)
        return 2
    packages = words[1:]
    event("apt-get install " + (f"-t {suite} " if suite else "") + " ".join(packages))
    if (WORLD / "apt-fails").exists():
        print("E: Failed to fetch http://deb.debian.org/debian/pool/main/x/xdotool.deb  Connection failed",
              file=sys.stderr)
        return 100
    if not refreshed_since_change():
        print(f"E: Unable to locate package {packages[0]}", file=sys.stderr)
        return 100
    if suite and not any(suite in p.read_text() for p in (ROOT / "etc/apt/sources.list.d").glob("*")):
        print(f"E: The value '{suite}' is invalid for APT::Default-Release", file=sys.stderr)
        return 100
    for package in packages:
        if package.endswith(":i386"):
            if "i386" not in lines("foreign-archs"):
                print(f"E: Unable to locate package {package}", file=sys.stderr)
                return 100
            if not (BINFMT / "qemu-i386").exists():
                # The 32-bit packages' install scripts run 32-bit programs.
                print(f"dpkg: error processing package {package} (--configure): Exec format error",
                      file=sys.stderr)
                return 100
    with open(WORLD / "installed", "a") as f:
        for package in packages:
            version = (BACKPORTS_QEMU if suite else BOOKWORM_QEMU) if package == "qemu-user" else "1.0"
            f.write(f"{package} {version}\n")
            provide(package, version)
    return 0


def sudo(args):
    return subprocess.run(args).returncode


def mount(args):
    if args[-1] != str(BINFMT):
        print(f"fake mount: unexpected {args}", file=sys.stderr)
        return 32
    (BINFMT / "register").touch()
    event("mount binfmt_misc")
    return 0


def tee(args):
    """tee, and the kernel's side of writing to binfmt_misc's register file or to apt's sources."""
    data = sys.stdin.buffer.read()
    for name in (a for a in args if not a.startswith("-")):
        path = Path(name)
        if WORLD not in path.parents:  # a script that ignores QF_DEPS_ROOT writes nothing of the machine's
            print(f"fake tee: {name} is outside the fake machine", file=sys.stderr)
            return 1
        if path == BINFMT / "register":
            rule = data.decode()
            interpreter = rule.split(":")[-2]
            if not (BIN / Path(interpreter).name).exists():  # F: the kernel opens the interpreter now
                print(f"tee: {name}: No such file or directory", file=sys.stderr)
                return 1
            (BINFMT / rule.split(":")[1]).write_text(f"enabled\ninterpreter {interpreter}\nflags: PF\n")
            event("binfmt " + rule.split(":")[1])
            continue
        path.write_bytes(data)
        if "sources.list" in name:
            event(f"sources {path.name}")
    sys.stdout.buffer.write(data)
    return 0


if __name__ == "__main__":
    use(os.environ["QF_FAKE_WORLD"])
    tool = sys.argv[1]
    sys.exit({"dpkg-query": dpkg_query, "dpkg": dpkg, "apt-get": apt_get, "sudo": sudo, "mount": mount,
              "tee": tee}[tool](sys.argv[2:]))
