// Every message the program shows goes through ShowMessageBox, with the
// program's name as caption. The window side installs the sink that draws the
// box; tests install one that records.
#pragma once

enum class MessageIcon {
    kError,     // the hand: a failed operation
    kWarning,   // the exclamation mark
};

// caption, text, icon; the box has one OK button.
using MessageSink = void (*)(const char* caption, const char* text, MessageIcon icon);

// Installs the sink and answers the previous one; null shows nothing.
MessageSink SetMessageSink(MessageSink sink);
// Shows text with the caption "TVK".
void ShowMessageBox(const char* text, MessageIcon icon);
// The message of an error code -988 to -997 with the error icon; every other
// code shows nothing.
void ShowErrorMessage(int code);
// The text ShowErrorMessage shows for code; null when it shows nothing.
const char* ErrorMessageText(int code);
