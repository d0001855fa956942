// The program's string table: every text a user can read in a message box or
// that names the program, each under its resource id. Window-free, so that the
// application logic and its tests show and compare the same texts.
#pragma once

namespace tvkres {

enum StringId : int {
    IDR_MAINFRAME = 128,                 // document string of the single-document template
    IDS_CANNOT_OPEN_AUDIO = 129,
    IDS_BAD_EXTENSION = 130,
    IDS_AUDIO_FORMAT = 131,
    IDS_CANNOT_SAVE_KVEL = 132,
    IDS_FILENAME_TOO_LONG = 133,
    IDS_TOO_SHORT = 134,
    IDS_DISK_FULL = 135,                 // in the table, shown by no code
    IDS_SAMPLE_RATE = 136,
    IDS_BITS_PER_SAMPLE = 137,
    IDS_CHANNEL_COUNT = 138,
    IDS_TOO_LONG = 139,
    IDS_CANNOT_LOAD_DLL = 140,
    IDS_CANNOT_OPEN_SPEC_SHEET = 141,
    IDS_SAVE_CHANGES = 142,              // the save prompt before an open or a close
    AFX_IDS_APP_TITLE = 57344,           // the program's name: every box's caption, the profile's name
    AFX_IDS_IDLEMESSAGE = 57345,         // the status bar's message pane when idle: a blank
    ID_APP_ABOUT_PROMPT = 57664,         // status prompts of About and Exit: a blank each
    ID_APP_EXIT_PROMPT = 57665,
};

struct StringEntry {
    int id;
    const char* text;
};

inline constexpr StringEntry kStringTable[] = {
    {IDR_MAINFRAME, "TVK\n\nTVK\n\n\nTVK.Document\nTVK.Document"},
    {IDS_CANNOT_OPEN_AUDIO, "Cannot open WAV/AIFF file"},
    {IDS_BAD_EXTENSION, "Extension is not .wav/.aif/.aiff"},
    {IDS_AUDIO_FORMAT, "Audio format not supported"},
    {IDS_CANNOT_SAVE_KVEL, "Cannot save KVEL file"},
    {IDS_FILENAME_TOO_LONG, "Filename length exceeds limit"},
    {IDS_TOO_SHORT, "Inadequate playback time"},
    {IDS_DISK_FULL, "Disk space not enough"},
    {IDS_SAMPLE_RATE, "Sampling frequency not supported"},
    {IDS_BITS_PER_SAMPLE, "Bits per sample not supported"},
    {IDS_CHANNEL_COUNT, "Channel count not supported"},
    {IDS_TOO_LONG, "Playback time exceeds limit"},
    {IDS_CANNOT_LOAD_DLL, "Cannot load DLL"},
    {IDS_CANNOT_OPEN_SPEC_SHEET, "Cannot open Sample Type Spec Sheet"},
    {IDS_SAVE_CHANGES, "Save the changed data?"},
    {AFX_IDS_APP_TITLE, "TVK"},
    {AFX_IDS_IDLEMESSAGE, " "},
    {ID_APP_ABOUT_PROMPT, " "},
    {ID_APP_EXIT_PROMPT, " "},
};

// The text of a string id; null for an id the table does not hold.
constexpr const char* LoadString(int id)
{
    for (const StringEntry& entry : kStringTable)
        if (entry.id == id)
            return entry.text;
    return nullptr;
}

// The caption of every message box.
inline constexpr const char* kAppTitle = LoadString(AFX_IDS_APP_TITLE);

// The name of the single-instance lock, the profile's maker key.
inline constexpr const char* kInstanceName = "TVKAPPINSTANCE";
inline constexpr const char* kProfileVendor = "QUORLAN";

}  // namespace tvkres
