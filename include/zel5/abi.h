/* Building blocks shared by every public header: C and C++ compilers of any
 * vendor read these headers, so they hold only plain declarations. */
#ifndef ZEL5_ABI_H
#define ZEL5_ABI_H

#ifdef __cplusplus
#define ZEL5_STATIC_ASSERT(condition, message) static_assert(condition, message)
#define ZEL5_EXTERN_C extern "C"
#else
#define ZEL5_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#define ZEL5_EXTERN_C
#endif

/* Marks a module's entry points, the only names it exports. */
#if defined(_WIN32)
#define ZEL5_EXPORT __declspec(dllexport)
#else
#define ZEL5_EXPORT __attribute__((visibility("default")))
#endif

/* How a C++ member operation is called, for a caller that calls it through
 * the raw table as a plain function taking the object first. On 32-bit
 * Windows the compilers pass the object in ECX and the operation pops its
 * own arguments (thiscall); everywhere else the object is simply the first
 * argument. */
#if defined(_WIN32) && (defined(__i386__) || defined(_M_IX86))
#if defined(_MSC_VER)
#define ZEL5_THISCALL __thiscall
#else
#define ZEL5_THISCALL __attribute__((thiscall))
#endif
#else
#define ZEL5_THISCALL
#endif

#include <stddef.h>
#include <stdint.h>

#endif
