/* VLR_DLL, private exports: what the Vellora program needs of its own engine beyond the public
 * interface of vlr_dll.h. Not for other callers. */
#ifndef VLR_DLL_PRIVATE_H
#define VLR_DLL_PRIVATE_H

#include "vlr_dll.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Shows the new-version announcement: the caption and the text as the version file gives them
 * (8-bit, zero-terminated, valid only during the call). Called on the version-check thread, never on
 * the caller's; it should return once the user has closed the announcement. */
typedef void(VLRCALL* VersionNotifier)(const char* caption, const char* text, void* context);

/* Installs the notifier (null removes it; the engine then writes the announcement to standard error).
 * The program calls this at start, before VLRDLL_CheckNewVersion. After VLRDLL_OnExit has returned,
 * the engine calls no notifier any more. */
VLR_API void VLRCALL VLRDLL_SetVersionNotifier(VersionNotifier notifier, void* context);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VLR_DLL_PRIVATE_H */
