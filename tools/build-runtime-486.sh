#!/usr/bin/env bash
# build-runtime-486.sh OUT: the C++ and C run-time pieces that a 32-bit
# program of ours links statically, rebuilt from Debian's own sources for the
# 486, into OUT. The prebuilt ones are compiled for the Pentium Pro and hold
# CMOV, which the processors of Windows 95 to XP lack.
#
# OUT then holds copies of the compiler's libstdc++.a, libgcc_eh.a and
# libmingw32.a with the members that a program links replaced, and crt2.o;
# `-B OUT/` makes the compiler driver take them in place of its own. Replaced:
#   libsupc++ (all of it, in libstdc++.a): gcc-12-source;
#   libgcc's unwinder and emulated TLS (libgcc_eh.a): gcc-12-source;
#   MinGW's start-up code (crt2.o) and its pseudo-relocation and PE section
#   helpers (libmingw32.a): the mingw-w64 source package (needs a deb-src line).
# Each replacement defines and needs the same symbols as the member it
# replaces; the build checks that. Kept for as long as the compiler, the
# sources and this script stay the same.
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
out=$(mkdir -p "$1" && readlink -f "$1")
prefix=i686-w64-mingw32
cc=$prefix-gcc-win32
cxx=$prefix-g++-win32
gcc_tarball=/usr/src/gcc-12/gcc-12.2.0-dfsg.tar.xz
gcc_patch=/usr/src/gcc-12/patches/git-updates.diff
mingw_version=$(dpkg-query -W -f='${Version}' mingw-w64-common)
gcc_libs=$($cxx -print-file-name=libstdc++.a | xargs dirname)
mingw_libs=$(dirname "$($cc -print-file-name=libmingw32.a)")

key=$( { $cxx --version | head -1; echo "$mingw_version"; sha256sum "$0" "$gcc_tarball" | cut -c1-64; } | sha256sum | cut -c1-64)
if [ "$(cat "$out/.key" 2>/dev/null)" = "$key" ]; then
  exit 0
fi
[ -f "$gcc_tarball" ] || { echo "$gcc_tarball is missing: run tools/install-deps.sh" >&2; exit 1; }
started=$(date +%s)
echo "Building the 486 run-time in $out"
rm -rf "${out:?}"/*
src=$out/src
mkdir -p "$src" "$out/obj/supc" "$out/obj/gcc" "$out/obj/mingw"

# GCC: libsupc++, the unwinder, emulated TLS, and the headers they need; with
# the updates from GCC's release branch that Debian applies to every gcc-12.
tar -xf "$gcc_tarball" -C "$src" --strip-components=1 \
  gcc-12.2.0/libstdc++-v3/libsupc++ gcc-12.2.0/libgcc gcc-12.2.0/include \
  gcc-12.2.0/gcc/tsystem.h gcc-12.2.0/gcc/coretypes.h
filterdiff -i '*/libstdc++-v3/libsupc++/*' -i '*/libgcc/unwind*' -i '*/libgcc/emutls.c' \
  "$gcc_patch" | patch -s -d "$src" -p2

# MinGW-w64: the source of the installed version.
(cd "$out" && apt-get source --download-only -qq "mingw-w64=$mingw_version" >/dev/null 2>&1) || {
  echo "apt-get source mingw-w64=$mingw_version failed: run tools/install-deps.sh (it adds a deb-src line)" >&2
  exit 1
}
tar -xjf "$out"/mingw-w64_*.orig.tar.bz2 -C "$src" --strip-components=1 --wildcards \
  '*/mingw-w64-crt/crt/crtexe.c' '*/mingw-w64-crt/crt/pseudo-reloc.c' \
  '*/mingw-w64-crt/crt/pesect.c' '*/mingw-w64-crt/include/*'

# What GCC's own build would generate for libgcc: the i386 target's defaults
# reach libgcc as __LIBGCC_* macros (-fbuilding-libgcc); the rest is here.
stubs=$out/obj/gcc-config
mkdir -p "$stubs"
echo '#define USED_FOR_TARGET 1' >"$stubs/tconfig.h"
echo '#define DWARF_REG_TO_UNWIND_COLUMN(REGNO) (REGNO)' >"$stubs/tm.h"
: >"$stubs/libgcc_tm.h"
echo '#include "config/i386/gthr-win32.h"' >"$stubs/gthr-default.h"
echo '#include "config/i386/w32-unwind.h"' >"$stubs/md-unwind-support.h"
echo '#include "unwind-generic.h"' >"$stubs/unwind.h"

target=(-march=i486 -mtune=generic)
strict=(-Werror=implicit-function-declaration -Werror=implicit-int)
compile() {  # compile OUT-OBJECT COMPILER FLAGS... SOURCE: in the background, a job a core
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n || true; done
  { "${@:2}" -c -o "$1" 2>"$1.log" || { cat "$1.log" >&2; touch "$1.failed"; }; } &
}
for source in "$src"/libstdc++-v3/libsupc++/*.cc; do
  name=$(basename "$source" .cc)
  compile "$out/obj/supc/$name.o" $cxx "${target[@]}" -std=gnu++17 -O2 -ffunction-sections \
    -fdata-sections -fno-implicit-templates -I"$src/libstdc++-v3/libsupc++" -I"$src/libgcc" "$source"
done
for name in unwind-dw2 unwind-dw2-fde emutls; do
  compile "$out/obj/gcc/$name.o" $cc "${target[@]}" "${strict[@]}" -O2 -DIN_LIBGCC2 -fbuilding-libgcc \
    -fno-stack-protector -fexceptions -DUSE_EMUTLS -I"$stubs" -I"$src/libgcc" -I"$src/gcc" \
    -I"$src/include" "$src/libgcc/$name.c"
done
crt=(-O2 -std=gnu99 -D_CRTBLD -D_WIN32_WINNT=0x0f00 -D__MSVCRT_VERSION__=0x700 -D__USE_MINGW_ANSI_STDIO=0
     -D_SYSCRT=1 -DCRTDLL=1 -I"$src/mingw-w64-crt/include")
compile "$out/obj/mingw/crt2.o" $cc "${target[@]}" "${strict[@]}" "${crt[@]}" "$src/mingw-w64-crt/crt/crtexe.c"
for name in pseudo-reloc pesect; do
  compile "$out/obj/mingw/lib32_libmingw32_a-$name.o" $cc "${target[@]}" "${strict[@]}" "${crt[@]}" \
    "$src/mingw-w64-crt/crt/$name.c"
done
wait
failed=("$out"/obj/*/*.failed)
[ ! -e "${failed[0]}" ] || { echo "compiling ${failed[*]%.failed} failed" >&2; exit 1; }

# replace ARCHIVE OBJECTS...: a copy of the compiler's ARCHIVE with the members
# of those names replaced; each must exist, and define and need what it did.
replace() {
  local archive=$1 name original
  shift
  cp "$archive" "$out/$(basename "$archive")"
  mkdir -p "$out/obj/original"
  for object; do
    name=$(basename "$object")
    (cd "$out/obj/original" && $prefix-ar x "$archive" "$name") ||
      { echo "$archive has no member $name" >&2; exit 1; }
    if ! diff <(symbols "$out/obj/original/$name") <(symbols "$object") >"$object.symbols"; then
      echo "$name of the 486 build differs from $archive's in its symbols:" >&2
      cat "$object.symbols" >&2
      exit 1
    fi
  done
  $prefix-ar rs "$out/$(basename "$archive")" "$@"
}
symbols() {  # the symbols an object defines or needs, by name
  $prefix-nm "$1" 2>/dev/null | awk '$(NF-1) ~ /^[TDBRCU]$/ { print $(NF-1), $NF }' | sort -u |
    grep -vE ' _(memcpy|memset)$'  # the compiler's choice, at any optimisation level
}
supc=()
for object in "$out"/obj/supc/*.o; do
  # vtv_stubs is not built into this compiler's library.
  if $prefix-ar t "$gcc_libs/libstdc++.a" | grep -qx "$(basename "$object")"; then supc+=("$object"); fi
done
replace "$gcc_libs/libstdc++.a" "${supc[@]}"
replace "$gcc_libs/libgcc_eh.a" "$out"/obj/gcc/*.o
replace "$mingw_libs/libmingw32.a" "$out"/obj/mingw/lib32_libmingw32_a-*.o
diff <(symbols "$mingw_libs/crt2.o") <(symbols "$out/obj/mingw/crt2.o") >/dev/null ||
  { echo "crt2.o of the 486 build differs from $mingw_libs/crt2.o in its symbols" >&2; exit 1; }
cp "$out/obj/mingw/crt2.o" "$out/crt2.o"

# Every replacement holds only what a 486 runs.
$prefix-ar rcs "$out/obj/replacements.a" "${supc[@]}" "$out"/obj/gcc/*.o "$out"/obj/mingw/*.o
python3 "$here/check-486.py" "$out/obj/replacements.a"
# The sources and objects are not needed again.
rm -rf "$src" "$out"/mingw-w64_* "$out/obj"
echo "$key" >"$out/.key"
echo "486 run-time built in $(($(date +%s) - started)) s: ${#supc[@]} libsupc++ objects, 3 of libgcc, 3 of MinGW"
