#include "tvk/app/message_box.h"

#include <atomic>

#include "tvk/app/error_codes.h"
#include "tvk/res/string_table.h"

namespace {

std::atomic<MessageSink> g_sink{nullptr};

}  // namespace

MessageSink SetMessageSink(MessageSink sink) { return g_sink.exchange(sink); }

void ShowMessageBox(const char* text, MessageIcon icon)
{
    if (MessageSink sink = g_sink.load())
        sink(tvkres::kAppTitle, text, icon);
}

const char* ErrorMessageText(int code)
{
    switch (code) {
    case kErrTooLong:
        return tvkres::LoadString(tvkres::IDS_TOO_LONG);
    case kErrTooShort:
        return tvkres::LoadString(tvkres::IDS_TOO_SHORT);
    case kErrChannels:
        return tvkres::LoadString(tvkres::IDS_CHANNEL_COUNT);
    case kErrBitsPerSample:
        return tvkres::LoadString(tvkres::IDS_BITS_PER_SAMPLE);
    case kErrSampleRate:
        return tvkres::LoadString(tvkres::IDS_SAMPLE_RATE);
    case kErrAudioFormat:
        return tvkres::LoadString(tvkres::IDS_AUDIO_FORMAT);
    case kErrCannotSave:
        return tvkres::LoadString(tvkres::IDS_CANNOT_SAVE_KVEL);
    case kErrCannotOpen:
        return tvkres::LoadString(tvkres::IDS_CANNOT_OPEN_AUDIO);
    case kErrNameTooLong:
        return tvkres::LoadString(tvkres::IDS_FILENAME_TOO_LONG);
    case kErrExtension:
        return tvkres::LoadString(tvkres::IDS_BAD_EXTENSION);
    default:
        return nullptr;
    }
}

void ShowErrorMessage(int code)
{
    if (const char* text = ErrorMessageText(code))
        ShowMessageBox(text, MessageIcon::kError);
}
