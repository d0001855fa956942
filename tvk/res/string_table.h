// The program's string table: every text a message box or pane shows, under
// the id the rest of the program names it by.
#pragma once

enum StringId : int {
    kStrDocument = 128,          // "TVK\n\nTVK\n\n\nTVK.Document\nTVK.Document"
    kStrCannotOpenAudio = 129,
    kStrBadExtension = 130,
    kStrAudioFormat = 131,
    kStrCannotSave = 132,
    kStrNameTooLong = 133,       // also the file dialogs' length warning
    kStrPlaybackTooShort = 134,
    kStrDiskSpace = 135,         // in the table, shown by nothing
    kStrSampleRate = 136,
    kStrBitsPerSample = 137,
    kStrChannelCount = 138,
    kStrPlaybackTooLong = 139,
    kStrCannotLoadDll = 140,
    kStrCannotOpenSpecSheet = 141,
    kStrSaveChanges = 142,       // the save prompt
    kStrAppName = 57344,         // "TVK": caption of every message box
    kStrIdlePrompt = 57345,      // the message pane's idle text, a blank
    kStrAboutPrompt = 57664,
    kStrExitPrompt = 57665,
};

// The text of a string id; null when the table has no such string.
const char* LoadTableString(int id);
