/* chipsim: software emulation of the VR sound chip. One chip per process; every
 * function is safe to call from any thread, calls are serialised inside. */
#ifndef CHIPSIM_H
#define CHIPSIM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Windows builds export through the module-definition file instead. */
#if defined(CHIPSIM_BUILDING) && !defined(_WIN32)
#define CHIPSIM_API __attribute__((visibility("default")))
#else
#define CHIPSIM_API
#endif

/* Called, outside the library's lock, after a render block ends with an enabled
 * interrupt pending. It may call every Hw_* function. */
typedef void (*irq_callback)(void);

/* A pair of host-owned sample buffers handed to a stream-player channel. */
typedef struct stream_buffer_info {
    int16_t* left;
    int16_t* right;
    uint32_t length; /* samples in each buffer */
} stream_buffer_info;

/* 0 done, -1 already running or a creation failed, -2 bad argument. */
CHIPSIM_API int Hw_Initialize(uint32_t rate, uint8_t mode, irq_callback callback);
CHIPSIM_API void Hw_Terminate(void);
CHIPSIM_API int Hw_GetInfo(uint32_t type, int arg);
CHIPSIM_API void Hw_Generate(int16_t* left, int16_t* right, uint32_t count);
CHIPSIM_API void Hw_WriteReg(uint8_t port, uint8_t value);
CHIPSIM_API int Hw_ReadReg(uint8_t port);
CHIPSIM_API int Hw_SetInfo(uint32_t type, uint32_t channel, const stream_buffer_info* info);
CHIPSIM_API void Hw_GenerateEx(int32_t* out[8], uint32_t count, int multi);

#ifdef __cplusplus
}
#endif

#endif
