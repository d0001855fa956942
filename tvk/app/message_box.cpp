/*
 * Passes messages to one process-wide sink and maps error codes to strings. ShowErrorMessage looks
 * its text up in the table and hands it to ShowMessageBox, which calls the sink. Until a sink is
 * installed, messages are dropped.
 */
#include "tvk/app/message_box.h"

#include <atomic>

#include "tvk/app/error_codes.h"
#include "tvk/res/string_table.h"

namespace {

std::atomic<MessageSink> g_sink{nullptr};

// The ten codes with a message, and the string each shows.
struct ErrorMessage {
    int code;
    int stringId;
};

constexpr ErrorMessage kErrorMessages[] = {
    {kErrTooLong, tvkres::IDS_TOO_LONG},
    {kErrTooShort, tvkres::IDS_TOO_SHORT},
    {kErrChannels, tvkres::IDS_CHANNEL_COUNT},
    {kErrBitsPerSample, tvkres::IDS_BITS_PER_SAMPLE},
    {kErrSampleRate, tvkres::IDS_SAMPLE_RATE},
    {kErrAudioFormat, tvkres::IDS_AUDIO_FORMAT},
    {kErrCannotSave, tvkres::IDS_CANNOT_SAVE_KVEL},
    {kErrCannotOpen, tvkres::IDS_CANNOT_OPEN_AUDIO},
    {kErrNameTooLong, tvkres::IDS_FILENAME_TOO_LONG},
    {kErrExtension, tvkres::IDS_BAD_EXTENSION},
};

}  // namespace

MessageSink SetMessageSink(MessageSink sink) { return g_sink.exchange(sink); }

void ShowMessageBox(const char* text, MessageIcon icon)
{
    // Loaded once, so a sink cleared by another thread between test and call cannot make this call
    // null.
    if (MessageSink sink = g_sink.load())
        sink(tvkres::kAppTitle, text, icon);
}

const char* ErrorMessageText(int code)
{
    for (const ErrorMessage& entry : kErrorMessages)
        if (entry.code == code)
            return tvkres::LoadString(entry.stringId);
    // Success, byte lengths and codes outside the table end here, so ShowErrorMessage accepts them
    // silently.
    return nullptr;
}

void ShowErrorMessage(int code)
{
    if (const char* text = ErrorMessageText(code))
        ShowMessageBox(text, MessageIcon::kError);
}
