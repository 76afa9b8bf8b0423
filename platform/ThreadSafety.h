#pragma once

// Lock contracts that Clang's thread-safety analysis checks (-Wthread-safety): which
// capability (mutex) guards a field, which a function needs held, which it takes or lets go.
// Other compilers see nothing.
#if defined(__clang__)
#define TE_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define TE_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) TE_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY TE_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) TE_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) TE_THREAD_ANNOTATION(pt_guarded_by(x))
#define REQUIRES(...) TE_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) TE_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) TE_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) TE_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define EXCLUDES(...) TE_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define RETURN_CAPABILITY(x) TE_THREAD_ANNOTATION(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS TE_THREAD_ANNOTATION(no_thread_safety_analysis)
