// The playback middleware as the program binds it at run time: the library
// loaded by file name with the system's ordinary search, and its 18 functions
// found by name. A library lacking any one of them is refused, even those the
// program never calls.
#pragma once

#include "platform/tonebridge/tonebridge.h"

// The library's file name; found beside the program (RPATH) or on the loader's path.
inline constexpr const char* kMiddlewareLibrary = "libtonebridge.so";

// The nine stream functions the audition player calls, in binding order.
struct TnbStreamFunctions {
    TnbStmLoadFn Stm_Load;
    TnbStmUnloadFn Stm_Unload;
    TnbStmOpenFn Stm_Open;
    TnbStmCloseFn Stm_Close;
    TnbStmControlFn Stm_Control;
    TnbStmStandbyFn Stm_Standby;
    TnbStmSeekFn Stm_Seek;
    TnbStmStartFn Stm_Start;
    TnbStmStopFn Stm_Stop;
};

// The 18 functions in binding order: the nine of the emulation and playback
// layers, then the stream functions, which go to the audition player.
struct TnbFunctions {
    TnbEmuInitializeFn EmuInitialize;
    TnbEmuTerminateFn EmuTerminate;
    TnbEmuSetPathFn EmuSetPath;
    TnbEmuSetInfoFn EmuSetInfo;
    TnbInitializeFn Initialize;
    TnbTerminateFn Terminate;
    TnbSetModeFn SetMode;
    TnbDeviceControlFn DeviceControl;
    TnbDeviceControlExFn DeviceControlEx;
    TnbStreamFunctions stream;
};

// The names looked up, in binding order.
inline constexpr int kTnbFunctionCount = 18;
extern const char* const kTnbFunctionNames[kTnbFunctionCount];

// Looks the 18 names up in a loaded library, in order, storing each as it is
// found. Null when all were found, else the first missing name.
const char* BindTnbFunctions(void* library, TnbFunctions* functions);

// The emulation record the program initialises the middleware with: kind 2,
// 32000 Hz, flags 0x81, 5 voices, every other byte zero.
TnbEmuInitRecord MakeEmuInitRecord();
