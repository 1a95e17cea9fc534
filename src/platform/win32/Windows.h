#pragma once
// <windows.h> for the Windows back end, with the macros that clash with our own names taken away.
//
// <windows.h> defines as macros names that our headers declare as constants or functions in
// namespace pellorin: the file access constants (support/FileAccess.h), the registry's root
// keys and value types (platform/Registry.h, platform/RegistryValue.h), CopyFile
// (platform/CopyFile.h), MessageBox and MB_* (patch/RunHost.h). So that every file sees one
// spelling, no file includes <windows.h> itself and only files in win32/ folders include this
// header, which undefines each of those macros right after <windows.h>: from there on the
// names mean ours, in every order of includes, since the Win32 headers are guarded and do not
// define them again. Where a Win32 call needs one of those values and ours is not at hand or
// not of the system's type, it is kept below under a name of its own before the macro goes.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace pellorin::win32 {

// The handle that failed opens return: all bits set, as our INVALID_HANDLE_VALUE (-1).
inline const HANDLE kInvalidHandle = INVALID_HANDLE_VALUE;
// The predefined key, sign-extended to the width of a pointer as the system expects it.
inline const HKEY kLocalMachine = HKEY_LOCAL_MACHINE;
// For platform/ files, which do not see support/FileAccess.h.
inline constexpr DWORD kNormalAttributes = FILE_ATTRIBUTE_NORMAL;
// The move methods of SetFilePointerEx, for platform/ files.
inline constexpr DWORD kFromFileStart = FILE_BEGIN;
inline constexpr DWORD kFromPosition = FILE_CURRENT;
// For platform/ files: writes that reach the disk before they return.
inline constexpr DWORD kWriteThroughFlag = FILE_FLAG_WRITE_THROUGH;

}  // namespace pellorin::win32

#undef CopyFile
#undef MessageBox
#undef MB_OK
#undef MB_ICONSTOP
#undef MB_ICONWARNING
#undef INVALID_HANDLE_VALUE
#undef INVALID_SET_FILE_POINTER
#undef FILE_BEGIN
#undef FILE_CURRENT
#undef FILE_END
#undef FILE_ATTRIBUTE_NORMAL
#undef FILE_FLAG_WRITE_THROUGH
#undef HKEY_CURRENT_USER
#undef HKEY_LOCAL_MACHINE
#undef REG_SZ
#undef REG_EXPAND_SZ
#undef REG_BINARY
#undef REG_DWORD
#undef REG_MULTI_SZ
