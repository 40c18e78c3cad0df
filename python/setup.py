"""Builds the extension sarstat._core against the installed library, found
through pkg-config (set PKG_CONFIG_PATH to <prefix>/lib/pkgconfig for a
library installed under <prefix>). The extension records the library's
directory as its run path, so it finds libsarstat.so without
LD_LIBRARY_PATH."""

import os
import shlex
import subprocess

from pybind11.setup_helpers import Pybind11Extension, build_ext
from setuptools import setup


def pkg_config(*options):
    try:
        out = subprocess.run(["pkg-config", *options, "sarstat"], check=True, text=True,
                             capture_output=True).stdout
    except (OSError, subprocess.CalledProcessError) as error:
        raise SystemExit(
            "sarstat: pkg-config cannot find the sarstat library; install it (cmake --install) "
            "and set PKG_CONFIG_PATH to <prefix>/lib/pkgconfig\n" + str(error)) from None
    return shlex.split(out)


cflags = pkg_config("--cflags")
libs = pkg_config("--libs")
libdir = os.path.realpath(pkg_config("--variable=libdir")[0])

core = Pybind11Extension(
    "sarstat._core",
    ["src/core.cpp"],
    cxx_std=20,
    include_dirs=[f[2:] for f in cflags if f.startswith("-I")],
    library_dirs=[os.path.realpath(f[2:]) for f in libs if f.startswith("-L")],
    libraries=[f[2:] for f in libs if f.startswith("-l")],
    runtime_library_dirs=[libdir],
)

setup(ext_modules=[core], cmdclass={"build_ext": build_ext})
