// Control side of the recording middleware that the application tests load in
// place of tonebridge. It exports the 18 Tnb_* functions, records every call
// with its arguments, answers what a test sets, and fires stream events either
// on the test's thread (FakeTnb_Fire) or, in auto-fire mode, from a thread of
// each started stream as fast as it can until the stream is stopped.
#pragma once

#include <stdint.h>

extern "C" {

// Forgets every call, result, stream and setting (joins the stream threads).
void FakeTnb_Reset(void);
// The result the named function answers from now on, in place of its normal one.
void FakeTnb_SetResult(const char* name, int32_t result);
// The recorded calls, oldest first, as "Name(arg,...)". Pointers show as
// "ring", "rec", "cb" or "null"; codes in hex; records in brackets.
int32_t FakeTnb_CallCount(void);
const char* FakeTnb_Call(int32_t index);
// How often the named function was called since the last reset.
int32_t FakeTnb_Calls(const char* name);
// The 72 bytes of the last emulation record, all zero before the first call.
const uint8_t* FakeTnb_EmuRecord(void);
// The ring of the stream loaded last; null before the first load.
const uint8_t* FakeTnb_Ring(void);
// What Tnb_Stm_Control(0x1111002B) answers; in auto-fire mode 32 ms per event.
void FakeTnb_SetElapsed(int32_t ms);
// Calls the callback of the stream opened last with the event, on this thread;
// -100 when there is none.
int32_t FakeTnb_Fire(int32_t event);
// Non-zero: every Tnb_Stm_Start starts a thread firing boundary events.
void FakeTnb_AutoFire(int32_t on);
// Streams loaded and not yet unloaded.
int32_t FakeTnb_LiveStreams(void);
// Events delivered in auto-fire mode since the last reset.
int32_t FakeTnb_EventsFired(void);

typedef void (*FakeTnbResetFn)(void);
typedef void (*FakeTnbSetResultFn)(const char*, int32_t);
typedef int32_t (*FakeTnbCallCountFn)(void);
typedef const char* (*FakeTnbCallFn)(int32_t);
typedef int32_t (*FakeTnbCallsFn)(const char*);
typedef const uint8_t* (*FakeTnbBytesFn)(void);
typedef void (*FakeTnbSetFn)(int32_t);
typedef int32_t (*FakeTnbFireFn)(int32_t);
typedef int32_t (*FakeTnbCountFn)(void);
}
