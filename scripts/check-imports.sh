#!/usr/bin/env bash
# Checks that a Windows program is one self-contained file: every DLL its import table names
# is one of Windows' own, none of MinGW's runtime, LZO or Qt.
#   scripts/check-imports.sh PROGRAM.exe
set -euo pipefail
program=$1
mapfile -t dlls < <(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ ${#dlls[@]} -gt 0 ] || { echo "$program: no import table found"; exit 1; }
own='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|comctl32|imm32|winmm|ws2_32|uxtheme|dwmapi|version|shlwapi|msvcrt|ntdll|setupapi|userenv|wtsapi32|netapi32|rpcrt4|mpr|winspool\.drv|shcore|dwrite|d2d1|d3d9|d3d11|d3d12|dxgi|dcomp|opengl32|bcrypt|crypt32|secur32|authz|api-ms-win-[a-z0-9-]+)(\.dll)?$'
bad=0
for dll in "${dlls[@]}"; do
  if [[ ! ${dll,,} =~ $own ]]; then
    echo "$program imports $dll, which is not part of Windows"
    bad=1
  fi
done
[ $bad -eq 0 ] && echo "$program imports only Windows' own DLLs: ${dlls[*]}"
exit $bad
