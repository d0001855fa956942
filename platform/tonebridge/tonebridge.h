/* tonebridge: the playback middleware TVK auditions clips through. It plays
 * 4-bit ADPCM from a ring that the caller owns and refills, and reports each
 * block boundary that playback passes to a callback on the stream's own thread.
 *
 * Order of calls: Tnb_EmuInitialize, Tnb_EmuSetInfo, Tnb_Initialize,
 * Tnb_DeviceControlEx(TNB_DEVICE_OPEN_OUTPUT); then per stream Tnb_Stm_Load,
 * Tnb_Stm_Control(TNB_STM_FORMAT), Tnb_Stm_Open, Tnb_Stm_Control(TNB_STM_BLOCKS),
 * Tnb_Stm_Standby, Tnb_Stm_Start ... Tnb_Stm_Stop, Tnb_Stm_Close, Tnb_Stm_Unload;
 * at the end Tnb_Terminate and Tnb_EmuTerminate. Every result is 0 or more on
 * success and negative on failure; an invalid handle or a call out of order
 * answers negative. Pointer arguments are pointer-wide. */
#ifndef TONEBRIDGE_H
#define TONEBRIDGE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(TONEBRIDGE_BUILDING)
#define TONEBRIDGE_API __attribute__((visibility("default")))
#else
#define TONEBRIDGE_API
#endif

/* The emulation record of Tnb_EmuInitialize, 72 bytes, every byte not named
 * here zero. TVK fills kind 2, rate 32000, flags 0x81, voices 5. */
typedef struct TnbEmuInitRecord {
    int32_t kind;          /* offset 0 */
    int32_t rate;          /* offset 4, Hz */
    uint8_t flags;         /* offset 8 */
    uint8_t reserved0[3];  /* offsets 9-11 */
    int32_t voices;        /* offset 12 */
    uint8_t reserved1[56]; /* offsets 16-71 */
} TnbEmuInitRecord;

#ifdef __cplusplus
static_assert(sizeof(TnbEmuInitRecord) == 72, "the emulation record is 72 bytes");
#else
_Static_assert(sizeof(TnbEmuInitRecord) == 72, "the emulation record is 72 bytes");
#endif

enum {
    /* Tnb_DeviceControlEx: open the sound output. */
    TNB_DEVICE_OPEN_OUTPUT = 0x10000,

    /* Tnb_Stm_Control codes. The argument points at the record named. */
    TNB_STM_FORMAT = 0x11110070,        /* int32[3]: format (1 = ADPCM), channels - 1, rate 4000-48000 Hz */
    TNB_STM_BOUNDARY_INDEX = 0x11110073, /* int32[1], filled: the boundary just passed, -1 before the first */
    TNB_STM_BLOCKS = 0x11110074,        /* int32[1 + n]: n, then the ring offset of each block's last byte, increasing */
    TNB_STM_ELAPSED_MS = 0x1111002B,    /* no record; answers the milliseconds played since Start */

    /* Stream format codes of TNB_STM_FORMAT. */
    TNB_FORMAT_ADPCM = 1,

    /* Stream events, the callback's second argument. */
    TNB_EVENT_STOPPED = 2,  /* the stream stopped by itself (the output went away) */
    TNB_EVENT_BOUNDARY = 6  /* the last byte of a registered block has been played */
};

/* Called on the stream's own thread with the stream's handle and an event; no
 * lock of the library is held. It may call Tnb_Stm_Control, and Tnb_Stm_Stop,
 * Tnb_Stm_Close and Tnb_Stm_Unload of its own stream, which then return at once
 * and no further event follows. The result is not examined. */
typedef int32_t (*TnbStreamCallback)(intptr_t handle, int32_t event);

/* Emulation layer. */
TONEBRIDGE_API int32_t Tnb_EmuInitialize(int32_t mode, const TnbEmuInitRecord* record, intptr_t reserved1,
                                         intptr_t reserved2, intptr_t reserved3, intptr_t reserved4);
TONEBRIDGE_API int32_t Tnb_EmuTerminate(void);
TONEBRIDGE_API int32_t Tnb_EmuSetPath(const char* path);
TONEBRIDGE_API int32_t Tnb_EmuSetInfo(int32_t type, intptr_t value1, intptr_t value2);

/* Playback layer. Tnb_Terminate stops and releases every stream and joins every
 * thread of the library, so that unloading it afterwards is safe. */
TONEBRIDGE_API int32_t Tnb_Initialize(void);
TONEBRIDGE_API int32_t Tnb_Terminate(void);
TONEBRIDGE_API int32_t Tnb_SetMode(int32_t mode);
TONEBRIDGE_API int32_t Tnb_DeviceControl(int32_t code, intptr_t value);
TONEBRIDGE_API int32_t Tnb_DeviceControlEx(int32_t code, intptr_t value1, intptr_t value2);

/* Streams. Tnb_Stm_Load borrows the ring read-only until Tnb_Stm_Unload and
 * answers a handle of 0 or more. */
TONEBRIDGE_API int32_t Tnb_Stm_Load(const void* ring, int32_t size, int32_t flags);
TONEBRIDGE_API int32_t Tnb_Stm_Unload(int32_t handle);
TONEBRIDGE_API int32_t Tnb_Stm_Open(int32_t handle, intptr_t reserved, TnbStreamCallback callback);
TONEBRIDGE_API int32_t Tnb_Stm_Close(int32_t handle);
TONEBRIDGE_API int32_t Tnb_Stm_Control(int32_t handle, int32_t code, void* record);
TONEBRIDGE_API int32_t Tnb_Stm_Standby(int32_t handle);
TONEBRIDGE_API int32_t Tnb_Stm_Seek(int32_t handle, int32_t position);
TONEBRIDGE_API int32_t Tnb_Stm_Start(int32_t handle);
TONEBRIDGE_API int32_t Tnb_Stm_Stop(int32_t handle);

/* The same functions as pointer types, for callers that bind them at run time. */
typedef int32_t (*TnbEmuInitializeFn)(int32_t, const TnbEmuInitRecord*, intptr_t, intptr_t, intptr_t, intptr_t);
typedef int32_t (*TnbEmuTerminateFn)(void);
typedef int32_t (*TnbEmuSetPathFn)(const char*);
typedef int32_t (*TnbEmuSetInfoFn)(int32_t, intptr_t, intptr_t);
typedef int32_t (*TnbInitializeFn)(void);
typedef int32_t (*TnbTerminateFn)(void);
typedef int32_t (*TnbSetModeFn)(int32_t);
typedef int32_t (*TnbDeviceControlFn)(int32_t, intptr_t);
typedef int32_t (*TnbDeviceControlExFn)(int32_t, intptr_t, intptr_t);
typedef int32_t (*TnbStmLoadFn)(const void*, int32_t, int32_t);
typedef int32_t (*TnbStmUnloadFn)(int32_t);
typedef int32_t (*TnbStmOpenFn)(int32_t, intptr_t, TnbStreamCallback);
typedef int32_t (*TnbStmCloseFn)(int32_t);
typedef int32_t (*TnbStmControlFn)(int32_t, int32_t, void*);
typedef int32_t (*TnbStmStandbyFn)(int32_t);
typedef int32_t (*TnbStmSeekFn)(int32_t, int32_t);
typedef int32_t (*TnbStmStartFn)(int32_t);
typedef int32_t (*TnbStmStopFn)(int32_t);

#ifdef __cplusplus
}
#endif

#endif
