// TVK's error codes: negative results of the clip model and the application.
// Success is 0 or, for size and save, a byte length. -988 to -997 have a
// message (ShowErrorMessage); the last three show nothing.
#pragma once

enum : int {
    kErrTooLong = -988,         // longer than the target allows
    kErrTooShort = -989,        // shorter than 20 ms
    kErrChannels = -990,        // channel count not supported
    kErrBitsPerSample = -991,   // bits per sample other than 8 or 16
    kErrSampleRate = -992,      // rate outside 4000 to 48000 Hz or not allowed for the target
    kErrAudioFormat = -993,     // not a readable WAV or AIFF file
    kErrCannotSave = -994,      // the KVEL file could not be written
    kErrCannotOpen = -995,      // the audio file could not be read
    kErrNameTooLong = -996,     // a dropped file's name is over 260 characters
    kErrExtension = -997,       // extension not .wav, .aif or .aiff
    kErrBadArgument = -998,
    kErrBufferTooSmall = -999,
    kErrNoMemory = -1000,       // out of memory, or unreadable sample data
};
