/* The control program of the planted-DLL test: loads each DLL named on its command line by its bare
   name, with the default search order, as a program that does not limit its DLL search would. Run
   from the folder where the DLLs are planted, it shows that the planting works. Exit code: the
   number of names that did not load. */
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  int failed = 0;
  for (int i = 1; i < argc; ++i) {
    if (LoadLibraryW(argv[i]) == NULL) ++failed;
  }
  return failed;
}
