/* Loaded before the game (LD_PRELOAD) in the runs that need a machine where no UDP
 * socket can be had: every IPv4 or IPv6 datagram socket is refused, as a sandbox or a
 * firewall policy may; everything else reaches the system as usual. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <sys/socket.h>

int socket(int domain, int type, int protocol) {
  static int (*real)(int, int, int);
  if (real == 0) real = (int (*)(int, int, int))dlsym(RTLD_NEXT, "socket");
  if ((domain == AF_INET || domain == AF_INET6) && (type & 0xF) == SOCK_DGRAM) {
    errno = EACCES;
    return -1;
  }
  return real(domain, type, protocol);
}
