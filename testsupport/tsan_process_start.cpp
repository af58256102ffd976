// Lets test programs built with ThreadSanitizer start child processes through QProcess.
//
// QProcess starts its child with clone(CLONE_VM | CLONE_VFORK). The sanitizer's clone
// interceptor handles every clone as a fork; in a child that shares its parent's memory, the
// runtime's fork bookkeeping fails an internal check and the child dies before it can exec. A
// vfork child only rearranges descriptors and calls exec while its parent waits, so such calls
// go straight to the C library; every other clone still goes through the interceptor. The
// interceptor's own `clone` is a weak symbol, so this definition takes its place. Other builds
// leave this file empty.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TAVLO_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define TAVLO_THREAD_SANITIZER 1
#endif

#ifdef TAVLO_THREAD_SANITIZER

#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

extern "C" int __interceptor_clone(int (*fn)(void*), void* stack, int flags, void* arg, ...);

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) {
  va_list rest;
  va_start(rest, arg);
  pid_t* parentTid = va_arg(rest, pid_t*);
  void* tls = va_arg(rest, void*);
  pid_t* childTid = va_arg(rest, pid_t*);
  va_end(rest);
  constexpr int vforkFlags = CLONE_VM | CLONE_VFORK;
  if ((flags & vforkFlags) == vforkFlags) {
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    static const auto libcClone = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    return libcClone(fn, stack, flags, arg, parentTid, tls, childTid);
  }
  return __interceptor_clone(fn, stack, flags, arg, parentTid, tls, childTid);
}

#endif
