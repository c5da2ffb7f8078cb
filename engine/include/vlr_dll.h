/* VLR_DLL: the Vellora engine. Disc access, ripping, MP3 encoding, file conversion,
 * CDDB titles, the new-version check and the CD track player, behind flat C exports.
 *
 * Results: 1 (or a nonzero handle or count) for success, 0 or null for failure or cancel.
 * No exception crosses this interface. Texts are 8-bit and zero-terminated. */
#ifndef VLR_DLL_H
#define VLR_DLL_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define VLRCALL __stdcall
#else
#define VLRCALL
#endif

#if defined(_WIN32)
#if defined(VLR_DLL_BUILD)
#define VLR_API __declspec(dllexport)
#else
#define VLR_API __declspec(dllimport)
#endif
#else
#define VLR_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A drive named by its letter's character code, such as 'D'. */
typedef int32_t DriveLetter;

enum {
    VLR_SECTOR_SIZE = 2352, /* one raw audio sector: 588 stereo frames of 16-bit samples */
    VLR_TOC_SIZE = 804, /* READ TOC format 0: 4-byte header + 100 descriptors of 8 bytes */
    VLR_SERVER_TEXT_SIZE = 268, /* GlobalOptionBlock.CDDBServer, terminator included */
    VLR_TITLE_SLOTS = 100,
    VLR_TITLE_SIZE = 128
};

/* The disc's table of contents as the drive reports it (MMC READ TOC, format 0, LBA form):
 * bytes 2 and 3 first and last track, descriptor n at 4 + 8n, big-endian start address at
 * descriptor bytes 4..7, control bit 4 of descriptor byte 1 set for data tracks. */
typedef struct DiscToc {
    uint8_t bytes[VLR_TOC_SIZE];
} DiscToc;

typedef struct TrackInfo {
    uint32_t TrackNo;
    uint32_t IsAudio;
    uint32_t StartSector;
    uint32_t SectorCount;
    uint32_t EndSector;
    uint8_t Minutes;
    uint8_t Seconds;
    uint8_t Frames;
} TrackInfo;

typedef struct GlobalOptionBlock {
    int32_t BitRate; /* MP3 bit rate in kbit/s */
    char CDDBServer[VLR_SERVER_TEXT_SIZE]; /* "host:port" */
} GlobalOptionBlock;

/* 100 slots of 128 bytes; slot t - 1 holds the title of track t. Valid only during the callback. */
typedef struct TitleTable {
    char Titles[VLR_TITLE_SLOTS][VLR_TITLE_SIZE];
} TitleTable;

/* Percent of the current item done; return nonzero to go on, 0 to cancel. */
typedef int32_t(VLRCALL* ProgressCallback)(uint32_t percent);
/* Called at most once per lookup, on the lookup thread, when titles were found. */
typedef int32_t(VLRCALL* DiscTitlesCallback)(char drive, TitleTable* titles);
/* The position of the sector about to be played, or 0xFFFFFFFF at the end of the track.
 * Called on the player's streaming thread. */
typedef void (*PositionCallback)(uint32_t position);

/* A started background thread; the caller need not keep it. 0 when none was started. */
typedef uintptr_t VLR_THREAD;

#define VLR_END_OF_TRACK 0xFFFFFFFFu

/* Engine frame */
VLR_API int32_t VLRCALL VLRDLL_OnInit(void);
VLR_API void VLRCALL VLRDLL_OnExit(void);
VLR_API int32_t VLRCALL VLRDLL_GetGlobalOption(GlobalOptionBlock* block);
VLR_API int32_t VLRCALL VLRDLL_SetGlobalOption(GlobalOptionBlock* block);

/* Drives and tables of contents */
VLR_API int32_t VLRCALL VLRDLL_GetCDROMs(char* letters);
VLR_API DiscToc* VLRCALL VLRDLL_GetTOC(DriveLetter drive);
/* Opens a disc image (.cue or .toc; its files raw, WAVE or FLAC) as one more drive for the rest of the
 * process, listed by VLRDLL_GetCDROMs and used like any drive. Returns its letter (the same one for the
 * same sheet), or 0 with the reason in why (UTF-8, zero-terminated, cut to size; may be null). */
VLR_API int32_t VLRCALL VLRDLL_OpenDiscImage(const char* path, char* why, int32_t size);
VLR_API void VLRCALL VLRDLL_FreeTOC(DiscToc* toc);
VLR_API uint32_t VLRCALL VLRDLL_TOC_GetFirstTrack(DiscToc* toc);
VLR_API uint32_t VLRCALL VLRDLL_TOC_GetLastTrack(DiscToc* toc);
VLR_API int32_t VLRCALL VLRDLL_TOC_GetTrackInfo(DiscToc* toc, uint32_t track, TrackInfo* out);
VLR_API int32_t VLRCALL IsAudioCD(DriveLetter drive);
/* What a real drive says it is: "VENDOR MODEL REVISION" (UTF-8, zero-terminated, cut to size). 1 when it
 * answered; 0 for a disc image, a letter that names no drive, or a drive that does not say. */
VLR_API int32_t VLRCALL VLRDLL_GetDriveModel(DriveLetter drive, char* text, int32_t size);

/* Ripping */
VLR_API int32_t VLRCALL VLRDLL_Track_to_WAV(
    DriveLetter drive, uint32_t track, const char* path, ProgressCallback progress);
VLR_API int32_t VLRCALL VLRDLL_Track_to_MP3(
    DriveLetter drive, uint32_t track, const char* path, ProgressCallback progress);
/* Whether the MP3 encoder's version banner goes to stdout when the encoder is first loaded (process-wide;
 * default 1, as always). A program that keeps stdout for its own output turns it off before ripping. */
VLR_API void VLRCALL VLRDLL_SetEncoderBanner(int32_t shown);

/* One track to a file with a report. Unlike the two rips above it replaces a file only when asked, hands
 * its callback a context, tells how many sectors could not be read and why it failed; a failed rip
 * leaves no partial file, a cancelled WAV's header gives the sectors written. */
typedef struct VlrTrackRip VlrTrackRip;
typedef int32_t(VLRCALL* VlrRipProgress)(void* context, uint32_t percent); /* 0 stops the rip */
#define VLR_RIP_FORMAT_MP3 0
#define VLR_RIP_FORMAT_WAV 1
#define VLR_RIP_DONE 0 /* every sector reached the file (unreadable ones as silence) */
#define VLR_RIP_FAILED 1 /* nothing written is left */
#define VLR_RIP_CANCELLED 2 /* the file holds what was ripped before the stop */
/* A new rip, owned by the caller (VLRDLL_TrackRip_Free); null for a null path or an unknown format. */
VLR_API VlrTrackRip* VLRCALL VLRDLL_TrackRip_Create(
    DriveLetter drive, uint32_t track, const char* path, int32_t format);
/* Nonzero: a regular file at the path is replaced (default 0: it fails the rip). */
VLR_API void VLRCALL VLRDLL_TrackRip_SetOverwrite(VlrTrackRip* rip, int32_t overwrite);
/* Rips on the caller's thread; progress (may be null) gets the percentage of the track after each
 * sector. Returns a VLR_RIP_ status. */
VLR_API int32_t VLRCALL VLRDLL_TrackRip_Run(VlrTrackRip* rip, VlrRipProgress progress, void* context);
/* Of the last run: the track's sectors, the sectors that could not be read. */
VLR_API uint32_t VLRCALL VLRDLL_TrackRip_Sectors(const VlrTrackRip* rip);
VLR_API uint32_t VLRCALL VLRDLL_TrackRip_UnreadableSectors(const VlrTrackRip* rip);
/* Why the last run failed, UTF-8, "" when it did not; owned by rip, valid until its next run or free. */
VLR_API const char* VLRCALL VLRDLL_TrackRip_Error(const VlrTrackRip* rip);
VLR_API void VLRCALL VLRDLL_TrackRip_Free(VlrTrackRip* rip);

/* A whole-disc rip on every core: one reader thread reads the tracks in the order added, encoder workers
 * write one file per track (WAV, MP3 CBR or VBR, FLAC, Opus, Ogg Vorbis, WavPack). The first failure stops
 * the run and removes every file not complete; a cancel keeps the started files with true lengths and starts
 * no more. Statuses are the VLR_RIP_ ones. The PCM in flight never exceeds 12 MB, whatever the disc. */
typedef struct VlrDiscRip VlrDiscRip;
#define VLR_DISC_FORMAT_WAV 0
#define VLR_DISC_FORMAT_MP3_CBR 1
#define VLR_DISC_FORMAT_MP3_VBR 2
#define VLR_DISC_FORMAT_FLAC 3
/* Verified rips only: every track read and checked, no file written (a track's path only names it in
 * the log). */
#define VLR_DISC_FORMAT_NONE 4
/* Ogg Opus (.opus; quality: the bit rate, 6-512 kbit/s, default 160) and Ogg Vorbis (.ogg; quality 0-10,
 * default 5), where the build has their encoders (not the Windows build: there Create returns null). */
#define VLR_DISC_FORMAT_OPUS 5
#define VLR_DISC_FORMAT_VORBIS 6
/* WavPack, lossless (.wv; quality: 0 fast, 1 normal (default), 2 high, 3 very high), likewise not in the
 * Windows build. */
#define VLR_DISC_FORMAT_WAVPACK 7
#define VLR_TRACK_PENDING 0 /* not reached: no file */
#define VLR_TRACK_RUNNING 1
#define VLR_TRACK_DONE 2 /* the file is complete */
#define VLR_TRACK_FAILED 3 /* no file is left */
/* the file holds what was done before the stop; where a file of that name was there before, that earlier
 * file is kept instead */
#define VLR_TRACK_CANCELLED 4
typedef struct VlrDiscRipProgress {
    uint32_t track; /* the track whose state changed */
    uint32_t status; /* its VLR_TRACK_ status */
    uint32_t trackPercent;
    uint32_t overallPercent; /* of all tracks' audio, encoded */
    uint32_t runningCount; /* tracks being encoded now, in running[] in disc order */
    uint32_t running[16];
} VlrDiscRipProgress;
/* Serialised calls from the workers' threads; 0 stops the run. */
typedef int32_t(VLRCALL* VlrDiscRipProgressFn)(void* context, const VlrDiscRipProgress* progress);
/* After a file is complete, from a worker's thread (with ReplayGain: after the last track, in order);
 * 0 fails the track and the run. path is where the complete file is now: a hidden partial name beside its
 * final one (".<name>.vellora-partial-XXXXXX.<extension>"), so that tags written here can never damage an
 * earlier file; it takes its final name after a nonzero answer. */
typedef int32_t(VLRCALL* VlrDiscRipFileDoneFn)(void* context, uint32_t track, const char* path);
/* Hidden audio: some discs start track 1's INDEX 01 after the disc's first sector and hide audio before it.
 * Rips take it as track 0 (file from the first sector to track 1's INDEX 01; the AccurateRip database keeps
 * no checksums for it). Its length in sectors, 0 when the disc has none or track 1 is data. */
VLR_API uint32_t VLRCALL VLRDLL_TOC_GetHiddenAudioSectors(DiscToc* toc);
/* A new job for the drive, owned by the caller (VLRDLL_DiscRip_Free); null for an unknown format. Defaults:
 * MP3 CBR 128 kbit/s, VBR preset 2, FLAC level 5 with verify, workers = cores, no overwrite, no ReplayGain.
 */
VLR_API VlrDiscRip* VLRCALL VLRDLL_DiscRip_Create(DriveLetter drive, int32_t format);
/* Adds a track and the path of its file; 0 for a null path. Track 0 is the hidden audio (below). */
VLR_API int32_t VLRCALL VLRDLL_DiscRip_AddTrack(VlrDiscRip* rip, uint32_t track, const char* path);
/* The format's one setting: CBR kbit/s (8-320), VBR preset (0-9) or FLAC level (0-8); 0 when out of range. */
VLR_API int32_t VLRCALL VLRDLL_DiscRip_SetQuality(VlrDiscRip* rip, int32_t value);
/* One more format from the same read (the disc is read once): each track is also written in `format`,
 * beside its file, at its path with that format's extension (.flac, .opus, ...). quality as SetQuality's
 * value, negative for the format's default. 0 for an unknown format or VLR_DISC_FORMAT_NONE, a quality out
 * of range, or a format whose extension the rip writes already (MP3 CBR and VBR are one). The file-done
 * callback and the ReplayGain tags come for every file; a track whose file fails fails with all of its
 * files. */
VLR_API int32_t VLRCALL VLRDLL_DiscRip_AddFormat(VlrDiscRip* rip, int32_t format, int32_t quality);
VLR_API void VLRCALL VLRDLL_DiscRip_SetJobs(VlrDiscRip* rip, uint32_t jobs); /* 0 = cores, 1 = sequential */
VLR_API void VLRCALL VLRDLL_DiscRip_SetOverwrite(VlrDiscRip* rip, int32_t overwrite);
/* Nonzero: a track that fails fails alone; the other tracks are still ripped and the run returns
 * VLR_RIP_FAILED at the end (default 0: the first failure stops the run). */
VLR_API void VLRCALL VLRDLL_DiscRip_SetKeepGoing(VlrDiscRip* rip, int32_t on);
/* Nonzero: track and album gain are measured and added to each file's tags (REPLAYGAIN_* Vorbis comments,
 * TXXX frames in MP3 and WAV) after the file-done callback, in track order once the album is known. */
VLR_API void VLRCALL VLRDLL_DiscRip_SetReplayGain(VlrDiscRip* rip, int32_t on);
/* VLR_TAG_ flags for the tags the rip itself writes (ReplayGain). */
VLR_API void VLRCALL VLRDLL_DiscRip_SetTagFlags(VlrDiscRip* rip, uint32_t flags);
/* Runs on the caller's thread until every worker has ended; callbacks may be null. */
VLR_API int32_t VLRCALL VLRDLL_DiscRip_Run(
    VlrDiscRip* rip, VlrDiscRipProgressFn progress, VlrDiscRipFileDoneFn fileDone, void* context);
/* From any thread while it runs: stops it at the next block. */
VLR_API void VLRCALL VLRDLL_DiscRip_Cancel(VlrDiscRip* rip);
/* Of the last run, by the index of the track as added: VLR_TRACK_ status, unreadable sectors. */
VLR_API int32_t VLRCALL VLRDLL_DiscRip_TrackStatus(const VlrDiscRip* rip, uint32_t index);
VLR_API uint32_t VLRCALL VLRDLL_DiscRip_UnreadableSectors(const VlrDiscRip* rip, uint32_t index);
/* ReplayGain 2.0 of the last run (index = VLR_DISC_ALBUM for the album): 1 and the gain in dB and the
 * peak (linear) when known, else 0. */
#define VLR_DISC_ALBUM 0xFFFFFFFFu
VLR_API int32_t VLRCALL VLRDLL_DiscRip_Gain(
    const VlrDiscRip* rip, uint32_t index, double* gainDb, double* peak);
/* Why the last run failed, UTF-8, "" when it did not; owned by rip, valid until its next run or free. */
VLR_API const char* VLRCALL VLRDLL_DiscRip_Error(const VlrDiscRip* rip);
VLR_API void VLRCALL VLRDLL_DiscRip_Free(VlrDiscRip* rip);
/* Accurate rips: every track's checksums while it is read, the AccurateRip database's verdict, the
 * drive's read offset corrected, secure re-reads, a log and a cue sheet beside the files.
 * Settings (process-wide), as texts: "mode" burst|secure|verify (default verify), "offset" in samples
 * (-2939..2939, default 0), "accuraterip_url" (the database's base address; "" = the public one,
 * "off" = no lookups; VELLORA_ACCURATERIP_URL overrides it), "hidden_track" 1|0 (default 0: whether the
 * GUI and CLI add track 0, the hidden audio, to their rips; see VLRDLL_TOC_GetHiddenAudioSectors). */
#define VLR_READ_BURST 0 /* every sector read once */
#define VLR_READ_SECURE 1 /* every track read twice, disagreeing sectors re-read; paranoia where possible */
#define VLR_READ_VERIFY 2 /* burst, then secure re-reads of the tracks the database does not confirm */
#define VLR_AR_UNCHECKED 0
#define VLR_AR_ACCURATE 1
#define VLR_AR_NOT_ACCURATE 2
#define VLR_AR_NOT_IN_DATABASE 3
#define VLR_AR_NOT_COVERED 4 /* track 0, the hidden audio: the database keeps no checksums for it */
/* 1 when the setting was taken; 0 for an unknown key or a value that does not fit. */
VLR_API int32_t VLRCALL VLRDLL_Verify_SetOption(const char* key, const char* value);
/* The setting's text, zero-terminated and cut to size; 1 on success. */
VLR_API int32_t VLRCALL VLRDLL_Verify_GetOption(const char* key, char* value, int32_t size);

typedef struct VlrVerifiedRip VlrVerifiedRip;
typedef struct VlrTrackVerification {
    uint32_t Track;
    int32_t Status; /* VLR_TRACK_ */
    uint32_t CopyCrc; /* CRC-32 of the PCM written */
    uint32_t TestCrc; /* of the first pass of a secure read, when HasTestCrc */
    uint32_t HasTestCrc;
    uint32_t ArV1, ArV2; /* AccurateRip checksums */
    int32_t ArResult; /* VLR_AR_ */
    uint32_t Confidence; /* of the matching entry */
    uint32_t MaxConfidence; /* of the best entry for the track */
    uint32_t Unreadable; /* sectors delivered as silence */
    uint32_t Unstable; /* sectors whose reads never agreed */
    uint32_t Repaired; /* sectors whose reads disagreed until a majority formed */
    uint32_t ReadAgain; /* 1: the verify mode read the track again securely */
} VlrTrackVerification;
/* A whole-disc rip (as VLRDLL_DiscRip_) with the settings' mode and offset, owned by the caller
 * (VLRDLL_VerifiedRip_Free); null for an unknown format (VLR_DISC_FORMAT_). A constant-rate MP3 starts
 * at the global bit rate; SetQuality and SetJobs work as the DiscRip ones. */
VLR_API VlrVerifiedRip* VLRCALL VLRDLL_VerifiedRip_Create(DriveLetter drive, int32_t format);
VLR_API int32_t VLRCALL VLRDLL_VerifiedRip_SetQuality(VlrVerifiedRip* rip, int32_t value);
/* As VLRDLL_DiscRip_AddFormat; also refused when the rip writes no files (VLR_DISC_FORMAT_NONE). The log
 * and cue sheet cover the one read and name the files of the format given at Create. */
VLR_API int32_t VLRCALL VLRDLL_VerifiedRip_AddFormat(VlrVerifiedRip* rip, int32_t format, int32_t quality);
VLR_API void VLRCALL VLRDLL_VerifiedRip_SetJobs(VlrVerifiedRip* rip, uint32_t jobs);
/* Adds a track and its file (in the order they are read; track 0 = the hidden audio); 0 for a null path. */
VLR_API int32_t VLRCALL VLRDLL_VerifiedRip_AddTrack(VlrVerifiedRip* rip, uint32_t track, const char* path);
VLR_API int32_t VLRCALL VLRDLL_VerifiedRip_SetMode(VlrVerifiedRip* rip, int32_t mode); /* VLR_READ_ */
VLR_API int32_t VLRCALL VLRDLL_VerifiedRip_SetOffset(VlrVerifiedRip* rip, int32_t offset); /* samples */
VLR_API void VLRCALL VLRDLL_VerifiedRip_SetOverwrite(VlrVerifiedRip* rip, int32_t overwrite);
/* As VLRDLL_DiscRip_SetKeepGoing: the other tracks are ripped and checked, the run's status is 1. */
VLR_API void VLRCALL VLRDLL_VerifiedRip_SetKeepGoing(VlrVerifiedRip* rip, int32_t on);
/* Where the log and cue sheet go; null or "" for none (default: none). */
VLR_API void VLRCALL VLRDLL_VerifiedRip_SetReports(
    VlrVerifiedRip* rip, const char* logPath, const char* cuePath);
/* Runs on the caller's thread; progress (may be null) gets the percentage of the whole rip.
 * Returns the exit status: 0 done, 1 failed or not everything written (the log or cue sheet), 3 done
 * with unreadable sectors, 4 done but verification failed (not accurate, unstable sectors, test and copy
 * CRCs differ), 130 cancelled. */
VLR_API int32_t VLRCALL VLRDLL_VerifiedRip_Run(VlrVerifiedRip* rip, VlrRipProgress progress, void* context);
/* As VLRDLL_VerifiedRip_Run, with the disc rip's callbacks: progress per track with the files being encoded
 * (percentages run 0-100 in each pass: the secure re-reads of a verify rip start again from 0), and
 * fileDone once per complete file after the last pass, in the order added (e.g. to tag it; its path is the
 * partial name, as for VLRDLL_DiscRip_Run); 0 from fileDone fails that track, removes its file and fails
 * the run (exit status 1). */
VLR_API int32_t VLRCALL VLRDLL_VerifiedRip_RunWithFiles(
    VlrVerifiedRip* rip, VlrDiscRipProgressFn progress, VlrDiscRipFileDoneFn fileDone, void* context);
/* From any thread, during a run. */
VLR_API void VLRCALL VLRDLL_VerifiedRip_Cancel(VlrVerifiedRip* rip);
/* Of the last run: the tracks in the order added. */
VLR_API uint32_t VLRCALL VLRDLL_VerifiedRip_TrackCount(const VlrVerifiedRip* rip);
VLR_API int32_t VLRCALL VLRDLL_VerifiedRip_GetTrack(
    const VlrVerifiedRip* rip, uint32_t index, VlrTrackVerification* out);
/* Texts of the last run, UTF-8, owned by rip, valid until its next run or free: the verdict of a track
 * ("accurate (confidence 12 of 20)", "not accurate ...", "not in database", "not checked"), the summary
 * line, the log's path ("" when none was written), why it failed. */
VLR_API const char* VLRCALL VLRDLL_VerifiedRip_TrackVerdict(const VlrVerifiedRip* rip, uint32_t index);
VLR_API const char* VLRCALL VLRDLL_VerifiedRip_Summary(const VlrVerifiedRip* rip);
/* The CUETools database's word, when it was asked (the option "ctdb_url"), else "": a track's
 * ("accurate (confidence 5 of 7)", "accurate (confidence 5 of 7) at offset +6", "differs (7 submissions)",
 * "not in database", "not checked"), and the disc's with how many tracks either database confirms
 * ("CTDB: accurate (confidence 7 of 7), 3 of 3 tracks; 3 of 3 tracks verified"). A track counts as
 * verified when AccurateRip confirms it, or CTDB does and AccurateRip has no entry against it. */
VLR_API const char* VLRCALL VLRDLL_VerifiedRip_TrackCtdbVerdict(const VlrVerifiedRip* rip, uint32_t index);
VLR_API const char* VLRCALL VLRDLL_VerifiedRip_CtdbSummary(const VlrVerifiedRip* rip);
VLR_API const char* VLRCALL VLRDLL_VerifiedRip_LogPath(const VlrVerifiedRip* rip);
VLR_API const char* VLRCALL VLRDLL_VerifiedRip_Error(const VlrVerifiedRip* rip);
VLR_API void VLRCALL VLRDLL_VerifiedRip_Free(VlrVerifiedRip* rip);
/* The disc of the last run and what each database did, for reports a program reads: the AccurateRip ids
 * and the freedb id (when HasIds: the disc's table of contents was read), and per database whether it was
 * asked, answered and knew the disc (VLR_DB_), with why not in the texts (UTF-8, "" when none; owned by
 * rip, valid until its next run or free). 0 for a null rip or out. */
#define VLR_DB_NOT_ASKED 0 /* switched off ("off"), or the run ended before the lookup */
#define VLR_DB_FOUND 1
#define VLR_DB_NOT_IN_DATABASE 2
#define VLR_DB_UNREACHABLE 3 /* no connection, no answer */
#define VLR_DB_UNUSABLE 4 /* an answer that is no entry (an HTTP error, a broken reply) */
typedef struct VlrVerifiedDisc {
    uint32_t HasIds;
    uint32_t AudioTracks;
    uint32_t ArId1, ArId2, FreedbId;
    int32_t AccurateRip; /* VLR_DB_ */
    int32_t Ctdb; /* VLR_DB_ */
    const char* AccurateRipError;
    const char* CtdbError;
} VlrVerifiedDisc;
VLR_API int32_t VLRCALL VLRDLL_VerifiedRip_GetDisc(const VlrVerifiedRip* rip, VlrVerifiedDisc* out);
/* A track's further facts of the last run, by the index as added: the CUETools database's verdict
 * (VLR_CTDB_; UNCHECKED when it was not asked) with its confidence, submissions and the offset of the match,
 * whether the track counts as verified (as the CTDB summary counts it) and whether its verification failed
 * (as exit status 4 counts it). 0 for an index out of range. */
#define VLR_CTDB_UNCHECKED 0
#define VLR_CTDB_ACCURATE 1
#define VLR_CTDB_DIFFERS 2
#define VLR_CTDB_NOT_IN_DATABASE 3
typedef struct VlrTrackCheck {
    int32_t Ctdb; /* VLR_CTDB_ */
    uint32_t CtdbConfidence;
    uint32_t CtdbTotal;
    int32_t CtdbOffset; /* samples; 0: as ripped */
    uint32_t Verified;
    uint32_t VerificationFailed;
} VlrTrackCheck;
VLR_API int32_t VLRCALL VLRDLL_VerifiedRip_GetTrackCheck(
    const VlrVerifiedRip* rip, uint32_t index, VlrTrackCheck* out);
/* The drive's read offset from a disc the database knows. 1 with *offset and *confidence set when found;
 * 0 otherwise, with the reason in why (cut to size; may be null). */
VLR_API int32_t VLRCALL VLRDLL_Verify_FindOffset(
    DriveLetter drive, int32_t* offset, uint32_t* confidence, char* why, int32_t size);

/* Many files converted at once, one worker per core taking the next file. Sources are anything libsndfile
 * reads (WAV, FLAC, AIFF, Ogg, MP3, ...) as 16-bit PCM; outputs are VLR_DISC_FORMAT_ files with the source's
 * tags carried over. A file that fails leaves nothing and the others go on; a cancel keeps the files being
 * written, complete as far as they got. Statuses per file are the VLR_TRACK_ ones. */
typedef struct VlrConvertBatch VlrConvertBatch;
/* Serialised calls from the workers; index of the file as added, its VLR_TRACK_ status and percent; 0 stops.
 */
typedef int32_t(VLRCALL* VlrConvertProgressFn)(
    void* context, uint32_t index, uint32_t status, uint32_t percent);
VLR_API VlrConvertBatch* VLRCALL VLRDLL_ConvertBatch_Create(int32_t format);
VLR_API int32_t VLRCALL VLRDLL_ConvertBatch_Add(
    VlrConvertBatch* batch, const char* source, const char* destination);
/* As VLRDLL_DiscRip_SetQuality. */
VLR_API int32_t VLRCALL VLRDLL_ConvertBatch_SetQuality(VlrConvertBatch* batch, int32_t value);
VLR_API void VLRCALL VLRDLL_ConvertBatch_SetJobs(VlrConvertBatch* batch, uint32_t jobs);
VLR_API void VLRCALL VLRDLL_ConvertBatch_SetOverwrite(VlrConvertBatch* batch, int32_t overwrite);
/* VLR_TAG_ flags for the tags carried over (default 0: ID3v2.3 only, cover kept). */
VLR_API void VLRCALL VLRDLL_ConvertBatch_SetTagFlags(VlrConvertBatch* batch, uint32_t flags);
/* VLR_RIP_DONE when every file was converted, VLR_RIP_CANCELLED after a stop, else VLR_RIP_FAILED. */
VLR_API int32_t VLRCALL VLRDLL_ConvertBatch_Run(
    VlrConvertBatch* batch, VlrConvertProgressFn progress, void* context);
/* From any thread while it runs. */
VLR_API void VLRCALL VLRDLL_ConvertBatch_Cancel(VlrConvertBatch* batch);
VLR_API int32_t VLRCALL VLRDLL_ConvertBatch_Status(const VlrConvertBatch* batch, uint32_t index);
/* Why that file failed, "" when it did not; valid until the next run or free. */
VLR_API const char* VLRCALL VLRDLL_ConvertBatch_Error(const VlrConvertBatch* batch, uint32_t index);
VLR_API void VLRCALL VLRDLL_ConvertBatch_Free(VlrConvertBatch* batch);
/* How long the audio file at path (anything a conversion reads) really is: every frame decoded. 1 with the
 * sample frames, the rate and the channels (each may be null); 0 when the file cannot be read to its end,
 * with the reason in why (cut to size; may be null). */
VLR_API int32_t VLRCALL VLRDLL_AudioFile_Length(
    const char* path, uint64_t* frames, uint32_t* sampleRate, uint32_t* channels, char* why, int32_t size);

/* File conversion */
VLR_API int32_t VLRCALL VLRDLL_WAV_to_MP3(
    const char* source, const char* destination, ProgressCallback progress);
VLR_API int32_t VLRCALL VLRDLL_MP3_to_WAV(
    const char* source, const char* destination, ProgressCallback progress);

/* Titles and the new-version check */
VLR_API VLR_THREAD VLRCALL VLRDLL_CheckFreeCDDB(DriveLetter drive, DiscTitlesCallback callback);
VLR_API VLR_THREAD VLRCALL VLRDLL_CheckNewVersion(void);
/* How a titles lookup ended. */
enum {
    VLR_TITLES_FOUND = 1, /* from the local store or the server */
    VLR_TITLES_NOT_FOUND = 2, /* the server knows no such disc */
    VLR_TITLES_UNREACHABLE = 3, /* no connection to the server, no answer or a broken one */
    VLR_TITLES_REFUSED = 4, /* the server refused the greeting, the query or the read */
    VLR_TITLES_NO_SERVER = 5, /* the CDDB option names no usable host and port */
    VLR_TITLES_NO_DISC = 6 /* the disc could not be identified */
};
/* Called once at the end of every lookup started by VLRDLL_CheckFreeCDDBEx, on the lookup's thread and
 * after the titles callback (which, as with VLRDLL_CheckFreeCDDB, runs only when titles were found). Not
 * called for a lookup cut short by the engine's stop. */
typedef void(VLRCALL* TitlesOutcomeCallback)(char drive, int32_t outcome);
/* VLRDLL_CheckFreeCDDB that also tells how the lookup ended; outcome may be null. */
VLR_API VLR_THREAD VLRCALL VLRDLL_CheckFreeCDDBEx(
    DriveLetter drive, DiscTitlesCallback callback, TitlesOutcomeCallback outcome);

/* Tags of complete MP3, WAV and FLAC files (ID3v2 for MP3, RIFF INFO and an id3 chunk for WAV, Vorbis
 * comments for FLAC). Tagging is a step of its own after a rip or conversion; texts are UTF-8. */
typedef struct VLR_TAGS VLR_TAGS;
enum {
    VLR_TAG_ID3V24 = 1, /* ID3v2.4 instead of ID3v2.3 */
    VLR_TAG_ID3V1 = 2, /* an ID3v1 tag at the end of an MP3 as well */
    VLR_TAG_NO_COVER = 4 /* leave the front cover out */
};
/* A new empty set, owned by the caller: free it with VLRDLL_Tags_Free. Null on failure. */
VLR_API VLR_TAGS* VLRCALL VLRDLL_Tags_Create(void);
VLR_API void VLRCALL VLRDLL_Tags_Free(VLR_TAGS* tags);
/* Fields: title artist album albumartist year genre isrc catalog (the barcode, written as BARCODE)
 * catalognumber (the label's, CATALOGNUMBER) track tracktotal disc disctotal
 * musicbrainz_albumid musicbrainz_releasegroupid musicbrainz_recordingid musicbrainz_trackid
 * musicbrainz_albumartistid musicbrainz_discid freedb_id replaygain_track_gain replaygain_track_peak
 * replaygain_album_gain replaygain_album_peak. Null or "" clears the field. 0 for an unknown field or a
 * number that does not read. */
VLR_API int32_t VLRCALL VLRDLL_Tags_Set(VLR_TAGS* tags, const char* field, const char* value);
/* The field's text ("" when unset), owned by the set and valid until the next call on it; null for an
 * unknown field. */
VLR_API const char* VLRCALL VLRDLL_Tags_Get(VLR_TAGS* tags, const char* field);
/* Copies a JPEG or PNG front cover into the set (size 0 removes it); 0 when the bytes are neither or
 * larger than 16 MiB. */
VLR_API int32_t VLRCALL VLRDLL_Tags_SetCover(VLR_TAGS* tags, const uint8_t* bytes, uint32_t size);
/* The cover's bytes, owned by the set, and their count in *size; null when there is none. */
VLR_API const uint8_t* VLRCALL VLRDLL_Tags_GetCover(VLR_TAGS* tags, uint32_t* size);
/* A new set (free with VLRDLL_Tags_Free) holding the file's tags; null, with the reason on stderr, when the
 * file cannot be read. */
VLR_API VLR_TAGS* VLRCALL VLRDLL_Tags_Read(const char* path);
/* Replaces the tags of the complete file at path by the set (the kind follows the extension: .mp3, .wav,
 * .flac); the audio data stays as it is. Symbolic links and non-regular files are refused. 1 done, 0 failed
 * (reason on stderr). */
VLR_API int32_t VLRCALL VLRDLL_Tags_Write(const char* path, const VLR_TAGS* tags, uint32_t flags);
/* Carries the source file's tags over to the destination, e.g. after a conversion; a source without tags
 * leaves the destination untouched. 1 done, 0 failed (reason on stderr). */
VLR_API int32_t VLRCALL VLRDLL_Tags_Copy(const char* source, const char* destination, uint32_t flags);

/* Disc metadata: album, artists, year, genre, tracks, ids and front cover, from the local CDDB store,
 * CD-Text, MusicBrainz, the CUETools database and a CDDB server. Texts are UTF-8. */
typedef struct VLR_LOOKUP VLR_LOOKUP;
typedef struct VLR_DISC VLR_DISC;
enum {
    VLR_META_ALL = 0, /* every source in order, up to the first that knows the disc */
    VLR_META_LOCAL = 1,
    VLR_META_CDTEXT = 2,
    VLR_META_MUSICBRAINZ = 3,
    VLR_META_CDDB = 4,
    VLR_META_CTDB = 5 /* the CUETools database (its address: VLRDLL_Verify_SetOption "ctdb_url") */
};
/* Called once when a lookup ends (found, not found, failed or cancelled), on the lookup's own thread. */
typedef void(VLRCALL* MetaLookupDone)(VLR_LOOKUP* lookup, void* context);
/* Changes a setting of the lookups: "email" (the user's address for the CDDB greeting; none: no CDDB
 * server lookups), "musicbrainz_url", "coverart_url", "cddb_url" (base addresses; "" restores the
 * public service), "cover_art" ("1"/"0"). The environment's VELLORA_MUSICBRAINZ_URL, VELLORA_COVERART_URL
 * and VELLORA_CDDB_URL win over the addresses; one that is no plain http(s) address leaves its service
 * unasked (a notice of the lookup says so). 1 taken, 0 refused (reason on stderr). */
VLR_API int32_t VLRCALL VLRDLL_Meta_SetSetting(const char* key, const char* value);
/* Starts looking up the disc in the drive on a thread of its own: source is one of VLR_META_*. The caller
 * owns the result and frees it with VLRDLL_Meta_Free; null when no lookup could start (no disc). */
VLR_API VLR_LOOKUP* VLRCALL VLRDLL_Meta_Lookup(
    DriveLetter drive, int32_t source, MetaLookupDone done, void* context);
/* Asks the lookup to stop soon; it still ends with its callback. */
VLR_API void VLRCALL VLRDLL_Meta_Cancel(VLR_LOOKUP* lookup);
/* Waits for the end of the lookup; the number of candidates found. */
VLR_API int32_t VLRCALL VLRDLL_Meta_Wait(VLR_LOOKUP* lookup);
/* Cancels, waits for the end, frees the lookup and its candidates. Never from inside its callback. */
VLR_API void VLRCALL VLRDLL_Meta_Free(VLR_LOOKUP* lookup);
/* After the end: candidates found (0 before the end). */
VLR_API int32_t VLRCALL VLRDLL_Meta_Count(VLR_LOOKUP* lookup);
/* Candidate index (0-based), owned by the lookup and valid until VLRDLL_Meta_Free; null when out of range. */
VLR_API VLR_DISC* VLRCALL VLRDLL_Meta_Candidate(VLR_LOOKUP* lookup, int32_t index);
/* Notes for the user (a source skipped or failing), one per line; "" when none. Owned by the lookup. */
VLR_API const char* VLRCALL VLRDLL_Meta_Notices(VLR_LOOKUP* lookup);
/* 1 when a source failed to answer and none found the disc. */
VLR_API int32_t VLRCALL VLRDLL_Meta_Failed(VLR_LOOKUP* lookup);
/* A record of the disc in the drive with every field empty and its tracks numbered, owned by the caller
 * (free with VLRDLL_Disc_Free); null when there is no disc. */
VLR_API VLR_DISC* VLRCALL VLRDLL_Disc_Blank(DriveLetter drive);
/* A copy owned by the caller (free with VLRDLL_Disc_Free); null on failure. */
VLR_API VLR_DISC* VLRCALL VLRDLL_Disc_Copy(const VLR_DISC* disc);
/* Null is ignored. Only for records the caller owns (never a lookup's candidate). */
VLR_API void VLRCALL VLRDLL_Disc_Free(VLR_DISC* disc);
/* Disc fields: album albumartist year genre disc disctotal catalog catalognumber comment source note category
 * musicbrainz_albumid musicbrainz_releasegroupid musicbrainz_albumartistid musicbrainz_discid freedb_id
 * error (why the last save failed). The text ("" when unknown) is owned by the record and valid until the
 * next call on it; null for an unknown field. */
VLR_API const char* VLRCALL VLRDLL_Disc_Get(VLR_DISC* disc, const char* field);
/* Sets album albumartist year genre disc disctotal catalog catalognumber comment (the text is cleaned of
 * control characters). 0 for another field or a number that does not read. */
VLR_API int32_t VLRCALL VLRDLL_Disc_Set(VLR_DISC* disc, const char* field, const char* value);
/* Tracks in the record, in disc order. */
VLR_API int32_t VLRCALL VLRDLL_Disc_TrackCount(VLR_DISC* disc);
/* Track fields by index (0-based): number title artist (the track's own, "" for the album artist's)
 * composer isrc musicbrainz_recordingid musicbrainz_trackid. Ownership as VLRDLL_Disc_Get. */
VLR_API const char* VLRCALL VLRDLL_Disc_GetTrack(VLR_DISC* disc, int32_t index, const char* field);
/* Sets title artist composer isrc of a track. */
VLR_API int32_t VLRCALL VLRDLL_Disc_SetTrack(
    VLR_DISC* disc, int32_t index, const char* field, const char* value);
/* The front cover's bytes (owned by the record) and their count, and its MIME type in *mime; null when
 * there is none. */
VLR_API const uint8_t* VLRCALL VLRDLL_Disc_Cover(VLR_DISC* disc, uint32_t* size, const char** mime);
/* Files the record in the local CDDB store (xmcd, written atomically). 1 done, 0 failed (see "error"). */
VLR_API int32_t VLRCALL VLRDLL_Disc_Save(VLR_DISC* disc);
/* A new tag set (free with VLRDLL_Tags_Free) for the track with that number: album fields, its title and
 * artist, "n/N", ids, the cover. Null when the record has no such track. */
VLR_API VLR_TAGS* VLRCALL VLRDLL_Disc_TrackTags(VLR_DISC* disc, int32_t trackNumber);
/* The titles a verified rip writes into its cue sheet (album, performer, catalogue number; per track title,
 * performer, ISRC): a copy of the record, taken now; null clears them. 1 done. */
VLR_API int32_t VLRCALL VLRDLL_VerifiedRip_SetDisc(VlrVerifiedRip* rip, const VLR_DISC* disc);

#ifdef __cplusplus
} /* extern "C" */

/* The CD track player. The slot order is part of the interface; destroy only through
 * TRACKPLAY_DeleteInstance. */
struct TrackPlayer {
    virtual int32_t VLRCALL Open(DriveLetter letter, int32_t trackNumber, PositionCallback callback) = 0;
    virtual int32_t VLRCALL SetTrack(int32_t trackNumber) = 0;
    virtual int32_t VLRCALL SetPosition(uint32_t sector) = 0;
    virtual int32_t VLRCALL Play() = 0;
    virtual int32_t VLRCALL Stop() = 0;
    virtual int32_t VLRCALL Forward() = 0;
    virtual int32_t VLRCALL Back() = 0;
    virtual int32_t VLRCALL GetVolume() = 0;
    virtual int32_t VLRCALL SetVolume(int32_t volume) = 0;

protected:
    ~TrackPlayer() = default;
};
#else
typedef struct TrackPlayer TrackPlayer;
#endif

#ifdef __cplusplus
extern "C" {
#endif
VLR_API int32_t VLRCALL TRACKPLAY_CreateInstance(TrackPlayer** out);
VLR_API void VLRCALL TRACKPLAY_DeleteInstance(TrackPlayer* player);
#ifdef __cplusplus
}
#endif

#endif /* VLR_DLL_H */
