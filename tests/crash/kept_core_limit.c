// Preloaded into the program, this stands in for a system whose crash
// collector takes cores through a pipe, where the core limit decides
// nothing: every change of the core limit succeeds and changes nothing.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/types.h>

typedef int Setrlimit(__rlimit_resource_t, const struct rlimit*);
typedef int Prlimit(pid_t, __rlimit_resource_t, const struct rlimit*, struct rlimit*);

int setrlimit(__rlimit_resource_t resource, const struct rlimit* limit)
{
    // ISO C has no cast from dlsym's object pointer to a function pointer.
    void* found = dlsym(RTLD_NEXT, "setrlimit");
    Setrlimit* real;
    memcpy(&real, &found, sizeof real);
    return resource == RLIMIT_CORE ? 0 : real(resource, limit);
}

int prlimit(pid_t pid, __rlimit_resource_t resource, const struct rlimit* limit, struct rlimit* old)
{
    void* found = dlsym(RTLD_NEXT, "prlimit");
    Prlimit* real;
    memcpy(&real, &found, sizeof real);
    return real(pid, resource, resource == RLIMIT_CORE ? NULL : limit, old);
}
