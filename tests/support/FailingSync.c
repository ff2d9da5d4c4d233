/* Preloaded into the server by the disk fault tests: while the file named
 * by LUNADRIFT_FAIL_SYNC_WHEN exists, every fsync and fdatasync fails with
 * EIO, as on a disk that lost a write. A test library only: the server
 * itself has no such switch. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

static int Armed(void) {
  const char* when = getenv("LUNADRIFT_FAIL_SYNC_WHEN");
  return when != NULL && access(when, F_OK) == 0;
}

int fdatasync(int fd) {
  static int (*real)(int);
  if (Armed()) {
    errno = EIO;
    return -1;
  }
  if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
  return real(fd);
}

int fsync(int fd) {
  static int (*real)(int);
  if (Armed()) {
    errno = EIO;
    return -1;
  }
  if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  return real(fd);
}
