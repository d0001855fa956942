/*
 * Finds a text by its id with a linear search through a constant table, returning a pointer to a
 * string literal that stays valid for the whole run.
 */
#include "tvk/res/string_table.h"

namespace {

struct Entry {
    int id;
    const char* text;
};

// The order of entries does not matter unless an id occurs twice, when the first one wins. The
// document string is split at its newlines, so its empty fields must stay to keep the later ones
// in place.
constexpr Entry kStrings[] = {
    {kStrDocument, "TVK\n\nTVK\n\n\nTVK.Document\nTVK.Document"},
    {kStrCannotOpenAudio, "Cannot open WAV/AIFF file"},
    {kStrBadExtension, "Extension is not .wav/.aif/.aiff"},
    {kStrAudioFormat, "Audio format not supported"},
    {kStrCannotSave, "Cannot save KVEL file"},
    {kStrNameTooLong, "Filename length exceeds limit"},
    {kStrPlaybackTooShort, "Inadequate playback time"},
    {kStrDiskSpace, "Disk space not enough"},
    {kStrSampleRate, "Sampling frequency not supported"},
    {kStrBitsPerSample, "Bits per sample not supported"},
    {kStrChannelCount, "Channel count not supported"},
    {kStrPlaybackTooLong, "Playback time exceeds limit"},
    {kStrCannotLoadDll, "Cannot load DLL"},
    {kStrCannotOpenSpecSheet, "Cannot open Sample Type Spec Sheet"},
    {kStrSaveChanges, "Save the changed data?"},
    {kStrAppName, "TVK"},
    {kStrIdlePrompt, " "},
    {kStrAboutPrompt, " "},
    {kStrExitPrompt, " "},
};

}  // namespace

const char* LoadTableString(int id)
{
    for (const Entry& e : kStrings)
        if (e.id == id)
            return e.text;
    return nullptr;
}
