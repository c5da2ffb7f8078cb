/* Vellora engine: what a real drive says and does besides reading (identity, tray, speed). A header of its
 * own beside vlr_dll.h, whose types it uses; exported by VLR_DLL like the rest. */
#ifndef VLR_DRIVE_H
#define VLR_DRIVE_H

#include "vlr_dll.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What a real drive says it is: "VENDOR MODEL REVISION" (UTF-8, zero-terminated, cut to size). 1 when it
 * answered; 0 for a disc image, a letter that names no drive, or a drive that does not say. */
VLR_API int32_t VLRCALL VLRDLL_GetDriveModel(DriveLetter drive, char* text, int32_t size);
/* Real drives: opens the tray; reads at speed times 1x (176.4 kB/s; 0 = as fast as it goes) until told
 * otherwise. 1 when the drive did it; 0 for a disc image, a letter that names no drive, or a refusal. */
VLR_API int32_t VLRCALL VLRDLL_EjectDisc(DriveLetter drive);
VLR_API int32_t VLRCALL VLRDLL_SetDriveSpeed(DriveLetter drive, int32_t speed);

#ifdef __cplusplus
}
#endif

#endif
