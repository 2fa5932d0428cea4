/* Reads back the version resource of each file named, as Explorer's Details tab does, and
 * checks its strings and numbers against VERSION ("MAJOR.MINOR.PATCH").
 * Usage: version_info VERSION FILE... */
#include <windows.h>

#include <stdio.h>
#include <wchar.h>

static int string_is(void* block, const wchar_t* name, const wchar_t* expected) {
  wchar_t path[128];
  wchar_t* value = NULL;
  UINT length = 0;
  /* Only the 040904B0 string table is searched, so a string stored under another one counts as
     missing. */
  swprintf(path, 128, L"\\StringFileInfo\\040904B0\\%ls", name);
  /* A failed query short-circuits before wcscmp, which must not be given the NULL value. */
  if (!VerQueryValueW(block, path, (void**)&value, &length) || wcscmp(value, expected) != 0) {
    wprintf(L"%ls is %ls, not %ls\n", name, value != NULL ? value : L"missing", expected);
    return 0;
  }
  return 1;
}

int wmain(int count, wchar_t** arguments) {
  /* Needs the program name, VERSION and at least one file. */
  int passed = count > 2;
  unsigned major = 0, minor = 0, patch = 0;
  int file;
  if (passed && swscanf(arguments[1], L"%u.%u.%u", &major, &minor, &patch) != 3) {
    passed = 0;
  }
  for (file = 2; passed && file < count; ++file) {
    static char block[1 << 16];
    VS_FIXEDFILEINFO* fixed = NULL;
    UINT length = 0;
    const wchar_t* name = arguments[file];
    const wchar_t* at;
    /* Leaves name just past the last separator of either sort: dir\sub/x.dll gives x.dll, and a
       bare name stays whole. */
    for (at = arguments[file]; *at != L'\0'; ++at) {
      if (*at == L'\\' || *at == L'/') {
        name = at + 1;
      }
    }
    if (!GetFileVersionInfoW(arguments[file], 0, sizeof block, block) ||
        !VerQueryValueW(block, L"\\", (void**)&fixed, &length)) {
      wprintf(L"%ls: no version resource\n", arguments[file]);
      return 1;
    }
    /* Version 1.2.3 must read 0x00010002 in the high half and 0x00030000 in the low one, so a
       fourth number other than 0 fails. fixed points into block, which the next file overwrites. */
    passed = fixed->dwFileVersionMS == ((major << 16) | minor) &&
             fixed->dwFileVersionLS == (patch << 16) &&
             fixed->dwProductVersionMS == fixed->dwFileVersionMS &&
             string_is(block, L"FileVersion", arguments[1]) &&
             string_is(block, L"ProductVersion", arguments[1]) &&
             string_is(block, L"ProductName", L"lzw12") &&
             string_is(block, L"OriginalFilename", name);
  }
  wprintf(passed ? L"version resources: %ls\n" : L"version resources: not %ls\n", arguments[1]);
  return passed ? 0 : 1;
}
